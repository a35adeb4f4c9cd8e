// The audio thread's side: the host's process calls, the output pointer cache
// that the product's output bus writes through, the one-time check of the
// outputs the host has connected, and the block render in its fixed order.
// Nothing here allocates, locks or waits.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/voice/Instrument.h"
#include "foundation/CurrentThread.h"
#include "foundation/FloatMode.h"
#include "plugin/synth/HostKind.h"
#include "plugin/synth/Synth.h"

// The render counter goes up before any flag is read, and the user-interface
// side lowers the open flag (close) or raises its own (load, resume) before
// it waits for the counter: one of the two always sees the other, so no
// block, and no output check (which reads and writes the instruments'
// settings), runs into a close, a load or a resume, and the engine tables
// are read only while the instance is open. The first block after the
// instance was started claims the engine (SynthHandOver.cpp); it renders
// nothing should engine work still run on another thread then.
class Synth::BlockScope {
public:
    explicit BlockScope(Synth& synth) : synth(synth)
    {
        synth.renderCount.fetch_add(1);
        // The flag only informs: the counter's locked add is the fence that
        // orders the flag reads below.
        synth.inProcess.store(true, std::memory_order_relaxed);
        entered = synth.openFlag.load() && synth.loadingThread.load() == 0 && !synth.resuming.load();
        if (!entered)
            return;
        if (!synth.renderClaimed.load(std::memory_order_relaxed))
            synth.renderClaimed.store(true);
        entered = synth.engineTurnOwner.load() == 0;
        if (entered && !synth.outputCheckDone.load())
            synth.checkOutputsInUse();
    }
    ~BlockScope()
    {
        synth.inProcess.store(false, std::memory_order_release);
        synth.renderCount.fetch_sub(1);
    }
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;
    bool isEntered() const { return entered; }

private:
    Synth& synth;
    bool entered = false;
};

void Synth::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0)
        return;
    if (inputCount > 0)
        setInputBuffers(inputs);
    BlockScope block(*this);
    clearOutputs(outputs, sampleFrames);
    if (block.isEntered()) {
        checkOutputPointers(outputs);
        processBlock(sampleFrames);
    }
}

void Synth::process(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0)
        return;
    if (inputCount > 0)
        setInputBuffers(inputs);
    BlockScope block(*this);
    if (block.isEntered()) {
        checkOutputPointers(outputs);
        processBlock(sampleFrames);
    }
}

void Synth::setInputBuffers(float** inputs)
{
    if (hostKind == kHostFxTeleport) {
        if (!internalInputs[0].empty() && !internalInputs[1].empty()) {
            inputChannels[0] = internalInputs[0].data();
            inputChannels[1] = internalInputs[1].data();
        }
        return;
    }
    // The host's list has numInputs entries: a second channel only when it has one.
    if (inputs == nullptr || inputCount < 2 || inputs[0] == nullptr || inputs[1] == nullptr)
        return;
    inputChannels[0] = inputs[0];
    inputChannels[1] = inputs[1];
}

vst::VstTimeInfo* Synth::getTimeInfoCopy(VstInt32 filter)
{
    vst::VstTimeInfo* info = getTimeInfo(filter | vst::kVstTimeSigValid);
    if (info != nullptr)
        std::memcpy(&timeInfoCopy, info, sizeof timeInfoCopy);
    return info;
}

void Synth::clearOutputs(float** outputs, VstInt32 frames)
{
    if (outputs == nullptr)
        return;
    const auto bytes = sizeof(float) * static_cast<std::size_t>(frames);
    for (VstInt32 i = 0; i < cEffect.numOutputs && outputs[i] != nullptr; ++i)
        std::memset(outputs[i], 0, bytes);
}

bool Synth::sameOutputPointers(float* const* outputs, int channels) const
{
    const float* const* cached = outputCache.data();
    if (outputs == nullptr)
        return std::all_of(cached, cached + channels, [](const float* p) { return p == nullptr; });
    // A loop, not std::equal: that compares the few pointers with a call.
    for (int i = 0; i < channels; ++i) {
        if (cached[i] != outputs[i])
            return false;
    }
    return true;
}

