/*
 * Implements the test host. noteOn, noteOff and the stop calls drive a real VoiceTable_c, mirror
 * each slot change onto that slot's TestVoice and append to the record vectors, while the other
 * host calls only count or store their arguments. Each note record is stamped with renderedFrames,
 * which only advanceOutputs moves. Notes for an instrument index get a slot only after
 * addInstrument has registered that index.
 */
#include "FakeInstrumentHost.h"

namespace voicetest {

// Starts at 1000; tests move it by hand.
std::uint32_t TestClock::now = 1000;

FakeInstrumentHost::FakeInstrumentHost(int slots)
    : table(slots, &TestClock::read), ownVoices(static_cast<std::size_t>(slots))
{
    for (TestVoice& v : ownVoices) {
        voices.push_back(&v);
        // Each voice's list of rendered block sizes gets the same room.
        v.pieces.reserve(kRecordCapacity);
    }
    // Room for every record a test makes, so that recording allocates
    // nothing while a test counts allocations.
    noteOns.reserve(kRecordCapacity);
    noteOffs.reserve(kRecordCapacity);
    commands.reserve(kRecordCapacity);
    settings.reserve(kRecordCapacity);
    controllers.reserve(kRecordCapacity);
    systemMessages.reserve(kRecordCapacity);
}

Instrument_c* FakeInstrumentHost::instrumentAt(int i) const
{
    if (i < 0 || i >= static_cast<int>(instruments.size()))
        return nullptr;
    return instruments[static_cast<std::size_t>(i)];
}

InstrumentVoice_i* FakeInstrumentHost::getVoice(int slot)
{
    if (slot < 0 || slot >= static_cast<int>(voices.size()))
        return nullptr;
    return voices[static_cast<std::size_t>(slot)];
}

int FakeInstrumentHost::noteOn(int instrument, NoteC_c note)
{
    // An unregistered index records nothing and returns -1.
    Instrument_c* inst = instrumentAt(instrument);
    if (!inst)
        return -1;
    bool stolen = false;
    const int slot = table.noteOn(instrument, inst, note, stolen);
    // Recorded before the slot check, so a refused note is logged with slot -1.
    noteOns.push_back({instrument, note, slot, renderedFrames});
    if (slot < 0)
        return -1;
    NoteC_c slotNote;
    // The voice starts with the note as the table holds it for the slot.
    table.getSlotNote(slot, &slotNote);
    const bool legato = inst->getVoiceLimit() < 2 && inst->isMono() && inst->getStolenHeldFlag() && stolen;
    voice(slot).start(slotNote, stolen, legato);
    inst->setVoicePointer(note.channel, &voice(slot));
    return slot;
}

void FakeInstrumentHost::noteOff(int instrument, NoteC_c note)
{
    bool any = false;
    for (int slot = table.noteOff(instrument, note); slot >= 0; slot = table.noteOff(instrument, note)) {
        voice(slot).release();
        noteOffs.push_back({instrument, note, slot, renderedFrames});
        any = true;
    }
    // A note-off that found no slot is still logged, with slot -1.
    if (!any)
        noteOffs.push_back({instrument, note, -1, renderedFrames});
}

void FakeInstrumentHost::allNotesOff(int instrument)
{
    ++allNotesOffCalls;
    for (int i = 0; i < table.getSlotCount(); ++i) {
        int owner = -1;
        int key = -1;
        // 16 selects slots of every owner.
        if (!table.getHeldNote(i, owner, key) || (instrument != 16 && owner != instrument))
            continue;
        NoteC_c note;
        table.getSlotNote(i, &note);
        noteOff(owner, note);
        // The key is passed on only when the owner index is registered.
        if (Instrument_c* inst = instrumentAt(owner))
            inst->noteOffKey(key);
    }
}

void FakeInstrumentHost::freeVoice(int slot)
{
    table.markChoked(slot);
    voice(slot).quickStop();
}

void FakeInstrumentHost::stopVoice(int slot)
{
    const VoiceTable_c::Slot& s = table.getSlot(slot);
    Instrument_c* owner = s.instrument;
    const int key = s.key;
    // Owner and key are copied out before freeSlot so the owner can be told afterwards.
    table.freeSlot(slot);
    if (owner)
        owner->recordStolenSlot(slot, key);
}

void FakeInstrumentHost::stopInstrumentVoices(int instrument)
{
    ++stopInstrumentCalls;
    for (int i = 0; i < table.getSlotCount(); ++i) {
        int key = -1;
        if (table.getOwnedNote(i, instrument, key))
            stopVoice(i);
    }
}

bool FakeInstrumentHost::acceptsNote(int, const NoteC_c& note)
{
    // The range is inclusive, and the defaults of 0..127 accept every MIDI key.
    return note.key >= lowestKey && note.key <= highestKey;
}

void FakeInstrumentHost::controllerIn(const std::uint8_t bytes[3])
{
    controllers.push_back({bytes[0], bytes[1], bytes[2]});
}

void FakeInstrumentHost::sysexIn(const std::uint8_t bytes[3])
{
    systemMessages.push_back({bytes[0], bytes[1], bytes[2]});
}

int FakeInstrumentHost::getSystemSetting(int para) const
{
    // Indexes outside 0..31 read as 0.
    if (para < 0 || para >= 32)
        return 0;
    return systemSettings[para];
}

bool FakeInstrumentHost::getSongPosition(SongPosition& out)
{
    if (!hasSongPosition)
        return false;
    out = song;
    return true;
}

void FakeInstrumentHost::advanceOutputs(int frames)
{
    outputFrame += frames;
    // outputFrame follows every advance, backwards ones included, while renderedFrames follows
    // only forward ones: +64 then -16 leaves 48 and 64.
    if (frames > 0)
        renderedFrames += frames;
}

int FakeInstrumentHost::recountHeld(int owner) const
{
    int n = 0;
    for (int i = 0; i < table.getSlotCount(); ++i) {
        const VoiceTable_c::Slot& s = table.getSlot(i);
        // A negative owner counts slots of every owner.
        if (s.state == VoiceTable_c::kHeld && (owner < 0 || s.owner == owner))
            ++n;
    }
    return n;
}

int FakeInstrumentHost::recountSounding(int owner) const
{
    int n = 0;
    for (int i = 0; i < table.getSlotCount(); ++i) {
        const VoiceTable_c::Slot& s = table.getSlot(i);
        // Every state except free counts as sounding, so held slots are included.
        if (s.state != VoiceTable_c::kFree && (owner < 0 || s.owner == owner))
            ++n;
    }
    return n;
}

} // namespace voicetest
