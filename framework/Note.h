// A note as it travels from the MIDI intake to the instrument, the voices and
// every module: key and velocity (and, for NoteC_c, the MIDI channel), -1 when
// unset. Passed by value; the callee owns its copy.
#pragma once

#include <cstdint>

class Note_c {
public:
    Note_c() = default;
    // Stores the fields as given; set() is the clamping form.
    Note_c(std::int32_t key, std::int32_t velocity) : key(key), velocity(velocity) {}
    Note_c(const Note_c&) = default;
    Note_c& operator=(const Note_c&) = default;
    virtual ~Note_c() = default;

    // A plain note has no channel: changes nothing.
    virtual Note_c& set(int key, int velocity, int channel);
    // Stores key and velocity, then applyClamp().
    virtual Note_c& set(int key, int velocity);
    virtual void reset();
    // Key 0..127 and velocity 1..127.
    virtual bool isNoteOn() const;
    // Key and velocity 0..127.
    virtual bool isValid() const;
    // Key into 0..127, velocity into 1..127.
    virtual void clampNoteOn();
    // Key and velocity into 0..127.
    virtual void clamp();
    virtual void applyClampNoteOn();
    virtual void applyClamp();
    // Key and velocity equal; a channel is never compared.
    virtual bool equals(const Note_c& other) const;

    std::int32_t key = -1;
    std::int32_t velocity = -1; // release velocity on a note-off
};

// A note with its MIDI channel 0..15. As a search key, channel 16 means any
// channel; the clamps never produce 16.
class NoteC_c : public Note_c {
public:
    NoteC_c() = default;
    NoteC_c(std::int32_t key, std::int32_t velocity, std::int32_t channel) : Note_c(key, velocity), channel(channel) {}

    // Stores all three fields, then applyClamp().
    NoteC_c& set(int key, int velocity, int channel) override;
    NoteC_c& set(int key, int velocity) override;
    void reset() override;
    bool isNoteOn() const override;
    bool isValid() const override;
    void clampNoteOn() override;
    void clamp() override;

    static constexpr std::int32_t kAnyChannel = 16;

    std::int32_t channel = -1;
};
