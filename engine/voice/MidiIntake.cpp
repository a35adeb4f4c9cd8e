#include "engine/voice/MidiIntake.h"

#include <algorithm>

// For position p in a ring of n slots: sequence p means free for the writer
// of p, p + 1 filled for the reader of p, p + n free again one lap later.

namespace {
constexpr std::uint64_t kSlots = MidiIntake::kCapacity;
} // namespace

MidiIntake::MidiIntake() : slots(new Slot[kSlots])
{
    for (std::uint64_t i = 0; i < kSlots; ++i)
        slots[i].sequence.store(i, std::memory_order_relaxed);
}

bool MidiIntake::push(int frame, const std::uint8_t bytes[3])
{
    if (bytes == nullptr)
        return false;
    std::uint64_t position = writePos.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[position % kSlots];
        const std::uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
        const auto d = static_cast<std::int64_t>(sequence - position);
        if (d == 0) {
            if (writePos.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (d < 0) {
            return false; // full: the slot still waits for the reader
        } else {
            position = writePos.load(std::memory_order_relaxed);
        }
    }
    Slot& slot = slots[position % kSlots];
    slot.event.frame = std::max(frame, 0);
    std::copy(bytes, bytes + 3, slot.event.bytes);
    slot.sequence.store(position + 1, std::memory_order_release);
    return true;
}

bool MidiIntake::pop(MidiEvent& out)
{
    const std::uint64_t position = readPos.load(std::memory_order_relaxed);
    Slot& slot = slots[position % kSlots];
    if (slot.sequence.load(std::memory_order_acquire) != position + 1)
        return false;
    out = slot.event;
    slot.sequence.store(position + kSlots, std::memory_order_release);
    readPos.store(position + 1, std::memory_order_relaxed);
    return true;
}

int MidiIntake::size() const
{
    const std::uint64_t read = readPos.load(std::memory_order_relaxed);
    const std::uint64_t written = writePos.load(std::memory_order_relaxed);
    return written > read ? static_cast<int>(written - read) : 0;
}
