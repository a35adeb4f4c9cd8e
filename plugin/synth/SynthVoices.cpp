// The voice forwarders the instruments call on the audio thread: they take
// and give back slots of the plug-in's one voice slot table and hand notes to
// the slots' voice objects (Tone_c), keeping each instrument's "NotesOn" in
// its settings.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/voice/Instrument.h"
#include "engine/voice/Tone.h"
#include "plugin/synth/Synth.h"

namespace {
constexpr int kChokeOwn = 1;
constexpr int kChokePrevious = 2;
constexpr int kChokeNext = 3;
constexpr int kChokeGroupFirst = 4;
constexpr int kChokeGroupLast = 8;
constexpr int kDefaultBeats = 4;
constexpr double kSecondsPerMinute = 60.0;
constexpr double kMsPerSecond = 1000.0;
// A note that waited for its slot's voice to fade takes a slot nobody else holds.
constexpr bool kSlotNotStolen = false;
// The ramp of a stolen voice whose slot the new note needs at once (no other
// voice object is idle): the new note starts when it has faded.
constexpr double kReuseRampSeconds = 0.003;
} // namespace

void Synth::setVoiceTone(int slot, Tone_c* tone)
{
    if (slot >= 0 && slot < VoiceTable_c::kCapacity)
        voiceTones[static_cast<std::size_t>(slot)] = tone;
}

Tone_c* Synth::getVoiceTone(int slot) const
{
    if (slot < 0 || slot >= voiceCount || slot >= VoiceTable_c::kCapacity)
        return nullptr;
    return voiceTones[static_cast<std::size_t>(slot)];
}

void Synth::setNotesOn(int instrument)
{
    if (const Instrument_c* owner = instrumentAt(instrument))
        synGloIns.setValue(instrument, SynGloIns_c::kNotesOn, owner->getSoundingCount());
}

void Synth::setActivityParas(int first, int second, int stride)
{
    activityParas[0] = first;
    activityParas[1] = second;
    activityStride = stride;
}

void Synth::signalMidiActivity(int instrument)
{
    // The indicators are drawn by the user-interface thread.
    if (activityParas[0] >= 0 || activityParas[1] >= 0)
        deferRedraw();
    (void)instrument;
}

void Synth::midiReceived(int instrument)
{
    signalMidiActivity(instrument);
}

// ---- Note-on ----

int Synth::noteOn(int instrument, NoteC_c note)
{
    voiceTable.setTime(audioMilliseconds(instrument));
    return chokeNoteOn(instrument, note);
}

std::uint32_t Synth::audioMilliseconds(int instrument) const
{
    // The frames rendered before the event: blocks done, and the
    // instrument's place in the block it is rendering.
    const Instrument_c* owner = instrumentAt(instrument);
    const double frames = samplePosition + (owner != nullptr ? owner->getRenderPosition() : 0);
    const double rate = sampleRate > 0.0f ? sampleRate : kDefaultSampleRate;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(frames * kMsPerSecond / rate));
}

int Synth::chokeNoteOn(int instrument, NoteC_c note)
{
    if (instrumentAt(instrument) == nullptr)
        return -1;
    const int choke = synGloIns.getValue(instrument, SynGloIns_c::kChoke);
    if (choke == kChokeOwn) {
        stopNotes(instrument);
        return startNoteVoice(instrument, note);
    }
    const int slot = startNoteVoice(instrument, note);
    const int count = instrumentCount;
    // With one instrument the previous and the next one are the instrument
    // itself, whose note has just started: nothing to choke.
    if (choke == kChokePrevious && count > 1)
        stopNotes((instrument + count - 1) % count);
    else if (choke == kChokeNext && count > 1)
        stopNotes((instrument + 1) % count);
    else if (choke >= kChokeGroupFirst && choke <= kChokeGroupLast) {
        for (int i = 0; i < count; ++i) {
            if (i != instrument && synGloIns.getValue(i, SynGloIns_c::kChoke) == choke)
                stopNotes(i);
        }
    }
    return slot;
}

int Synth::startNoteVoice(int instrument, NoteC_c note)
{
    Instrument_c* owner = instrumentAt(instrument);
    if (owner == nullptr || synGloIns.isOn(instrument, SynGloIns_c::kMute))
        return -1;
    const SlotOwners before = slotOwners();
    bool stolen = false;
    const int slot = voiceTable.noteOn(instrument, owner, note, stolen);
    fadeStolenVoices(before, slot, stolen);
    if (slot < 0 || slot >= voiceCount)
        return -1;
    setNotesOn(instrument);
    signalMidiActivity(instrument);
    showEditorNote(note, kNoteDown);
    if (!freeSlotVoice(slot)) {
        waitForSlotVoice(instrument, slot, note);
        return slot;
    }
    startVoice(instrument, slot, stolen);
    owner->setVoicePointer(note.channel, getVoice(slot));
    return slot;
}

