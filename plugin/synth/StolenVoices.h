// The voice objects that a steal took the slot from while they still sound.
// The slot table frees such a slot outright (its accounting stays as it is);
// the voice object keeps sounding through its quick stop and is rendered by
// its instrument until it has faded. A note whose slot still holds a fading
// voice, with no idle voice object to take its place, waits in that slot
// until the voice has faded (a short ramp).
//
// Everything is indexed by slot, of fixed size and used on the audio thread.
#pragma once

#include <array>

#include "engine/voice/InstrumentHost.h"
#include "engine/voice/VoiceTable.h"
#include "framework/Note.h"

class StolenVoices {
public:
    static constexpr int kNone = -1;

    // A note waiting for its slot's voice to fade.
    struct WaitingNote {
        int instrument = kNone;
        NoteC_c note;
        // The voice that last started a note on the note's channel when the
        // note came: the channel's voice becomes this one's only if no other
        // note started on the channel meanwhile.
        const InstrumentVoice_i* previousOnChannel = nullptr;
    };

    // Nothing fades, nothing waits.
    void clear();

    // The voice of `slot` fades for `instrument` while the slot is free.
    void startFade(int slot, int instrument);
    void endFade(int slot);
    // The instrument the slot's voice fades for; kNone when it does not fade.
    int fadeOwner(int slot) const { return inRange(slot) ? fading[static_cast<std::size_t>(slot)] : kNone; }
    bool isFading(int slot) const { return fadeOwner(slot) != kNone; }
    int fadeCount() const { return fades; }
    // The fades of two slots whose voice objects changed places.
    void swapFades(int a, int b);

    // `note` waits in `slot` until the slot's voice has faded.
    void wait(int slot, const WaitingNote& note);
    bool isWaiting(int slot) const
    {
        return inRange(slot) && waiting[static_cast<std::size_t>(slot)].instrument != kNone;
    }
    // The slot's waiting note, which waits no longer; false when none waits.
    bool takeWaiting(int slot, WaitingNote& out);
    void cancelWaiting(int slot);

private:
    static bool inRange(int slot) { return slot >= 0 && slot < VoiceTable_c::kCapacity; }

    std::array<int, VoiceTable_c::kCapacity> fading = filled();
    std::array<WaitingNote, VoiceTable_c::kCapacity> waiting{};
    int fades = 0;

    static std::array<int, VoiceTable_c::kCapacity> filled();
};
