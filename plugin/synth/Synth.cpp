/*
 * Builds the plug-in core from its configuration, runs its lifecycle (open, suspend, resume,
 * sample rate, block size, close) and guards reads of its engine tables by index. The constructor
 * checks the configuration and sizes the output cache even for an unusable one; open then makes
 * the parameter tables and the instrument, voice and effect-unit tables, each one entry longer
 * than its count, adds the settings rows and starts the timer. Changes a running block must not
 * see (suspend, resume's restart, rate, block size, reload, an instrument's activity) run under a
 * LoadingScope and are left undone when it is not held. Most entry points then drain idle work
 * through serviceIdleFromEntry, after the scope has ended. freeAll lowers the open and ready flags
 * and waits for blocks and sets before it drops the tables.
 */
#include "plugin/synth/Synth.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>

#include "engine/voice/Instrument.h"
#include "foundation/ProcessObjects.h"
#include "foundation/Random.h"
#include "foundation/SystemTime.h"
#include "plugin/synth/HostKind.h"

// One tempo for every instance in the process, starting at 120.
std::atomic<double> Synth::sHostTempo{120.0};

namespace {

// With 0.05 per index, expScale runs from e^-6.35 (about 0.00175) at index 0 up to 1.0 at index
// 127.
constexpr float kExpScaleStep = 0.05f;
// A full reset also clears the instruments' counts of their notes.
constexpr bool kClearInstrumentCounts = true;

// Process-wide, shared by every instance; resetSharedLevels writes only the entries that differ.
float sSilence[Synth::kSilenceFrames] = {};
float sSharedLevels[Synth::kLevelTables][Synth::kLevelPairs][2] = {};

// Every count must fit its fixed table: instruments 1..kMaxInstruments, voices 1..the slot table's
// capacity, each output kind 0..kMaxOutputs, and at least as many bindings as visible parameters.
// An unusable configuration leaves constructed false, so open returns at once.
bool isUsable(const SynthConfig& c)
{
    return c.bindings >= c.visibleParameters && c.visibleParameters >= 0 && c.instruments >= 1 &&
           c.instruments <= Synth::kMaxInstruments && c.voices >= 1 && c.voices <= VoiceTable_c::kCapacity &&
           c.stride >= 1 && c.storedPrograms >= 0 && c.storedFxPrograms >= 0 && c.numPrograms >= 1 &&
           c.effectUnits >= 0 && c.stereoOutputs >= 0 && c.stereoOutputs <= SynGloIns_c::kMaxOutputs &&
           c.monoOutputs >= 0 && c.monoOutputs <= SynGloIns_c::kMaxOutputs && c.inputs >= 0;
}

// Lets the per-instrument settings module be built even from an unusable count: 0 becomes 1, 500
// becomes kMaxInstruments.
int clampedInstruments(const SynthConfig& c)
{
    return std::clamp(c.instruments, 1, Synth::kMaxInstruments);
}

// Room for every layout the output check can choose: it never adds outputs
// beyond the configured ones except the one stereo pair it keeps at least.
int outputCapacity(const SynthConfig& c)
{
    // For example 0 stereo and 3 mono outputs give 2 x 1 + 3 = 5 pointers.
    const int stereo = std::clamp(c.stereoOutputs, 1, SynGloIns_c::kMaxOutputs);
    return 2 * stereo + std::clamp(c.monoOutputs, 0, SynGloIns_c::kMaxOutputs);
}

} // namespace

// For example stride 256 with 4 instruments gives 256 x 5 - 1 = 1279 host indices; one instrument
// gives just the visible count.
int Synth::hostParameterCount(const SynthConfig& config)
{
    if (!config.exposeParameters)
        return 0;
    if (config.instruments < 2)
        return config.visibleParameters;
    return config.stride * (config.instruments + 1) - 1;
}

