/*
 * Millisecond clock, sleeping and the double-click interval, taken directly from the Windows
 * calls.
 */
#include "foundation/SystemTime.h"

#include <windows.h>

#include <mmsystem.h>

std::uint32_t getMilliseconds()
{
    return timeGetTime();
}

void sleepMs(std::uint32_t milliseconds)
{
    Sleep(milliseconds);
}

std::uint32_t getDoubleClickTime()
{
    return GetDoubleClickTime();
}
