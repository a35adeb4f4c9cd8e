/*
 * Defines the per-instrument globals: one set per instrument, filled from the kRows table. The
 * Program and Bank ranges and the output list are fixed at definition from the counts given to the
 * constructor. The constructor builds the packed output labels once, and defineParas hands their
 * buffer to the Output Selection column.
 */
#include "framework/SynGloIns.h"

#include <algorithm>
#include <cstdio>

#include "framework/ParaRows.h"
#include "framework/SynGlo.h"

namespace {

// Thirteen 3-character entries, one for each value 0..12 of the Choke row.
constexpr char kChokeList[] = " - me prvnxt 1  2  3  4  5  6  7  8  9 ";
static_assert(sizeof(kChokeList) - 1 == 13 * 3, "13 entries of 3 characters");
// Entry names of older sections, read by position.
constexpr char kChokeOldList[] = "0  X  P  N  1  2  3  4  5xx6xx7xx8xx9xx";
static_assert(sizeof(kChokeOldList) - 1 == 13 * 3, "13 entries of 3 characters");
constexpr const char* kChokeSecondNames[] = {kChokeOldList, nullptr};

// Column 1 and 18 get the program count, column 31 the output labels at
// definition.
constexpr ParaRow kRows[] = {
    versionRow(),
    numericRow("Program", "", 0.0f, 0, 0, 0, 0),
    onOffRow("Unused", 1),
    numericRow("Unused", "", 0.0f, 0, 99, 0, 0),
    onOffRow("Mute", 0),
    onOffRow("Solo", 0),
    numericRow("NotesOn", "", 0.0f, 0, 8, 0, 0),
    listRow("Choke", "", 0, 12, 3, 0, kChokeList, kChokeSecondNames),
    channelRow("InsChIdx", 0, 16, 16),
    numericRow("Unused", "", 0.0f, -99999999, 99999999, 0, 0),
    onOffRow("Edited", 0),
    onOffRow("Legato", 0),
    numericRow("Pitch Bend Up Amount", "semitones", 0.0f, 0, 24, 0, 2),
    textRow("Unused"),
    textRow("Preset Load Path"),
    textRow("Preset Save Path"),
    textRow("Global Display"),
    keyRow("Trigger", 0, 127, 36),
    numericRow("Bank", "", 0.0f, 0, 0, 0, 0),
    keyRow("Note Lo", 0, 127, 0),
    keyRow("Note Lo", 0, 127, 127),
    numericRow("Velo Lo", "", 0.0f, 1, 127, 0, 1),
    numericRow("Velo Hi", "", 0.0f, 1, 127, 0, 127),
    numericRow("Unused", "", 0.0f, -24, 24, 0, 0),
    numericRow("Unused", "", 0.0f, -127, 127, 0, 0),
    listRow("Pitch Bend Down Amount", "semitones", -1, 24, 4, -1, kBendDownList),
    onOffRow("Unused", 1),
    onOffRow("Unused", 1),
    onOffRow("Unused", 1),
    onOffRow("Unused", 1),
    dbRow("Master Vol", -24, 6, 0),
    listRow("Output Selection", "", 0, 0, SynGloIns_c::kLabelWidth, 0, nullptr),
    numericRow("MIDI Mod Wheel", "", 0.0f, 0, 127, 0, 0),
    onOffRow("Usage Velocity", 0),
    onOffRow("Usage ModWheel", 0),
    onOffRow("Usage PitWheel", 0),
    onOffRow("Usage AT/Pressure", 0),
    onOffRow("Indicator Any-MIDI-Received", 0),
    onOffRow("Glo Display Active", 0),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == SynGloIns_c::kParaCount, "one row per column");

// Builds labels such as "S01S02M01" for 2 stereo and 1 mono outputs, each 3 characters wide. With
// both counts 0 it returns "S01", so the list never has zero entries.
std::string makeLabels(int stereo, int mono)
{
    std::string labels;
    char label[8];
    // The constructor clamps both counts to 99, so %02d always yields two digits and every label
    // stays kLabelWidth wide; the 8-byte buffer holds the 3 characters and the terminator.
    for (int i = 1; i <= stereo; ++i) {
        std::snprintf(label, sizeof label, "S%02d", i);
        labels += label;
    }
    for (int i = 1; i <= mono; ++i) {
        std::snprintf(label, sizeof label, "M%02d", i);
        labels += label;
    }
    return labels.empty() ? std::string("S01") : labels;
}

} // namespace

// Instrument and program counts below 1 are raised to 1, so the Program and Bank maxima are at
// least 0.
SynGloIns_c::SynGloIns_c(int instruments, int stereoOutputs, int monoOutputs, int programs)
    : instruments(std::max(instruments, 1)), programs(std::max(programs, 1))
{
    const int stereo = std::clamp(stereoOutputs, 0, kMaxOutputs);
    const int mono = std::clamp(monoOutputs, 0, kMaxOutputs);
    outputLabels = makeLabels(stereo, mono);
    // Derived from the label text rather than from stereo + mono, so the "S01" fallback counts as
    // one output: 0 stereo and 0 mono give outputCount 1.
    outputCount = static_cast<int>(outputLabels.size()) / kLabelWidth;
}

void SynGloIns_c::defineParas(ParaSet_c*& classSet, int /*sets*/)
{
    createParas(classSet, instruments, kParaCount);
    if (paras == nullptr || paras->isCopied())
        return;
    defineParaColumns(*paras, kRows, kParaCount);
    // Program and Bank both range 0..programs-1; with 128 programs that is 0..127.
    paras->getPara(0, kProgram)->initNumeric("Program", "", 0.0f, 0, programs - 1, 0, 0);
    paras->getPara(0, kBank)->initNumeric("Bank", "", 0.0f, 0, programs - 1, 0, 0);
    // The label text lives as long as this module; the set is this module's.
    paras->getPara(0, kOutput)
        ->initList("Output Selection", "", 0, outputCount - 1, kLabelWidth, 0, outputLabels.c_str());
    // Runs last, after every change to set 0.
    paras->copyFirstSet();
}

void SynGloIns_c::defineGlobalParas(ParaSet_c*& classSet)
{
    // Passes the instrument count, although defineParas ignores the argument and uses the member
    // itself.
    defineParas(classSet, instruments);
}
