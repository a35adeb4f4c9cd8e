#include "foundation/Lock.h"

#include "foundation/ProcessObjects.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <new>

namespace {
std::recursive_timed_mutex* mutexOf(void* handle)
{
    return static_cast<std::recursive_timed_mutex*>(handle);
}
}  // namespace

Lock_c::Lock_c()
{
    handle = new (std::nothrow) std::recursive_timed_mutex;
    if (!handle) {
        char code[16];
        std::snprintf(code, sizeof code, "%d", ENOMEM);
        gloLog().log("Mutex Creation failed", code);
    }
}

Lock_c::~Lock_c()
{
    delete mutexOf(handle);
}

bool Lock_c::lock()
{
    return handle && mutexOf(handle)->try_lock_for(std::chrono::milliseconds(kLockWaitMs));
}

bool Lock_c::tryLock()
{
    return handle && mutexOf(handle)->try_lock();
}

void Lock_c::unlock()
{
    if (handle)
        mutexOf(handle)->unlock();
}