// Null texts in the configuration become empty strings before the string members are built, and
// the output count given to the synth-wide settings module never goes below 0.
Synth::Synth(vst::audioMasterCallback audioMaster, const SynthConfig& configuration)
    : AudioEffectX(audioMaster, configuration.numPrograms, hostParameterCount(configuration)), config(configuration),
      productName(configuration.productName ? configuration.productName : ""),
      acceptedIds(configuration.acceptedIds ? configuration.acceptedIds : ""),
      versionText(configuration.versionText ? configuration.versionText : ""), configValid(isUsable(configuration)),
      sysGlo(productName, configuration.settingsPathFlag),
      synGlo(std::max(0, configuration.stereoOutputs + configuration.monoOutputs)),
      synGloIns(clampedInstruments(configuration), configuration.stereoOutputs, configuration.monoOutputs,
                std::max(1, configuration.numPrograms)),
      ecs(this, productName), processQueue(kQueueCapacity), idleQueue(kQueueCapacity), voiceTable(configuration.voices),
      moduleManager(this, this), undo(this, kUndoEntries), patchBay(this, kPatchCapacity, kPatchCapacity),
      fileDialog(this), rows(kModuleRows), hostKind(kHostUnknown),
      bindingTable(configuration.stride, configuration.visibleParameters)
{
    // The opening flag stays raised until each return below lowers it again.
    opening.store(1);
    // A settings change may come from the audio thread (a load handed to
    // it): the idle drain writes it.
    sysGlo.setDeferredSaves(true);
    // Even an instance that can never open clears the host's buffers.
    outputCache.assign(static_cast<std::size_t>(outputCapacity(config)), nullptr);
    outputUnchanged.assign(outputCache.size(), 0);
    setOutputLayout(config.stereoOutputs, config.monoOutputs, config.inputs);
    // Without a usable configuration the counts stay 0 and constructed stays false.
    if (!configValid) {
        opening.store(0);
        return;
    }
    instrumentCount = config.instruments;
    voiceCount = config.voices;
    effectUnitCount = config.effectUnits;
    // With 5 programs this is 1/4; a single program leaves 0 instead of dividing by zero.
    programRecip = config.numPrograms > 1 ? 1.0f / static_cast<float>(config.numPrograms - 1) : 0.0f;
    // A failed allocation leaves constructed false, as an unusable configuration does.
    try {
        presetLists.resize(static_cast<std::size_t>(instrumentCount));
        bankLists.resize(static_cast<std::size_t>(instrumentCount));
        savedMutes.assign(static_cast<std::size_t>(instrumentCount), 0);
    } catch (const std::bad_alloc&) {
        opening.store(0);
        return;
    }

    // The random generator is seeded from the wall clock once per instance.
    morvaSrand(static_cast<unsigned>(std::time(nullptr)));
    // linearScale[64] is 64/127, about 0.504; expScale[127] is 1.0 and expScale[107] is e^-1,
    // about 0.368.
    for (int i = 0; i < kTableSize; ++i) {
        linearScale[static_cast<std::size_t>(i)] = static_cast<float>(i) / 127.0f;
        expScale[static_cast<std::size_t>(i)] = std::exp(static_cast<float>(i - 127) * kExpScaleStep);
    }
    // The host flags are set only when there is a host callback to set them through.
    if (audioMaster != nullptr) {
        programsAreChunks(true);
        canProcessReplacing(true);
        isSynth(config.isSynth);
    }
    detectHost();
    constructed = true;
    opening.store(0);
}

// The timer stops before anything else, so no timer call runs into the destruction; then the texts
// left in both queues are freed.
Synth::~Synth()
{
    timer.stop();
    freeQueuedTexts(idleQueue);
    freeQueuedTexts(processQueue);
}

void Synth::resetSharedLevels()
{
    // Other instances may be reading these on their audio threads: write
    // only what differs, so that a running process sees no stores at all.
    for (auto& table : sSharedLevels) {
        for (auto& pair : table) {
            for (float& level : pair) {
                if (level != 1.0f)
                    level = 1.0f;
            }
        }
    }
    for (float& sample : sSilence) {
        if (sample != 0.0f)
            sample = 0.0f;
    }
}

const float* Synth::getSilenceBuffer()
{
    return sSilence;
}

