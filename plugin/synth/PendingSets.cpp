/*
 * Keeps one atomic word per binding and instrument, addressed by host index; park overwrites it
 * with the latest value and flags, and take swaps it back to zero while scanning in entry order.
 * Host index and entry map both ways through the stride: binding is index % stride, instrument is
 * index / stride.
 */
#include "plugin/synth/PendingSets.h"

#include <bit>
#include <new>

namespace {
// Entry word: the flags and a parked mark in the high half, the value's bits in the low half.
constexpr std::uint64_t kParked = std::uint64_t{1} << 63;
constexpr int kFlagShift = 32;
constexpr std::uint64_t kFlagMask = 0x7FFFFFFF;

} // namespace

bool PendingSets::allocate(int bindings, int instruments, int stride)
{
    free();
    // A stride below the binding count would let two host indices share one entry.
    if (bindings <= 0 || instruments <= 0 || stride < bindings)
        return false;
    entries.reset(
        new (std::nothrow)
            std::atomic<std::uint64_t>[static_cast<std::size_t>(bindings) * static_cast<std::size_t>(instruments)]());
    if (entries == nullptr)
        return false;
    bindingCount = bindings;
    instrumentCount = instruments;
    indexStride = stride;
    count = bindings * instruments;
    return true;
}

void PendingSets::free()
{
    entries.reset();
    count = bindingCount = instrumentCount = 0;
}

int PendingSets::entryOf(int hostIndex) const
{
    if (hostIndex < 0 || entries == nullptr)
        return -1;
    // With stride 200 and 150 bindings, index 437 is binding 37 of instrument 2, entry 337; index
    // 170 falls in the gap and has no entry.
    const int binding = hostIndex % indexStride;
    const int instrument = hostIndex / indexStride;
    if (binding >= bindingCount || instrument >= instrumentCount)
        return -1;
    return instrument * bindingCount + binding;
}

bool PendingSets::park(int hostIndex, float value, std::uint32_t flags)
{
    const int entry = entryOf(hostIndex);
    if (entry < 0)
        return false;
    const std::uint64_t word =
        kParked | ((std::uint64_t{flags} & kFlagMask) << kFlagShift) | std::bit_cast<std::uint32_t>(value);
    entries[entry].store(word, std::memory_order_release);
    return true;
}

bool PendingSets::take(int& cursor, Set& out)
{
    for (; cursor >= 0 && cursor < count; ++cursor) {
        // The relaxed load skips empty entries without writing; the acquire exchange pairs with
        // park's release store, and a set parked just after it waits for a later take.
        if (entries[cursor].load(std::memory_order_relaxed) == 0)
            continue;
        const std::uint64_t word = entries[cursor].exchange(0, std::memory_order_acquire);
        if ((word & kParked) == 0)
            continue;
        out.hostIndex = (cursor / bindingCount) * indexStride + cursor % bindingCount;
        out.value = std::bit_cast<float>(static_cast<std::uint32_t>(word));
        out.flags = static_cast<std::uint32_t>((word >> kFlagShift) & kFlagMask);
        ++cursor;
        return true;
    }
    return false;
}