void Synth::checkOutputPointers(float** outputs)
{
    // The host mostly hands the same buffers block after block: then every
    // flag is already set and the bus already writes into them. Steady
    // pointers were checked over the channels of the layout in use (a new
    // layout is never steady).
    if (outputsSteady && sameOutputPointers(outputs, checkedChannels))
        return;
    const int channels = std::min(getOutputChannelCount(), static_cast<int>(outputCache.size()));
    bool changed = false;
    bool bound = true;
    for (int i = 0; i < channels; ++i) {
        float* pointer = outputs != nullptr ? outputs[i] : nullptr;
        const auto at = static_cast<std::size_t>(i);
        const bool same = outputCache[at] == pointer;
        outputUnchanged[at] = same ? 1 : 0;
        if (!same) {
            outputCache[at] = pointer;
            changed = true;
        }
        bound = bound && pointer != nullptr;
    }
    outputsSteady = !changed;
    outputsBound = bound;
    checkedChannels = channels;
    if (changed)
        getInputBuffer();
}

void Synth::checkOutputsInUse()
{
    if (hostKind == kHostCubase || hostKind == kHostLive) {
        outputCheckDone.store(true);
        return;
    }
    int pairs = stereoOutputs;
    int mono = monoOutputs;
    for (int j = 0; j < pairs; ++j) {
        if (!isOutputConnected(2 * j) || !isOutputConnected(2 * j + 1)) {
            pairs = j;
            break;
        }
    }
    for (int j = 0; j < mono; ++j) {
        if (!isOutputConnected(2 * pairs + j)) {
            mono = j;
            break;
        }
    }
    if (2 * pairs + mono < 2)
        pairs = 1;
    setOutputLayout(pairs, mono, inputCount);
    // Before open there are no instruments (and their settings are being made).
    for (int i = 0; openFlag.load() && i < instrumentCount; ++i) {
        if (synGloIns.getValue(i, SynGloIns_c::kOutput) >= stereoOutputs + monoOutputs) {
            synGloIns.setValue(i, SynGloIns_c::kOutput, 0);
            checkInstrumentOutput(i);
        }
    }
    // Redrawing the editor and asking the host for a display update are
    // user-interface work: the idle drain does them.
    layoutRedrawPending.store(true);
    outputCheckDone.store(true);
}

void Synth::checkInstrumentOutput(int instrument)
{
    if (instrument < 0 || instrument >= instrumentCount)
        return;
    int output = synGloIns.getValue(instrument, SynGloIns_c::kOutput);
    if (output >= stereoOutputs + monoOutputs || output < 0) {
        synGloIns.setValue(instrument, SynGloIns_c::kOutput, 0);
        output = 0;
    }
    if (Instrument_c* target = instrumentAt(instrument))
        target->setFirstOutput(output < stereoOutputs ? 2 * output : stereoOutputs + output);
}

void Synth::setOutputLayout(int stereo, int mono, int inputs)
{
    const int capacity = static_cast<int>(outputCache.size());
    stereoOutputs = std::clamp(stereo, 0, capacity / 2);
    monoOutputs = std::clamp(mono, 0, capacity - 2 * stereoOutputs);
    inputCount = std::max(inputs, 0);
    // New channel arrays: the next block sees every pointer as changed.
    std::fill(outputCache.begin(), outputCache.end(), nullptr);
    std::fill(outputUnchanged.begin(), outputUnchanged.end(), 0);
    outputsSteady = outputsBound = false;
    setNumOutputs(getOutputChannelCount());
    setNumInputs(inputCount);
}

float* Synth::getOutputPointer(int i) const
{
    if (i < 0 || i >= getOutputChannelCount() || static_cast<std::size_t>(i) >= outputCache.size())
        return nullptr;
    return outputCache[static_cast<std::size_t>(i)];
}

bool Synth::isOutputPointerUnchanged(int i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= outputUnchanged.size())
        return false;
    return outputUnchanged[static_cast<std::size_t>(i)] != 0;
}

