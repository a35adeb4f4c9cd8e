/*
 * POSIX clock and pauses: the monotonic clock in milliseconds, computed in 64 bits and cut to 32,
 * and a fixed double-click time.
 */
#include "foundation/SystemTime.h"

#include <cerrno>
#include <ctime>

namespace {
constexpr std::uint32_t kDoubleClickMs = 500;
}

std::uint32_t getMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void sleepMs(std::uint32_t milliseconds)
{
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep leaves the remaining time in left, so after a signal only the rest is slept.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::uint32_t getDoubleClickTime()
{
    return kDoubleClickMs;
}
