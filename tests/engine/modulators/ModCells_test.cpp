/*
 * Checks clampTicks, which turns a double tick count into an int segment length, and lineTo, which
 * builds the ModCells piece for a straight line to a target.
 */
#include "engine/modulators/ModCells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ClampTicks, TruncatesAndStaysWithin32Bits)
{
    struct Row {
        double ticks;
        int expected;
    };
    // NaN and negatives give 0, fractions are truncated, and counts beyond int range, infinity
    // included, become kNoFurtherSegment.
    const Row rows[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-5.0, 0},
        {0.99, 0},
        {5.5125, 5},                            // 0.001 s at 44.1 kHz
        {55.125, 55},                           // 0.010 s at 44.1 kHz
        {99999.0 * 22050.0, kNoFurtherSegment}, // the holding fade at 176.4 kHz
        {99999.0 * 24000.0, kNoFurtherSegment}, // and at 192 kHz
        {std::numeric_limits<double>::infinity(), kNoFurtherSegment},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ticks);
        EXPECT_EQ(clampTicks(row.ticks), row.expected);
    }
}

TEST(LineTo, StepsToTheTargetOverTheTicks)
{
    // The step is (1 - 0.25) / 3 = 0.25, so three ticks reach the target.
    const ModCells line = lineTo(0.25f, 1.0f, 3);
    EXPECT_EQ(line.value, 0.25f);
    EXPECT_EQ(line.step, 0.25f);
    EXPECT_EQ(line.count, 3);
}

TEST(LineTo, WithoutTicksGoesStraightToTheTarget)
{
    // Zero or negative ticks jump to the target for one tick instead of dividing by them.
    for (int ticks : {0, -1}) {
        SCOPED_TRACE(ticks);
        const ModCells line = lineTo(0.2f, 0.7f, ticks);
        EXPECT_EQ(line.value, 0.7f);
        EXPECT_EQ(line.step, 0.0f);
        EXPECT_EQ(line.count, 1);
    }
}

} // namespace
