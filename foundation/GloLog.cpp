/*
 * Holds the module name, the log path built from it and the start time, and forwards each trace to
 * the current listener, if any.
 */
#include "foundation/GloLog.h"

#include "foundation/SystemTime.h"

GloLog_c::GloLog_c() : name("unknown"), startTime(getMilliseconds())
{
    updatePath();
}

void GloLog_c::setName(const char* newName)
{
    name = newName ? newName : "";
    updatePath();
}

void GloLog_c::log(const char* where, const char* what)
{
    if (TraceListener_i* current = listener.load())
        current->trace(where ? where : "", what ? what : "");
}

void GloLog_c::updatePath()
{
    // Rebuilt from scratch whenever the name changes.
    path = "C:\\temp";
    path.appendText(name + "_ErrLog.txt");
}
