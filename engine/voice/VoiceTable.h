// The plug-in's one table of voice slots: slot i is voice i. It decides
// which voice a note-on gets, which sounding voice is taken over or cut off
// when voices run short, and which slot a note-off releases; it keeps the
// sounding and held counts of the whole plug-in and of each instrument.
//
// States: 0 free, 1 held (key down), 2 released (release phase), 4 choked
// (fading after a steal; no longer found by key lookups). Every count change
// goes through setState.
//
// Times are milliseconds of audio: the owner sets the time of each note event
// (setTime, the frames rendered up to the event), so ages follow the music
// and not the speed of the render, and an offline render repeats exactly.
// They wrap at 32 bits and are only ever compared as ages (now - time,
// unsigned), so the wrap-around after about 49.7 days changes nothing.
//
// Audio thread only; no lock. The single search cursor makes owner
// iterations non-reentrant.
#pragma once

#include <cstdint>

#include "framework/Note.h"

class Instrument_c;

class VoiceTable_c {
public:
    static constexpr int kCapacity = 128;
    static constexpr int kNoSearch = -2;
    // More than this many ms since another held note of the same owner and
    // channel started makes a new note legato.
    static constexpr std::uint32_t kLegatoMs = 30;
    static constexpr int kMaxStealPasses = 16;
    static constexpr int kAnyChannel = NoteC_c::kAnyChannel;

    enum State : std::int32_t { kFree = 0, kHeld = 1, kReleased = 2, kChoked = 4 };

    // First-iteration answers of findFirstByOwner / findNextByOwner.
    static constexpr int kNothingSounds = -3;
    static constexpr int kIterationEnd = -2;
    static constexpr int kNoIteration = -1;

    struct Slot {
        std::int32_t state = kFree;
        std::int32_t owner = -1;
        Instrument_c* instrument = nullptr;
        std::int32_t key = -1;
        std::int32_t velocity = -1; // note-on velocity, the release velocity once released
        std::int32_t channel = 0;
        bool legato = false;
        bool hasOnTime = false;
        bool hasOffTime = false;
        std::uint32_t onTime = 0;  // ms when assigned
        std::uint32_t offTime = 0; // ms when released
    };

    // A monotonic millisecond clock that may wrap.
    using Clock = std::uint32_t (*)();

    // slotCount clamped to 1..128; clock null: the times given by setTime.
    explicit VoiceTable_c(int slotCount, Clock clock = nullptr);
    virtual ~VoiceTable_c() = default;
    VoiceTable_c(const VoiceTable_c&) = delete;
    VoiceTable_c& operator=(const VoiceTable_c&) = delete;

    // Frees every slot; with clearInstruments the owning instruments' counts
    // become 0 first.
    virtual void reset(bool clearInstruments);

    // Queries; i is clamped into the used slots.
    virtual void getSlotNote(int i, NoteC_c* out) const;
    // True with the key when slot i sounds (held, released, choked) for owner.
    virtual bool getOwnedNote(int i, int owner, int& key) const;
    // owner and key -1; true with both when slot i is held.
    virtual bool getHeldNote(int i, int& owner, int& key) const;
    // First held or released slot of (owner, key, channel); -1 if none.
    virtual int findSlot(int owner, int key, int channel) const;
    virtual int findActiveByOwner(int owner) const;
    virtual int findFree() const;
    // The sounding slot started last (ties: the lowest index); -1 if none.
    virtual int findNewest() const;
    // Held slots on a channel (16: on all channels).
    virtual int countHeldOnChannel(int channel) const;
    // Iteration over the sounding slots of an owner: a slot index, or
    // kNothingSounds / kIterationEnd / kNoIteration. Not reentrant.
    virtual int findFirstByOwner(int owner, int& key);
    virtual int findNextByOwner(int owner, int& key);
    // The order an owner's voices render in: its sounding slots in slot
    // order, the newest slot of all last when it is the owner's. Fills
    // `order` (room for kCapacity) and returns how many; one pass over the
    // slots for every voice of a piece.
    int renderOrder(int owner, int* order) const;

    // The one place that changes a slot's state (and every count). A change
    // out of free to anything but held is ignored.
    virtual void setState(int i, int newState, Instrument_c* newOwner);
    // Fills slot i for a new note and makes it held.
    virtual void assign(int owner, Instrument_c* instrument, int i, NoteC_c note);
    // Slot i released with the release velocity (a free slot stays free).
    virtual void release(int i, int releaseVelocity);
    // Releases the lowest held slot of (owner, key, channel or any for 16);
    // its index or -1.
    virtual int noteOff(int owner, NoteC_c note);
    virtual void freeSlot(int i);
    virtual void markChoked(int i);
    // The slot for a note-on, or -1 (dropped). takenOver: the note continues
    // a sounding voice rather than starting a fresh one.
    virtual int noteOn(int owner, Instrument_c* instrument, NoteC_c note, bool& takenOver);

    // The owner's released slot released longest ago, else its held slot
    // held longest; freed when asked. -1 if none.
    virtual int stealOldestOfOwner(int owner, bool free);
    // The victim of a mono take-over (six passes, released before held, own
    // key and channel first); -1 if none.
    virtual int findStealVictim(int owner, int key, int channel);

    // The time of the note events that follow, in ms (without a clock).
    void setTime(std::uint32_t ms) { time = ms; }
    // The time ages are measured from (the clock's, or setTime's).
    std::uint32_t getTime() const { return now(); }

    // Counts the changes of the slots (states, owners, start times, a reset)
    // and the moves of the voice objects behind them that their owner
    // reports (markVoicesMoved): at the same count and time, renderOrder
    // gives what it gave, and each slot has the voice object it had.
    std::uint32_t getChangeCount() const { return changeCount; }
    void markVoicesMoved() { ++changeCount; }

    int getSlotCount() const { return slotCount; }
    int getSoundingCount() const { return soundingCount; }
    int getHeldCount() const { return heldCount; }
    int getCursor() const { return cursor; }
    const Slot& getSlot(int i) const { return slots[clampIndex(i)]; }

private:
    int clampIndex(int i) const;
    std::uint32_t now() const { return clock != nullptr ? clock() : time; }
    class NewestSearch;
    void clampCounts(Instrument_c* instrument) const;
    void countFromFree(Slot& s, Instrument_c* newOwner);
    void countFromHeld(Slot& s, int newState, Instrument_c* newOwner);
    void countFromSounding(Slot& s, int newState, Instrument_c* newOwner);
    int scanFromCursor(int owner, int& key);
    // Oldest slot in `state` matching owner (-1: any), key (-1: any) and
    // channel (-1 or 16: any) by on time (held) or off time (released).
    int oldest(int state, int owner, int key, int channel, std::uint32_t at) const;
    void chokeOldest(int owner, Instrument_c* instrument);
    int noteOnPoly(int owner, Instrument_c* instrument);
    int noteOnMono(int owner, Instrument_c* instrument, const NoteC_c& note, bool& takenOver);

    Clock clock;
    std::uint32_t time = 0;
    int cursor = kNoSearch;
    Slot slots[kCapacity];
    int slotCount;
    int soundingCount = 0;
    int heldCount = 0;
    std::uint32_t changeCount = 0;
};
