/*
 * Turns a move from start to target into a table of straight segments of about 12.5 ms of ticks
 * each, bent by a curve value. A modulator steps through it with advance or enters it part way
 * with enterAtLevel. shapeFactor maps an amount to the fourth power of a cubic, shapeInverse finds
 * the amount back for a factor, and shapeBy scales a value by it.
 */
#include "engine/modulators/Curve.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kCurveSegmentSeconds = 0.0125;
constexpr float kStraightBelow = 0.02f;
// Keeps 1/c and 1/(2 - c) finite for any stored curve value.
constexpr float kCurveMin = 0.01f;
constexpr float kCurveMax = 1.99f;
// The shaping polynomial Q's coefficients.
constexpr double kQ3 = 0.05362607007876781;
constexpr double kQ2 = 0.2480732860777168;
constexpr double kQ1 = 0.695218770961068;
// Newton's steps of the inverse: from 2^(4a)'s inverse, a few reach the double's precision.
constexpr int kInverseSteps = 6;

// The fraction (0..1) of the way that segment k of n has covered at its end.
double curveProgress(int k, int n, float curve)
{
    // r stays below 1, so the last segment ends just short of the target. With n = 4 and curve 1,
    // segment 0 ends about 0.25 of the way.
    const double r = std::min((k + 1) * (0.999999 / n), 1.0);
    const double u = curve <= 1.0f ? std::pow(1.0 - r, 1.0 / curve) : 1.0 - std::pow(r, 1.0 / (2.0 - curve));
    return 1.0 - std::max(u, 0.0);
}
} // namespace

bool CurveTable::advance()
{
    if (current + 1 >= count)
        return false;
    ++current;
    return true;
}

int curveSegmentTicks(double tickRate)
{
    return clampTicks(tickRate * kCurveSegmentSeconds);
}

bool buildCurve(CurveTable& table, float start, float target, int ticks, float curve, double tickRate)
{
    table.clear();
    const int perSegment = curveSegmentTicks(tickRate);
    if (perSegment < 1)
        return false;
    int n = 1;
    // A move of 0.02 or less is a single segment.
    if (std::fabs(start - target) > kStraightBelow)
        n = clampTicks(static_cast<double>(ticks) / perSegment + 0.5);
    n = std::clamp(n, 1, CurveTable::kMaxSegments);
    curve = std::clamp(curve, kCurveMin, kCurveMax);

    const float distance = target - start;
    float previous = start;
    int used = 0;
    for (int k = 0; k < n; ++k) {
        CurveSegment& segment = table.segments[k];
        segment.end = static_cast<float>(curveProgress(k, n, curve) * distance + start);
        // The ticks left are spread over the segments left: 10 ticks over 3 segments give 3, 3 and
        // 4. With fewer ticks than segments, each still gets 1.
        segment.ticks = std::max(1, (ticks - used) / (n - k));
        // Each step runs from the previous end, so rounding in one end does not carry over.
        segment.step = (segment.end - previous) / static_cast<float>(segment.ticks);
        previous = segment.end;
        used += segment.ticks;
    }
    table.count = n;
    return true;
}

ModCells enterAtLevel(CurveTable& table, float level)
{
    level = std::clamp(level, 0.0001f, 0.9999f);
    if (table.count < 1)
        return {level, 0.0f, 1};
    float previous = 1.0f;
    for (int i = 0; i < table.count; ++i) {
        CurveSegment& segment = table.segments[i];
        // Finds the first segment whose span, from the previous end (1 for the first), holds the
        // level, in either direction.
        if (level >= std::min(previous, segment.end) && level <= std::max(previous, segment.end)) {
            float f;
            if (segment.end != previous)
                f = std::min((level - previous) / (segment.end - previous), 1.0f);
            else
                f = std::fabs(segment.step) > 1e-10f ? 1.0f : 0.0f;
            // Cuts the ticks by the part already covered, in the table itself: halfway through a
            // 10-tick segment leaves 5.
            segment.ticks = std::max(1, segment.ticks - static_cast<int>(segment.ticks * f));
            table.current = i;
            return {level, segment.step, segment.ticks};
        }
        previous = segment.end;
    }
    // A level outside every span holds still at the last segment for one tick.
    table.current = table.count - 1;
    table.segments[table.current].ticks = 1;
    table.segments[table.current].step = 0.0f;
    return {level, 0.0f, 1};
}

double shapeFactor(double a)
{
    const double q = ((kQ3 * a + kQ2) * a + kQ1) * a + 1.0;
    const double q2 = q * q;
    return q2 * q2;
}

double shapeInverse(double factor, double lowest, double highest)
{
    if (!(factor > 0.0))
        return lowest;
    if (factor >= shapeFactor(highest))
        return highest;
    if (factor <= shapeFactor(lowest))
        return lowest;
    // Q(a) = factor^(1/4) by Newton's steps from 2^(4a) = factor; Q' > 0
    // everywhere (its discriminant is negative), so each step closes in.
    const double target = std::sqrt(std::sqrt(factor));
    // log2(factor) / 4 starts the search; every step is clamped back into the range.
    double a = std::clamp(0.25 * std::log2(factor), lowest, highest);
    for (int i = 0; i < kInverseSteps; ++i) {
        const double q = ((kQ3 * a + kQ2) * a + kQ1) * a + 1.0;
        const double slope = (3.0 * kQ3 * a + 2.0 * kQ2) * a + kQ1;
        a = std::clamp(a - (q - target) / slope, lowest, highest);
    }
    return a;
}

float shapeBy(float value, float x)
{
    const double m = std::clamp(static_cast<double>(x), -1.0, 1.0);
    // x is clamped into -1..1, and a negative result is raised to 0.
    return std::max(0.0f, static_cast<float>(value * shapeFactor(m)));
}
