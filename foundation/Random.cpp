/*
 * A 32-bit linear congruential generator whose one atomic state all threads share.
 */
#include "foundation/Random.h"

#include <atomic>
#include <cstdint>

namespace {
constinit std::atomic<std::uint32_t> sRandState{1};

std::uint32_t nextState(std::uint32_t state)
{
    return state * 1103515245u + 12345u;
}
} // namespace

void morvaSrand(unsigned seed)
{
    sRandState.store(static_cast<std::uint32_t>(seed), std::memory_order_relaxed);
}

int morvaRand()
{
    std::uint32_t state = sRandState.load(std::memory_order_relaxed);
    std::uint32_t next = nextState(state);
    while (!sRandState.compare_exchange_weak(state, next, std::memory_order_relaxed))
        next = nextState(state);
    // Bits 16 to 30 of the new state; seeded with 1, the first call gives 16838.
    return static_cast<int>((next / 65536u) % 32768u);
}