// Any index out of range answers 0 instead of reading outside the table; side is 0 or 1.
float Synth::getSharedLevel(int table, int pair, int side)
{
    if (table < 0 || table >= kLevelTables || pair < 0 || pair >= kLevelPairs || side < 0 || side > 1)
        return 0.0f;
    return sSharedLevels[table][pair][side];
}

void Synth::open()
{
    // Returns for an instance already open or one whose construction failed; openFlag is not
    // raised here.
    if (openFlag.load() || !constructed)
        return;
    userInterfaceThreads.mark();
    opening.store(1);
    gloLog().log("Synth::open()", nullptr);
    resetSharedLevels();
    resetModuleRows();
    // The parameter tables and the pending-set store come first; when either fails, no engine
    // table is made.
    if (!allocateParaTables() || !pendingSets.allocate(config.bindings, instrumentCount, config.stride)) {
        opening.store(0);
        return;
    }
    try {
        // Each table gets one entry beyond its count; that last entry stays null, and
        // getInstrument's clamp to 0..count can land on it.
        instruments.assign(static_cast<std::size_t>(instrumentCount) + 1, nullptr);
        voices.assign(static_cast<std::size_t>(voiceCount) + 1, VoiceObject{});
        effectUnits.assign(static_cast<std::size_t>(effectUnitCount) + 1, nullptr);
        // The voice vector was made anew, so the slot table is told its voice objects moved.
        voiceTable.markVoicesMoved();
    } catch (const std::bad_alloc&) {
        opening.store(0);
        return;
    }
    openTime = getMilliseconds();
    // The synth-wide settings are stored once per instance, the per-instrument settings per
    // program; each is a row of one instance.
    addModule(&synGlo, 0, 1, kStoreGlobal);
    addModule(&synGloIns, 0, 1, kStorePerProgram);
    // The one-instance settings modules keep their sets across a reopen.
    for (Part_c* module : {static_cast<Part_c*>(&tuning), static_cast<Part_c*>(&sysGlo), static_cast<Part_c*>(&ecs)})
        module->bind(this, &tuning);
    if (tuning.getParaSet() == nullptr)
        tuning.defineGlobalParas(tuningSet);
    if (sysGlo.getParaSet() == nullptr)
        sysGlo.defineGlobalParas(sysGloSet);
    if (ecs.getParaSet() == nullptr)
        ecs.defineGlobalParas(ecsSet);
    // The host is looked at again at open, after the constructor's first look.
    detectHost();
    if (!sysGlo.isLoaded())
        sysGlo.load();
    // The timer starts only after every allocation above has succeeded.
    timer.start(&Synth::timerCallback, kTimerIntervalMs, this);
    opening.store(0);
}

bool Synth::isOpen() const
{
    // Only the tables' existence is checked; whether the product filled their entries is
    // updateReady's check. Effect tables count only when effect units are configured.
    const bool effectTables = effectUnitCount <= 0 || !effectUnits.empty();
    return !voices.empty() && hasParaTables() && !instruments.empty() && !outputCache.empty() &&
           !outputUnchanged.empty() && effectTables;
}

void Synth::updateReady()
{
    bool present = !instruments.empty() && (effectUnitCount <= 0 || !effectUnits.empty());
    for (int i = 0; present && i < instrumentCount; ++i)
        present = instruments[static_cast<std::size_t>(i)] != nullptr;
    for (int i = 0; present && i < effectUnitCount; ++i)
        present = effectUnits[static_cast<std::size_t>(i)] != nullptr;
    // Ready needs a first resume that has finished, a done output check, a valid sample rate and
    // every instrument and effect-unit entry filled; one null entry keeps the instance not ready.
    ready.store(resumedOnce.load() && !resuming.load() && outputCheckDone.load() && validSampleRate.load() && present);
}

void Synth::close()
{
    // Also for an instance that never finished opening: no timer call may
    // run into its destruction.
    timer.stop();
    if (!openFlag.load())
        return;
    userInterfaceThreads.mark();
    gloLog().log("Synth::close()", nullptr);
    freeAll();
    // A pending settings change is saved after the tables are gone.
    sysGlo.savePendingChange();
}

