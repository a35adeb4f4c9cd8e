/*
 * Tick arithmetic for the modulators: a clamped tick count from a double, and the straight segment
 * between two values.
 */
#include "engine/modulators/ModCells.h"

int clampTicks(double ticks)
{
    // Written so that NaN fails the first test.
    if (!(ticks >= 1.0))
        return 0;
    if (ticks >= static_cast<double>(kNoFurtherSegment))
        return kNoFurtherSegment;
    // Truncates, so 2.9 gives 2.
    return static_cast<int>(ticks);
}

ModCells lineTo(float from, float to, int ticks)
{
    if (ticks < 1)
        return {to, 0.0f, 1};
    return {from, (to - from) / static_cast<float>(ticks), ticks};
}
