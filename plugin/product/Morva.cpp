/*
 * Builds and runs the product's Synth instance. makeConfig() supplies the fixed sizes and names,
 * and the constructor creates the editor and the preset filters. open() fills and links the
 * bindings, attaches the engine's globals, instrument and voices, builds the audio graph and
 * resets state, with opening raised during both phases. Each processing call first stores the
 * clamped block length, which getInputBuffer() hands to the output bus. Program loads run under a
 * LoadingScope and upgrade older data to kProgramVersion, and saves stamp the version first.
 */
#include "plugin/product/Morva.h"

#include <algorithm>

#include "foundation/Timer.h"
#include "framework/ParaSet.h"
#include "plugin/product/MorvaEditorFactory.h"
#include "plugin/synth/CommandCodes.h"

namespace {

constexpr const char* kProductName = "Morva Free";
constexpr const char* kAcceptedIds = "ZUPE,ZUPH,ZqRK";
constexpr const char* kVersionText = sizeof(void*) == 8 ? "3.3 64 bit" : "3.3 32 bit";
constexpr const char* kPresetFileType = "FXP";

// Retired program sections of the LFO class that old programs still carry.
constexpr std::int32_t kRetiredTag = makeTypeId('M', 'L', '0', '2');
// Together with kRetiredTag, these section orders are the only mismatches ignoreFormatMismatch
// lets pass.
constexpr int kRetiredOrders[] = {3, 6};

} // namespace

// One instrument, one stereo output, no inputs and no effect units; the counts come from Morva_c's
// constants.
SynthConfig Morva_c::makeConfig()
{
    SynthConfig config;
    config.storedPrograms = 1;
    config.storedFxPrograms = 0;
    config.numPrograms = kPrograms;
    config.bindings = kBindings;
    config.visibleParameters = kVisibleParameters;
    config.stride = kStride;
    config.instruments = 1;
    config.voices = kVoices;
    config.effectUnits = 0;
    config.stereoOutputs = 1;
    config.monoOutputs = 0;
    config.inputs = 0;
    config.productName = kProductName;
    config.acceptedIds = kAcceptedIds;
    config.versionText = kVersionText;
    config.exposeParameters = true;
    config.isSynth = true;
    config.settingsPathFlag = true;
    return config;
}

// Delegates, so that tests can pass another SynthConfig through the protected constructor.
Morva_c::Morva_c(vst::audioMasterCallback audioMaster) : Morva_c(audioMaster, makeConfig()) {}

Morva_c::Morva_c(vst::audioMasterCallback audioMaster, const SynthConfig& config) : Synth(audioMaster, config)
{
    // opening stays raised for the whole construction and is cleared only at its end.
    opening.store(1);
    setUniqueID(kUniqueId);
    createMorvaEditor(*this); // the effect owns it
    StringList_c types;
    types.setText(kPresetFileType);
    // The preset and bank lists of list 0 both accept only the preset file type, for kPrograms
    // entries.
    getPresetList(0).setFilter(types, kPrograms);
    getBankList(0).setFilter(types, kPrograms);
    opening.store(0);
}

Morva_c::~Morva_c()
{
    // The engine's modules go before the tables that point at them.
    close();
}

Morva_c::VstIntPtr Morva_c::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Idle calls from the host's editor run pumpTimers before the opcode is handled as usual.
    if (opcode == vst::effEditIdle)
        pumpTimers();
    return Synth::dispatcher(opcode, index, value, ptr, opt);
}

void Morva_c::open()
{
    // A second open returns at once, so bindings and the graph are not built twice.
    if (isOpenFlag())
        return;
    Synth::open();
    // Without parameter tables or an instrument, only the base open runs and none of the product
    // set-up below happens.
    if (!hasParaTables() || instruments.empty())
        return;
    opening.store(1);
    // Bindings are filled before linkBindings refers to them by index.
    fillBindings();
    linkBindings();
    setProgramGlobals(&engine.globals);
    setInstrument(0, &engine.instrument);
    setOutputLayout(1, 0, 0);
    buildAudioGraph();
    resetAll();
    initPrgNumbers(0, 1);
    // openFlag takes the open state only once the whole set-up has completed.
    openFlag.store(isOpen());
    refreshInstrumentPrg(0);
    suspend();
    opening.store(0);
}

void Morva_c::buildAudioGraph()
{
    engine.buildAudioGraph(this, *this, patchBay, &tuning, kOutputBusFrames);
    // Each voice is registered as the voice object, passed in both slots, and as the voice's tone.
    for (int i = 0; i < kVoices; ++i) {
        MorvaTone_c& voice = engine.voice(i);
        setVoiceObject(i, &voice, &voice);
        setVoiceTone(i, &voice);
    }
    // Preset lists are built only after the graph exists, and preset 0 of list 0 is selected at
    // once.
    initPresetLists();
    selectPreset(0, 0);
}

int Morva_c::addModuleRow(Part_c* const* modules, int count)
{
    // A null array, a non-positive count or a null first module gives -1, and no row is added.
    if (modules == nullptr || count <= 0 || modules[0] == nullptr)
        return -1;
    const ParaSet_c* set = modules[0]->getParaSet();
    // A missing parameter set or a negative order counts as order 0.
    const int order = set != nullptr ? std::max(set->getOrder(), 0) : 0;
    const int row = addModule(modules[0], order, count, kStorePerProgram);
    // modules[0] opens the row, and the loop adds instances 1 to count-1 only when the row is
    // valid: count 3 adds instances 1 and 2.
    for (int i = 1; row >= 0 && i < count; ++i)
        setModuleInstance(row, i, modules[i]);
    return row;
}

