#include "framework/SynGloIns.h"

#include <algorithm>
#include <cstdio>

#include "framework/ParaSpec.h"
#include "framework/SynGlo.h"

namespace {

constexpr char kChokeList[] = " - me prvnxt 1  2  3  4  5  6  7  8  9 ";
static_assert(sizeof(kChokeList) - 1 == 13 * 3, "13 entries of 3 characters");
// Entry names of older sections, read by position.
constexpr char kChokeOldList[] = "0  X  P  N  1  2  3  4  5xx6xx7xx8xx9xx";
static_assert(sizeof(kChokeOldList) - 1 == 13 * 3, "13 entries of 3 characters");
constexpr const char* kChokeSecondNames[] = {kChokeOldList, nullptr};

// Column 1 and 18 get the program count, column 31 the output labels at
// definition.
constexpr ParaSpec kSpecs[] = {
    versionSpec(),
    numericSpec("Program", "", 0, 0, 0, 0),
    onOffSpec("Unused", 1),
    numericSpec("Unused", "", 0, 99, 0, 0),
    onOffSpec("Mute", 0),
    onOffSpec("Solo", 0),
    numericSpec("NotesOn", "", 0, 8, 0, 0),
    listSpec("Choke", "", 0, 12, 3, 0, kChokeList, kChokeSecondNames),
    channelSpec("InsChIdx", 0, 16, 16),
    numericSpec("Unused", "", -99999999, 99999999, 0, 0),
    onOffSpec("Edited", 0),
    onOffSpec("Legato", 0),
    numericSpec("Pitch Bend Up Amount", "semitones", 0, 24, 0, 2),
    textSpec("Unused"),
    textSpec("Preset Load Path"),
    textSpec("Preset Save Path"),
    textSpec("Global Display"),
    keySpec("Trigger", 0, 127, 36),
    numericSpec("Bank", "", 0, 0, 0, 0),
    keySpec("Note Lo", 0, 127, 0),
    keySpec("Note Lo", 0, 127, 127),
    numericSpec("Velo Lo", "", 1, 127, 0, 1),
    numericSpec("Velo Hi", "", 1, 127, 0, 127),
    numericSpec("Unused", "", -24, 24, 0, 0),
    numericSpec("Unused", "", -127, 127, 0, 0),
    listSpec("Pitch Bend Down Amount", "semitones", -1, 24, 4, -1, kBendDownList),
    onOffSpec("Unused", 1),
    onOffSpec("Unused", 1),
    onOffSpec("Unused", 1),
    onOffSpec("Unused", 1),
    dbSpec("Master Vol", -24, 6, 0),
    listSpec("Output Selection", "", 0, 0, SynGloIns_c::kLabelWidth, 0, nullptr),
    numericSpec("MIDI Mod Wheel", "", 0, 127, 0, 0),
    onOffSpec("Usage Velocity", 0),
    onOffSpec("Usage ModWheel", 0),
    onOffSpec("Usage PitWheel", 0),
    onOffSpec("Usage AT/Pressure", 0),
    onOffSpec("Indicator Any-MIDI-Received", 0),
    onOffSpec("Glo Display Active", 0),
};
static_assert(sizeof(kSpecs) / sizeof(kSpecs[0]) == SynGloIns_c::kParaCount, "one row per column");

std::string makeLabels(int stereo, int mono)
{
    std::string labels;
    char label[8];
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

SynGloIns_c::SynGloIns_c(int instruments, int stereoOutputs, int monoOutputs, int programs)
    : instruments(std::max(instruments, 1)), programs(std::max(programs, 1))
{
    const int stereo = std::clamp(stereoOutputs, 0, kMaxOutputs);
    const int mono = std::clamp(monoOutputs, 0, kMaxOutputs);
    outputLabels = makeLabels(stereo, mono);
    outputCount = static_cast<int>(outputLabels.size()) / kLabelWidth;
}

void SynGloIns_c::defineParas(ParaSet_c*& classSet, int /*sets*/)
{
    createParas(classSet, instruments, kParaCount);
    if (paras == nullptr || paras->isCopied())
        return;
    defineParaSpecs(*paras, kSpecs, kParaCount);
    paras->getPara(0, kProgram)->initNumeric("Program", "", 0.0f, 0, programs - 1, 0, 0);
    paras->getPara(0, kBank)->initNumeric("Bank", "", 0.0f, 0, programs - 1, 0, 0);
    // The label text lives as long as this module; the set is this module's.
    paras->getPara(0, kOutput)
        ->initList("Output Selection", "", 0, outputCount - 1, kLabelWidth, 0, outputLabels.c_str());
    paras->copyFirstSet();
}

void SynGloIns_c::defineGlobalParas(ParaSet_c*& classSet)
{
    defineParas(classSet, instruments);
}
