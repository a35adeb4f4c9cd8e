#include "foundation/Lock.h"

#include "foundation/ProcessObjects.h"

#include <cstdio>
#include <windows.h>

namespace {
bool acquired(DWORD waitResult)
{
    // An owner that ended without releasing leaves the mutex abandoned; the
    // wait still hands it to us.
    return waitResult == WAIT_OBJECT_0 || waitResult == WAIT_ABANDONED;
}
} // namespace

Lock_c::Lock_c()
{
    handle = CreateMutexW(nullptr, FALSE, nullptr);
    if (!handle) {
        char code[16];
        std::snprintf(code, sizeof code, "%d", static_cast<int>(GetLastError()));
        gloLog().log("Mutex Creation failed", code);
    }
}

Lock_c::~Lock_c()
{
    if (handle)
        CloseHandle(handle);
}

bool Lock_c::lock()
{
    return handle && acquired(WaitForSingleObject(handle, kLockWaitMs));
}

bool Lock_c::tryLock()
{
    return handle && acquired(WaitForSingleObject(handle, 0));
}

void Lock_c::unlock()
{
    if (handle)
        ReleaseMutex(handle);
}