void Synth::startVoice(int instrument, int slot, bool stolen)
{
    NoteC_c note;
    voiceTable.getSlotNote(slot, &note);
    startTone(instrumentAt(instrument), slot, note, stolen);
}

void Synth::startTone(Instrument_c* owner, int slot, const NoteC_c& note, bool stolen)
{
    Tone_c* tone = getVoiceTone(slot);
    if (owner == nullptr || tone == nullptr)
        return;
    const bool legato = owner->getVoiceLimit() < 2 && owner->isMono() && owner->getStolenHeldFlag() && stolen;
    tone->startNote(owner, note, stolen, legato);
}

// ---- Stolen voices ----
//
// The slot table frees a stolen slot outright and may give it to the new
// note at once; the voice object that sounded there fades out instead of
// stopping in one sample. Costs nothing while nothing is stolen: a note-on
// compares the slots' owners before and after, a piece asks for fading
// voices only while there are some.

Synth::SlotOwners Synth::slotOwners() const
{
    SlotOwners owners;
    owners.fill(-1);
    for (int s = 0; s < voiceTable.getSlotCount(); ++s) {
        const VoiceTable_c::Slot& slot = voiceTable.getSlot(s);
        if (slot.state != VoiceTable_c::kFree)
            owners[static_cast<std::size_t>(s)] = slot.owner;
    }
    return owners;
}

void Synth::fadeStolenVoices(const SlotOwners& before, int slot, bool takenOver)
{
    for (int s = 0; s < voiceTable.getSlotCount(); ++s) {
        const int owner = before[static_cast<std::size_t>(s)];
        const bool freed = voiceTable.getSlot(s).state == VoiceTable_c::kFree;
        const bool startedAfresh = s == slot && !takenOver;
        if (owner < 0 || (!freed && !startedAfresh))
            continue;
        Tone_c* tone = getVoiceTone(s);
        if (tone == nullptr)
            continue;
        // A note that waited for this voice never sounded: the voice fades already.
        if (stolenVoices.isWaiting(s))
            stolenVoices.cancelWaiting(s);
        else
            tone->quickStop();
        stolenVoices.startFade(s, owner);
    }
}

bool Synth::freeSlotVoice(int slot)
{
    if (!stolenVoices.isFading(slot))
        return true;
    // The highest idle slot: the table hands out the lowest free ones first.
    for (int s = voiceTable.getSlotCount() - 1; s >= 0; --s) {
        if (s == slot || stolenVoices.isFading(s) || voiceTable.getSlot(s).state != VoiceTable_c::kFree ||
            static_cast<std::size_t>(s) >= voices.size())
            continue;
        std::swap(voices[static_cast<std::size_t>(slot)], voices[static_cast<std::size_t>(s)]);
        std::swap(voiceTones[static_cast<std::size_t>(slot)], voiceTones[static_cast<std::size_t>(s)]);
        voiceTable.markVoicesMoved();
        stolenVoices.swapFades(slot, s);
        return true;
    }
    return false;
}

void Synth::waitForSlotVoice(int instrument, int slot, const NoteC_c& note)
{
    // The slot's voice is now rendered as the slot's own until it has faded.
    stolenVoices.endFade(slot);
    if (Tone_c* tone = getVoiceTone(slot))
        tone->quickStop(kReuseRampSeconds);
    const Instrument_c* owner = instrumentAt(instrument);
    stolenVoices.wait(slot, {instrument, note, owner != nullptr ? owner->getVoicePointer(note.channel) : nullptr});
}

bool Synth::startWaitingNote(int slot)
{
    StolenVoices::WaitingNote waiting;
    if (!stolenVoices.takeWaiting(slot, waiting))
        return false;
    const VoiceTable_c::Slot& s = voiceTable.getSlot(slot);
    if (s.state != VoiceTable_c::kHeld && s.state != VoiceTable_c::kReleased)
        return false;
    Instrument_c* owner = instrumentAt(waiting.instrument);
    const NoteC_c& note = waiting.note;
    startTone(owner, slot, note, kSlotNotStolen);
    if (owner != nullptr && owner->getVoicePointer(note.channel) == waiting.previousOnChannel)
        owner->setVoicePointer(note.channel, getVoice(slot));
    // Released while it waited: the slot holds the release velocity.
    if (s.state == VoiceTable_c::kReleased) {
        if (Tone_c* tone = getVoiceTone(slot))
            tone->releaseNote(Note_c(s.key, s.velocity));
    }
    return true;
}

