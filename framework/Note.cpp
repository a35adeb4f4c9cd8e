/*
 * Checks and clamps notes against the MIDI ranges: key 0..127, velocity 0..127, or 1..127 for a
 * note-on. NoteC_c adds channel 0..15 to every check and clamp. set() stores the fields and then
 * calls the virtual applyClamp, which reaches the most derived clamp(). For a NoteC_c whose
 * channel is -1, set(60, 100) therefore leaves the channel at 0.
 */
#include "framework/Note.h"

#include <algorithm>

namespace {
constexpr int kMaxMidi = 127;
constexpr int kMaxChannel = 15;

// Both bounds are inclusive.
bool inRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}
} // namespace

Note_c& Note_c::set(int, int, int)
{
    return *this;
}

Note_c& Note_c::set(int newKey, int newVelocity)
{
    key = newKey;
    velocity = newVelocity;
    applyClamp();
    return *this;
}

void Note_c::reset()
{
    key = -1;
    velocity = -1;
}

bool Note_c::isNoteOn() const
{
    // A velocity of 0 is valid, but it is not a note-on.
    return inRange(key, 0, kMaxMidi) && inRange(velocity, 1, kMaxMidi);
}

bool Note_c::isValid() const
{
    return inRange(key, 0, kMaxMidi) && inRange(velocity, 0, kMaxMidi);
}

void Note_c::clampNoteOn()
{
    key = std::clamp(key, 0, kMaxMidi);
    // Raises velocity 0 to 1, so the result counts as a note-on.
    velocity = std::clamp(velocity, 1, kMaxMidi);
}

void Note_c::clamp()
{
    key = std::clamp(key, 0, kMaxMidi);
    velocity = std::clamp(velocity, 0, kMaxMidi);
}

void Note_c::applyClampNoteOn()
{
    clampNoteOn();
}

void Note_c::applyClamp()
{
    clamp();
}

bool Note_c::equals(const Note_c& other) const
{
    return key == other.key && velocity == other.velocity;
}

NoteC_c& NoteC_c::set(int newKey, int newVelocity, int newChannel)
{
    key = newKey;
    velocity = newVelocity;
    channel = newChannel;
    applyClamp();
    return *this;
}

NoteC_c& NoteC_c::set(int newKey, int newVelocity)
{
    // Also clamps the channel through the virtual applyClamp: a channel of kAnyChannel (16) comes
    // out as 15.
    Note_c::set(newKey, newVelocity);
    return *this;
}

void NoteC_c::reset()
{
    Note_c::reset();
    channel = -1;
}

bool NoteC_c::isNoteOn() const
{
    return Note_c::isNoteOn() && inRange(channel, 0, kMaxChannel);
}

bool NoteC_c::isValid() const
{
    // A channel of kAnyChannel fails this check.
    return Note_c::isValid() && inRange(channel, 0, kMaxChannel);
}

void NoteC_c::clampNoteOn()
{
    Note_c::clampNoteOn();
    channel = std::clamp(channel, 0, kMaxChannel);
}

void NoteC_c::clamp()
{
    Note_c::clamp();
    channel = std::clamp(channel, 0, kMaxChannel);
}
