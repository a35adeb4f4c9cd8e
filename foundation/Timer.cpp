#include "foundation/Timer.h"

#include "foundation/CurrentThread.h"
#include "foundation/SystemTime.h"
#include "foundation/TimerSystem.h"

#include <array>
#include <mutex>

namespace {

// One process-wide slot: the timer that holds it, and the timer a thread is
// calling outside the lock right now (fired or serviced) with that thread.
struct Slot {
    Timer_c* holder = nullptr;
    Timer_c* inUse = nullptr;
    std::uintptr_t user = 0;
};

std::mutex sTableLock;
std::array<Slot, Timer_c::kSlotCount> sSlots{};

int claimSlot(Timer_c* timer)
{
    std::lock_guard<std::mutex> guard(sTableLock);
    for (int i = 0; i < Timer_c::kSlotCount; ++i) {
        Slot& slot = sSlots[static_cast<std::size_t>(i)];
        if (!slot.holder) {
            slot.holder = timer;
            return i;
        }
    }
    return -1;
}

// Frees every slot the timer holds; true while another thread is still
// inside one of its calls.
bool releaseSlots(const Timer_c* timer)
{
    std::lock_guard<std::mutex> guard(sTableLock);
    bool inUseElsewhere = false;
    for (Slot& slot : sSlots) {
        if (slot.holder == timer)
            slot.holder = nullptr;
        if (slot.inUse == timer && slot.user != currentThreadId())
            inUseElsewhere = true;
    }
    return inUseElsewhere;
}

// Calls use(timer) for the slot's timer outside the lock. Nothing when the
// slot is empty or already in use (by another thread, or further up this
// thread's stack: a callback that pumps does not fire itself again), or
// when onlyOwn is set and the timer was started on another thread.
template <class Use> void useSlot(int index, bool onlyOwn, Use use)
{
    Timer_c* timer = nullptr;
    const std::uintptr_t self = currentThreadId();
    {
        std::lock_guard<std::mutex> guard(sTableLock);
        Slot& slot = sSlots[static_cast<std::size_t>(index)];
        if (!slot.holder || slot.inUse || (onlyOwn && !slot.holder->isOwnedBy(self)))
            return;
        timer = slot.inUse = slot.holder;
        slot.user = self;
    }
    use(*timer);
    std::lock_guard<std::mutex> guard(sTableLock);
    Slot& slot = sSlots[static_cast<std::size_t>(index)];
    slot.inUse = nullptr;
    slot.user = 0;
}

} // namespace

Timer_c::Timer_c() = default;

Timer_c::~Timer_c()
{
    stop();
    callback = nullptr;
    constexpr std::uint32_t kPollMs = 1;
    while (releaseSlots(this))
        sleepMs(kPollMs);
}

bool Timer_c::start(Callback newCallback, int intervalMs, void* newUserData)
{
    callback = newCallback;
    userData = newUserData;
    interval = intervalMs < 1 ? 1 : intervalMs;
    startRequested.store(false);
    // A restart replaces the running system timer instead of leaking it.
    stop();
    owner.store(currentThreadId());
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

bool Timer_c::isOwnedBy(std::uintptr_t thread) const
{
    return owner.load() == thread;
}

void Timer_c::fireSlot(int slotIndex, unsigned message, std::uintptr_t id, std::uint32_t time)
{
    // A timer message may still arrive after its timer was killed.
    useSlot(slotIndex, false, [&](Timer_c& timer) { timer.fire(message, id, time); });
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
    for (int i = 0; i < Timer_c::kSlotCount; ++i)
        useSlot(i, true, [](Timer_c& timer) { timer.serviceStartRequest(); });
    fireDueSystemTimers();
}
