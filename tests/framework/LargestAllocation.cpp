/*
 * Replaces the global operator new and delete, unless AddressSanitizer is on, so each allocation
 * through them raises an atomic maximum of requested sizes that reset clears and get reads; memory
 * comes from malloc and goes back to free.
 */
#include "framework/LargestAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> sLargest{0};
}

namespace largest_allocation {
void reset()
{
    sLargest = 0;
}
std::size_t get()
{
    return sLargest.load();
}
} // namespace largest_allocation

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size)
{
    std::size_t seen = sLargest.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen, so the loop ends once the stored maximum is
    // at least size; a larger value from another thread is never lowered.
    while (size > seen && !sLargest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    // malloc(0) may return null, so a zero-size request asks for one byte.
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
    try {
        // The nothrow form reuses the throwing one and turns its bad_alloc into nullptr.
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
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
