/*
 * Checks that safeDivide (float) and safeDivideD (double) return a fixed large value for a zero,
 * negative-zero or NaN divisor, and an ordinary quotient otherwise, including 1 divided by
 * infinity giving zero.
 */
#include "framework/SafeDivide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SafeDivide, ZeroAndNaNDivisorsGiveTheLargeStandIn)
{
    const double divisors[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN()};
    for (double b : divisors) {
        SCOPED_TRACE(b);
        EXPECT_EQ(safeDivide(1.0f, static_cast<float>(b)), 1e9f);
        EXPECT_EQ(safeDivideD(1.0, b), 999999999.9);
    }
}

TEST(SafeDivide, OtherDivisorsDivide)
{
    EXPECT_EQ(safeDivide(3.0f, 4.0f), 0.75f);
    EXPECT_EQ(safeDivide(3.0f, -4.0f), -0.75f);
    EXPECT_EQ(safeDivideD(1.0, 0.5), 2.0);
    EXPECT_EQ(safeDivide(1.0f, std::numeric_limits<float>::infinity()), 0.0f);
}

} // namespace