void Synth::freeAll()
{
    timer.stop();
    // A block or a set still running (a host that closes without stopping
    // first) leaves before the tables go; no later one reads them.
    openFlag.store(false);
    ready.store(false);
    waitForRenderIdle();
    waitForSetsIdle();
    resetModuleRows();
    freeProgramStores();
    instruments.clear();
    voices.clear();
    // The voice objects are gone, so the slot table is told they moved.
    voiceTable.markVoicesMoved();
    effectUnits.clear();
    freeParaTables();
    pendingSets.free();
}

void Synth::suspend()
{
    if (!openFlag.load())
        return;
    {
        BusyScope busy(*this);
        // A block still running ends first; the engine is the caller's until
        // the next block after the next start.
        LoadingScope load(*this);
        if (!load.isHeld())
            return;
        // Lowered so that the first block after the next start claims the engine again.
        renderClaimed.store(false);
        // Effect units, instruments and voices are reset in that order, each only where its entry
        // is filled.
        for (int i = 0; i < effectUnitCount; ++i) {
            if (Instrument_c* unit = getEffectUnit(i))
                unit->reset();
        }
        for (int i = 0; i < instrumentCount; ++i) {
            if (Instrument_c* instrument = instrumentAt(i))
                instrument->reset();
        }
        for (int i = 0; i < voiceCount; ++i) {
            if (PartGroup_c* voice = voicePartAt(i))
                voice->reset();
        }
    }
    // Runs after the hand-over's scope has ended, so the sets kept meanwhile are already applied.
    serviceIdleFromEntry();
}

void Synth::resume()
{
    // A failed open leaves resume doing nothing.
    if (!openFlag.load())
        open();
    if (!openFlag.load())
        return;
    {
        BusyScope busy(*this);
        // Without a valid rate the default of 44100 goes through setSampleRate, which runs every
        // module's rate reaction; its own LoadingScope nests on this thread.
        if (!validSampleRate.load())
            setSampleRate(kDefaultSampleRate);
        if (!sysGlo.isLoaded())
            sysGlo.load();
        // These three system settings get their reactions run again for the values just loaded.
        for (int para : {SysGlo_c::kNoteDisplayType, SysGlo_c::kPadVelocity, SysGlo_c::kPanMode})
            onParaChanged(0, &sysGlo, para);
        initControllerMap();
        ecs.load();
        // A raised resuming and a lowered ready keep the instance not ready during the restart;
        // updateReady works ready out again afterwards.
        resuming.store(true);
        ready.store(false);
        // A load, then a block still running, finish first.
        if (LoadingScope load(*this); load.isHeld())
            restartEngine();
        resuming.store(false);
        resumedOnce.store(true);
        updateReady();
        // The startup patch is tried only until startupDone is set.
        if (!startupDone.load())
            loadStartupPatch();
        wantEvents(1);
        // Hosts that send idle calls only when asked (the timer serves the others).
        needIdle();
    }
    // The framework's own resume follows this class's work.
    AudioEffectX::resume();
    serviceIdleFromEntry();
}

void Synth::restartEngine()
{
    // resetAll clears every note first; then voices start before instruments, and instruments
    // before effect units.
    resetAll();
    for (int i = 0; i < voiceCount; ++i) {
        if (PartGroup_c* voice = voicePartAt(i))
            voice->start();
    }
    for (int i = 0; i < instrumentCount; ++i) {
        if (Instrument_c* instrument = instrumentAt(i)) {
            // Each instrument's note count setting goes back to 0 before it starts, matching the
            // slot table just cleared.
            synGloIns.setValue(i, SynGloIns_c::kNotesOn, 0);
            instrument->start();
        }
    }
    for (int i = 0; i < effectUnitCount; ++i) {
        if (Instrument_c* unit = getEffectUnit(i))
            unit->start();
    }
    renderClaimed.store(false);
}