// ---- The output bus writes into the host's buffers ----

void Morva_c::getInputBuffer()
{
    float* pointers[2] = {getOutputPointer(0), getOutputPointer(1)};
    // Both host output channels must exist; otherwise the bus keeps its earlier pointers and
    // block.
    if (pointers[0] == nullptr || pointers[1] == nullptr)
        return;
    engine.outBus.setChannelPointers(pointers);
    engine.outBus.beginBlock(outputBlockFrames);
}

void Morva_c::beginOutputBlock(VstInt32 frames)
{
    // Frames are clamped to 0..kOutputBusFrames: -5 gives 0, and 2^21 gives 2^20.
    outputBlockFrames = std::clamp(static_cast<int>(frames), 0, kOutputBusFrames);
    engine.outBus.beginBlock(outputBlockFrames);
}

void Morva_c::prepareEngineBlock()
{
    engine.publishPendingMixes();
}

void Morva_c::beginEngineRender()
{
    engine.beginMixReads();
}

void Morva_c::endEngineRender()
{
    engine.endMixReads();
}

void Morva_c::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    // outputBlockFrames is set before the base class runs the block, so getInputBuffer uses this
    // block's length.
    beginOutputBlock(sampleFrames);
    Synth::processReplacing(inputs, outputs, sampleFrames);
}

void Morva_c::process(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    beginOutputBlock(sampleFrames);
    Synth::process(inputs, outputs, sampleFrames);
}

// ---- Programs ----

bool Morva_c::ignoreFormatMismatch(std::int32_t tag, int order)
{
    // Any other tag, or this tag with another order, returns false.
    return tag == kRetiredTag &&
           std::find(std::begin(kRetiredOrders), std::end(kRetiredOrders), order) != std::end(kRetiredOrders);
}

int Morva_c::getProgramData(int slot, void** data)
{
    // The version is written into the slot's globals before the base class serialises them, so
    // saved data always carry kProgramVersion.
    engine.globals.setValue(slot, MorvaGlo_c::kDspVersion, kProgramVersion);
    return Synth::getProgramData(slot, data);
}

int Morva_c::setProgramData(int slot, const void* data, int size, const char* path)
{
    // The upgrade of an old program belongs to the load: no block renders meanwhile.
    LoadingScope load(*this);
    // When the loading scope cannot be held, nothing is loaded and 0 is returned.
    if (!load.isHeld())
        return 0;
    // The slot is clamped to an instrument index: slot 5 with one instrument reads set 0, and with
    // no instruments the index is also 0.
    const int set = std::clamp(slot, 0, std::max(getInstrumentCount() - 1, 0));
    // Page and title are read before the load can overwrite them.
    const int page = engine.tmp.getValue(set, MorvaTmp_c::kEditPage);
    const int title = engine.tmp.getValue(set, MorvaTmp_c::kLoadPageTitle);
    const int result = Synth::setProgramData(slot, data, size, path);
    // The upgrade runs only after a positive result from the base load.
    if (result > 0)
        upgradeProgram(slot);
    // A program the user loads leaves the editor on its page; a bank from the
    // host brings back the view it stored, so that it reloads into the same
    // chunk.
    if (!isReadingBank()) {
        engine.tmp.setValue(set, MorvaTmp_c::kEditPage, page);
        engine.tmp.setValue(set, MorvaTmp_c::kLoadPageTitle, title);
    }
    // The buttons follow the stored page whether or not it was put back.
    syncPageButtons();
    return result;
}

void Morva_c::upgradeProgram(int slot)
{
    MorvaGlo_c& globals = engine.globals;
    // Only data stamped below kProgramVersion are altered; the version is written afterwards in
    // every case.
    if (globals.getValue(slot, MorvaGlo_c::kDspVersion) < kProgramVersion) {
        for (int k = 0; k < MorvaTone_c::kMatrixRowsUsed; ++k) {
            // For each used matrix row, the amount is halved when the destination's entry text
            // matches exactly, trailing spaces included. It is then scaled by 3/4 when the
            // source's text matches. Both can apply: 100 becomes 50, then 150/4 = 37 in integer
            // arithmetic.
            const Parameter_c* dest = globals.getPara(slot, MorvaGlo_c::kModDest + k);
            const Parameter_c* source = globals.getPara(slot, MorvaGlo_c::kModSource + k);
            const int amount = globals.getValue(slot, MorvaGlo_c::kModAmount + k);
            char text[MorvaGlo_c::kNameWidth + 1] = {};
            if (dest != nullptr) {
                dest->getEntryText(text, sizeof text);
                if (std::string(text) == "LFO 1 Speed     ")
                    globals.setValue(slot, MorvaGlo_c::kModAmount + k, amount / 2);
            }
            if (source != nullptr) {
                source->getEntryText(text, sizeof text);
                if (std::string(text) == "Note            ")
                    globals.setValue(slot, MorvaGlo_c::kModAmount + k,
                                     globals.getValue(slot, MorvaGlo_c::kModAmount + k) * 3 / 4);
            }
        }
        // Spread and the distortion intensity are reset to 0; the distortion is reached through
        // voice 0.
        globals.setValue(slot, MorvaGlo_c::kSpread, 0);
        engine.voice(0).distortion().setValue(slot, DistSimp2_c::kIntense, 0);
    }
    globals.setValue(slot, MorvaGlo_c::kDspVersion, kProgramVersion);
}
