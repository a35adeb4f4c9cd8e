/*
 * Reference figures for the sound tests: hertz from a key or from tuning-file cents, intervals in
 * cents, and the pitch-curve pair taken from pitchcurve. curvedStage builds a stage as
 * breakpoints, which levelAt and tickOfLevel then read by linear interpolation between neighbours.
 */
#include "ProductFormulas.h"

#include "support/PitchCurve.h"

#include <algorithm>
#include <cmath>

namespace formula {

namespace {
constexpr double kNoteZeroHz = 8.175798915643707;
constexpr double kSegmentSeconds = 0.0125;
constexpr int kMostSegments = 32;
constexpr double kFlatStage = 0.02;
} // namespace

double equalTempered(double key)
{
    return 440.0 * std::exp2((key - 69.0) / 12.0);
}

double fromCents(double cents)
{
    return kNoteZeroHz * std::exp2(cents / 1200.0);
}

double pitchRatio(double m)
{
    return pitchcurve::ratio(m);
}

double pitchOffsetOf(double ratio)
{
    return pitchcurve::offsetOf(ratio);
}

double cents(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

int stageTicks(double seconds, double tickRate)
{
    return std::max(1, static_cast<int>(seconds * tickRate));
}

Stage curvedStage(double start, double target, int ticks, double c, double tickRate)
{
    Stage stage{{0.0, start}};
    const int segmentTicks = static_cast<int>(tickRate * kSegmentSeconds);
    if (segmentTicks < 1) {
        stage.push_back({static_cast<double>(ticks), target});
        return stage;
    }
    // At 5512.5 ticks per second a segment is int(68.9) = 68 ticks, so 2756 ticks give int(40.5 +
    // 0.5) = 41 segments, clamped to 32. A change of 0.02 or less gets one segment.
    int n =
        std::fabs(start - target) > kFlatStage ? static_cast<int>(ticks / static_cast<double>(segmentTicks) + 0.5) : 1;
    n = std::clamp(n, 1, kMostSegments);
    // With c = 0.3, h is about 3.33 and u = (1 - r)^h falls fast, so the level moves fast first.
    // With c = 1.7, h is the same, but u = 1 - r^h, so it moves slowly first.
    const double h = c <= 1.0 ? 1.0 / c : 1.0 / (2.0 - c);
    const double share = 0.999999 / n;
    int used = 0;
    for (int k = 0; k < n; ++k) {
        const double r = std::min((k + 1) * share, 1.0);
        const double u = c <= 1.0 ? std::pow(1.0 - r, h) : 1.0 - std::pow(r, h);
        // Spreads the remaining ticks evenly over the segments left, so the last breakpoint lands
        // on `ticks`. With fewer ticks than segments, the floor of 1 tick pushes it past.
        used += std::max(1, (ticks - used) / (n - k));
        stage.push_back({static_cast<double>(used), (1.0 - std::max(u, 0.0)) * (target - start) + start});
    }
    return stage;
}

double levelAt(const Stage& stage, double tick)
{
    for (std::size_t i = 1; i < stage.size(); ++i) {
        const Breakpoint& a = stage[i - 1];
        const Breakpoint& b = stage[i];
        if (tick <= b.tick)
            return a.level + (b.level - a.level) * (tick - a.tick) / (b.tick - a.tick);
    }
    return stage.back().level;
}

double tickOfLevel(const Stage& stage, double level)
{
    // The direction is taken from the endpoints alone. The first breakpoint at or beyond `level`
    // in that direction bounds the crossing.
    const bool rising = stage.back().level > stage.front().level;
    for (std::size_t i = 1; i < stage.size(); ++i) {
        const Breakpoint& a = stage[i - 1];
        const Breakpoint& b = stage[i];
        if (rising ? b.level >= level : b.level <= level)
            return a.tick + (b.tick - a.tick) * (level - a.level) / (b.level - a.level);
    }
    return stage.back().tick;
}

} // namespace formula
