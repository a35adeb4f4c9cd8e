/*
 * Builds the ParamSynth test product. Two row tables define the parameters of its per-program and
 * global modules. open adds those modules, binds twelve host bindings to them and to the built-in
 * settings modules, then sets up to three instruments and four recording voices. The overridden
 * reaction, selection and editor-dirty hooks, together with the voices, append lines to one
 * mutex-guarded log that tests read with takeCalls or count.
 */
#include "ParamSynth.h"

#include <algorithm>

#include "framework/ParaRows.h"
#include "support/ProductNames.h"

namespace paramtest {

namespace {

// Four shape names, each padded to six characters.
constexpr char kShapeList[] = "Sine  Saw   SquareNoise ";

constexpr ParaRow kParamRows[] = {
    versionRow(),
    numericRow("Level", "dB", 0.0f, 0, 100, 0, 50),
    listRow("Shape", "", 0, 3, 6, 0, kShapeList),
    textRow("Name", false, false, "Init"),
    onOffRow("Switch", 0),
};
// Each row table must match its parameter enum entry for entry, so a new enum entry needs a new
// row.
static_assert(sizeof(kParamRows) / sizeof(kParamRows[0]) == kParaCount, "one row per column");

constexpr ParaRow kGlobalRows[] = {
    versionRow(),
    numericRow("Value", "", 0.0f, 0, 1000, 0, 500),
};
static_assert(sizeof(kGlobalRows) / sizeof(kGlobalRows[0]) == kGlobalParaCount, "one row per column");

void define(Part_c& module, ParaSet_c*& classSet, int sets, const ParaRow* rows, int count)
{
    // Rows are filled only when createParas reports true.
    if (module.createParas(classSet, sets, count))
        defineParaRows(*module.getParaSet(), rows, count);
}

const char* moduleName(ParamSynth& synth, const Part_c* module)
{
    // Labels for reaction records; for example, a change of ParamModule kShape on instance 0 logs
    // "reaction 0 TPM1 2".
    if (module == &synth.paramModule)
        return "TPM1";
    if (module == &synth.globalModule)
        return "TPM2";
    if (module == &synth.getSysGlo())
        return "SysGlo";
    return "other";
}

} // namespace

void ParamModule::defineParas(ParaSet_c*& classSet, int sets)
{
    define(*this, classSet, sets, kParamRows, kParaCount);
}

void GlobalModule::defineParas(ParaSet_c*& classSet, int sets)
{
    define(*this, classSet, sets, kGlobalRows, kGlobalParaCount);
}

void RecordingTone::startNote(Instrument_c* instrument, NoteC_c note, bool /*takenOver*/, bool /*legato*/)
{
    // A started voice stays unfinished until a test sets the flag, so render keeps returning false
    // for it.
    finished = false;
    if (owner != nullptr)
        owner->record("start " + std::to_string(instrument != nullptr ? instrument->getIndex() : -1) + " " +
                      std::to_string(note.key) + " " + std::to_string(note.velocity));
}

void RecordingTone::releaseNote(Note_c note)
{
    // Logs the voice's own index, not an instrument's.
    if (owner != nullptr)
        owner->record("release " + std::to_string(index) + " " + std::to_string(note.key));
}

void RecordingTone::quickStop()
{
    if (owner != nullptr)
        owner->record("quick " + std::to_string(index));
}

SynthConfig paramConfig(const std::string& productName, int instruments)
{
    SynthConfig config;
    config.storedPrograms = instruments;
    config.numPrograms = 8;
    config.bindings = kBindingCount;
    config.visibleParameters = kVisibleBindings;
    config.stride = kStride;
    config.instruments = instruments;
    config.voices = ParamSynth::kVoices;
    config.productName = keepForProcess(productName);
    config.acceptedIds = "ZTst";
    config.versionText = "1.0 test";
    return config;
}

ParamSynth::ParamSynth(vst::audioMasterCallback host, const SynthConfig& config) : Synth(host, config)
{
    // The reserved capacity is the log's cap: record drops lines once 4096 are held, and the clear
    // in takeCalls keeps that capacity.
    calls.reserve(4096);
    for (int i = 0; i < kVoices; ++i) {
        tones[i].owner = this;
        tones[i].index = i;
    }
}

ParamSynth::~ParamSynth()
{
    close();
}

void ParamSynth::open()
{
    // A second open does nothing.
    if (isOpenFlag())
        return;
    Synth::open();
    // Without parameter tables, no module, binding, instrument or voice is set up.
    if (!hasParaTables())
        return;
    addModule(&paramModule, 0, 1, kStorePerProgram);
    addModule(&globalModule, 0, 1, kStoreGlobal);
    // Instance -1 follows the current instrument and 0 is fixed to the first. The long-name
    // binding reuses kLevel under a forty-character name.
    fillPara(kBindLevel, "Level", -1, &paramModule, kLevel, false);
    fillPara(kBindShape, "Shape", -1, &paramModule, kShape, false);
    fillPara(kBindSwitch, "Switch", -1, &paramModule, kSwitch, true);
    fillPara(kBindGlobal, "Global", 0, &globalModule, kGlobalValue, false);
    fillPara(kBindPulse, "-", 0, &getSynGlo(), 5, false);
    fillPara(kBindSolo, "Solo", -1, &getSynGloIns(), SynGloIns_c::kSolo, false);
    fillPara(kBindMute, "Mute", -1, &getSynGloIns(), SynGloIns_c::kMute, false);
    fillPara(kBindLongName, kLongName, -1, &paramModule, kLevel, false);
    fillPara(kBindName, "Name", -1, &paramModule, kName, false);
    fillPara(kBindHidden, "Hidden", -1, &paramModule, kShape, false);
    fillPara(kBindUnmapped, "-", -1, nullptr, -1, false);
    fillPara(kBindPad, "Pad", 0, &getSysGlo(), SysGlo_c::kPadVelocity, false);
    setPresetPulsePara(kBindPulse);
    // Only as many instruments as both the configuration and the three objects allow; each one
    // gets its kChannel setting set to 16.
    for (int i = 0; i < getInstrumentCount() && i < kMaxInstruments; ++i) {
        instrumentObjects[i].setup(this, i, getVoiceCount());
        setInstrument(i, &instrumentObjects[i]);
        getSynGloIns().setValue(i, SynGloIns_c::kChannel, 16);
    }
    for (int i = 0; i < kVoices; ++i) {
        // Each tone is passed as both objects that setVoiceObject takes.
        setVoiceObject(i, &tones[i], &tones[i]);
        setVoiceTone(i, &tones[i]);
    }
    openFlag.store(isOpen());
}

void ParamSynth::onParaChanged(int instance, Part_c* module, int para)
{
    // Logged before the base reaction runs, so it comes before any record the base causes.
    record("reaction " + std::to_string(instance) + " " + moduleName(*this, module) + " " + std::to_string(para));
    Synth::onParaChanged(instance, module, para);
}

void ParamSynth::setCurInstrument(int instrument)
{
    record("select " + std::to_string(instrument));
    Synth::setCurInstrument(instrument);
}

void ParamSynth::markEditorDirty(int slot, int flag)
{
    // Only recorded; the base redraw is not called.
    record("dirty " + std::to_string(slot) + " " + std::to_string(flag));
}

void ParamSynth::markEditorAllDirty()
{
    record("all dirty");
}

bool ParamSynth::isAudioSafeReaction(const Part_c* module, int /*para*/) const
{
    // Clearing paramModuleAudioSafe makes every module report its reactions as not audio-safe.
    return paramModuleAudioSafe && module == &paramModule;
}

void ParamSynth::record(const std::string& call)
{
    std::lock_guard<std::mutex> guard(callMutex);
    // Lines past the cap are dropped without notice.
    if (calls.size() < calls.capacity())
        calls.push_back(call);
}

std::vector<std::string> ParamSynth::takeCalls()
{
    std::lock_guard<std::mutex> guard(callMutex);
    std::vector<std::string> out(calls.begin(), calls.end());
    calls.clear();
    return out;
}

int ParamSynth::count(const std::string& call)
{
    std::lock_guard<std::mutex> guard(callMutex);
    // Counts exact whole-line matches and leaves the log as it is.
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

} // namespace paramtest
