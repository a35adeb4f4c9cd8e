// Lifecycle, the event queue and block rendering of the instrument.
#include "engine/voice/Instrument.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/voice/InBuffer2.h"
#include "engine/voice/VoiceTable.h"

namespace {
constexpr double kSixteenthsPerMinute = 15.0; // 60 s / 4 sixteenths per beat
constexpr float kMinSampleRate = 1000.0f;
} // namespace

Instrument_c::Instrument_c(int outputs) : outputCount(std::clamp(outputs, 1, kMaxOutputs)) {}

Instrument_c::~Instrument_c() = default;

void Instrument_c::setup(InstrumentHost_i* owner, int instrumentIndex, int voices)
{
    if (!owner)
        return;
    host = owner;
    setSynth(owner);
    index = instrumentIndex;
    renderList.valid = false;
    maxVoices = std::max(voices, 0);
    voiceLimit = maxVoices;
    volumeFollow = true;
    deferredCount = 0;
    try {
        deferred.assign(static_cast<std::size_t>(2 * maxVoices + 1), NoteC_c());
    } catch (const std::bad_alloc&) {
        // Without the array note-offs under a held pedal are sent at once.
        deferred.clear();
        return;
    }
    resetState();
}

void Instrument_c::reset()
{
    Part_c::reset();
    allNotesOff(kAllChannels);
    resetState();
}

void Instrument_c::resetState()
{
    clearEvents();
    resetControllers();
    ctl.pressure = 0.0f;
    ctl.bend = 0.0f;
    ctl.volume = 0.0f;
    ctl.currentVolume = 0.0f;
    ctl.pan = 0.0f;
    std::fill(std::begin(ctl.general), std::end(ctl.general), 0.0f);
    setPitchBendValue(0.0f);
    deferredCount = 0;
    std::fill(std::begin(sustain), std::end(sustain), false);
    std::fill(std::begin(voicePointers), std::end(voicePointers), nullptr);
    ctl.keySource = 60.0f / 127.0f;
    std::fill(std::begin(keyOrder), std::end(keyOrder), 0);
    for (NoteC_c& n : keyNote)
        n.reset();
}

void Instrument_c::start()
{
    for (Relaxed<double>& phase : lfoPhase)
        phase = 0.0;
    lfoPhasesSettled = false;
    Part_c::start();
}

void Instrument_c::setSampleRate(float fs)
{
    Part_c::setSampleRate(fs);
    recomputeTickPeriod();
}

void Instrument_c::refresh()
{
    Part_c::refresh();
    recomputeTickPeriod();
}

void Instrument_c::setRateFactor(double factor)
{
    if (std::isnan(factor))
        factor = 1.0;
    rateFactorValue = std::clamp(factor, kMinRateFactor, kMaxRateFactor);
    recomputeTickPeriod();
}

void Instrument_c::recomputeTickPeriod()
{
    if (!(sampleRate > kMinSampleRate))
        return;
    const double tempo = host ? host->getTempo() : 120.0;
    if (!(tempo > 0.0) || !std::isfinite(tempo))
        return;
    tickPeriod = sampleRate * rateFactorValue * kSixteenthsPerMinute / tempo;
}

void Instrument_c::setTickPhase(double a, double b, double c)
{
    const double t = std::trunc(a * c + b);
    const double period = tickPeriod;
    if (!std::isfinite(t) || !(period > 0.0))
        return;
    tickCountdown = std::fmod(t, period) + 2.0;
}

void Instrument_c::setActive(bool on)
{
    const bool was = midiEnabled.exchange(on);
    if (!was || on)
        return;
    clearEvents();
    if (host)
        host->stopInstrumentVoices(index);
}

void Instrument_c::setVoiceCount(int n)
{
    voiceLimit = std::clamp(n, 0, maxVoices);
}

VoiceTable_c* Instrument_c::table() const
{
    return host ? host->getVoiceTable() : nullptr;
}

// ---- Event queue ----

void Instrument_c::queueMidi(int frame, const std::uint8_t bytes[3])
{
    if (!midiEnabled || !bytes)
        return;
    intake.push(frame, bytes);
}

void Instrument_c::sortInIntake()
{
    MidiEvent event;
    while (intake.pop(event))
        queue.insert(event.frame, event.bytes);
}

void Instrument_c::clearEvents()
{
    MidiEvent dropped;
    while (intake.pop(dropped)) {
    }
    queue.clear();
}

int Instrument_c::getQueuedCount()
{
    collectMidi();
    return queue.size();
}

const MidiQueue& Instrument_c::getQueue()
{
    collectMidi();
    return queue;
}

bool Instrument_c::hasBlockWork()
{
    collectMidi();
    return active || queue.size() != 0;
}

void Instrument_c::processBlock(int frames)
{
    collectMidi();
    processTakenBlock(frames);
}

void Instrument_c::processTakenBlock(int frames)
{
    // Idle (nothing sounds, no tail fades) with nothing queued: nothing to
    // do. A message pushed while this block renders waits for the next one,
    // as if it came just after.
    if (frames > 0 && (active || queue.size() != 0))
        renderBlock(frames);
}

