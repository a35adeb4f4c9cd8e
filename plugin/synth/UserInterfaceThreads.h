// The threads that have shown themselves as an instance's user-interface
// threads: the ones that open it, serve its idle time, load or save its
// state or drive its editor (also when they render too: a host that runs
// everything on one thread, a test). Any other thread is taken for an audio
// thread: it never waits and hands user-interface work over. A few are kept
// (the host's own and a timer thread), the oldest making room; kept per
// instance, so that no thread-local storage is needed (in the Windows DLLs
// its runtime leaves system handles behind at every unload).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "foundation/CurrentThread.h"

class UserInterfaceThreads {
public:
    static constexpr int kKept = 4;

    void mark()
    {
        const std::uintptr_t me = currentThreadId();
        if (contains(me))
            return;
        const unsigned slot = next.fetch_add(1, std::memory_order_relaxed) % kKept;
        threads[slot].store(me, std::memory_order_relaxed);
    }
    bool isCalling() const { return contains(currentThreadId()); }

private:
    bool contains(std::uintptr_t thread) const
    {
        for (const std::atomic<std::uintptr_t>& kept : threads) {
            if (kept.load(std::memory_order_relaxed) == thread)
                return true;
        }
        return false;
    }

    std::array<std::atomic<std::uintptr_t>, kKept> threads{};
    std::atomic<unsigned> next{0};
};
