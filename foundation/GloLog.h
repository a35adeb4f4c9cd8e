// GloLog_c: the trace log every subsystem reports progress and errors to, as
// (where, what). The one object is gloLog() (ProcessObjects.h). A trace call
// never fails or blocks and writes no file; tests may listen in.
#pragma once

#include "foundation/Path.h"

#include <atomic>
#include <cstdint>
#include <string>

class TraceListener_i {
public:
    virtual ~TraceListener_i() = default;
    // Called on the tracing thread; must not block.
    virtual void trace(const char* where, const char* what) = 0;
};

class GloLog_c {
public:
    // Name "unknown", start time now, path "C:\temp\unknown_ErrLog.txt".
    GloLog_c();
    virtual ~GloLog_c() = default;
    GloLog_c(const GloLog_c&) = delete;
    GloLog_c& operator=(const GloLog_c&) = delete;

    // The module name that forms the file name; the path follows it.
    virtual void setName(const char* name);
    // The trace call (either text may be null).
    virtual void log(const char* where, const char* what);

    const Path_c& getPath() const { return path; }
    const std::string& getName() const { return name; }
    std::uint32_t getStartTime() const { return startTime; }

    // Every later trace call is handed to the listener (null: none).
    void setListener(TraceListener_i* newListener) { listener.store(newListener); }

private:
    void updatePath();

    Path_c path;
    std::string name;
    std::uint32_t startTime;
    std::atomic<TraceListener_i*> listener{nullptr};
};
