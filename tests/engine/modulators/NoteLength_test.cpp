#include "engine/modulators/NoteLength.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The packed list texts must name the same lengths as the table rows, entry
// for entry, or a stored list name would select the wrong length.
TEST(NoteLength, ListTextsMatchTheRows)
{
    EXPECT_EQ(std::strlen(kNoteLengthList), 200u);
    EXPECT_EQ(std::string(kNoteLengthList, 5), "Off  ");
    EXPECT_EQ(std::string(kNoteLengthListCentredOff, 5), " Off ");
    for (int i = 0; i < kNoteLengthCount; ++i) {
        SCOPED_TRACE(i);
        const int value = kNoteLengthFirst + i;
        EXPECT_EQ(kNoteLengths[i].entry, value);
        const std::size_t at = static_cast<std::size_t>(value - kNoteLengthOff) * kNoteLengthWidth;
        EXPECT_EQ(trimmed(std::string(kNoteLengthList + at, kNoteLengthWidth)), kNoteLengths[i].name);
        EXPECT_EQ(std::string(kNoteLengthList + at, kNoteLengthWidth),
                  std::string(kNoteLengthListCentredOff + at, kNoteLengthWidth));
    }
}

TEST(NoteLength, BeatsAsWritten)
{
    struct Row {
        int entry;
        double beats;
    };
    const Row rows[] = {
        {-12, 96.0},
        {-10, 42.6666},
        {0, 6.0},
        {1, 4.0},
        {2, 2.6666},
        {7, 1.0},
        {8, 0.6666},
        {13, 0.25},
        {14, 0.16666},
        {17, 0.083333},
        {18, 0.0625},
        {19, 1.25},
        {22, 2.5},
        {26, 3.75},
        // Off and anything outside the table count as one beat.
        {-13, 1.0},
        {27, 1.0},
        {-100, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        EXPECT_DOUBLE_EQ(noteLengthBeats(row.entry), row.beats);
    }
}

TEST(NoteLength, SecondsFollowTheTempo)
{
    EXPECT_DOUBLE_EQ(noteLengthSeconds(7, 120.0), 0.5);  // "1/4" at 120 bpm
    EXPECT_DOUBLE_EQ(noteLengthSeconds(1, 60.0), 4.0);   // "1/1" at 60 bpm
    EXPECT_DOUBLE_EQ(noteLengthSeconds(13, 150.0), 0.1); // "1/16" at 150 bpm
    EXPECT_GT(noteLengthSeconds(7, 0.0), 1e6);           // no tempo: no division fault
}

} // namespace
