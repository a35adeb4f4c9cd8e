#include "engine/modulators/Curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kTickRate44k = 44100.0 / 8.0; // 68 ticks make 12.5 ms

TEST(Curve, SegmentCounts)
{
    struct Row {
        int ticks;
        float start, target;
        int segments;
    };
    const Row rows[] = {
        {55, 0.0f, 1.0f, 1},                              // shorter than 12.5 ms: one segment
        {136, 0.0f, 1.0f, 2},                             // 2.0 lengths of 12.5 ms
        {101, 0.0f, 1.0f, 1},                             // 1.49 rounds down
        {102, 0.0f, 1.0f, 2},                             // 1.5 rounds up
        {680, 1.0f, 0.3f, 10},   {10000, 1.0f, 0.0f, 32}, // at most 32
        {5000, 0.5f, 0.52f, 1},                           // moves by 0.02: straight
        {5000, 0.5f, 0.53f, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ticks);
        CurveTable table;
        ASSERT_TRUE(buildCurve(table, row.start, row.target, row.ticks, 0.5f, kTickRate44k));
        EXPECT_EQ(table.count, row.segments);
        EXPECT_EQ(table.current, 0);
    }
}

// Each segment ends where the curve formula puts it, and walking the
// segments tick by tick lands on those ends within the stage's ticks.
TEST(Curve, SegmentsFollowTheCurve)
{
    const float curves[] = {0.15f, 0.33f, 1.0f, 1.5f, 1.85f};
    for (float c : curves) {
        SCOPED_TRACE(c);
        const float start = 0.2f, target = 0.9f;
        const int ticks = 1000;
        CurveTable table;
        ASSERT_TRUE(buildCurve(table, start, target, ticks, c, kTickRate44k));
        const int n = table.count;
        ASSERT_EQ(n, 15); // 1000 / 68 = 14.7
        int used = 0;
        double value = start;
        for (int k = 0; k < n; ++k) {
            const double r = (k + 1) * 0.999999 / n;
            const double u = c <= 1.0f ? std::pow(1.0 - r, 1.0 / c) : 1.0 - std::pow(r, 1.0 / (2.0 - c));
            const double end = start + (1.0 - u) * (target - start);
            const CurveSegment& s = table.segments[k];
            EXPECT_NEAR(s.end, end, 1e-6);
            for (int t = 0; t < s.ticks; ++t)
                value += s.step;
            EXPECT_NEAR(value, end, 1e-4);
            used += s.ticks;
        }
        EXPECT_EQ(used, ticks);
        EXPECT_NEAR(value, target, 1e-4);
    }
}

TEST(Curve, ShapeDependsOnTheSideOfOne)
{
    CurveTable fast, straight, slow;
    buildCurve(fast, 1.0f, 0.0f, 1000, 0.33f, kTickRate44k);
    buildCurve(straight, 1.0f, 0.0f, 1000, 1.0f, kTickRate44k);
    buildCurve(slow, 1.0f, 0.0f, 1000, 1.6f, kTickRate44k);
    // Below 1 the stage moves fast first, above 1 slowly first.
    EXPECT_LT(fast.segments[0].end, straight.segments[0].end - 0.1f);
    EXPECT_GT(slow.segments[0].end, straight.segments[0].end + 0.05f);
    EXPECT_NEAR(straight.segments[0].end, 1.0f - 1.0f / 15.0f, 1e-5);
}

TEST(Curve, TooFewTicksPerSegmentLeavesTheStageStraight)
{
    CurveTable table;
    table.count = 3;
    EXPECT_FALSE(buildCurve(table, 0.0f, 1.0f, 100, 0.5f, 79.0)); // 12.5 ms < 1 tick
    EXPECT_EQ(table.count, 0);
}

TEST(Curve, AdvanceStopsAtTheLastSegment)
{
    CurveTable table;
    buildCurve(table, 0.0f, 1.0f, 136, 0.5f, kTickRate44k);
    ASSERT_EQ(table.count, 2);
    EXPECT_TRUE(table.advance());
    EXPECT_EQ(table.current, 1);
    EXPECT_FALSE(table.advance());
    EXPECT_EQ(table.current, 1);
}

// A release drawn from 1 and entered at a lower level continues from that
// level along the same curve.
TEST(EnterAtLevel, ContinuesTheCurveFromTheLevel)
{
    const float levels[] = {0.9f, 0.5f, 0.1f, 0.001f};
    for (float level : levels) {
        SCOPED_TRACE(level);
        CurveTable table;
        buildCurve(table, 1.0f, 0.0f, 5512, 0.33f, kTickRate44k);
        CurveTable whole = table;
        const ModCells cells = enterAtLevel(table, level);
        const int i = table.current;
        const float previous = i == 0 ? 1.0f : table.segments[i - 1].end;
        EXPECT_LE(table.segments[i].end, level);
        EXPECT_GE(previous, level);
        EXPECT_EQ(cells.value, level);
        EXPECT_EQ(cells.step, whole.segments[i].step);
        EXPECT_EQ(cells.count, table.segments[i].ticks);
        // The shortened segment still ends at its own end level (within a tick).
        EXPECT_NEAR(level + cells.step * cells.count, table.segments[i].end, std::fabs(cells.step) + 1e-6f);
    }
}

TEST(EnterAtLevel, LevelsOutsideTheCurve)
{
    CurveTable table;
    buildCurve(table, 1.0f, 0.6f, 5512, 0.33f, kTickRate44k);
    // Below where this curve ends: the last segment, one tick, no step.
    ModCells cells = enterAtLevel(table, 0.2f);
    EXPECT_EQ(table.current, table.count - 1);
    EXPECT_EQ(cells.value, 0.2f);
    EXPECT_EQ(cells.step, 0.0f);
    EXPECT_EQ(cells.count, 1);
    // Levels are kept inside 0.0001..0.9999.
    buildCurve(table, 1.0f, 0.0f, 5512, 0.33f, kTickRate44k);
    EXPECT_EQ(enterAtLevel(table, 1.5f).value, 0.9999f);
    EXPECT_EQ(table.current, 0);
    // No curve: the level holds for a tick.
    table.clear();
    cells = enterAtLevel(table, 0.5f);
    EXPECT_EQ(cells.value, 0.5f);
    EXPECT_EQ(cells.step, 0.0f);
    EXPECT_EQ(cells.count, 1);
}

TEST(Shape, FactorApproximatesPowersOfTwo)
{
    for (double a = -1.0; a <= 1.0; a += 0.125) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(shapeFactor(a) / std::exp2(4.0 * a), 1.0, 0.012);
    }
    EXPECT_EQ(shapeFactor(0.0), 1.0);
}

TEST(Shape, ClampsTheAmountAndNeverGoesNegative)
{
    EXPECT_FLOAT_EQ(shapeBy(1.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(shapeBy(1.0f, 5.0f), static_cast<float>(shapeFactor(1.0)));
    EXPECT_FLOAT_EQ(shapeBy(1.0f, -5.0f), static_cast<float>(shapeFactor(-1.0)));
    EXPECT_EQ(shapeBy(-1.0f, 0.5f), 0.0f);
}

} // namespace
