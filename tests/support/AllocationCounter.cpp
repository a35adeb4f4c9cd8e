#include "support/AllocationCounter.h"

#include "support/AudioThreadProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacement operators below count every allocation of the process; a
// counter scope reads the difference. Under AddressSanitizer the sanitizer's
// own operators stay in place and the count stays 0, so the allocation tests
// are meaningful in the plain native and Windows builds.
namespace {
std::atomic<std::size_t> sAllocations{0};
std::atomic<std::size_t> sLargest{0};
} // namespace

#if !defined(__SANITIZE_ADDRESS__)
namespace {
void record(std::size_t size)
{
    AudioThreadProbe::noteAllocation();
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t seen = sLargest.load(std::memory_order_relaxed);
    while (size > seen && !sLargest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}
} // namespace

void* operator new(std::size_t size)
{
    record(size);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    record(size);
    return std::malloc(size != 0 ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

AllocationCounter::AllocationCounter() : start(sAllocations.load())
{
    sLargest = 0;
}

AllocationCounter::~AllocationCounter() = default;

std::size_t AllocationCounter::count() const
{
    return sAllocations.load() - start;
}

std::size_t AllocationCounter::largest() const
{
    return sLargest.load();
}
