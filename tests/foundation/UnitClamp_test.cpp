/*
 * Feeds the same inputs to three clamps into [0, 1]. On ordinary numbers and infinities all three
 * agree; they differ only in that clampUnit passes NaN and -0 through, clampUnitNanToZero turns
 * NaN into 0 but keeps -0, and clampUnitPositiveZero turns both into +0.
 */
#include "foundation/UnitClamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The smallest positive subnormal; -kTiny must clamp to 0, not pass through as a tiny negative
// value.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

// The same float, sign of zero and NaN included.
void expectSameFloat(float expected, float actual)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
        return;
    }
    // EXPECT_EQ treats -0 and +0 as equal, so the sign bit is compared separately.
    EXPECT_EQ(expected, actual);
    EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << actual;
}

TEST(UnitClamp, FormsAgreeOnNumbersAndDifferOnNanAndNegativeZero)
{
    struct Case {
        float in;
        float clampUnit;
        float nanToZero;
        float positiveZero;
    };
    const Case cases[] = {
        {0.25f, 0.25f, 0.25f, 0.25f}, {0.0f, 0.0f, 0.0f, 0.0f},   {1.0f, 1.0f, 1.0f, 1.0f},
        {kTiny, kTiny, kTiny, kTiny}, {-kTiny, 0.0f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f, 0.0f},
        {1.5f, 1.0f, 1.0f, 1.0f},     {kInf, 1.0f, 1.0f, 1.0f},   {-kInf, 0.0f, 0.0f, 0.0f},
        {-0.0f, -0.0f, -0.0f, 0.0f},  {kNan, kNan, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        expectSameFloat(c.clampUnit, clampUnit(c.in));
        expectSameFloat(c.nanToZero, clampUnitNanToZero(c.in));
        expectSameFloat(c.positiveZero, clampUnitPositiveZero(c.in));
    }
}

} // namespace
