/*
 * Runs the message loop for tests until a condition holds or a time limit passes, dispatching
 * queued messages and calling pumpTimers on each turn; timers here fire inside that loop, not on a
 * thread of their own.
 */
#include "foundation/MessagePump.h"

#include "foundation/SystemTime.h"
#include "foundation/Timer.h"

#include <windows.h>

bool runMessageLoopUntil(const std::function<bool()>& done, std::uint32_t limitMs)
{
    const std::uint32_t start = getMilliseconds();
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond
        // counter.
        if (getMilliseconds() - start >= limitMs)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        pumpTimers();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

bool runLoopWithoutIdleCallsUntil(const std::function<bool()>& done, std::uint32_t limitMs)
{
    // The host's message loop: the system timers fire in it, no idle call does.
    return runMessageLoopUntil(done, limitMs);
}

bool timersFireOnAThreadOfTheirOwn()
{
    return false;
}
