#include "foundation/Lock.h"

#include "foundation/ProcessObjects.h"
#include "foundation/SystemTime.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>
#include <pthread.h>

// A recursive pthread mutex taken with pthread_mutex_timedlock. The standard
// library's timed mutexes wait through pthread_mutex_clocklock, which the
// thread sanitizer of GCC 12 does not see: it then takes every unlock for
// the release of a mutex nobody holds and loses track of what the mutex
// protects.
namespace {
pthread_mutex_t* mutexOf(void* handle)
{
    return static_cast<pthread_mutex_t*>(handle);
}

pthread_mutex_t* newRecursiveMutex()
{
    auto* mutex = new (std::nothrow) pthread_mutex_t;
    if (mutex == nullptr)
        return nullptr;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int result = pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (result != 0) {
        delete mutex;
        errno = result;
        return nullptr;
    }
    return mutex;
}

// The wall-clock time `ms` from now: pthread_mutex_timedlock's deadline.
timespec wallClockIn(std::uint32_t ms)
{
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    constexpr long kNsPerSecond = 1000000000L;
    at.tv_sec += static_cast<time_t>(ms / 1000);
    at.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (at.tv_nsec >= kNsPerSecond) {
        at.tv_sec += 1;
        at.tv_nsec -= kNsPerSecond;
    }
    return at;
}
} // namespace

Lock_c::Lock_c()
{
    errno = ENOMEM;
    handle = newRecursiveMutex();
    if (!handle) {
        char code[16];
        std::snprintf(code, sizeof code, "%d", errno);
        gloLog().log("Mutex Creation failed", code);
    }
}

Lock_c::~Lock_c()
{
    if (handle) {
        pthread_mutex_destroy(mutexOf(handle));
        delete mutexOf(handle);
    }
}

bool Lock_c::lock()
{
    if (!handle)
        return false;
    // The deadline is on the wall clock; the wait is measured on the
    // monotonic one, so a clock set forward does not cut the wait short.
    const std::uint32_t start = getMilliseconds();
    for (;;) {
        const std::uint32_t waited = getMilliseconds() - start;
        if (waited >= kLockWaitMs)
            return false;
        const timespec deadline = wallClockIn(kLockWaitMs - waited);
        const int result = pthread_mutex_timedlock(mutexOf(handle), &deadline);
        if (result == 0)
            return true;
        if (result != ETIMEDOUT)
            return false;
    }
}

bool Lock_c::tryLock()
{
    return handle && pthread_mutex_trylock(mutexOf(handle)) == 0;
}

void Lock_c::unlock()
{
    if (handle)
        pthread_mutex_unlock(mutexOf(handle));
}
