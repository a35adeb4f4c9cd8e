#include "foundation/FloatMode.h"

#include <xmmintrin.h>

namespace {
constexpr std::uint32_t kFlushToZeroBit = 0x8000;
constexpr std::uint32_t kDenormalsAreZeroBit = 0x0040;
constexpr std::uint32_t kBothBits = kFlushToZeroBit | kDenormalsAreZeroBit;
} // namespace

void setFlushToZero()
{
    // Writing the control register costs more than reading it, and the bits
    // stay set from block to block.
    const std::uint32_t mode = _mm_getcsr();
    if ((mode & kBothBits) != kBothBits)
        _mm_setcsr(mode | kBothBits);
}

bool isFlushToZeroSet()
{
    return (_mm_getcsr() & kBothBits) == kBothBits;
}

ScopedFlushToZero::ScopedFlushToZero() : saved(_mm_getcsr())
{
    setFlushToZero();
}

ScopedFlushToZero::~ScopedFlushToZero()
{
    _mm_setcsr(saved);
}
