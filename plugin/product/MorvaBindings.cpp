// The product's tables, written once as data: the 138 host-parameter
// bindings (73 of them announced to the host), the links between them, the
// bindings undo leaves alone and the default MIDI controller map.
#include "plugin/product/Morva.h"

namespace {

// The module a binding reaches; voice modules are those of the first voice,
// through which their class's shared parameter set is reached.
enum Module : std::uint8_t {
    // kNone marks a row that binds no module, and bindingModule answers null for it.
    kNone,
    kWaveSet1,
    kWaveSet2,
    kGlobals,
    kFilter,
    kAmpEnv,
    kFilEnv,
    kLfo1,
    kLfo2,
    kLfo3,
    kGlide,
    kNoise,
    kDist,
    kOsc1,
    kOsc2,
    kChorus,
    kTmp,
    kSynGlo,
    kSynGloIns,
    kSysGlo,
    kEcs,
    kTuning,
    // Only a count: bindingModule has no case for it and returns null.
    kModuleCount
};

// Instance of a binding: the current instrument's set, or instance 0 of a
// global module.
constexpr int kCurrent = -1;
// Both instance values reach fillPara unchanged as the row's instance.
constexpr int kFirst = 0;

// One host parameter per row. The position must equal index, which is checked below. module and
// para pick what the row controls, and the rest goes to fillPara as it stands.
struct BindingRow {
    int index;
    const char* name; // null: "Mod Amount n " (formed at open)
    Module module;
    int para;
    int instance;
    // Passed to fillPara as its last argument. Undo exclusion is decided separately by
    // kUndoExcluded: row 136 is kIncluded here yet listed there.
    bool excluded;
};

// fillBindings compares names by pointer, so only this null constant selects a formed name;
// kReserved rows pass "-".
constexpr const char* kFormed = nullptr;
constexpr const char* kReserved = "-";
constexpr bool kExcluded = true;
constexpr bool kIncluded = false;

// Several rows share a module parameter: 64 and 112 (globals 91), 69 and 83 (chorus 6), 79 and 80
// (tmp 2), 115 and 118 (tmp 6), and 135 and 136 (system globals 8). Rows with kNone and para -1
// reach no module.
constexpr BindingRow kBindingRows[] = {
    {0, "Osc 1 Wave 1", kWaveSet1, 1, kCurrent, kIncluded},
    {1, "Osc 2 Wave 1", kWaveSet2, 1, kCurrent, kIncluded},
    {2, "Osc 1 Wave 2", kWaveSet1, 3, kCurrent, kIncluded},
    {3, "Osc 2 Wave 2", kWaveSet2, 3, kCurrent, kIncluded},
    {4, "Osc 1 Range 1", kWaveSet1, 2, kCurrent, kIncluded},
    {5, "Osc 2 Range 1", kWaveSet2, 2, kCurrent, kIncluded},
    {6, "Osc 1 Range 2", kWaveSet1, 4, kCurrent, kIncluded},
    {7, "Osc 2 Range 2", kWaveSet2, 4, kCurrent, kIncluded},
    {8, "Osc 1 Mix", kWaveSet1, 5, kCurrent, kIncluded},
    {9, "Osc 2 Mix", kWaveSet2, 5, kCurrent, kIncluded},
    {10, "Filter Type", kGlobals, 89, kCurrent, kIncluded},
    {11, "Filter Cutoff", kFilter, 3, kCurrent, kIncluded},
    {12, "Filter Resonance", kFilter, 4, kCurrent, kIncluded},
    {13, "Filter Env-Depth", kGlobals, 81, kCurrent, kIncluded},
    {14, "Filter FM-Depth", kGlobals, 102, kCurrent, kExcluded},
    {15, "Filter FM Source", kGlobals, 101, kCurrent, kExcluded},
    {16, "Amp-Env Attack", kAmpEnv, 1, kCurrent, kIncluded},
    {17, "Fil-Env Attack", kFilEnv, 1, kCurrent, kIncluded},
    {18, "Amp-Env Decay", kAmpEnv, 2, kCurrent, kIncluded},
    {19, "Fil-Env Decay", kFilEnv, 2, kCurrent, kIncluded},
    {20, "Amp-Env Sustain", kAmpEnv, 3, kCurrent, kIncluded},
    {21, "Fil-Env Sustain", kFilEnv, 3, kCurrent, kIncluded},
    {22, "Amp-Env Fade", kAmpEnv, 4, kCurrent, kIncluded},
    {23, "Fil-Env Fade", kFilEnv, 4, kCurrent, kIncluded},
    {24, "Amp-Env Release", kAmpEnv, 5, kCurrent, kIncluded},
    {25, "Fil-Env Release", kFilEnv, 5, kCurrent, kIncluded},
    {26, "LFO 1 Attack", kLfo1, 7, kCurrent, kIncluded},
    {27, "LFO 2 Attack", kLfo2, 7, kCurrent, kIncluded},
    {28, "LFO 3 Attack", kLfo3, 7, kCurrent, kIncluded},
    {29, "LFO 1 Wave", kLfo1, 2, kCurrent, kIncluded},
    {30, "LFO 2 Wave", kLfo2, 2, kCurrent, kIncluded},
    {31, "LFO 3 Wave", kLfo3, 2, kCurrent, kIncluded},
    {32, "LFO 1 Frequency", kLfo1, 3, kCurrent, kIncluded},
    {33, "LFO 2 Frequency", kLfo2, 3, kCurrent, kIncluded},
    {34, "LFO 3 Frequency", kLfo3, 3, kCurrent, kIncluded},
    {35, "LFO 1 Mono", kGlobals, 92, kCurrent, kExcluded},
    {36, "LFO 2 Mono", kGlobals, 93, kCurrent, kExcluded},
    {37, "LFO 3 Mono", kGlobals, 94, kCurrent, kExcluded},
    {38, "LFO 1 Sync", kLfo1, 5, kCurrent, kIncluded},
    {39, "LFO 2 Sync", kLfo2, 5, kCurrent, kIncluded},
    {40, "LFO 3 Sync", kLfo3, 5, kCurrent, kIncluded},
    {41, kFormed, kGlobals, 28, kCurrent, kIncluded},
    {42, kFormed, kGlobals, 29, kCurrent, kIncluded},
    {43, kFormed, kGlobals, 30, kCurrent, kIncluded},
    {44, kFormed, kGlobals, 31, kCurrent, kIncluded},
    {45, kFormed, kGlobals, 32, kCurrent, kIncluded},
    {46, kFormed, kGlobals, 33, kCurrent, kIncluded},
    {47, kFormed, kGlobals, 34, kCurrent, kIncluded},
    {48, kFormed, kGlobals, 35, kCurrent, kIncluded},
    {49, kFormed, kGlobals, 36, kCurrent, kIncluded},
    {50, kFormed, kGlobals, 37, kCurrent, kIncluded},
    {51, kFormed, kGlobals, 38, kCurrent, kIncluded},
    {52, "Main Volume", kGlobals, 2, kCurrent, kIncluded},
    {53, "Velocity", kGlobals, 100, kCurrent, kIncluded},
    {54, "Glide Time", kGlide, 3, kCurrent, kIncluded},
    {55, "Glide Mode", kGlide, 1, kCurrent, kIncluded},
    {56, "Glide Bend", kGlide, 2, kCurrent, kIncluded},
    {57, "Glide Time/Rate", kGlide, 4, kCurrent, kExcluded},
    {58, "Noise Level", kGlobals, 99, kCurrent, kExcluded},
    {59, "Noise Color", kNoise, 2, kCurrent, kExcluded},
    {60, "Precision", kGlobals, 88, kCurrent, kExcluded},
    {61, "Drive", kDist, 2, kCurrent, kIncluded},
    {62, "Osc 1 Freerun", kOsc1, 6, kCurrent, kExcluded},
    {63, "Osc 2 Freerun", kOsc2, 6, kCurrent, kExcluded},
    {64, "Osc Spread", kGlobals, 91, kCurrent, kIncluded},
    {65, "Osc2 Ringmod", kGlobals, 97, kCurrent, kExcluded},
    {66, "Detune", kGlobals, 86, kCurrent, kIncluded},
    {67, "Osc Balance", kGlobals, 87, kCurrent, kIncluded},
    {68, "Voices", kGlobals, 95, kCurrent, kIncluded},
    {69, "Chorus Wet", kChorus, 6, kCurrent, kIncluded},
    {70, "Chorus Time", kChorus, 2, kCurrent, kIncluded},
    {71, "Chorus Rate", kChorus, 4, kCurrent, kIncluded},
    {72, kReserved, kSynGlo, 5, kFirst, kIncluded},
    {73, kReserved, kNone, -1, kCurrent, kIncluded},
    {74, kReserved, kNone, -1, kCurrent, kIncluded},
    {75, kReserved, kNone, -1, kCurrent, kIncluded},
    {76, kReserved, kNone, -1, kCurrent, kIncluded},
    {77, kReserved, kNone, -1, kCurrent, kIncluded},
    {78, kReserved, kTmp, 1, kCurrent, kIncluded},
    {79, kReserved, kTmp, 2, kCurrent, kIncluded},
    {80, kReserved, kTmp, 2, kCurrent, kIncluded},
    {81, kReserved, kTmp, 3, kCurrent, kIncluded},
    {82, kReserved, kTmp, 4, kCurrent, kIncluded},
    {83, kReserved, kChorus, 6, kCurrent, kExcluded},
    {84, kReserved, kEcs, 2, kFirst, kIncluded},
    {85, kReserved, kTuning, 3, kFirst, kExcluded},
    {86, kReserved, kTuning, 4, kFirst, kExcluded},
    {87, kReserved, kGlobals, 103, kCurrent, kIncluded},
    {88, kReserved, kGlobals, 4, kCurrent, kIncluded},
    {89, kReserved, kGlobals, 5, kCurrent, kIncluded},
    {90, kReserved, kGlobals, 6, kCurrent, kIncluded},
    {91, kReserved, kGlobals, 7, kCurrent, kIncluded},
    {92, kReserved, kGlobals, 8, kCurrent, kIncluded},
    {93, kReserved, kGlobals, 9, kCurrent, kIncluded},
    {94, kReserved, kGlobals, 10, kCurrent, kIncluded},
    {95, kReserved, kGlobals, 11, kCurrent, kIncluded},
    {96, kReserved, kGlobals, 12, kCurrent, kIncluded},
    {97, kReserved, kGlobals, 13, kCurrent, kIncluded},
    {98, kReserved, kGlobals, 14, kCurrent, kIncluded},
    {99, kReserved, kGlobals, 52, kCurrent, kIncluded},
    {100, kReserved, kGlobals, 53, kCurrent, kIncluded},
    {101, kReserved, kGlobals, 54, kCurrent, kIncluded},
    {102, kReserved, kGlobals, 55, kCurrent, kIncluded},
    {103, kReserved, kGlobals, 56, kCurrent, kIncluded},
    {104, kReserved, kGlobals, 57, kCurrent, kIncluded},
    {105, kReserved, kGlobals, 58, kCurrent, kIncluded},
    {106, kReserved, kGlobals, 59, kCurrent, kIncluded},
    {107, kReserved, kGlobals, 60, kCurrent, kIncluded},
    {108, kReserved, kGlobals, 61, kCurrent, kIncluded},
    {109, kReserved, kGlobals, 62, kCurrent, kIncluded},
    {110, kReserved, kGlobals, 104, kCurrent, kExcluded},
    {111, kReserved, kGlobals, 105, kCurrent, kExcluded},
    {112, kReserved, kGlobals, 91, kCurrent, kIncluded},
    {113, kReserved, kSynGlo, 3, kFirst, kExcluded},
    {114, kReserved, kSynGloIns, 18, kCurrent, kIncluded},
    {115, kReserved, kTmp, 6, kCurrent, kExcluded},
    {116, kReserved, kNone, -1, kCurrent, kIncluded},
    {117, kReserved, kSynGloIns, 1, kCurrent, kIncluded},
    {118, kReserved, kTmp, 6, kCurrent, kExcluded},
    {119, kReserved, kNone, -1, kCurrent, kIncluded},
    {120, kReserved, kNone, -1, kCurrent, kIncluded},
    {121, kReserved, kSynGloIns, 14, kCurrent, kIncluded},
    {122, kReserved, kSynGloIns, 15, kCurrent, kIncluded},
    {123, kReserved, kSysGlo, 19, kFirst, kExcluded},
    {124, kReserved, kSysGlo, 12, kFirst, kExcluded},
    {125, kReserved, kNone, -1, kCurrent, kIncluded},
    {126, kReserved, kSysGlo, 24, kFirst, kIncluded},
    {127, kReserved, kSysGlo, 23, kFirst, kIncluded},
    {128, kReserved, kSysGlo, 25, kFirst, kIncluded},
    {129, kReserved, kSysGlo, 21, kFirst, kIncluded},
    {130, kReserved, kSysGlo, 26, kFirst, kIncluded},
    {131, kReserved, kNone, -1, kCurrent, kIncluded},
    {132, kReserved, kNone, -1, kCurrent, kIncluded},
    {133, kReserved, kNone, -1, kCurrent, kIncluded},
    {134, kReserved, kSynGlo, 16, kFirst, kExcluded},
    {135, kReserved, kSysGlo, 8, kFirst, kExcluded},
    {136, kReserved, kSysGlo, 8, kFirst, kIncluded},
    // The editor has a slot for it, but it binds nothing.
    {137, kReserved, kNone, -1, kCurrent, kIncluded},
};
// Adding or removing a row without changing kBindings fails to compile.
static_assert(sizeof(kBindingRows) / sizeof(kBindingRows[0]) == Morva_c::kBindings, "one row per binding");

// Evaluated at compile time; it stops at the first row whose index differs from its position.
constexpr bool rowsInOrder()
{
    for (int i = 0; i < Morva_c::kBindings; ++i)
        if (kBindingRows[i].index != i)
            return false;
    return true;
}
// Together with the count check, this lets fillBindings pass row.index straight on as the host
// parameter.
static_assert(rowsInOrder(), "row i binds host parameter i");

// Row 41 is the first formed name: fillBindings passes index - 41, so rows 41 to 51 give
// makeParaName the numbers 0 to 10.
constexpr int kFirstModAmount = 41;
constexpr const char* kModAmountPrefix = "Mod Amount";

// A pair of host parameter indices, handed to linkPara as from, then to.
struct Link {
    int from;
    int to;
};
// Three links join rows that bind the same module parameter (136 and 135, 64 and 112, 69 and 83).
// The others tie tuning parameter 4 to parameter 3 and each LFO's frequency to its sync.
constexpr Link kLinks[] = {{86, 85}, {136, 135}, {64, 112}, {69, 83}, {32, 38}, {33, 39}, {34, 40}};
static_assert(sizeof(kLinks) / sizeof(kLinks[0]) == 7, "one row per link");

// Bindings undo never records, in this order.
constexpr int kUndoExcluded[] = {122, 121, 114, 117, 81, 82, 84, 80, 136, 86, 124, 123};
// Any change to the list needs this count changed too, and the total must stay within UndoRing_c's
// 128 ids.
static_assert(sizeof(kUndoExcluded) / sizeof(kUndoExcluded[0]) == 12, "one entry per binding");

// One default assignment: a MIDI controller number and the binding index it drives.
struct ControllerRow {
    int controller;
    int binding;
};
// MIDI channel 1, instrument 0, in this order; each row names the binding's parameter.
constexpr ControllerRow kControllerMap[] = {
    {12, 52},  // Main Volume
    {13, 68},  // Voices
    {14, 64},  // Osc Spread
    {15, 60},  // Precision
    {20, 0},   // Osc 1 Wave 1
    {21, 4},   // Osc 1 Range 1
    {22, 2},   // Osc 1 Wave 2
    {23, 6},   // Osc 1 Range 2
    {24, 8},   // Osc 1 Mix
    {26, 1},   // Osc 2 Wave 1
    {27, 5},   // Osc 2 Range 1
    {28, 3},   // Osc 2 Wave 2
    {29, 7},   // Osc 2 Range 2
    {30, 9},   // Osc 2 Mix
    {31, 15},  // Filter FM Source
    {69, 66},  // Detune
    {70, 65},  // Osc2 Ringmod
    {71, 67},  // Osc Balance
    {72, 58},  // Noise Level
    {73, 14},  // Filter FM-Depth
    {74, 13},  // Filter Env-Depth
    {75, 17},  // Fil-Env Attack
    {76, 19},  // Fil-Env Decay
    {77, 21},  // Fil-Env Sustain
    {78, 23},  // Fil-Env Fade
    {79, 25},  // Fil-Env Release
    {80, 11},  // Filter Cutoff
    {81, 12},  // Filter Resonance
    {82, 61},  // Drive
    {83, 10},  // Filter Type
    {84, 54},  // Glide Time
    {85, 55},  // Glide Mode
    {86, 56},  // Glide Bend
    {88, 16},  // Amp-Env Attack
    {89, 18},  // Amp-Env Decay
    {90, 20},  // Amp-Env Sustain
    {102, 22}, // Amp-Env Fade
    {103, 24}, // Amp-Env Release
    {104, 53}, // Velocity
    {105, 26}, // LFO 1 Attack
    {106, 29}, // LFO 1 Wave
    {107, 32}, // LFO 1 Frequency
    {108, 38}, // LFO 1 Sync
    {110, 27}, // LFO 2 Attack
    {111, 30}, // LFO 2 Wave
    {112, 33}, // LFO 2 Frequency
    {113, 39}, // LFO 2 Sync
    {115, 31}, // LFO 3 Wave
    {116, 40}, // LFO 3 Sync
    {117, 69}, // Chorus Wet
    {118, 70}, // Chorus Time
    {119, 71}, // Chorus Rate
    {25, 41},  // Mod Amount 1
    {87, 42},  // Mod Amount 2
    {109, 43}, // Mod Amount 3
};
// Adding or dropping an assignment needs this count changed too.
static_assert(sizeof(kControllerMap) / sizeof(kControllerMap[0]) == 55, "one row per default assignment");
// Zero-based, so 0 is the MIDI channel 1 named above.
constexpr int kMapChannel = 0;
constexpr int kMapInstrument = 0;
// Every row goes to group 0 of instrument 0.
constexpr int kMapGroup = 0;

} // namespace

