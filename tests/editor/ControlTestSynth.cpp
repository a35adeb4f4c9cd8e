/*
 * Builds a Synth over one per-program module whose twelve parameters follow a version row. open
 * binds binding i to module column i+1 and stops the timer, so queued idle commands wait until
 * takeIdle pops them. execCommand only records its arguments. The destructor closes the product
 * and then deletes the settings values named after its per-process product name.
 */
#include "ControlTestSynth.h"

#include "foundation/Registry.h"
#include "framework/ParaRows.h"
#include "framework/ParaSet.h"
#include "support/ProductNames.h"

namespace edctest {

namespace {

// The names are fixed-width fields. Wave uses 8 characters per name ("Saw$1   "), Mode uses 3
// ("Off", "Hld", "On ") and Single uses 4, matching the width argument of each listRow.
constexpr char kWaveNames[] = "Saw$1   Saw$2   Sine    Pulse$A Pulse$B ";
constexpr char kModeNames[] = "OffHldOn ";
constexpr char kSingleNames[] = "One ";

// 40 groups of two: "g00$1 g00$2 g01$1 ..."
const char* groupNames()
{
    // The string is built once, on the first call, and lives for the whole process, so the
    // returned c_str stays valid. It holds 40 x 2 = 80 names, which covers list 0..79. Each name
    // is 5 characters plus a space, filling the 6-wide fields.
    static const std::string names = [] {
        std::string text;
        for (int g = 0; g < 40; ++g)
            for (int item = 1; item <= 2; ++item) {
                char field[8];
                std::snprintf(field, sizeof field, "g%02d$%d", g, item);
                text += field;
                text += ' ';
            }
        return text;
    }();
    return names.c_str();
}

const ParaRow* rows()
{
    // Row 0 is the version row, so Para's enum order and the table order must match. The
    // static_assert holds the count to kParaCount.
    static const ParaRow table[] = {
        versionRow(),
        listRow("Wave", "", 0, 4, 8, 0, kWaveNames),
        numericRow("Cutoff", "", 0.0f, -200, 800, 1, 0),
        dbRow("Gain", -60, 6, 0),
        listRow("Mode", "", 0, 2, 3, 0, kModeNames),
        onOffRow("Switch", 0),
        textRow("Path", false, false, "C:\\Banks\\Pads\\Warm Pad.fxp"),
        listRow("Single", "", 3, 3, 4, 3, kSingleNames),
        onOffRow("Sync", 0),
        numericRow("Rate", "Hz", 0.0f, 0, 100, 0, 50),
        numericRow("Depth", "", 0.0f, 0, 1000, 0, 500),
        numericRow("Program", "", 0.0f, 0, 207, 0, 0),
        listRow("Groups", "", 0, 79, 6, 0, groupNames()),
    };
    static_assert(sizeof(table) / sizeof(table[0]) == kParaCount, "one row per parameter");
    return table;
}

SynthConfig makeConfig(const std::string& name)
{
    SynthConfig config;
    config.storedPrograms = 1;
    config.numPrograms = 1;
    config.bindings = kBindingCount;
    config.visibleParameters = kBindingCount;
    config.instruments = 1;
    config.voices = 1;
    // The product name comes from uniqueProductName, which gives each product its own settings
    // values.
    config.productName = keepForProcess(name);
    config.acceptedIds = "ZEdc";
    config.versionText = "1.0 test";
    return config;
}

vst::VstIntPtr VSTCALLBACK hostCallback(vst::AEffect*, vst::VstInt32 opcode, vst::VstInt32, vst::VstIntPtr, void*,
                                        float)
{
    // Only audioMasterVersion gets an answer; every other host call returns 0.
    return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}

} // namespace

void ControlModule::defineParas(ParaSet_c*& classSet, int sets)
{
    createParas(classSet, sets, kParaCount);
    ParaSet_c* set = getParaSet();
    // Columns are defined only when a set exists and is not marked copied. The first set is then
    // copied.
    if (set == nullptr || set->isCopied())
        return;
    defineParaColumns(*set, rows(), kParaCount);
    set->copyFirstSet();
}

ControlTestSynth::ControlTestSynth()
    : Synth(&hostCallback, makeConfig(uniqueProductName("MorvaControlTest"))), productName(getConfig().productName)
{
}

ControlTestSynth::~ControlTestSynth()
{
    close();
    // These are the same three suffixes that EditorTest::TearDown removes. The values are deleted
    // after close.
    for (const char* suffix : {"SysGlo", "_SPP", "ECS2"})
        deleteRegValue(productName + suffix);
}

void ControlTestSynth::open()
{
    // A second open returns early and does not add the module twice.
    if (isOpenFlag())
        return;
    Synth::open();
    // Queued commands stay in the idle queue until a test takes them.
    timer.stop();
    if (!hasParaTables())
        return;
    addModule(&module, 0, 1, kStorePerProgram);
    const char* names[kBindingCount] = {"Wave",   "Cutoff", "Gain", "Mode",  "Switch",  "Path",
                                        "Single", "Sync",   "Rate", "Depth", "Program", "Groups"};
    for (int i = 0; i < kBindingCount; ++i)
        fillPara(i, names[i], -1, &module, i + 1, false);
    instrument.setup(this, 0, getVoiceCount());
    setInstrument(0, &instrument);
    openFlag.store(isOpen());
}

bool ControlTestSynth::execCommand(int code, int a, int b, void* /*text*/)
{
    // The command is only recorded, and every command reports success.
    executed.push_back({code, a, b});
    return true;
}

std::vector<ExecRecord> ControlTestSynth::takeIdle()
{
    std::vector<ExecRecord> records;
    CmdRecord record;
    // The queue is popped until it is empty. Records with code 0 are skipped.
    while (getIdleQueue().pop(record))
        if (record.code != 0)
            records.push_back({record.code, record.a, record.b});
    return records;
}

} // namespace edctest
