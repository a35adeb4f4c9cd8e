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

// True while another thread is inside one of the timer's calls; frees
// every slot the timer holds when asked to.
bool inUseElsewhere(const Timer_c* timer, bool release)
{
    std::lock_guard<std::mutex> guard(sTableLock);
    bool elsewhere = false;
    for (Slot& slot : sSlots) {
        if (release && slot.holder == timer)
            slot.holder = nullptr;
        if (slot.inUse == timer && slot.user != currentThreadId())
            elsewhere = true;
    }
    return elsewhere;
}

// Waits until no other thread is inside one of the timer's calls (its own
// call further up this thread's stack does not count).
void waitUntilUnused(const Timer_c* timer, bool release)
{
    constexpr std::uint32_t kPollMs = 1;
    while (inUseElsewhere(timer, release))
        sleepMs(kPollMs);
}

// What a slot's timer is used for outside the lock.
enum class Use { kFire, kServeStartRequest };

// Calls use(timer) for the slot's timer outside the lock. Nothing when the
// slot is empty or already in use (by another thread, or further up this
// thread's stack: a callback that pumps does not fire itself again), when a
// firing finds the timer stopped (a late system message, or a stop that
// came first), or when a start request is served on a thread that did not
// start the timer.
template <class Action> void useSlot(int index, Use kind, Action use)
{
    Timer_c* timer = nullptr;
    const std::uintptr_t self = currentThreadId();
    {
        std::lock_guard<std::mutex> guard(sTableLock);
        Slot& slot = sSlots[static_cast<std::size_t>(index)];
        if (!slot.holder || slot.inUse)
            return;
        if (kind == Use::kFire ? !slot.holder->isRunning() : !slot.holder->isOwnedBy(self))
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
    waitUntilUnused(this, true);
}

bool Timer_c::start(Callback newCallback, int intervalMs, void* newUserData)
{
    // A restart replaces the running system timer instead of leaking it, and
    // changes nothing a call still running on another thread reads.
    stop();
    callback = newCallback;
    userData = newUserData;
    interval = intervalMs < 1 ? 1 : intervalMs;
    startRequested.store(false);
    owner.store(currentThreadId());
    if (slot < 0)
        slot = claimSlot(this);
    if (slot >= 0)
        timerId = createSystemTimer(slot, interval);
    // Nothing of the timer is read once it runs: its first call (on another
    // thread) may already destroy it.
    const bool started = timerId != 0;
    running.store(started);
    return started;
}

void Timer_c::stop()
{
    running.store(false);
    if (timerId != 0)
        killSystemTimer(timerId);
    timerId = 0;
    waitUntilUnused(this, false);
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
    useSlot(slotIndex, Use::kFire, [&](Timer_c& timer) { timer.fire(message, id, time); });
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
        useSlot(i, Use::kServeStartRequest, [](Timer_c& timer) { timer.serviceStartRequest(); });
    fireDueSystemTimers();
}
