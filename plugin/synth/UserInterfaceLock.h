// The user-interface lock of one instance: held by the host's user-interface
// calls and by the timer's idle drain. Recursive for the thread that holds it
// (a host call made inside a host call, the timer fired from an idle call),
// which takes the system mutex only once: a thread that holds the locks of
// several instances then never seems to take them in two orders. lock()
// waits as long as it takes. Meets the standard's Lockable, for
// std::lock_guard and std::unique_lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Lock.h"

class UserInterfaceLock {
public:
    void lock();
    bool try_lock();
    void unlock();

private:
    // True (and one level deeper) when the calling thread holds it already.
    bool enterAgain();

    Lock_c mutex;
    std::atomic<std::uintptr_t> owner{0};
    int depth = 0; // only the owner reads or writes it
};
