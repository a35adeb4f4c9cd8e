// A timer that calls its listener's notify (timer, kMsgTimer) at a fixed
// interval on the user-interface thread, through a Win32 thread timer. Running
// timers are kept in one process-wide list that the timer callback searches
// by id. GuiClock is the millisecond clock and sleep the editor paces with.
#pragma once

#include "vstgui/CBaseObject.h"

#include <cstdint>

class CVSTGUITimer : public CBaseObject {
public:
    // The message a listener receives, compared by pointer: the text "timer fired".
    static const char* const kMsgTimer;

    // A stopped timer that will notify `timerObject` (not owned) every fireTime ms.
    CVSTGUITimer(CBaseObject* timerObject, int32_t fireTime);
    ~CVSTGUITimer() override;
    CVSTGUITimer(const CVSTGUITimer&) = delete;

    // Starts a stopped timer; true while the timer runs.
    virtual bool start();
    // Stops a running timer; false when it was stopped.
    virtual bool stop();
    // A new interval; false when it equals the current one. A running timer restarts.
    virtual bool setFireTime(int32_t newFireTime);

    int32_t getFireTime() const { return fireTime; }
    bool isRunning() const { return platformTimer != 0; }
    // Number of timers running in the process.
    static int32_t getRunningCount();

    // Called by the system timer procedure: notifies the first listed timer with that id.
    static void fire(uintptr_t timerId);

private:
    void link();
    void unlink();

    int32_t fireTime;
    CBaseObject* timerObject;
    uintptr_t platformTimer = 0;
    CVSTGUITimer* pPrevious = nullptr;
    CVSTGUITimer* pNext = nullptr;
};

// A millisecond tick counter (unsigned, wrapping) and a sleep; tests replace it.
struct GuiClock {
    uint32_t (*ticks)();
    void (*sleep)(uint32_t milliseconds);
};

// GetTickCount and Sleep.
extern const GuiClock kSystemGuiClock;
