#include "framework/SafeDivide.h"

namespace {
constexpr float kFloatStandIn = 1e9f;
constexpr double kDoubleStandIn = 999999999.9;
} // namespace

float safeDivide(float a, float b)
{
    // A NaN divisor fails both comparisons and takes the stand-in too.
    if (b < 0.0f || b > 0.0f)
        return a / b;
    return kFloatStandIn;
}

double safeDivideD(double a, double b)
{
    if (b < 0.0 || b > 0.0)
        return a / b;
    return kDoubleStandIn;
}
