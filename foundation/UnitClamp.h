// A value limited to 0..1, the range of a normalized parameter, a knob or a
// display position. The three forms agree on every number and differ only in
// what a NaN and a negative zero become:
//
//   form                    NaN      -0.0f
//   clampUnit               NaN      -0.0f   (std::clamp: NaN passes through)
//   clampUnitNanToZero      +0.0f    -0.0f
//   clampUnitPositiveZero   +0.0f    +0.0f   (nothing not above zero passes)
//
// Values that may come from outside (a host, a file, a controller) take one
// of the forms that turn NaN into zero. clampSafe is the last form over any
// range: what is not above lo, NaN included, becomes lo.
#pragma once

#include <algorithm>

constexpr float clampUnit(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

constexpr float clampUnitNanToZero(float x)
{
    if (!(x >= 0.0f))
        return 0.0f;
    return std::min(x, 1.0f);
}

constexpr float clampUnitPositiveZero(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

constexpr float clampSafe(float v, float lo, float hi)
{
    return v > lo ? (v < hi ? v : hi) : lo;
}
