#include "foundation/ProcessObjects.h"

#include <new>
#include <thread>

namespace {
// The trace log is built on first use in static storage, with a flag of our
// own instead of a guarded function-local static: the thread library that
// the Windows DLL links statically never frees the guard's lock objects, so
// each unload of the library would leak them.
enum LogState { kUnbuilt, kBuilding, kBuilt };
alignas(GloLog_c) unsigned char sLogStorage[sizeof(GloLog_c)];
constinit std::atomic<int> sLogState{kUnbuilt};

GloLog_c* logObject()
{
    return std::launder(reinterpret_cast<GloLog_c*>(sLogStorage));
}

// Frees the trace log at unload; defined first, so it goes last.
struct LogOwner {
    constexpr LogOwner() = default;
    ~LogOwner()
    {
        if (sLogState.exchange(kUnbuilt) == kBuilt)
            logObject()->~GloLog_c();
    }
};
constinit LogOwner sLogOwner;
} // namespace

constinit ProcessLock_c sSharedLock;
constinit ProcessLock_c sWaveLock;

GloLog_c& gloLog()
{
    if (sLogState.load(std::memory_order_acquire) == kBuilt)
        return *logObject();
    int expected = kUnbuilt;
    if (sLogState.compare_exchange_strong(expected, kBuilding, std::memory_order_acq_rel)) {
        new (sLogStorage) GloLog_c;
        sLogState.store(kBuilt, std::memory_order_release);
    }
    while (sLogState.load(std::memory_order_acquire) != kBuilt)
        std::this_thread::yield();
    return *logObject();
}

ProcessLock_c::~ProcessLock_c()
{
    // Unload: no instance is left. Freeing the mutex here keeps a host that
    // loads and unloads the library many times from piling up handles.
    released.store(true);
    delete lock.exchange(nullptr);
}

Lock_c* ProcessLock_c::get()
{
    Lock_c* current = lock.load(std::memory_order_acquire);
    if (current || released.load())
        return current;
    Lock_c* made = new (std::nothrow) Lock_c;
    if (!lock.compare_exchange_strong(current, made, std::memory_order_acq_rel)) {
        delete made;
        return current;
    }
    return made;
}

void buildProcessObjects()
{
    gloLog();
    sSharedLock.get();
    sWaveLock.get();
}

namespace {
[[maybe_unused]] const bool sBuiltAtLoad = (buildProcessObjects(), true);
} // namespace
