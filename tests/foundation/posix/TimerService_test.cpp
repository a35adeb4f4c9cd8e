// Timers that no thread pumps (a host that sends no idle calls): the
// service thread fires them, a stop or destruction waits for a call it is
// inside, a callback may stop, restart or destroy its own timer there, and
// the thread ends once no timer runs.
#include "foundation/Timer.h"

#include "foundation/CurrentThread.h"
#include "foundation/HangGuard.h"
#include "foundation/SystemTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

constexpr int kIntervalMs = 25;
constexpr std::uint32_t kPatienceMs = 5000;
constexpr std::uint32_t kPollMs = 1;

// Sleeps (never pumps) until done() or the patience runs out.
bool waitUnpumped(const std::function<bool()>& done)
{
    const std::uint32_t start = getMilliseconds();
    while (!done()) {
        if (getMilliseconds() - start >= kPatienceMs)
            return false;
        sleepMs(kPollMs);
    }
    return true;
}

struct Probe {
    std::atomic<int> calls{0};
    std::atomic<int> onStarter{0};
    std::atomic<bool> inside{false};
    std::uintptr_t starter = currentThreadId();
    std::uint32_t holdMs = 0;
    std::function<void(Probe&)> then; // runs inside the call, after it is counted

    static void onFire(void* userData, unsigned /*message*/, std::uintptr_t /*id*/, std::uint32_t /*time*/)
    {
        auto* probe = static_cast<Probe*>(userData);
        probe->inside.store(true);
        probe->calls.fetch_add(1);
        if (currentThreadId() == probe->starter)
            probe->onStarter.fetch_add(1);
        sleepMs(probe->holdMs);
        if (probe->then)
            probe->then(*probe);
        probe->inside.store(false);
    }
};

int threadsOfProcess()
{
    const std::filesystem::path tasks("/proc/self/task");
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(tasks), {}));
}

TEST(TimerService, ATimerNoThreadPumpsFiresFromTheServiceThread)
{
    Probe probe;
    Timer_c timer;
    ASSERT_TRUE(timer.start(&Probe::onFire, kIntervalMs, &probe));
    EXPECT_TRUE(waitUnpumped([&] { return probe.calls.load() >= 3; }));
    EXPECT_EQ(probe.onStarter.load(), 0);
}

TEST(TimerService, StopAndDestructionWaitForACallInProgress)
{
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        Probe probe;
        probe.holdMs = 100;
        auto timer = std::make_unique<Timer_c>();
        ASSERT_TRUE(timer->start(&Probe::onFire, kIntervalMs, &probe));
        ASSERT_TRUE(waitUnpumped([&] { return probe.inside.load(); }));
        if (destroy)
            timer.reset();
        else
            timer->stop();
        EXPECT_FALSE(probe.inside.load()) << "the call in progress has returned";
        const int calls = probe.calls.load();
        sleepMs(4 * kIntervalMs);
        EXPECT_EQ(probe.calls.load(), calls) << "and no other follows";
    }
}

// A callback on the service thread that stops, restarts or destroys its own
// timer neither waits for itself nor loses the thread.
TEST(TimerService, ACallbackMayStopRestartOrDestroyItsOwnTimer)
{
    std::unique_ptr<Timer_c> timer;
    const struct {
        const char* what;
        std::function<void(Probe&)> then;
        int callsAfter; // how many calls the timer gets in all
    } rows[] = {
        {"stop", [&](Probe&) { timer->stop(); }, 1},
        {"restart once",
         [&](Probe& p) {
             if (p.calls.load() == 1)
                 timer->start(&Probe::onFire, kIntervalMs, &p);
         },
         3},
        {"destroy", [&](Probe&) { timer.reset(); }, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const HangGuard guard(std::string("a callback that does ") + row.what);
        Probe probe;
        probe.then = row.then;
        timer = std::make_unique<Timer_c>();
        ASSERT_TRUE(timer->start(&Probe::onFire, kIntervalMs, &probe));
        ASSERT_TRUE(waitUnpumped([&] { return probe.calls.load() >= row.callsAfter && !probe.inside.load(); }));
        sleepMs(4 * kIntervalMs);
        if (row.callsAfter == 1) {
            EXPECT_EQ(probe.calls.load(), 1);
        }
        timer.reset();
    }
}

TEST(TimerService, TheServiceThreadEndsWhenNoTimerRuns)
{
    Probe probe;
    Timer_c first;
    Timer_c second;
    ASSERT_TRUE(first.start(&Probe::onFire, kIntervalMs, &probe));
    const int serving = threadsOfProcess();
    ASSERT_TRUE(second.start(&Probe::onFire, kIntervalMs, &probe));
    EXPECT_EQ(threadsOfProcess(), serving) << "one thread for all timers";
    first.stop();
    sleepMs(4 * kIntervalMs);
    EXPECT_EQ(threadsOfProcess(), serving) << "while one timer runs";
    second.stop();
    EXPECT_TRUE(waitUnpumped([&] { return threadsOfProcess() == serving - 1; }));
    // A timer started afterwards is served again.
    const int calls = probe.calls.load();
    ASSERT_TRUE(first.start(&Probe::onFire, kIntervalMs, &probe));
    EXPECT_TRUE(waitUnpumped([&] { return probe.calls.load() > calls; }));
}

} // namespace