// Maps a row's module code to the engine part it binds. Per-voice modules always come from voice
// 0, and the last five codes reach parts the class inherits.
Part_c* Morva_c::bindingModule(int code)
{
    MorvaTone_c& voice = engine.voice(0);
    // The int is cast back to Module; kNone, kModuleCount and any out-of-range code fall to
    // default and give null.
    switch (static_cast<Module>(code)) {
    case kWaveSet1:
        return &engine.waveSets[0];
    case kWaveSet2:
        return &engine.waveSets[1];
    case kGlobals:
        return &engine.globals;
    case kFilter:
        return &voice.filterModule();
    case kAmpEnv:
        return &voice.ampEnvelope();
    case kFilEnv:
        return &voice.filterEnvelope();
    case kLfo1:
        return &voice.lfo(0);
    case kLfo2:
        return &voice.lfo(1);
    case kLfo3:
        return &voice.lfo(2);
    case kGlide:
        return &voice.glideRamp();
    case kNoise:
        return &voice.noiseGenerator();
    case kDist:
        return &voice.distortion();
    case kOsc1:
        return &voice.oscillator(0);
    case kOsc2:
        return &voice.oscillator(1);
    case kChorus:
        return &engine.chorus;
    case kTmp:
        return &engine.tmp;
    case kSynGlo:
        return &synGlo;
    case kSynGloIns:
        return &synGloIns;
    case kSysGlo:
        return &sysGlo;
    case kEcs:
        return &ecs;
    case kTuning:
        return &tuning;
    default:
        return nullptr;
    }
}

