/*
 * Each slot's timer is a window-less system timer whose callback, one template instance per slot,
 * forwards to that slot's proc. The system fires it in the creating thread's message loop, so
 * fireDueSystemTimers has nothing to do.
 */
#include "foundation/Timer.h"
#include "foundation/TimerSystem.h"

#include <windows.h>

namespace {
template <void (*slotProc)(unsigned, std::uintptr_t, std::uint32_t)>
VOID CALLBACK systemTimerProc(HWND, UINT message, UINT_PTR id, DWORD time)
{
    slotProc(message, id, time);
}

constexpr TIMERPROC kSlotProcs[Timer_c::kSlotCount] = {
    systemTimerProc<&Timer_c::slotProc0>,
    systemTimerProc<&Timer_c::slotProc1>,
    systemTimerProc<&Timer_c::slotProc2>,
    systemTimerProc<&Timer_c::slotProc3>,
};
} // namespace

std::uintptr_t createSystemTimer(int slot, int intervalMs)
{
    return SetTimer(nullptr, 0, static_cast<UINT>(intervalMs), kSlotProcs[slot]);
}

void killSystemTimer(std::uintptr_t id)
{
    KillTimer(nullptr, id);
}

void fireDueSystemTimers() {}
