// The objects that exist once per process, however many plug-in instances
// the host opens: the trace log and the two shared mutexes. They are built
// when the library loads (or at first use, if some other load-time code gets
// there first, so construction order cannot bite) and freed when it unloads.
#pragma once

#include "foundation/GloLog.h"
#include "foundation/Lock.h"

#include <atomic>

// A process-wide Lock_c behind a pointer-like handle: `if (sWaveLock)` tests
// it, `sWaveLock->lock()` uses it. Null only when it could not be allocated
// or after unload.
class ProcessLock_c {
public:
    constexpr ProcessLock_c() = default;
    ~ProcessLock_c();
    ProcessLock_c(const ProcessLock_c&) = delete;
    ProcessLock_c& operator=(const ProcessLock_c&) = delete;

    Lock_c* get();
    operator Lock_c*() { return get(); }
    Lock_c* operator->() { return get(); }

private:
    std::atomic<Lock_c*> lock{nullptr};
    std::atomic<bool> released{false};
};

// The editor's bitmap cache, shared by every editor of the process.
extern ProcessLock_c sSharedLock;
// The process-wide wave table while it is rebuilt and read.
extern ProcessLock_c sWaveLock;

// The one trace log.
GloLog_c& gloLog();

// Builds the trace log, sSharedLock and sWaveLock in this order (once; later
// calls do nothing). Runs at load; the library's attach hook calls it too.
void buildProcessObjects();