// Walks every row in index order, and each row becomes one fillPara call.
void Morva_c::fillBindings()
{
    for (const BindingRow& row : kBindingRows) {
        // Declared per row, so a formed name lives until fillPara returns.
        std::string formed;
        if (row.name == kFormed)
            formed = makeParaName(kModAmountPrefix, row.index - kFirstModAmount, "");
        // Instance and excluded flag pass through unchanged; kNone rows pass a null module.
        fillPara(row.index, row.name != kFormed ? row.name : formed.c_str(), row.instance, bindingModule(row.module),
                 row.para, row.excluded);
    }
}

void Morva_c::linkBindings()
{
    // Links are cleared first, so a later call rebuilds the seven links rather than adding to
    // them.
    resetLinks();
    for (const Link& link : kLinks)
        linkPara(link.from, link.to);
    // excludePara neither skips duplicates nor exceeds 128 ids, so this check keeps a repeated
    // call from adding ids twice or using up the cap.
    for (int binding : kUndoExcluded) {
        if (!undo.isExcluded(binding))
            undo.excludePara(binding);
    }
    // Binding 84 is made learn-exempt and binding 72 the preset pulse, both named in
    // Morva_c::Binding.
    setLearnExemptPara(kBindLearnMode);
    setPresetPulsePara(kBindPresetPulse);
}

void Morva_c::initControllerMap()
{
    // Cleared first, so earlier assignments don't remain beside the table's.
    ecs.clearAll();
    for (const ControllerRow& row : kControllerMap)
        ecs.assign(kMapChannel, row.controller, kMapInstrument, row.binding, ECS2_c::kForceNewSlot, kMapGroup);
    // Called only after every row has been assigned.
    ecs.storeFactory();
}
