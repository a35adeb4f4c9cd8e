#include "foundation/ProcessObjects.h"

#include <new>

constinit ProcessLock_c sSharedLock;
constinit ProcessLock_c sWaveLock;

GloLog_c& gloLog()
{
    static GloLog_c log;
    return log;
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

namespace {
// Load order: the trace log, sSharedLock, then sWaveLock.
[[maybe_unused]] const bool sBuiltAtLoad = (gloLog(), sSharedLock.get(), sWaveLock.get(), true);
}  // namespace
