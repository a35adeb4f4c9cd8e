// The clock and the pauses: a millisecond clock whose differences are taken
// as unsigned 32-bit values (so wrap-around after 2^32 ms is harmless).
#pragma once

#include <cstdint>

// The system's millisecond clock (monotonic on POSIX).
std::uint32_t getMilliseconds();
// Suspends the calling thread.
void sleepMs(std::uint32_t milliseconds);
// The user's double-click interval in ms (500 where the system has none).
std::uint32_t getDoubleClickTime();
