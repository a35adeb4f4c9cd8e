// Host-pumped timers with a service thread for hosts that pump none. A timer
// is due when its interval has passed since it last fired. The pump of the
// thread that created it (the host's idle calls, and tests) fires it then,
// as a window-less system timer fires only in its own thread's message
// loop. A Linux host need not send idle calls to a plug-in without an
// editor, and some never do: a timer left more than kServiceLateMs past due
// is fired by the service thread, one thread for the process that runs
// while any timer runs, and from then on at its own interval until a pump
// fires it again. Missed periods are not caught up (one call per firing),
// like the system's coalesced timer messages.
#include "foundation/Timer.h"
#include "foundation/TimerSystem.h"

#include "foundation/CurrentThread.h"
#include "foundation/SystemTime.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// How late a timer may run before the service thread fires it: a host that
// pumps keeps its timers on its own thread even when a pump comes late.
constexpr std::uint32_t kServiceLateMs = 50;

constexpr void (*kSlotProcs[Timer_c::kSlotCount])(unsigned, std::uintptr_t, std::uint32_t) = {
    &Timer_c::slotProc0,
    &Timer_c::slotProc1,
    &Timer_c::slotProc2,
    &Timer_c::slotProc3,
};

struct SystemTimer {
    std::uintptr_t id = 0;
    std::uint32_t intervalMs = 0;
    std::uint32_t lastFired = 0;
    std::uintptr_t owner = 0;
    // Last fired by the service thread: its host does not pump it.
    bool served = false;

    // Milliseconds from lastFired until the service thread fires it.
    std::uint32_t serviceDelay() const { return intervalMs + (served ? 0 : kServiceLateMs); }
};

// The timers of every slot and the service thread, under one lock. Timers
// are fired outside it: a callback may start or stop timers.
class TimerTable {
public:
    TimerTable() = default;
    // At unload: the service thread ends and is joined.
    ~TimerTable();
    TimerTable(const TimerTable&) = delete;
    TimerTable& operator=(const TimerTable&) = delete;

    std::uintptr_t create(int slot, int intervalMs);
    void kill(std::uintptr_t id);
    // The id of the slot's timer when it is the calling thread's and due (its
    // time of firing then moves on); 0 otherwise.
    std::uintptr_t takeDue(int slot, std::uint32_t now);

private:
    // The service thread: ends by itself once no timer runs.
    void serve();
    // The slot of a timer the service thread fires now, or -1 with the wait
    // until the next one may be due.
    int takeOverdue(std::uint32_t now, std::uint32_t& waitMs, std::uintptr_t& id);

    std::mutex lock;
    std::condition_variable wake;
    SystemTimer timers[Timer_c::kSlotCount];
    std::uintptr_t nextId = 1;
    std::thread service;
    bool serving = false; // the service thread is inside its loop
    bool unloading = false;
};

TimerTable& table()
{
    static TimerTable instance;
    return instance;
}

TimerTable::~TimerTable()
{
    std::thread ending;
    {
        std::lock_guard<std::mutex> guard(lock);
        unloading = true;
        ending = std::move(service);
    }
    wake.notify_all();
    // A process that exits from a timer callback cannot wait for itself.
    if (ending.joinable() && ending.get_id() != std::this_thread::get_id())
        ending.join();
}

std::uintptr_t TimerTable::create(int slot, int intervalMs)
{
    std::thread ended;
    std::uintptr_t id = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        SystemTimer& timer = timers[slot];
        timer = SystemTimer{nextId++, static_cast<std::uint32_t>(intervalMs), getMilliseconds(), currentThreadId()};
        id = timer.id;
        if (!serving && !unloading) {
            // A thread that left its loop is only joined here (or at unload).
            ended = std::move(service);
            service = std::thread(&TimerTable::serve, this);
            serving = true;
        }
    }
    wake.notify_all();
    if (ended.joinable())
        ended.join();
    return id;
}

void TimerTable::kill(std::uintptr_t id)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        for (SystemTimer& timer : timers) {
            if (timer.id == id)
                timer.id = 0;
        }
    }
    wake.notify_all();
}

std::uintptr_t TimerTable::takeDue(int slot, std::uint32_t now)
{
    std::lock_guard<std::mutex> guard(lock);
    SystemTimer& timer = timers[slot];
    if (timer.id == 0 || timer.owner != currentThreadId() || now - timer.lastFired < timer.intervalMs)
        return 0;
    timer.lastFired = now;
    timer.served = false;
    return timer.id;
}

int TimerTable::takeOverdue(std::uint32_t now, std::uint32_t& waitMs, std::uintptr_t& id)
{
    waitMs = kServiceLateMs;
    for (int slot = 0; slot < Timer_c::kSlotCount; ++slot) {
        SystemTimer& timer = timers[slot];
        if (timer.id == 0)
            continue;
        const std::uint32_t since = now - timer.lastFired;
        if (since >= timer.serviceDelay()) {
            timer.lastFired = now;
            timer.served = true;
            id = timer.id;
            return slot;
        }
        waitMs = std::min(waitMs, timer.serviceDelay() - since);
    }
    return -1;
}

void TimerTable::serve()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        const bool anyRunning =
            std::any_of(std::begin(timers), std::end(timers), [](const SystemTimer& timer) { return timer.id != 0; });
        if (unloading || !anyRunning) {
            serving = false;
            return;
        }
        const std::uint32_t now = getMilliseconds();
        std::uint32_t waitMs = 0;
        std::uintptr_t id = 0;
        const int slot = takeOverdue(now, waitMs, id);
        if (slot < 0) {
            wake.wait_for(guard, std::chrono::milliseconds(waitMs));
            continue;
        }
        guard.unlock();
        kSlotProcs[slot](kTimerMessage, id, now);
        guard.lock();
    }
}

} // namespace

std::uintptr_t createSystemTimer(int slot, int intervalMs)
{
    return table().create(slot, intervalMs);
}

void killSystemTimer(std::uintptr_t id)
{
    table().kill(id);
}

void fireDueSystemTimers()
{
    for (int slot = 0; slot < Timer_c::kSlotCount; ++slot) {
        const std::uint32_t now = getMilliseconds();
        if (const std::uintptr_t id = table().takeDue(slot, now))
            kSlotProcs[slot](kTimerMessage, id, now);
    }
}
