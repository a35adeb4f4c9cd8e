#include "foundation/Processor.h"

#include <cpuid.h>
#include <cstdint>

namespace {

// Extended control register 0: which register states the system saves.
std::uint64_t savedRegisterStates()
{
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

constexpr std::uint64_t kSseAndAvxStates = 0x6; // XMM and upper YMM halves

} // namespace

bool processorRunsAvx2()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0)
        return false;
    // OSXSAVE: the system enabled XSAVE, so xgetbv may run.
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0)
        return false;
    if ((savedRegisterStates() & kSseAndAvxStates) != kSseAndAvxStates)
        return false;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0)
        return false;
    return (b & bit_AVX2) != 0;
}