bool Synth::renderFadingVoices(Instrument_c& instrument, int frames)
{
    if (stolenVoices.fadeCount() == 0)
        return false;
    bool rendered = false;
    for (int s = 0; s < voiceTable.getSlotCount(); ++s) {
        if (stolenVoices.fadeOwner(s) != instrument.getIndex())
            continue;
        rendered = true;
        instrument.clearSmoothing();
        InstrumentVoice_i* voice = getVoice(s);
        if (voice == nullptr || voice->render(frames))
            stolenVoices.endFade(s);
    }
    return rendered;
}

// ---- Note-off and stops ----

void Synth::noteOff(int instrument, NoteC_c note)
{
    if (instrumentAt(instrument) == nullptr)
        return;
    voiceTable.setTime(audioMilliseconds(instrument));
    showEditorNote(note, kNoteUp);
    // Each call releases one held slot; a slot once released is not found again.
    for (int n = 0; n < voiceTable.getSlotCount(); ++n) {
        const int slot = voiceTable.noteOff(instrument, note);
        if (slot < 0)
            break;
        setNotesOn(instrument);
        signalMidiActivity(instrument);
        if (Tone_c* tone = getVoiceTone(slot))
            tone->releaseNote(note);
    }
}

void Synth::allNotesOff(int instrument)
{
    if (voiceTable.getSoundingCount() == 0)
        return;
    for (int slot = 0; slot < voiceTable.getSlotCount(); ++slot) {
        int owner = -1;
        int key = -1;
        if (!voiceTable.getHeldNote(slot, owner, key) || (instrument != kAllInstruments && owner != instrument))
            continue;
        NoteC_c note;
        voiceTable.getSlotNote(slot, &note);
        noteOff(owner, note);
        if (Instrument_c* target = instrumentAt(owner))
            target->noteOffKey(key);
    }
}

void Synth::stopNotes(int instrument)
{
    for (int slot = 0; slot < voiceTable.getSlotCount(); ++slot) {
        const VoiceTable_c::Slot& s = voiceTable.getSlot(slot);
        if (s.owner == instrument && (s.state == VoiceTable_c::kHeld || s.state == VoiceTable_c::kReleased))
            freeVoice(slot);
    }
}

void Synth::freeVoice(int slot)
{
    if (slot < 0 || slot >= voiceTable.getSlotCount())
        return;
    const int owner = voiceTable.getSlot(slot).owner;
    voiceTable.markChoked(slot);
    setNotesOn(owner);
    signalMidiActivity(owner);
    if (Tone_c* tone = getVoiceTone(slot))
        tone->quickStop();
}

void Synth::stopVoice(int slot)
{
    if (slot < 0 || slot >= voiceTable.getSlotCount())
        return;
    if (startWaitingNote(slot))
        return;
    const VoiceTable_c::Slot& s = voiceTable.getSlot(slot);
    Instrument_c* owner = s.instrument;
    const int ownerIndex = s.owner;
    const int key = s.key;
    voiceTable.freeSlot(slot);
    if (owner != nullptr)
        owner->recordStolenSlot(slot, key);
    setNotesOn(ownerIndex);
    signalMidiActivity(ownerIndex);
}

void Synth::stopInstrumentVoices(int instrument)
{
    for (int slot = 0; slot < voiceTable.getSlotCount(); ++slot) {
        if (stolenVoices.fadeOwner(slot) == instrument)
            stolenVoices.endFade(slot);
        int key = -1;
        if (!voiceTable.getOwnedNote(slot, instrument, key))
            continue;
        stolenVoices.cancelWaiting(slot);
        NoteC_c note;
        voiceTable.getSlotNote(slot, &note);
        showEditorNote(note, kNoteUp);
        stopVoice(slot);
    }
}

// ---- Song position for tempo-synchronised LFOs ----

bool Synth::getSongPosition(SongPosition& out)
{
    const vst::VstTimeInfo& info = timeInfoCopy;
    const double rate = static_cast<double>(sampleRate);
    if ((info.flags & vst::kVstTempoValid) == 0 || !(info.tempo > 0.0) || !std::isfinite(info.tempo) || !(rate > 0.0))
        return false;
    int numerator = kDefaultBeats;
    int denominator = kDefaultBeats;
    if ((info.flags & vst::kVstTimeSigValid) != 0 && info.timeSigNumerator > 0 && info.timeSigDenominator > 0) {
        numerator = info.timeSigNumerator;
        denominator = info.timeSigDenominator;
    }
    const double framesPerQuarter = rate * kSecondsPerMinute / info.tempo;
    out.barFrames = framesPerQuarter * 4.0 * numerator / denominator;
    const bool playing = (info.flags & vst::kVstTransportPlaying) != 0;
    const bool quarters = (info.flags & vst::kVstPpqPosValid) != 0 && std::isfinite(info.ppqPos);
    out.position = playing && quarters ? info.ppqPos * framesPerQuarter : samplePosition;
    out.barIndex = std::floor(out.position / out.barFrames);
    return std::isfinite(out.barIndex);
}