void Synth::setSampleRate(float rate)
{
    if (!openFlag.load())
        open();
    if (!openFlag.load())
        return;
    {
        BusyScope busy(*this);
        // The modules' delay lines and wave sets change size: never under a block.
        LoadingScope load(*this);
        if (!load.isHeld())
            return;
        // A rate that is not a positive number is never passed on.
        const bool usable = std::isfinite(rate) && rate > 0.0f;
        validSampleRate.store(usable && rate > kMinValidSampleRate);
        if (usable) {
            AudioEffectX::setSampleRate(rate);
            sampleRateRecip = 1.0f / rate;
        }
        updateReady();
        if (usable) {
            for (int i = 0; i < voiceCount; ++i) {
                if (PartGroup_c* voice = voicePartAt(i))
                    voice->setSampleRate(rate);
            }
            for (int i = 0; i < instrumentCount; ++i) {
                if (Instrument_c* instrument = instrumentAt(i))
                    instrument->setSampleRate(rate);
            }
            for (int i = 0; i < effectUnitCount; ++i) {
                if (Instrument_c* unit = getEffectUnit(i))
                    unit->setSampleRate(rate);
            }
            // The module-table rows get the rate too, then the product's global modulations are
            // updated.
            for (int r = 0; r < rowCount; ++r) {
                for (Part_c* part : rows[static_cast<std::size_t>(r)].instances) {
                    if (part != nullptr)
                        part->setSampleRate(rate);
                }
            }
            updateGlobalMods();
        }
    }
    serviceIdleFromEntry();
}

void Synth::setBlockSize(VstInt32 frames)
{
    // Frames below 1 change nothing.
    if (frames < 1)
        return;
    {
        // The internal input buffers a block may read are made anew.
        LoadingScope load(*this);
        if (!load.isHeld())
            return;
        if (inputCount > 0) {
            // Each internal input buffer is zeroed to 17 frames beyond the block: 512 frames make
            // 529 floats.
            for (std::vector<float>& buffer : internalInputs)
                buffer.assign(static_cast<std::size_t>(frames) + 17, 0.0f);
        }
        AudioEffectX::setBlockSize(frames);
        maxBlockSize = frames;
    }
    serviceIdleFromEntry();
}

Synth::VstInt32 Synth::fxIdle()
{
    // Marks this thread as a user-interface thread, runs due timers and serves a timer start the
    // audio thread asked for before the idle drain.
    userInterfaceThreads.mark();
    pumpTimers();
    // A start the audio thread asked for, also for a timer without a slot yet.
    if (openFlag.load())
        timer.serviceStartRequest();
    BusyScope busy(*this);
    runIdleCmds();
    return 1;
}

Synth::VstIntPtr Synth::vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* /*ptrArg*/, float floatArg)
{
    BusyScope busy(*this);
    constexpr VstInt32 kWheelIndex = vst::fourCC('s', 't', 'C', 'A');
    constexpr VstIntPtr kWheelValue = vst::fourCC('W', 'h', 'e', 'e');
    // Only the wheel message with an open editor is handled, answering whether the editor used the
    // wheel; every other call answers 0.
    if (editor == nullptr || lArg != kWheelIndex || lArg2 != kWheelValue)
        return 0;
    return editor->onWheel(floatArg) ? 1 : 0;
}

void Synth::reloadAll()
{
    suspend();
    {
        LoadingScope load(*this);
        if (!load.isHeld())
            return;
        // Programs are stored after the reset, so each slot holds the default state; then
        // instrument i selects preset i.
        resetModules();
        for (int i = 0; i < config.storedPrograms; ++i)
            storeInstrumentPrg(i);
        for (int i = 0; i < config.storedFxPrograms; ++i)
            storeFxPrg(i);
        for (int i = 0; i < instrumentCount; ++i)
            selectPreset(i, i);
    }
    resume();
}

