/*
 * A thread waits up to the limit for the destructor to set dismissed; on timeout it prints the
 * name and ends the process without unwinding.
 */
#include "support/Watchdog.h"

#include <cstdio>
#include <cstdlib>

// The thread is the last member, so the fields it reads are built before it starts.
Watchdog::Watchdog(std::string what, std::chrono::seconds limit)
    : what(std::move(what)), thread([this, limit] { watch(limit); })
{
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard<std::mutex> guard(mutex);
        dismissed = true;
    }
    wake.notify_all();
    thread.join();
}

void Watchdog::watch(std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> guard(mutex);
    if (wake.wait_for(guard, limit, [this] { return dismissed; }))
        return;
    std::fprintf(stderr, "FAIL %s: still running after %lld s (a deadlock?)\n", what.c_str(),
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}
