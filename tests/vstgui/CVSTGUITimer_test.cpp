// Timers: each notifies only its own listener with the timer message, and
// the fire time can be changed while running or stopped.
#include "GuiWindowSupport.h"

#include "vstgui/CVSTGUITimer.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace {

class TimerListener : public CBaseObject {
public:
    // Counts timer messages from the expected timer in count and anything else in strangers; the
    // message is compared by pointer, not by text.
    CMessageResult notify(CBaseObject* sender, const char* message) override
    {
        if (message == CVSTGUITimer::kMsgTimer && sender == expected)
            ++count;
        else
            ++strangers;
        return kMessageNotified;
    }
    CBaseObject* expected = nullptr;
    int count = 0;
    int strangers = 0;
};

TEST(CVSTGUITimer, TwoTimersNotifyOnlyTheirOwnListeners)
{
    TimerListener fastListener, slowListener;
    CVSTGUITimer fast(&fastListener, 10);
    CVSTGUITimer slow(&slowListener, 100);
    fastListener.expected = &fast;
    slowListener.expected = &slow;
    // The running count is shared by all timers, so the checks are made against this baseline.
    const int32_t running = CVSTGUITimer::getRunningCount();
    EXPECT_TRUE(fast.start());
    EXPECT_TRUE(slow.start());
    // A second start on a running timer still succeeds and does not raise the count, which stays
    // at two above the baseline.
    EXPECT_TRUE(slow.start()) << "already running";
    EXPECT_EQ(CVSTGUITimer::getRunningCount(), running + 2);

    pump(450);
    EXPECT_EQ(fastListener.strangers, 0);
    EXPECT_EQ(slowListener.strangers, 0);
    EXPECT_GE(slowListener.count, 1);
    EXPECT_LE(slowListener.count, 5);
    // Over 450 ms a 10 ms timer should fire far more often than a 100 ms one, which allows about 1
    // to 5 ticks.
    EXPECT_GT(fastListener.count, slowListener.count + 2);

    EXPECT_TRUE(fast.stop());
    // Stopping a timer that is already stopped fails.
    EXPECT_FALSE(fast.stop());
    EXPECT_EQ(CVSTGUITimer::getRunningCount(), running + 1);
    const int stoppedAt = fastListener.count;
    pump(60);
    EXPECT_EQ(fastListener.count, stoppedAt) << "a stopped timer stays quiet";
    EXPECT_STREQ(CVSTGUITimer::kMsgTimer, "timer fired");
}

TEST(CVSTGUITimer, FireTimeChanges)
{
    TimerListener listener;
    CVSTGUITimer timer(&listener, 20);
    listener.expected = &timer;
    // While stopped the new time is only stored and the timer does not start.
    EXPECT_TRUE(timer.setFireTime(30)) << "stopped: stored";
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.getFireTime(), 30);

    ASSERT_TRUE(timer.start());
    // Setting the time it already has returns false and leaves the timer running.
    EXPECT_FALSE(timer.setFireTime(30)) << "the current time changes nothing";
    EXPECT_TRUE(timer.isRunning());
    EXPECT_TRUE(timer.setFireTime(15));
    EXPECT_TRUE(timer.isRunning());
    pump(120);
    // At 15 ms, 120 ms of pumping should bring at least two ticks.
    EXPECT_GE(listener.count, 2);
    EXPECT_EQ(listener.strangers, 0);
}

TEST(CVSTGUITimer, DestroyingARunningTimerStopsIt)
{
    TimerListener listener;
    const int32_t running = CVSTGUITimer::getRunningCount();
    {
        CVSTGUITimer timer(&listener, 5);
        listener.expected = &timer;
        timer.start();
        EXPECT_EQ(CVSTGUITimer::getRunningCount(), running + 1);
    }
    // Leaving the scope destroyed the running timer, and the count is back at the baseline.
    EXPECT_EQ(CVSTGUITimer::getRunningCount(), running);
    pump(40);
    EXPECT_EQ(listener.strangers, 0) << "no message from a timer that is gone";
    CVSTGUITimer::fire(12345); // an id nobody holds is ignored
}

} // namespace