void Synth::resetModules()
{
    for (int r = 0; r < rowCount; ++r) {
        for (Part_c* part : rows[static_cast<std::size_t>(r)].instances) {
            if (part != nullptr)
                part->setDefaults();
        }
    }
    initPrgNumbers(0, instrumentCount);
    initFxPrgNumbers(0, config.storedFxPrograms);
    // The defaults name instrument 0 as edited: it becomes current too, so
    // that what follows a reset does not depend on the instrument before it.
    setCurInstrument(synGlo.getValue(0, SynGlo_c::kEditIns));
}

void Synth::initPrgNumbers(int first, int end)
{
    // The range is clamped to the present instruments: first -2 and end 3 with 2 instruments
    // covers 0 and 1, and the sounds get the same clamped range.
    first = std::max(first, 0);
    end = std::min(end, instrumentCount);
    for (int i = first; i < end; ++i) {
        // Each instrument's program number is its own index, and only instrument 0 is marked as
        // edited.
        synGloIns.setValue(i, SynGloIns_c::kProgram, i);
        synGloIns.setValue(i, SynGloIns_c::kEdited, i == 0 ? 1 : 0);
    }
    initPrgSounds(first, end);
}

void Synth::initFxPrgNumbers(int first, int end)
{
    // Only the sounds are set; effect programs have no number setting here.
    initFxPrgSounds(first, end);
}

void Synth::initPrgSounds(int first, int end)
{
    for (int slot = std::max(first, 0); slot < end; ++slot)
        initPrgSound(slot);
}

void Synth::resetAll()
{
    // Unlike suspend, the voice objects are not reset here: notes end through allNotesOff, and the
    // slot table, the stolen voices and the notes queued for blocks are emptied.
    for (int i = 0; i < instrumentCount; ++i) {
        if (Instrument_c* instrument = instrumentAt(i))
            instrument->reset();
    }
    for (int i = 0; i < effectUnitCount; ++i) {
        if (Instrument_c* unit = getEffectUnit(i))
            unit->reset();
    }
    allNotesOff(kAllInstruments);
    voiceTable.reset(kClearInstrumentCounts);
    stolenVoices.clear();
    processQueue.cancelNotes();
    inSysex = false;
}

Instrument_c* Synth::instrumentAt(int i) const
{
    // Checks the count and the table's size, so it answers null before open and after freeAll.
    if (i < 0 || i >= instrumentCount || static_cast<std::size_t>(i) >= instruments.size())
        return nullptr;
    return instruments[static_cast<std::size_t>(i)];
}

PartGroup_c* Synth::voicePartAt(int slot) const
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= voices.size())
        return nullptr;
    return voices[static_cast<std::size_t>(slot)].part;
}

Instrument_c* Synth::getInstrument(int i) const
{
    if (instruments.empty())
        return nullptr;
    // Clamps instead of refusing: -5 reads entry 0, count or more reads the trailing null entry.
    return instruments[static_cast<std::size_t>(std::clamp(i, 0, instrumentCount))];
}

void Synth::setInstrument(int i, Instrument_c* instrument)
{
    if (i < 0 || i >= instrumentCount || static_cast<std::size_t>(i) >= instruments.size())
        return;
    instruments[static_cast<std::size_t>(i)] = instrument;
    // Each filled entry gets the block-render flag as its guard.
    if (instrument != nullptr)
        instrument->setBlockGuard(&engineRendering);
}

Instrument_c* Synth::getEffectUnit(int i) const
{
    if (i < 0 || i >= effectUnitCount || static_cast<std::size_t>(i) >= effectUnits.size())
        return nullptr;
    return effectUnits[static_cast<std::size_t>(i)];
}

void Synth::setEffectUnit(int i, Instrument_c* unit)
{
    if (i < 0 || i >= effectUnitCount || static_cast<std::size_t>(i) >= effectUnits.size())
        return;
    effectUnits[static_cast<std::size_t>(i)] = unit;
    if (unit != nullptr)
        unit->setBlockGuard(&engineRendering);
}

