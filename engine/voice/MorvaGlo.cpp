/*
 * Builds MorvaGlo_c's parameter columns from constexpr row tables: the head rows for columns 1..3,
 * the 24-row modulation matrix for columns 4..75, and the tail rows for columns 76..106. The
 * matrix's source and destination lists draw their entries from two name tables. Compile-time
 * asserts tie each table's size to its enum range and require every name to be kNameWidth
 * characters, the width the matrix lists are given. defineParas runs these steps in column order
 * once the class's set has been created, and getVoiceLimit turns the "Voices" value into a voice
 * count.
 */
#include "engine/voice/MorvaGlo.h"

#include <algorithm>

#include "framework/ParaRows.h"
#include "framework/ParaSet.h"

namespace {

// A constexpr strlen, so that the static_asserts below can measure names at compile time.
constexpr int textLength(const char* s)
{
    int n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

// Modulation sources: the name, then four alternative names; row index =
// value + 1. The table ends with a null row.
constexpr const char* kSourceTable[][6] = {
    {"- - -           ", "      - - -     ", "      - - -     ", "unused          ", "unused          ", nullptr},
    {"Note            ", "Note played (ln)", "Note played(lin)", "Note played(log)", "Note played (lg)", nullptr},
    {"Velocity        ", "Velocity        ", "Velocity        ", "unused          ", "unused          ", nullptr},
    {"Aftertouch      ", "Aftertouch(poly)", "Aftertouch(mono)", "unused          ", "unused          ", nullptr},
    {"Pitch Wheel     ", "Pitch Wheel     ", "Pitch Wheel     ", "unused          ", "unused          ", nullptr},
    {"Modulation Wheel", "Modulation Wheel", "Modulation Wheel", "unused          ", "unused          ", nullptr},
    {"Amp Envelope    ", "Amp Envelope    ", "Amp Envelope    ", "unused          ", "unused          ", nullptr},
    {"Filter Envelope ", "Filter Envelope ", "Filter Envelope ", "unused          ", "unused          ", nullptr},
    {"LFO 1           ", "LFO 1           ", "LFO 1           ", "unused          ", "unused          ", nullptr},
    {"Constant        ", "Constant        ", "Constant        ", "unused          ", "unused          ", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// One row for each value from kNoSource to kLastSource, plus the null row: 8 - (-1) + 2 = 11 rows.
static_assert(sizeof(kSourceTable) / sizeof(kSourceTable[0]) == MorvaGlo_c::kLastSource - MorvaGlo_c::kNoSource + 2);

// Modulation destinations: the two-line form ("$" breaks the line), the
// one-line form and the words reversed.
constexpr const char* kDestTable[][4] = {
    {"- - -           ", "      - - -     ", "unused          ", nullptr},
    {"Osc 1 $Amplitude", "Osc 1 Amplitude ", "Amplitude Osc 1 ", nullptr},
    {"Osc 1 $Pitch    ", "Osc 1 Pitch     ", "Pitch Osc 1     ", nullptr},
    {"Osc 1 $Symmetry ", "Osc 1 Symmetry  ", "Symmetry Osc 1  ", nullptr},
    {"Osc 2 $Amplitude", "Osc 2 Amplitude ", "Amplitude Osc 2 ", nullptr},
    {"Osc 2 $Pitch    ", "Osc 2 Pitch     ", "Pitch Osc 2     ", nullptr},
    {"Osc 2 $Symmetry ", "Osc 2 Symmetry  ", "Symmetry Osc 2  ", nullptr},
    {"Filter$Cutoff   ", "Filter Cutoff   ", "Cutoff Filter   ", nullptr},
    {"Filter$Resonance", "Filter Resonance", "Resonance Filter", nullptr},
    {"Main  $Amplitude", "Main Amplitude  ", "Main Amplitude  ", nullptr},
    {"Main  $Pitch    ", "Main Pitch      ", "Main Pitch      ", nullptr},
    {"Matrix$Depth 1  ", "Matrix Depth 1  ", "ModulationDepth1", nullptr},
    {"Matrix$Depth 2  ", "Matrix Depth 2  ", "ModulationDepth2", nullptr},
    {"Matrix$Depth 3  ", "Matrix Depth 3  ", "ModulationDepth3", nullptr},
    {"Matrix$Depth 4  ", "unused          ", "unused          ", nullptr},
    {"Matrix$Depth 5  ", "unused          ", "unused          ", nullptr},
    {"Matrix$Depth 6  ", "unused          ", "unused          ", nullptr},
    {"Matrix$Depth 7  ", "unused          ", "unused          ", nullptr},
    {"Matrix$Depth 8  ", "unused          ", "unused          ", nullptr},
    {"LFO 1 Speed     ", "LFO 1 Speed     ", "unused          ", nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
// Values -1..18 give 20 named rows, plus the null row: 21 in all.
static_assert(sizeof(kDestTable) / sizeof(kDestTable[0]) == MorvaGlo_c::kLastDest - MorvaGlo_c::kNoDest + 2);

template <std::size_t Rows, std::size_t Columns>
constexpr bool allOfWidth(const char* const (&table)[Rows][Columns], int width)
{
    // The bounds r + 1 and c + 1 skip the null last row and the null last column, which textLength
    // cannot read.
    for (std::size_t r = 0; r + 1 < Rows; ++r)
        for (std::size_t c = 0; c + 1 < Columns; ++c)
            if (textLength(table[r][c]) != width)
                return false;
    return true;
}
// Each name must be exactly 16 characters, padded with spaces, so that every entry fills the width
// given to initList.
static_assert(allOfWidth(kSourceTable, MorvaGlo_c::kNameWidth));
static_assert(allOfWidth(kDestTable, MorvaGlo_c::kNameWidth));

constexpr char kFilTypeList[] = "LP12LP24LP2+BP12HP12";
constexpr char kVoicesList[] = "mono  2   3   4   5   6   7   8   9  10  11  12  all";
constexpr char kLfoSelectList[] = "LFO 1LFO 2LFO 3";
constexpr char kFmSourceList[] = "Osc 1Osc 2Noise";
// Each list packs its entries end to end at the width its listRow is given. "Fil Type" takes 5
// entries of 4 characters, "Voices" 13 of 4, and the LFO and FM lists 3 of 5 each.
static_assert(textLength(kFilTypeList) == 5 * 4 && textLength(kVoicesList) == 13 * 4);
static_assert(textLength(kLfoSelectList) == 3 * 5 && textLength(kFmSourceList) == 3 * 5);

constexpr int kAmountLimit = 10000; // -1.0000..1.0000 with 4 decimals

// Columns 1..3.
constexpr ParaRow kHeadRows[] = {
    textRow("PrgName"),
    dbRow("Main Vol.", -18, 18, 0),
    keyRow("Scal.Centr", 24, 108, 60),
};
// Three rows (4 - 1). Only the count is checked, so the rows must keep the enum's order.
static_assert(sizeof(kHeadRows) / sizeof(kHeadRows[0]) == MorvaGlo_c::kModSource - MorvaGlo_c::kPrgName);

// Columns 76..106.
constexpr ParaRow kTailRows[] = {
    onOffRow("DMVol", 1),
    onOffRow("DMVel", 1),
    onOffRow("DMWh ", 1),
    textRow("Preset Save Path"),
    textRow("Preset Load Path"),
    numericRow("EnvDepth0", "", 0.0f, -100, 100, 2, 0),
    onOffRow("PE to Osc 0 On", 0),
    onOffRow("PE to Osc 1 On", 0),
    onOffRow("Glide Retrig AmpEnv", 0),
    onOffRow("Glide Retrig FilEnv", 0),
    numericRow("Detune", "cent", 5.0f, 0, 1000, 1, 0),
    numericRow("Osc Bal", "", 0.0f, 0, 100, 2, 50),
    numericRow("Exactness", "%", 0.0f, 90, 100, 2, 100),
    listRow("Fil Type", "", 0, 4, 4, 0, kFilTypeList),
    onOffRow("Fil Inv", 0),
    numericRow("Spread", "cent", 4.0f, 0, 5000, 2, 0),
    onOffRow("LFO 0 Mono ", 0),
    onOffRow("LFO 1 Mono ", 0),
    onOffRow("LFO 2 Mono ", 0),
    listRow("Voices", "", 1, 13, 4, 13, kVoicesList),
    listRow("LFO Select", "", 0, 2, 5, 0, kLfoSelectList),
    numericRow("Ringmod mix", "%", 0.0f, 0, 100, 2, 0),
    onOffRow("RingMod OOL", 0),
    numericRow("Noise mix", "%", 0.0f, 0, 100, 2, 0),
    numericRow("Vel->Vol", "%", -2.0f, 0, 100, 2, 73),
    listRow("Filter FM Source", "", 0, 2, 5, 0, kFmSourceList),
    numericRow("Filter FM Depth", "%", 0.0f, 0, 100, 2, 0),
    onOffRow("Osc PW Offset", 1),
    numericRow("Pitch Bend Up Amount", "semitones", 0.0f, 0, 48, 0, 2),
    numericRow("Pitch Bend Down Amount", "semitones", 0.0f, 0, 48, 0, 2),
    numericRow("DSP Version", "", 0.0f, 0, 99999, 3, 3200),
};
// 31 rows (107 - 76), in the enum's order from kDmVol to kDspVersion; the assert checks only the
// count.
static_assert(sizeof(kTailRows) / sizeof(kTailRows[0]) == MorvaGlo_c::kParaCount - MorvaGlo_c::kDmVol);

// The table as CodedEnuData_c reads it: rows of pointers, one row after another.
template <std::size_t Rows, std::size_t Columns> const char* const* flat(const char* const (&table)[Rows][Columns])
{
    // A built-in array's rows lie one after another, so the first element's address reaches them
    // all. The pointer carries no size: the null row and the null final column are its only ends.
    return &table[0][0];
}

} // namespace

MorvaGlo_c::~MorvaGlo_c() = default;

void MorvaGlo_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (!createParas(classSet, sets, kParaCount))
        return;
    // The names are built before defineMatrix, whose list columns take their text and column
    // texts.
    sourceNames.build(flat(kSourceTable), 0);
    destNames.build(flat(kDestTable), 0);
    defineParaColumns(*paras, kHeadRows, kModSource - kPrgName, kPrgName);
    defineMatrix();
    defineParaColumns(*paras, kTailRows, kParaCount - kDmVol, kDmVol);
    // Columns are defined on set 0 (defineMatrix writes through getPara(0, ...)); copyFirstSet
    // follows so that the other sets take that definition.
    paras->copyFirstSet();
}

void MorvaGlo_c::defineMatrix()
{
    // Row r fills columns kModSource + r, kModAmount + r and kModDest + r; for example, r = 5
    // gives columns 9, 33 and 57. Each list defaults to -1 ("- - -"), which reads name-table row
    // 0.
    for (int r = 0; r < kMatrixRows; ++r) {
        paras->getPara(0, kModSource + r)
            ->initList("Mod.Source", "", kNoSource, kLastSource, kNameWidth, kNoSource, sourceNames.getText(),
                       sourceNames.getColumnTexts());
        // All four decimals are shown ("-1.0000").
        paras->getPara(0, kModAmount + r)->initNumeric("Mod.Amount", "", 0.0f, -kAmountLimit, kAmountLimit, 4, 0);
        paras->getPara(0, kModDest + r)
            ->initList("Mod.Dest.", "", kNoDest, kLastDest, kNameWidth, kNoDest, destNames.getText(),
                       destNames.getColumnTexts());
    }
}

int MorvaGlo_c::getVoiceLimit(int set, int maxVoices) const
{
    const int v = getValue(set, kVoices);
    // Value 13 ("all") gives maxVoices; any other value is clamped to 1..maxVoices. For example,
    // with 16 voices a value of 4 gives 4 and 13 gives 16. std::max keeps the clamp's range valid
    // when maxVoices is below 1.
    return v >= kVoicesAll ? maxVoices : std::clamp(v, 1, std::max(maxVoices, 1));
}
