/*
 * Returns the calling thread's Windows id, widened to std::uintptr_t.
 */
#include "foundation/CurrentThread.h"

#include <windows.h>

std::uintptr_t currentThreadId()
{
    return GetCurrentThreadId();
}