void Synth::setVoiceObject(int slot, PartGroup_c* part, InstrumentVoice_i* voice)
{
    // A slot out of range is ignored; a stored voice marks the slot table's voice objects as
    // moved.
    if (slot < 0 || slot >= voiceCount || static_cast<std::size_t>(slot) >= voices.size())
        return;
    voices[static_cast<std::size_t>(slot)] = VoiceObject{part, voice};
    voiceTable.markVoicesMoved();
    if (part != nullptr)
        part->setBlockGuard(&engineRendering);
}

InstrumentVoice_i* Synth::getVoice(int slot)
{
    if (slot < 0 || slot >= voiceCount || static_cast<std::size_t>(slot) >= voices.size())
        return nullptr;
    return voices[static_cast<std::size_t>(slot)].voice;
}

void Synth::setCurrentProgram(int program)
{
    synGloIns.setValue(currentInstrument, SynGloIns_c::kProgram, program);
    // Read back after the set, so curProgram holds what the settings module actually stored.
    curProgram = synGloIns.getValue(currentInstrument, SynGloIns_c::kProgram);
}

int Synth::getCurrentProgram() const
{
    return getProgramOf(currentInstrument);
}

int Synth::getProgramOf(int instrument) const
{
    // The instrument is clamped to 0..count-1; a count of 0 reads instrument 0.
    return synGloIns.getValue(std::clamp(instrument, 0, std::max(instrumentCount - 1, 0)), SynGloIns_c::kProgram);
}

int Synth::getSystemSetting(int para) const
{
    return sysGlo.getValue(0, para);
}

void Synth::setInstrumentSetting(int instrument, int para, int value)
{
    if (instrument >= 0 && instrument < instrumentCount)
        synGloIns.setValue(instrument, para, value);
}

int Synth::getInstrumentSetting(int instrument, int para, int fallback) const
{
    // A bad instrument or parameter answers the fallback instead of reading the settings.
    if (instrument < 0 || instrument >= instrumentCount || para < 0 || para >= SynGloIns_c::kParaCount)
        return fallback;
    return synGloIns.getValue(instrument, para);
}

void Synth::setInstrumentActive(int instrument, bool on)
{
    Instrument_c* target = instrumentAt(instrument);
    // A missing instrument, or a hand-over that is not held, leaves its state unchanged.
    if (target == nullptr)
        return;
    // Turning MIDI off empties the instrument's queue and stops its voices:
    // the engine is taken over for it.
    LoadingScope load(*this);
    if (load.isHeld())
        target->setActive(on);
}

std::uint32_t Synth::getMsSinceOpen() const
{
    // Unsigned subtraction survives a clock wrap: opened at 4294967000 and now 200 gives 496.
    return getMilliseconds() - openTime;
}

FileList_c& Synth::getPresetList(int instrument)
{
    // Before the lists exist the shared empty list answers; otherwise the instrument is clamped to
    // a present one.
    if (presetLists.empty())
        return noFileList;
    return presetLists[static_cast<std::size_t>(std::clamp(instrument, 0, instrumentCount - 1))];
}

FileList_c& Synth::getBankList(int instrument)
{
    if (bankLists.empty())
        return noFileList;
    return bankLists[static_cast<std::size_t>(std::clamp(instrument, 0, instrumentCount - 1))];
}

int Synth::getSavedMute(int instrument) const
{
    // Out of range reads 0, and setSavedMute writes nothing.
    if (instrument < 0 || static_cast<std::size_t>(instrument) >= savedMutes.size())
        return 0;
    return savedMutes[static_cast<std::size_t>(instrument)];
}

void Synth::setSavedMute(int instrument, int mute)
{
    if (instrument >= 0 && static_cast<std::size_t>(instrument) < savedMutes.size())
        savedMutes[static_cast<std::size_t>(instrument)] = mute;
}

float Synth::getLinearScale(int i) const
{
    // The index is clamped: 200 reads entry 127, -3 reads entry 0.
    return linearScale[static_cast<std::size_t>(std::clamp(i, 0, kTableSize - 1))];
}

float Synth::getExpScale(int i) const
{
    return expScale[static_cast<std::size_t>(std::clamp(i, 0, kTableSize - 1))];
}
