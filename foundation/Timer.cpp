#include "foundation/Timer.h"

#include "foundation/TimerSystem.h"

#include <array>

namespace {
// Touched on the user-interface thread only.
std::array<Timer_c*, Timer_c::kSlotCount> sSlots{};

int claimSlot(Timer_c* timer)
{
    for (int i = 0; i < Timer_c::kSlotCount; ++i) {
        if (!sSlots[static_cast<std::size_t>(i)]) {
            sSlots[static_cast<std::size_t>(i)] = timer;
            return i;
        }
    }
    return -1;
}
} // namespace

Timer_c::Timer_c() = default;

Timer_c::~Timer_c()
{
    stop();
    callback = nullptr;
    for (Timer_c*& holder : sSlots) {
        if (holder == this)
            holder = nullptr;
    }
}

bool Timer_c::start(Callback newCallback, int intervalMs, void* newUserData)
{
    callback = newCallback;
    userData = newUserData;
    interval = intervalMs < 1 ? 1 : intervalMs;
    startRequested.store(false);
    // A restart replaces the running system timer instead of leaking it.
    stop();
    if (slot < 0)
        slot = claimSlot(this);
    if (slot >= 0)
        timerId = createSystemTimer(slot, interval);
    running.store(timerId != 0);
    return running.load();
}

void Timer_c::stop()
{
    if (timerId != 0)
        killSystemTimer(timerId);
    timerId = 0;
    running.store(false);
}

void Timer_c::fire(unsigned message, std::uintptr_t id, std::uint32_t time)
{
    if (callback)
        callback(userData, message, id, time);
}

void Timer_c::requestStart()
{
    // Called every block: a pending request is not stored again.
    if (!running.load() && !startRequested.load(std::memory_order_relaxed))
        startRequested.store(true);
}

void Timer_c::serviceStartRequest()
{
    if (startRequested.exchange(false) && !running.load() && callback)
        start(callback, interval, userData);
}

void Timer_c::fireSlot(int slotIndex, unsigned message, std::uintptr_t id, std::uint32_t time)
{
    // A timer message may still arrive after its timer was killed.
    if (Timer_c* timer = sSlots[static_cast<std::size_t>(slotIndex)])
        timer->fire(message, id, time);
}

void Timer_c::slotProc0(unsigned message, std::uintptr_t id, std::uint32_t time)
{
    fireSlot(0, message, id, time);
}

void Timer_c::slotProc1(unsigned message, std::uintptr_t id, std::uint32_t time)
{
    fireSlot(1, message, id, time);
}

void Timer_c::slotProc2(unsigned message, std::uintptr_t id, std::uint32_t time)
{
    fireSlot(2, message, id, time);
}

void Timer_c::slotProc3(unsigned message, std::uintptr_t id, std::uint32_t time)
{
    fireSlot(3, message, id, time);
}

void pumpTimers()
{
    for (Timer_c* timer : sSlots) {
        if (timer)
            timer->serviceStartRequest();
    }
    fireDueSystemTimers();
}
