/*
 * POSIX versions of the test loop helpers: both check done about once per millisecond until it
 * holds or limitMs has passed, and only runMessageLoopUntil calls pumpTimers between checks.
 */
#include "foundation/MessagePump.h"

#include "foundation/SystemTime.h"
#include "foundation/Timer.h"

bool runMessageLoopUntil(const std::function<bool()>& done, std::uint32_t limitMs)
{
    const std::uint32_t start = getMilliseconds();
    while (!done()) {
        // Unsigned subtraction gives the right elapsed time even if the millisecond counter wraps
        // between start and now.
        if (getMilliseconds() - start >= limitMs)
            return false;
        pumpTimers();
        sleepMs(1);
    }
    return true;
}

bool runLoopWithoutIdleCallsUntil(const std::function<bool()>& done, std::uint32_t limitMs)
{
    const std::uint32_t start = getMilliseconds();
    while (!done()) {
        if (getMilliseconds() - start >= limitMs)
            return false;
        sleepMs(1);
    }
    return true;
}

bool timersFireOnAThreadOfTheirOwn()
{
    return true;
}
