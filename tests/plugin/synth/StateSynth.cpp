/*
 * Builds StateSynth. Four row tables define a program module, a two-instance voice module, an
 * optional module that shares the voice rows, and a global module. open adds them as module rows,
 * binds thirteen host bindings, sets the FXP preset filters and sets up to three instruments.
 * initPrgSound and ignoreFormatMismatch expose a counter and hooks that tests read or set.
 */
#include "StateSynth.h"

#include "framework/ParaRows.h"
#include "support/ProductNames.h"

namespace statetest {

namespace {

// Three shape names of six characters each, and three mode names of four characters each.
constexpr char kShapeList[] = "Sine  Saw   Square";
constexpr char kModeList[] = "PolyMonoLega";

constexpr ParaRow kProgramRows[] = {
    versionRow(),
    textRow("Name", false, false, "Init"),
    numericRow("Level", "", 0.0f, -50, 50, 0, 10),
    listRow("Shape", "", 0, 2, 6, 0, kShapeList),
    textRow("Note"),
    arrayRow("Curve", ProgramModule::kCurveLength),
    stringRow("Label"),
    onOffRow("Switch", 0),
};
// Each table must match its parameter enum entry for entry, or the build fails here.
static_assert(sizeof(kProgramRows) / sizeof(kProgramRows[0]) == kPrgParaCount, "one row per column");

constexpr ParaRow kVoiceRows[] = {
    versionRow(),
    numericRow("Level", "", 0.0f, 0, 127, 0, 100),
    listRow("Mode", "", 0, 2, 4, 0, kModeList),
};
static_assert(sizeof(kVoiceRows) / sizeof(kVoiceRows[0]) == kVoiceParaCount, "one row per column");

constexpr ParaRow kGlobalRows[] = {
    versionRow(),
    numericRow("Value", "", 0.0f, 0, 1000, 0, 500),
    stringRow("Text"),
};
static_assert(sizeof(kGlobalRows) / sizeof(kGlobalRows[0]) == kGloParaCount, "one row per column");

void define(Part_c& module, ParaSet_c*& classSet, int sets, const ParaRow* rows, int count)
{
    // Rows are filled only when createParas reports true.
    if (module.createParas(classSet, sets, count))
        defineParaRows(*module.getParaSet(), rows, count);
}

} // namespace

void ProgramModule::defineParas(ParaSet_c*& classSet, int sets)
{
    define(*this, classSet, sets, kProgramRows, kPrgParaCount);
}

void VoiceModule::defineParas(ParaSet_c*& classSet, int sets)
{
    define(*this, classSet, sets, kVoiceRows, kVoiceParaCount);
}

void OptionalModule::defineParas(ParaSet_c*& classSet, int sets)
{
    // The optional module reuses the voice rows, so its parameters carry the voice enum's indices.
    define(*this, classSet, sets, kVoiceRows, kVoiceParaCount);
}

void GlobalModule::defineParas(ParaSet_c*& classSet, int sets)
{
    define(*this, classSet, sets, kGlobalRows, kGloParaCount);
}

SynthConfig stateConfig(const std::string& productName, int instruments)
{
    SynthConfig config;
    // One stored program per instrument and no stored effect programs. The 208 program slots match
    // the 208 passed to the preset filters in open.
    config.storedPrograms = instruments;
    config.storedFxPrograms = 0;
    config.numPrograms = 208;
    config.bindings = StateSynth::kBindings;
    config.visibleParameters = StateSynth::kVisibleBindings;
    config.stride = 256;
    config.instruments = instruments;
    config.voices = 4;
    config.productName = keepForProcess(productName);
    config.acceptedIds = "ZUPE,ZUPH,ZqRK";
    config.versionText = "3.3 test";
    return config;
}

StateSynth::StateSynth(vst::audioMasterCallback host, const SynthConfig& config) : Synth(host, config)
{
    // The unique ID is set in the constructor, before any open.
    setUniqueID(kUniqueId);
}

void StateSynth::open()
{
    if (isOpenFlag())
        return;
    Synth::open();
    // Without parameter tables, no module, binding, preset list or instrument is set up.
    if (!hasParaTables())
        return;
    addModule(&programModule, 0, 1, kStorePerProgram);
    addModuleArray(voiceModules, kVoiceInstances, 1, kStorePerProgram);
    addModule(&optionalModule, 0, 1, kStorePerProgram, 2);
    addModule(&globalModule, 2, 1, kStoreGlobal);
    setProgramGlobals(&programModule);
    // Bindings 0 to 5 follow this array, so binding i drives programParas[i] of the current
    // instrument.
    const int programParas[] = {kPrgLevel, kPrgShape, kPrgNote, kPrgCurve, kPrgLabel, kPrgSwitch};
    for (int i = 0; i < 6; ++i)
        fillPara(i, "Program", -1, &programModule, programParas[i], false);
    fillPara(6, "Voice Level", -1, &voiceModules[0], kVoiceLevel, false, 0, 0, -1,
             [](Synth& synth, int, Part_c*, int) { ++static_cast<StateSynth&>(synth).onSetCalls; });
    fillPara(kPulseBinding, "-", 0, &getSynGlo(), 5, false);
    fillPara(kGlobalBinding, "Global Value", 0, &globalModule, kGloValue, false);
    fillPara(9, "-", -1, &getSynGloIns(), SynGloIns_c::kProgram, false);
    fillPara(10, "-", -1, &getSynGloIns(), SynGloIns_c::kBank, false);
    fillPara(11, "-", -1, &getSynGloIns(), SynGloIns_c::kPresetLoadPath, false);
    fillPara(12, "-", -1, &getSynGloIns(), SynGloIns_c::kPresetSavePath, false);
    setPresetPulsePara(kPulseBinding);
    StringList_c presetFiles;
    presetFiles.setText("FXP");
    // Every instrument's preset and bank lists get their filters before initPresetLists runs.
    for (int i = 0; i < getInstrumentCount(); ++i) {
        getPresetList(i).setFilter(presetFiles, 208);
        getBankList(i).setFilter(presetFiles, 208);
    }
    initPresetLists();
    // Instruments beyond the three objects get none.
    for (int i = 0; i < getInstrumentCount() && i < kMaxInstruments; ++i) {
        instrumentObjects[i].setup(this, i, getVoiceCount());
        setInstrument(i, &instrumentObjects[i]);
    }
    openFlag.store(isOpen());
}

void StateSynth::initPrgSound(int slot)
{
    ++initPrgSoundCalls;
    // A value every load writes on purpose.
    getSynGloIns().setValue(slot, SynGloIns_c::kChannel, 16);
    // An empty hook is skipped.
    if (onInitPrgSound)
        onInitPrgSound(slot);
}

bool StateSynth::ignoreFormatMismatch(std::int32_t tag, int /*order*/)
{
    // A toleratedTag of zero tolerates no tag at all.
    return toleratedTag != 0 && tag == toleratedTag;
}

} // namespace statetest