void Instrument_c::renderBlock(int frames)
{
    renderPosition = 0;
    blockEnd = frames;
    busesAdvanced = 0;
    // The count is read again at every step: a reset handled on the way
    // empties the queue.
    for (int i = 0; i < queue.size(); ++i) {
        const MidiEvent event = queue.at(i);
        // Offsets from the host are not trusted: an event beyond the block is
        // handled at its end and never makes the block longer.
        renderUpTo(std::clamp(event.frame, 0, frames));
        doMidi(event.bytes, true);
    }
    renderUpTo(frames);
    if (host)
        host->advanceOutputs(-frames);
    rewindBuses(busesAdvanced);
    blockEnd = kNoBlock;
    queue.clear();
}

void Instrument_c::renderUpTo(int end)
{
    while (renderPosition < end)
        renderFrames(nextPieceLength(end - renderPosition));
}

int Instrument_c::nextPieceLength(int frames)
{
    frames = std::max(frames, 1);
    const double period = tickPeriod;
    if (!(period >= 1.0))
        return frames;
    if (tickCountdown >= period) {
        onTick();
        tickCountdown -= period;
    }
    int length = frames;
    const double toTick = period - tickCountdown;
    if (toTick < frames)
        length = std::clamp(static_cast<int>(std::floor(toTick)) + 1, 1, frames);
    tickCountdown += length;
    return length;
}

void Instrument_c::renderFrames(int frames)
{
    while (frames > 0) {
        const int n = std::min(frames, kSubBlockFrames);
        renderVoices(n);
        renderPosition += n;
        if (host)
            host->advanceOutputs(n);
        // The block's last frames need not move the buses that its end
        // moves back: no piece renders between.
        if (renderPosition != blockEnd) {
            advanceBuses(n);
            busesAdvanced += n;
        }
        frames -= n;
    }
}

void Instrument_c::advanceBuses(int frames)
{
    if (InBuffer2_c* out = getOutputBuffer())
        out->advance(frames);
    const int buses = std::min(getInputBufferCount(), static_cast<int>(kMaxBuses));
    for (int i = 0; i < buses; ++i) {
        if (InBuffer2_c* in = getInputBuffer(i))
            in->advance(frames);
    }
}

void Instrument_c::rewindBuses(int frames)
{
    if (frames != 0)
        advanceBuses(-frames);
}

// ---- Voices ----

void Instrument_c::renderVoices(int frames)
{
    VoiceTable_c* slots = table();
    if (active && slots) {
        pieceFrames = frames;
        ++pieceCount;
        prepareSmoothing(frames);
        // Voices that lost their slot to a steal fade out: they sound too.
        if (host->renderFadingVoices(*this, frames))
            hasSounded = true;
        // A voice that ends frees only its own slot: the order taken before
        // the voices render is the order a scan on the way would find.
        const RenderList& list = voicesInOrder(*slots);
        const int count = list.count;
        for (int i = 0; i < count; ++i) {
            clearSmoothing();
            if (list.voice[i]->render(frames))
                host->stopVoice(list.slot[i]);
        }
        finishVoices(frames);
        updateActive();
        smoothLast();
    }
    advanceMonoLfos(frames);
}

const Instrument_c::RenderList& Instrument_c::voicesInOrder(const VoiceTable_c& slots)
{
    const std::uint32_t changes = slots.getChangeCount();
    const std::uint32_t time = slots.getTime();
    if (renderList.valid && renderList.tableChanges == changes && renderList.tableTime == time)
        return renderList;
    // Slots without a voice object render nothing: they leave the list.
    const int slotCount = slots.renderOrder(index, renderList.slot);
    renderList.count = 0;
    for (int i = 0; i < slotCount; ++i) {
        if (InstrumentVoice_i* voice = host->getVoice(renderList.slot[i])) {
            renderList.slot[renderList.count] = renderList.slot[i];
            renderList.voice[renderList.count++] = voice;
        }
    }
    renderList.tableChanges = changes;
    renderList.tableTime = time;
    renderList.valid = true;
    return renderList;
}

void Instrument_c::updateActive()
{
    active = soundingCount > 0;
}

void Instrument_c::chokeSlot(int slot)
{
    if (host)
        host->freeVoice(slot);
}

void Instrument_c::recordStolenSlot(int slot, int /*key*/)
{
    int owner = -1;
    int heldKey = -1;
    VoiceTable_c* slots = table();
    stolenWasHeld = slots && slots->getHeldNote(slot, owner, heldKey);
}

void Instrument_c::setFirstNoteFlag(int channel, bool first)
{
    firstNoteFlags[std::clamp(channel, 0, kChannels - 1)] = first;
}

bool Instrument_c::getFirstNoteFlag(int channel) const
{
    return firstNoteFlags[std::clamp(channel, 0, kChannels - 1)];
}

void Instrument_c::setVoicePointer(int channel, InstrumentVoice_i* voice)
{
    voicePointers[std::clamp(channel, 0, kChannels - 1)] = voice;
}

InstrumentVoice_i* Instrument_c::getVoicePointer(int channel) const
{
    return voicePointers[std::clamp(channel, 0, kChannels - 1)];
}

bool Instrument_c::getSustain(int channel) const
{
    return sustain[std::clamp(channel, 0, kChannels - 1)];
}
