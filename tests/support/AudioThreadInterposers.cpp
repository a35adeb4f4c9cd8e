// The system calls an audio thread must not make, replaced in a probing test
// program by versions that tell AudioThreadProbe, then call the system's own
// (found with dlsym). Native Linux builds without sanitizers only: the
// sanitizers put their own versions of these calls in place.
#include "support/AudioThreadProbe.h"

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

// The next definition of a call after this program's own.
template <class Function> Function real(const char* name, std::atomic<void*>& cache)
{
    void* found = cache.load(std::memory_order_acquire);
    if (found == nullptr) {
        found = dlsym(RTLD_NEXT, name);
        cache.store(found, std::memory_order_release);
    }
    return reinterpret_cast<Function>(found);
}

struct Counting {
    Counting() { AudioThreadProbe::markCounting(); }
} sCounting;

std::atomic<void*> sMutexLock{nullptr};
std::atomic<void*> sMutexTimedLock{nullptr};
std::atomic<void*> sMutexClockLock{nullptr};
std::atomic<void*> sCondWait{nullptr};
std::atomic<void*> sCondTimedWait{nullptr};
std::atomic<void*> sCondClockWait{nullptr};
std::atomic<void*> sNanoSleep{nullptr};
std::atomic<void*> sClockNanoSleep{nullptr};
std::atomic<void*> sOpenAt{nullptr};
std::atomic<void*> sFopen{nullptr};
std::atomic<void*> sFopen64{nullptr};

// The mode an open passes only when it may create the file.
mode_t modeOf(int flags, va_list& arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int openAt(int folder, const char* path, int flags, mode_t mode)
{
    AudioThreadProbe::noteFileOpen();
    return real<int (*)(int, const char*, int, ...)>("openat", sOpenAt)(folder, path, flags, mode);
}

} // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    AudioThreadProbe::noteWait();
    return real<int (*)(pthread_mutex_t*)>("pthread_mutex_lock", sMutexLock)(mutex);
}

int pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* deadline)
{
    AudioThreadProbe::noteWait();
    return real<int (*)(pthread_mutex_t*, const struct timespec*)>("pthread_mutex_timedlock",
                                                                   sMutexTimedLock)(mutex, deadline);
}

// std::timed_mutex and std::condition_variable wait through these on a steady clock.
int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const struct timespec* deadline)
{
    AudioThreadProbe::noteWait();
    return real<int (*)(pthread_mutex_t*, clockid_t, const struct timespec*)>("pthread_mutex_clocklock",
                                                                              sMutexClockLock)(mutex, clock, deadline);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    AudioThreadProbe::noteWait();
    return real<int (*)(pthread_cond_t*, pthread_mutex_t*)>("pthread_cond_wait", sCondWait)(condition, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* deadline)
{
    AudioThreadProbe::noteWait();
    return real<int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*)>(
        "pthread_cond_timedwait", sCondTimedWait)(condition, mutex, deadline);
}

int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                           const struct timespec* deadline)
{
    AudioThreadProbe::noteWait();
    return real<int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*)>(
        "pthread_cond_clockwait", sCondClockWait)(condition, mutex, clock, deadline);
}

int nanosleep(const struct timespec* duration, struct timespec* left)
{
    AudioThreadProbe::noteWait();
    return real<int (*)(const struct timespec*, struct timespec*)>("nanosleep", sNanoSleep)(duration, left);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* duration, struct timespec* left)
{
    AudioThreadProbe::noteWait();
    return real<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>("clock_nanosleep", sClockNanoSleep)(
        clock, flags, duration, left);
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt(AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt(folder, path, flags, mode);
}

// The large-file names are what std::fstream and 64-bit offset builds call;
// where file offsets are 64 bits anyway they take the same arguments and
// flags as open and openat.
static_assert(sizeof(off_t) == 8, "open64 and openat64 differ from open and openat here");
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));

FILE* fopen(const char* path, const char* mode)
{
    AudioThreadProbe::noteFileOpen();
    return real<FILE* (*)(const char*, const char*)>("fopen", sFopen)(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    AudioThreadProbe::noteFileOpen();
    return real<FILE* (*)(const char*, const char*)>("fopen64", sFopen64)(path, mode);
}

} // extern "C"

#endif
