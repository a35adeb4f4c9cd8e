// The instrument's time-stamped MIDI event queue: at most kLimit messages of
// one block, sorted by frame offset; messages with equal offsets keep their
// arrival order. When it is full, the entry with the latest frame (possibly
// the new one) falls off. Not locked: the instrument guards it. The count
// alone may be read without the guard (a relaxed atomic): the render thread
// peeks at it to skip an idle block.
#pragma once

#include <cstdint>

#include "foundation/Relaxed.h"

struct MidiEvent {
    std::int32_t frame = 0;            // offset within the current block, never negative
    std::uint8_t bytes[3] = {0, 0, 0}; // status, data 1, data 2
};

class MidiQueue {
public:
    static constexpr int kEntries = 384;
    static constexpr int kLimit = kEntries - 1;

    // A negative frame is taken as 0.
    void insert(int frame, const std::uint8_t bytes[3]);
    void clear() { count = 0; }
    int size() const { return count; }
    // i clamped into the entries.
    const MidiEvent& at(int i) const;

private:
    MidiEvent entries[kEntries];
    Relaxed<int> count{0};
};
