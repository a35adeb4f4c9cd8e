/*
 * Tests Timer_c: a started timer fires through the message loop and stops cleanly, at most four
 * timers can be started at once, a restart replaces the previous system timer, a start requested
 * from another thread only takes effect when the owning thread pumps, timers on two threads each
 * fire on their own thread, and calls with no timer in place do no harm. Most tests pass the
 * record callback with a Calls as user data and then drive runMessageLoopUntil until enough fires
 * arrive or kPatienceMs runs out.
 */
#include "foundation/Timer.h"

#include "foundation/CurrentThread.h"
#include "foundation/MessagePump.h"
#include "foundation/SystemTime.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Calls {
    std::vector<std::uintptr_t> ids;
    std::vector<unsigned> messages;
};

// Matches the timer callback signature; userData must point to a Calls, and each fire appends to
// both vectors together, so index i of ids and of messages describes the same call.
void record(void* userData, unsigned message, std::uintptr_t id, std::uint32_t /*time*/)
{
    auto* calls = static_cast<Calls*>(userData);
    calls->ids.push_back(id);
    calls->messages.push_back(message);
}

// A generous upper bound on waiting for fires so a loaded machine does not fail the test; a
// passing test returns as soon as its condition holds.
constexpr std::uint32_t kPatienceMs = 3000;

TEST(Timer, A25MsTimerFiresFromTheLoop)
{
    Calls calls;
    Timer_c timer;
    // A timer that was never started reports 50 ms.
    EXPECT_EQ(timer.getInterval(), 50);
    ASSERT_TRUE(timer.start(record, 25, &calls));
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(timer.getInterval(), 25);
    ASSERT_TRUE(runMessageLoopUntil([&] { return calls.ids.size() >= 2; }, kPatienceMs));
    EXPECT_EQ(calls.ids[0], timer.getTimerId());
    EXPECT_EQ(calls.messages[0], kTimerMessage);

    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    const std::size_t fired = calls.ids.size();
    // The condition never holds, so the loop always pumps for the full 100 ms; after stop the
    // count must not grow in that time.
    runMessageLoopUntil([] { return false; }, 100);
    EXPECT_EQ(calls.ids.size(), fired);
}

TEST(Timer, AtMostFourHoldASlot)
{
    Calls calls;
    // Five timers against four slots, so the fifth start must fail while the first four run.
    std::array<std::unique_ptr<Timer_c>, 5> timers;
    for (auto& t : timers)
        t = std::make_unique<Timer_c>();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(timers[i]->start(record, 1000, &calls)) << i;
    EXPECT_FALSE(timers[4]->start(record, 1000, &calls));
    EXPECT_FALSE(timers[4]->isRunning());

    // A stopped timer keeps its slot and gets it back on restart.
    timers[0]->stop();
    EXPECT_FALSE(timers[4]->start(record, 1000, &calls));
    EXPECT_TRUE(timers[0]->start(record, 1000, &calls));
    EXPECT_TRUE(timers[1]->start(record, 500, &calls));

    // Destroying one frees its slot for another.
    timers[2].reset();
    EXPECT_TRUE(timers[4]->start(record, 1000, &calls));
}

TEST(Timer, RestartReplacesTheSystemTimer)
{
    Calls calls;
    Timer_c timer;
    ASSERT_TRUE(timer.start(record, 10, &calls));
    ASSERT_TRUE(timer.start(record, 10, &calls));
    // After a start with 0 ms, getInterval reads 1.
    ASSERT_TRUE(timer.start(record, 0, &calls));
    EXPECT_EQ(timer.getInterval(), 1);
    // Read after the third start; every one of the five collected fires must carry this id.
    const std::uintptr_t current = timer.getTimerId();
    ASSERT_TRUE(runMessageLoopUntil([&] { return calls.ids.size() >= 5; }, kPatienceMs));
    // An older system timer left running would fire with its own id.
    for (std::uintptr_t id : calls.ids)
        EXPECT_EQ(id, current);
}

TEST(Timer, AnotherThreadOnlyRequestsTheStart)
{
    Calls calls;
    Timer_c timer;
    ASSERT_TRUE(timer.start(record, 20, &calls));
    timer.stop();

    // The other thread only posts a request, so the timer stays stopped until this thread calls
    // pumpTimers, which services it.
    std::thread([&] { timer.requestStart(); }).join();
    EXPECT_FALSE(timer.isRunning());
    pumpTimers();
    EXPECT_TRUE(timer.isRunning());
    ASSERT_TRUE(runMessageLoopUntil([&] { return !calls.ids.empty(); }, kPatienceMs));

    // A running timer ignores the request.
    timer.requestStart();
    // The id is unchanged after serviceStartRequest, which shows the pending request did not
    // restart the running timer.
    const std::uintptr_t id = timer.getTimerId();
    timer.serviceStartRequest();
    EXPECT_EQ(timer.getTimerId(), id);
}

// Two instances on two user-interface threads, each idling its own: every
// timer fires on the thread that started it, once per period.
struct ThreadTimer {
    Timer_c timer;
    std::uintptr_t thread = 0;
    std::atomic<int> fired{0};
    std::atomic<int> elsewhere{0};

    static void onFire(void* userData, unsigned /*message*/, std::uintptr_t /*id*/, std::uint32_t /*time*/)
    {
        auto* self = static_cast<ThreadTimer*>(userData);
        self->fired.fetch_add(1);
        // Counts fires delivered on a thread other than the one that started this timer; the test
        // expects none.
        if (currentThreadId() != self->thread)
            self->elsewhere.fetch_add(1);
    }
};

TEST(Timer, TimersOfTwoThreadsFireOnlyOnTheirOwnThreadOncePerPeriod)
{
    constexpr int kIntervalMs = 20;
    constexpr std::uint32_t kRunMs = 400;
    std::array<ThreadTimer, 2> timers;
    std::atomic<int> started{0};
    auto idle = [&](ThreadTimer& own) {
        own.thread = currentThreadId();
        EXPECT_TRUE(own.timer.start(&ThreadTimer::onFire, kIntervalMs, &own));
        started.fetch_add(1);
        // Each thread waits here until both timers are started, so the two idle loops overlap.
        while (started.load() < 2)
            sleepMs(1);
        // Both threads idle as fast as they can, as hosts with one
        // user-interface thread per window do.
        runMessageLoopUntil([] { return false; }, kRunMs);
        own.timer.stop();
    };
    std::thread first(idle, std::ref(timers[0]));
    std::thread second(idle, std::ref(timers[1]));
    first.join();
    second.join();
    for (ThreadTimer& t : timers) {
        EXPECT_EQ(t.elsewhere.load(), 0);
        EXPECT_GE(t.fired.load(), 2);
        // With 400 ms at 20 ms per period the bound is 20 + 2 = 22 fires, so a timer that fired
        // for both threads, around 40 times, fails it.
        EXPECT_LE(t.fired.load(), static_cast<int>(kRunMs) / kIntervalMs + 2);
    }
}

TEST(Timer, StopAndSlotCallsWithoutATimerAreHarmless)
{
    {
        Timer_c neverStarted;
        neverStarted.stop();
        neverStarted.serviceStartRequest();
        EXPECT_FALSE(neverStarted.isRunning());
    }
    // No timer occupies these slots and the id is arbitrary; the test only checks that these
    // calls, like fire on a timer without a callback, return without crashing.
    Timer_c::slotProc0(kTimerMessage, 1, 0);
    Timer_c::slotProc3(kTimerMessage, 1, 0);
    Timer_c noCallback;
    noCallback.fire(kTimerMessage, 1, 0);
}

} // namespace
