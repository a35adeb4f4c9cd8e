/*
 * Defines the single set of synth-wide globals from the kRows table. defineParas creates the set,
 * fills every column from the table, widens the two output-count columns to the count given at
 * construction, then calls copyFirstSet. Each packed list text gives every entry a fixed width,
 * and static_asserts tie the text lengths and the row count to those widths and to kParaCount.
 */
#include "framework/SynGlo.h"

#include <algorithm>

#include "framework/ParaRows.h"

// Value -1 is "link" (follow the upward range), v its own number.
const char kBendDownList[] = "link  0   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19 "
                             " 20  21  22  23  24 ";
// The 26 entries cover the range -1..24 of the rows that use this list, one entry per value.
static_assert(sizeof(kBendDownList) - 1 == 26 * 4, "26 entries of 4 characters");

namespace {

constexpr char kPanList[] = "EqVolEqPowLin  ";
constexpr char kCurveList[] = "Circular Linear Stepped ";
constexpr char kSampleDisplayList[] = "Off Norm";
// Entries are cut at fixed widths, so "receive only" and "receive+send" each fill all 12
// characters with no padding.
constexpr char kCcModeList[] = "receive onlyreceive+send";
static_assert(sizeof(kPanList) - 1 == 3 * 5 && sizeof(kCurveList) - 1 == 3 * 8, "list widths");
static_assert(sizeof(kSampleDisplayList) - 1 == 2 * 4 && sizeof(kCcModeList) - 1 == 2 * 12, "list widths");

// Columns 11 and 12 get the output count as maximum at definition.
constexpr ParaRow kRows[] = {
    versionRow(),
    numericRow("Edit Ins", "", 0.0f, 0, 64, 0, 0),
    onOffRow("Undo/Redo", 0),
    numericRow("Glo Tune", "", 0.0f, 4153, 4662, 1, 4400),
    onOffRow("Unused CCAssignActive", 0),
    onOffRow("Saved or Loaded Presets", 0),
    numericRow("Unused CPU Load", "%", 0.0f, 0, 1000, 1, 0),
    numericRow("Unused", "", 0.0f, 10, 100, 2, 100),
    numericRow("VelCurve", "", 0.0f, 0, 9, 0, 5),
    onOffRow("Unused", 0),
    numericRow("keyboard", "", 0.0f, 0, 1000000, 0, 0),
    numericRow("Unused Stereo Outs", "", 0.0f, 0, 0, 0, 1),
    numericRow("Unused Mono Outs", "", 0.0f, 0, 0, 0, 0),
    listRow("Unused Pan Law", "", 0, 2, 5, 0, kPanList),
    listRow("Unused", "", 0, 2, 8, 0, kCurveList),
    onOffRow("Unused", 0),
    numericRow("Generation Range", "%", 0.0f, 0, 100, 2, 5),
    textRow("ECS Save Path"),
    textRow("ECS Load Path"),
    textRow("Unused Version string to display"),
    numericRow("Unused System Error Code", "", 0.0f, 0, 65535, 0, 0),
    onOffRow("Unused SynthEdited", 0),
    onOffRow("Choke", 1),
    listRow("Sample Display", "", 0, 1, 4, 0, kSampleDisplayList),
    textRow("Kit Name Display", kFileNameOnly, kNoExtension),
    numericRow("Edit Page", "", 0.0f, 0, 99, 0, 0),
    numericRow("Unused Multi Program", "", 0.0f, 0, 207, 0, 0),
    numericRow("Unused Multi Bank", "", 0.0f, 0, 207, 0, 0),
    dbRow("Master Vol", -24, 6, 0),
    textRow("Unused Multi Save"),
    textRow("Unused Multi Load"),
    numericRow("Pitch Bend Up Amount", "semitones", 0.0f, 0, 24, 0, 2),
    listRow("Pitch Bend Down Amount", "semitones", -1, 24, 4, -1, kBendDownList),
    listRow("MIDI CC Mode", "", 0, 1, 12, 1, kCcModeList),
    onOffRow("Lock Arp to Song Position", 1),
};
// Row order is column order: the enum in the header indexes this table, so inserting a row shifts
// every later column.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == SynGlo_c::kParaCount, "one row per column");

} // namespace

// A negative output count is raised to 0, which leaves both output columns with the range 0..0.
SynGlo_c::SynGlo_c(int outputCount) : outputCount(std::max(outputCount, 0)) {}

void SynGlo_c::defineParas(ParaSet_c*& classSet, int /*sets*/)
{
    createParas(classSet, 1, kParaCount);
    // Nothing is defined when no set exists or when the set reports isCopied.
    if (paras == nullptr || paras->isCopied())
        return;
    defineParaColumns(*paras, kRows, kParaCount);
    // These replace the 0..0 placeholders from kRows; stereo defaults to 1 and mono to 0.
    paras->getPara(0, kStereoOuts)->initNumeric("Unused Stereo Outs", "", 0.0f, 0, outputCount, 0, 1);
    paras->getPara(0, kMonoOuts)->initNumeric("Unused Mono Outs", "", 0.0f, 0, outputCount, 0, 0);
    paras->copyFirstSet();
}

void SynGlo_c::defineGlobalParas(ParaSet_c*& classSet)
{
    // defineParas ignores its sets argument, so the synth globals always get one set.
    defineParas(classSet, 1);
}
