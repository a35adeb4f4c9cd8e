/*
 * Runs periodic callbacks on Win32 thread timers, with no window. start asks the system for a
 * timer and links the object into a process-wide doubly linked list. The shared timerProc calls
 * fire with the system id, and fire walks that list to find the matching timer and notify its
 * listener. stop kills the system timer and unlinks it, and the destructor calls stop.
 */
#include "vstgui/CVSTGUITimer.h"

#include <windows.h>

const char* const CVSTGUITimer::kMsgTimer = "timer fired";

namespace {

// The process-wide list of running timers.
struct TimerList {
    CVSTGUITimer* first = nullptr;
    CVSTGUITimer* last = nullptr;
    int32_t count = 0;
};
// Holds only started timers: link and unlink keep first, last and count in step with each
// successful start and stop.
TimerList gTimers;

// Each system timer calls this procedure with the id that SetTimer returned, and fire finds the
// object by that id.
VOID CALLBACK timerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    CVSTGUITimer::fire(id);
}

uint32_t systemTicks()
{
    return GetTickCount();
}

void systemSleep(uint32_t milliseconds)
{
    Sleep(milliseconds);
}

} // namespace

// The default clock, which wraps GetTickCount and Sleep.
const GuiClock kSystemGuiClock = {systemTicks, systemSleep};

CVSTGUITimer::CVSTGUITimer(CBaseObject* timerObject, int32_t fireTime) : fireTime(fireTime), timerObject(timerObject) {}

CVSTGUITimer::~CVSTGUITimer()
{
    stop();
}

bool CVSTGUITimer::start()
{
    if (platformTimer == 0) {
        // With no window, Win32 ignores the requested id (here the object's address) and returns a
        // new one, so the stored return value is the only key fire can match.
        platformTimer = SetTimer(nullptr, reinterpret_cast<UINT_PTR>(this), static_cast<UINT>(fireTime), timerProc);
        if (platformTimer != 0)
            link();
    }
    return platformTimer != 0;
}

bool CVSTGUITimer::stop()
{
    if (platformTimer == 0)
        return false;
    KillTimer(nullptr, platformTimer);
    unlink();
    platformTimer = 0;
    return true;
}

bool CVSTGUITimer::setFireTime(int32_t newFireTime)
{
    if (newFireTime == fireTime)
        return false;
    // stop reports whether the timer was running, so only a running timer is restarted. A stopped
    // one only stores the interval and answers true.
    const bool wasRunning = stop();
    fireTime = newFireTime;
    return wasRunning ? start() : true;
}

int32_t CVSTGUITimer::getRunningCount()
{
    return gTimers.count;
}

void CVSTGUITimer::fire(uintptr_t timerId)
{
    // Linear search from the head. An id with no listed timer, such as one already stopped,
    // notifies nobody.
    for (CVSTGUITimer* timer = gTimers.first; timer; timer = timer->pNext) {
        if (timer->platformTimer == timerId) {
            if (timer->timerObject)
                timer->timerObject->notify(timer, kMsgTimer);
            return;
        }
    }
}

// Appends at the tail. This must be called only while unlinked, or count and the links would go
// out of step.
void CVSTGUITimer::link()
{
    pPrevious = gTimers.last;
    pNext = nullptr;
    if (gTimers.last)
        gTimers.last->pNext = this;
    else
        gTimers.first = this;
    gTimers.last = this;
    ++gTimers.count;
}

// Bridges the neighbours, or moves first or last when this node sits at an end, then clears its
// own links for the next link.
void CVSTGUITimer::unlink()
{
    if (pPrevious)
        pPrevious->pNext = pNext;
    else
        gTimers.first = pNext;
    if (pNext)
        pNext->pPrevious = pPrevious;
    else
        gTimers.last = pPrevious;
    pPrevious = pNext = nullptr;
    --gTimers.count;
}
