// Runs the calling thread's timers for a while, as the host's user-interface
// thread would: the message loop on Windows, the idle pump on POSIX.
#pragma once

#include <cstdint>
#include <functional>

// Returns true when `done` became true before `limitMs` passed.
bool runMessageLoopUntil(const std::function<bool()>& done, std::uint32_t limitMs);

// The same for a host that sends the plug-in no idle call: on Windows its
// message loop still runs the system's timers; on POSIX nothing is pumped
// (the plug-in's own timer thread serves them), the thread only waits.
bool runLoopWithoutIdleCallsUntil(const std::function<bool()>& done, std::uint32_t limitMs);

// True where, without idle calls, the plug-in's timers fire on a thread of
// its own (POSIX); on Windows the host's message loop fires them on the
// thread that started them.
bool timersFireOnAThreadOfTheirOwn();
