#include "framework/SynGlo.h"

#include <algorithm>

#include "framework/ParaSpec.h"

// Value -1 is "link" (follow the upward range), v its own number.
const char kBendDownList[] = "link  0   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19 "
                             " 20  21  22  23  24 ";
static_assert(sizeof(kBendDownList) - 1 == 26 * 4, "26 entries of 4 characters");

namespace {

constexpr char kPanList[] = "EqVolEqPowLin  ";
constexpr char kCurveList[] = "Circular Linear Stepped ";
constexpr char kSampleDisplayList[] = "Off Norm";
constexpr char kCcModeList[] = "receive onlyreceive+send";
static_assert(sizeof(kPanList) - 1 == 3 * 5 && sizeof(kCurveList) - 1 == 3 * 8, "list widths");
static_assert(sizeof(kSampleDisplayList) - 1 == 2 * 4 && sizeof(kCcModeList) - 1 == 2 * 12, "list widths");

// Columns 11 and 12 get the output count as maximum at definition.
constexpr ParaSpec kSpecs[] = {
    versionSpec(),
    numericSpec("Edit Ins", "", 0, 64, 0, 0),
    onOffSpec("Undo/Redo", 0),
    numericSpec("Glo Tune", "", 4153, 4662, 1, 4400),
    onOffSpec("Unused CCAssignActive", 0),
    onOffSpec("Saved or Loaded Presets", 0),
    numericSpec("Unused CPU Load", "%", 0, 1000, 1, 0),
    numericSpec("Unused", "", 10, 100, 2, 100),
    numericSpec("VelCurve", "", 0, 9, 0, 5),
    onOffSpec("Unused", 0),
    numericSpec("keyboard", "", 0, 1000000, 0, 0),
    numericSpec("Unused Stereo Outs", "", 0, 0, 0, 1),
    numericSpec("Unused Mono Outs", "", 0, 0, 0, 0),
    listSpec("Unused Pan Law", "", 0, 2, 5, 0, kPanList),
    listSpec("Unused", "", 0, 2, 8, 0, kCurveList),
    onOffSpec("Unused", 0),
    numericSpec("Generation Range", "%", 0, 100, 2, 5),
    textSpec("ECS Save Path"),
    textSpec("ECS Load Path"),
    textSpec("Unused Version string to display"),
    numericSpec("Unused System Error Code", "", 0, 65535, 0, 0),
    onOffSpec("Unused SynthEdited", 0),
    onOffSpec("Choke", 1),
    listSpec("Sample Display", "", 0, 1, 4, 0, kSampleDisplayList),
    textSpec("Kit Name Display", true, true),
    numericSpec("Edit Page", "", 0, 99, 0, 0),
    numericSpec("Unused Multi Program", "", 0, 207, 0, 0),
    numericSpec("Unused Multi Bank", "", 0, 207, 0, 0),
    dbSpec("Master Vol", -24, 6, 0),
    textSpec("Unused Multi Save"),
    textSpec("Unused Multi Load"),
    numericSpec("Pitch Bend Up Amount", "semitones", 0, 24, 0, 2),
    listSpec("Pitch Bend Down Amount", "semitones", -1, 24, 4, -1, kBendDownList),
    listSpec("MIDI CC Mode", "", 0, 1, 12, 1, kCcModeList),
    onOffSpec("Lock Arp to Song Position", 1),
};
static_assert(sizeof(kSpecs) / sizeof(kSpecs[0]) == SynGlo_c::kParaCount, "one row per column");

} // namespace

SynGlo_c::SynGlo_c(int outputCount) : outputCount(std::max(outputCount, 0)) {}

void SynGlo_c::defineParas(ParaSet_c*& classSet, int /*sets*/)
{
    createParas(classSet, 1, kParaCount);
    if (paras == nullptr || paras->isCopied())
        return;
    defineParaSpecs(*paras, kSpecs, kParaCount);
    paras->getPara(0, kStereoOuts)->initNumeric("Unused Stereo Outs", "", 0.0f, 0, outputCount, 0, 1);
    paras->getPara(0, kMonoOuts)->initNumeric("Unused Mono Outs", "", 0.0f, 0, outputCount, 0, 0);
    paras->copyFirstSet();
}

void SynGlo_c::defineGlobalParas(ParaSet_c*& classSet)
{
    defineParas(classSet, 1);
}
