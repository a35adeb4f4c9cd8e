// Host-pumped timers: each slot's timer is due when its interval has passed
// since it last fired; missed periods are not caught up (one call per pump),
// like the system's coalesced timer messages. A timer belongs to the thread
// that created it and only that thread's pump fires it, as a window-less
// system timer fires only in its own thread's message loop.
#include "foundation/Timer.h"
#include "foundation/TimerSystem.h"

#include "foundation/CurrentThread.h"
#include "foundation/SystemTime.h"

#include <mutex>

namespace {
struct SystemTimer {
    std::uintptr_t id = 0;
    std::uint32_t intervalMs = 0;
    std::uint32_t lastFired = 0;
    std::uintptr_t owner = 0;
};

constexpr void (*kSlotProcs[Timer_c::kSlotCount])(unsigned, std::uintptr_t, std::uint32_t) = {
    &Timer_c::slotProc0,
    &Timer_c::slotProc1,
    &Timer_c::slotProc2,
    &Timer_c::slotProc3,
};

// Instances idled on different threads share the table.
std::mutex sTimersLock;
SystemTimer sTimers[Timer_c::kSlotCount];
std::uintptr_t sNextId = 1;

// The id of the slot's timer when it is the calling thread's and due (its
// time of firing then moves on); 0 otherwise.
std::uintptr_t takeDue(int slot, std::uint32_t now)
{
    std::lock_guard<std::mutex> guard(sTimersLock);
    SystemTimer& timer = sTimers[slot];
    if (timer.id == 0 || timer.owner != currentThreadId() || now - timer.lastFired < timer.intervalMs)
        return 0;
    timer.lastFired = now;
    return timer.id;
}
} // namespace

std::uintptr_t createSystemTimer(int slot, int intervalMs)
{
    std::lock_guard<std::mutex> guard(sTimersLock);
    SystemTimer& timer = sTimers[slot];
    timer.id = sNextId++;
    timer.intervalMs = static_cast<std::uint32_t>(intervalMs);
    timer.lastFired = getMilliseconds();
    timer.owner = currentThreadId();
    return timer.id;
}

void killSystemTimer(std::uintptr_t id)
{
    std::lock_guard<std::mutex> guard(sTimersLock);
    for (SystemTimer& timer : sTimers) {
        if (timer.id == id)
            timer.id = 0;
    }
}

void fireDueSystemTimers()
{
    for (int slot = 0; slot < Timer_c::kSlotCount; ++slot) {
        const std::uint32_t now = getMilliseconds();
        // The procedure runs outside the lock: a callback may start or stop timers.
        if (const std::uintptr_t id = takeDue(slot, now))
            kSlotProcs[slot](kTimerMessage, id, now);
    }
}
