/*
 * The table and list texts of the tempo-synchronised lengths, and their conversion to beats and
 * seconds. The table is ordered by list value, so value v is found at v - kNoteLengthFirst. The
 * list texts are fixed-width fields of 5 characters, and the static_asserts tie their length to
 * the table's size.
 */
#include "engine/modulators/NoteLength.h"

#include "framework/SafeDivide.h"

constexpr NoteLength kNoteLengths[kNoteLengthCount] = {
    {-12, "16/1*", 96.0},  {-11, "16/1", 64.0},     {-10, "16/1T", 42.6666}, {-9, "8/1*", 48.0},
    {-8, "8/1", 32.0},     {-7, "8/1T", 21.3333},   {-6, "4/1*", 24.0},      {-5, "4/1", 16.0},
    {-4, "4/1T", 10.6666}, {-3, "2/1*", 12.0},      {-2, "2/1", 8.0},        {-1, "2/1T", 5.3333},
    {0, "1/1*", 6.0},      {1, "1/1", 4.0},         {2, "1/1T", 2.6666},     {3, "1/2*", 3.0},
    {4, "1/2", 2.0},       {5, "1/2T", 1.3333},     {6, "1/4*", 1.5},        {7, "1/4", 1.0},
    {8, "1/4T", 0.6666},   {9, "1/8*", 0.75},       {10, "1/8", 0.5},        {11, "1/8T", 0.3333},
    {12, "1/16*", 0.375},  {13, "1/16", 0.25},      {14, "1/16T", 0.16666},  {15, "1/32*", 0.1875},
    {16, "1/32", 0.125},   {17, "1/32T", 0.083333}, {18, "1/64", 0.0625},    {19, "5/16", 1.25},
    {20, "7/16", 1.75},    {21, "9/16", 2.25},      {22, "5/8", 2.5},        {23, "11/16", 2.75},
    {24, "13/16", 3.25},   {25, "7/8", 3.5},        {26, "15/16", 3.75},
};
static_assert(sizeof(kNoteLengths) / sizeof(kNoteLengths[0]) == 39);

// Each entry is padded or run together to exactly 5 characters, in table order; the two lists
// differ only in where their leading Off sits in its field.
#define MORVA_NOTE_LENGTH_ENTRIES                                                                                      \
    "16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T 2/1* 2/1  2/1T 1/1* 1/1  1/1T 1/2* 1/2  1/2T 1/4* 1/4  "            \
    "1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64 5/16 7/16 9/16 5/8 11/1613/16 7/8 15/16"

constexpr char kNoteLengthList[] = "Off  " MORVA_NOTE_LENGTH_ENTRIES;
constexpr char kNoteLengthListCentredOff[] = " Off " MORVA_NOTE_LENGTH_ENTRIES;
static_assert(sizeof(kNoteLengthList) - 1 == (kNoteLengthCount + 1) * kNoteLengthWidth);
static_assert(sizeof(kNoteLengthListCentredOff) == sizeof(kNoteLengthList));

#undef MORVA_NOTE_LENGTH_ENTRIES

double noteLengthBeats(int entry)
{
    // The range test comes first, so Off (-13) never indexes the table.
    if (entry < kNoteLengthFirst || entry > kNoteLengthLast)
        return 1.0;
    return kNoteLengths[entry - kNoteLengthFirst].beats;
}

double noteLengthSeconds(int entry, double tempo)
{
    // For example, "1/8" (0.5 beats) at 120 bpm gives 0.5 x 60 / 120 = 0.25 s.
    return noteLengthBeats(entry) * 60.0 * safeDivideD(1.0, tempo);
}
