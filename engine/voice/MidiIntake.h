// MidiIntake: the MIDI events the host hands over between blocks, on their
// way to the instrument's event queue. The host's MIDI intake pushes (from
// any thread, several at once if it must); the block that plays them takes
// them out at its start and sorts them into its MidiQueue, which only the
// render touches. Neither side takes a lock or waits: every slot carries a
// sequence number that passes it from writer to reader (a bounded
// multi-producer ring), so a push is a few atomic steps.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/voice/MidiQueue.h"

class MidiIntake {
public:
    // A whole host event list fits (the MIDI intake reads at most this many).
    static constexpr int kCapacity = 4096;

    MidiIntake();
    MidiIntake(const MidiIntake&) = delete;
    MidiIntake& operator=(const MidiIntake&) = delete;

    // Any thread: false (the event is dropped) when the ring is full.
    bool push(int frame, const std::uint8_t bytes[3]);
    // The reader (the render): the oldest event; false when there is none.
    bool pop(MidiEvent& out);
    // The reader: true when an event waits (pop would give one).
    bool hasEvents() const
    {
        const std::uint64_t position = readPos.load(std::memory_order_relaxed);
        return slots[position % kCapacity].sequence.load(std::memory_order_acquire) == position + 1;
    }
    // Events pushed and not yet taken (a hint while pushes go on).
    int size() const;

private:
    struct Slot {
        std::atomic<std::uint64_t> sequence{0};
        MidiEvent event;
    };

    std::unique_ptr<Slot[]> slots;
    std::atomic<std::uint64_t> writePos{0};
    std::atomic<std::uint64_t> readPos{0};
};
