// Host-pumped timers: each slot's timer is due when its interval has passed
// since it last fired; missed periods are not caught up (one call per pump),
// like the system's coalesced timer messages.
#include "foundation/Timer.h"
#include "foundation/TimerSystem.h"

#include "foundation/SystemTime.h"

namespace {
struct SystemTimer {
    std::uintptr_t id = 0;
    std::uint32_t intervalMs = 0;
    std::uint32_t lastFired = 0;
};

constexpr void (*kSlotProcs[Timer_c::kSlotCount])(unsigned, std::uintptr_t, std::uint32_t) = {
    &Timer_c::slotProc0,
    &Timer_c::slotProc1,
    &Timer_c::slotProc2,
    &Timer_c::slotProc3,
};

SystemTimer sTimers[Timer_c::kSlotCount];
std::uintptr_t sNextId = 1;
}  // namespace

std::uintptr_t createSystemTimer(int slot, int intervalMs)
{
    SystemTimer& timer = sTimers[slot];
    timer.id = sNextId++;
    timer.intervalMs = static_cast<std::uint32_t>(intervalMs);
    timer.lastFired = getMilliseconds();
    return timer.id;
}

void killSystemTimer(std::uintptr_t id)
{
    for (SystemTimer& timer : sTimers) {
        if (timer.id == id)
            timer.id = 0;
    }
}

void fireDueSystemTimers()
{
    for (int slot = 0; slot < Timer_c::kSlotCount; ++slot) {
        SystemTimer& timer = sTimers[slot];
        const std::uint32_t now = getMilliseconds();
        if (timer.id == 0 || now - timer.lastFired < timer.intervalMs)
            continue;
        timer.lastFired = now;
        kSlotProcs[slot](kTimerMessage, timer.id, now);
    }
}