void Synth::processBlock(VstInt32 frames)
{
    if (!canRender())
        return;
    updateHostTempo();
    drainProcessQueue();
    if (engineRefreshPending.load(std::memory_order_relaxed) && engineRefreshPending.exchange(false))
        refreshEngineReactions();
    setFlushToZero();
    prepareEngineBlock();
    renderEngine(frames);
    // Only this thread writes the counter: no locked add needed.
    framesProcessed.store(framesProcessed.load(std::memory_order_relaxed) + frames, std::memory_order_release);
    samplePosition += frames;
    if (!timer.isRunning())
        timer.requestStart();
}

bool Synth::canRender()
{
    if (!ready.load())
        updateReady();
    // The product's bus writes straight into the host's buffers: every
    // output needs one (checkOutputPointers saw them this block).
    return ready.load() && outputsBound;
}

void Synth::drainProcessQueue()
{
    // One ring's worth per block: a writer that keeps pushing cannot hold
    // the audio thread here.
    if (processQueue.isEmpty())
        return;
    const RenderingHere rendering(*this);
    CmdRecord record;
    for (int n = 0; n < processQueue.capacity() && processQueue.pop(record); ++n)
        runProcessCmd(record);
}

// The engine's render of one block, begun at the first instrument with
// work: an idle engine (nothing sounds, nothing queued) costs no more. Then
// the thread is marked as rendering (sets made by the instruments' MIDI run
// their engine reactions here), the product's render begins, and one guard
// goes up for every module the block renders (Part_c::disable waits for
// it), once instead of per voice and piece.
class Synth::EngineRender {
public:
    explicit EngineRender(Synth& synth) : synth(synth) {}
    ~EngineRender()
    {
        if (!begun)
            return;
        synth.engineRendering.store(false);
        synth.endEngineRender();
        synth.renderingThread.store(outer, std::memory_order_relaxed);
    }
    EngineRender(const EngineRender&) = delete;
    EngineRender& operator=(const EngineRender&) = delete;
    // Renders a unit's block when it has work.
    void play(Instrument_c* unit, int frames)
    {
        if (unit == nullptr || !unit->hasBlockWork())
            return;
        if (!begun) {
            begun = true;
            outer = synth.renderingThread.load(std::memory_order_relaxed);
            synth.renderingThread.store(currentThreadId(), std::memory_order_relaxed);
            synth.beginEngineRender();
            synth.engineRendering.store(true);
        }
        unit->processTakenBlock(frames);
    }

private:
    Synth& synth;
    bool begun = false;
    std::uintptr_t outer = 0;
};

void Synth::renderEngine(VstInt32 frames)
{
    EngineRender render(*this);
    for (int i = 0; i < instrumentCount; ++i)
        render.play(instrumentAt(i), frames);
    for (int i = 0; i < effectUnitCount; ++i)
        render.play(getEffectUnit(i), frames);
}

void Synth::updateHostTempo()
{
    getTimeInfoCopy(kTimeInfoFilter);
    if ((timeInfoCopy.flags & vst::kVstTempoValid) == 0)
        return;
    const double tempo = timeInfoCopy.tempo;
    if (std::isfinite(tempo) && tempo > 1.0 && (!tempoSeen || tempo != sHostTempo.load())) {
        sHostTempo.store(tempo);
        tempoSeen = true;
        refreshInstruments();
    }
    // The transport's start and stop reach the global-module slots, which
    // this plug-in leaves empty; only the state is kept.
    transportPlaying = (timeInfoCopy.flags & vst::kVstTransportPlaying) != 0;
}

void Synth::refreshInstruments()
{
    for (int i = 0; i < instrumentCount; ++i) {
        if (Instrument_c* instrument = instrumentAt(i))
            instrument->refresh();
    }
    for (int r = 0; r < rowCount; ++r) {
        const ModuleRow& row = rows[static_cast<std::size_t>(r)];
        if (row.instances.empty() || row.instances[0] == nullptr || !row.instances[0]->hasSubParts())
            continue;
        for (Part_c* part : row.instances) {
            if (part != nullptr)
                part->refresh();
        }
    }
    updateGlobalMods();
}
