/*
 * Holds the waveform breakpoint tables and the functions that move an LfoWaveState and an LfoGain
 * along. They start segments, find a phase, step through random values, rescale for rate
 * modulation and advance the gain stages. lfoEmit combines both into one straight piece for the
 * voice. Callers pass in the clock (ticks per cycle, symmetry, time factor) and the random table
 * each time.
 */
#include "engine/modulators/LfoShape.h"

#include <algorithm>
#include <cmath>

// Durations add up to 100 per waveform; each segment runs from the previous
// point's level (0 at the cycle's start) to its own.
constexpr LfoWaveform kLfoWaveforms[kLfoWaveCount] = {
    {14,
     {{10, 30, 0},
      {8, 45, 0},
      {6, 50, 0},
      {2, 50, 0},
      {6, 45, 0},
      {8, 30, 0},
      {10, 0, 0},
      {10, -30, 1},
      {8, -45, 1},
      {6, -50, 1},
      {2, -50, 1},
      {6, -45, 1},
      {8, -30, 1},
      {10, 0, 1}}},
    {4, {{25, 50, 0}, {25, 0, 0}, {25, -50, 1}, {25, 0, 1}}},
    {3, {{0, 50, 0}, {50, 0, 0}, {50, -50, 1}}},
    {4, {{0, 50, 0}, {50, 50, 0}, {0, -50, 1}, {50, -50, 1}}},
    {2, {{50, 0, 1}, {50, 0, 1}}},
    {2, {{50, 0, 1}, {50, 0, 1}}},
};
static_assert(sizeof(kLfoWaveforms) / sizeof(kLfoWaveforms[0]) == 6);

constexpr char kLfoWaveList[] = "Sine  TriangSawtooSquareNoise Sam&Ho";
// Each name takes six characters, and the assert keeps the list in step with kLfoWaveCount.
static_assert(sizeof(kLfoWaveList) - 1 == 6 * kLfoWaveCount);

namespace {
constexpr float kLevelScale = 0.02f; // fiftieths to -1..1
constexpr float kRandomScale = 0.003921569f;
constexpr double kRandomPhaseScale = 255.999999999744;
constexpr int kHoldTicks = 8;

const LfoWaveform& waveformOf(const LfoWaveState& w)
{
    return kLfoWaveforms[std::clamp(w.wave, 0, kLfoWaveCount - 1)];
}

float pointLevel(const LfoPoint& p)
{
    return static_cast<float>(p.level) * kLevelScale;
}

// A point's share of the cycle after symmetry (exactly 0.5 leaves it alone).
double pointSpan(const LfoPoint& p, float symmetry)
{
    double f = p.duration * 0.01;
    // Symmetry s scales first-half points by 2s and second-half points by 2(1 - s). With 50 per
    // half, the cycle stays 1, e.g. s = 0.25 gives halves of 0.25 and 0.75.
    if (!(symmetry >= 0.499f && symmetry <= 0.501f))
        f *= p.half == 0 ? 2.0 * symmetry : 2.0 * (1.0 - symmetry);
    return f;
}

double rateScale(float r)
{
    return std::exp2(-2.0 * r);
}
} // namespace

int lfoSegmentTicks(LfoWaveState& w, const LfoClock& clock, int point)
{
    const LfoWaveform& form = waveformOf(w);
    const LfoPoint& p = form.points[std::clamp(point, 0, form.count - 1)];
    const double t =
        clock.cycleTicks * rateScale(w.rateMod) * clock.timeFactor * pointSpan(p, clock.symmetry) + w.carry;
    const int whole = clampTicks(t);
    // The part of t that clampTicks drops is carried into the next segment's time, so rounding
    // does not build up over cycles. The carry is reset for a negative t or a count at the
    // no-further-segment limit.
    w.carry = (t >= 0.0 && whole < kNoFurtherSegment) ? static_cast<float>(t - whole) : 0.0f;
    return whole;
}

void lfoStartSegment(LfoWaveState& w, const LfoClock& clock, int point)
{
    const LfoWaveform& form = waveformOf(w);
    int i = point;
    int ticks = 0;
    // A full round of jumps means no point has any length: hold instead of
    // looping (counting the jumps also covers an index left over from a
    // waveform with more points).
    for (int jumps = 0;; ++jumps) {
        if (i < 0 || i >= form.count)
            i = 0;
        // Every cycle starts from level 0, whatever the last segment ended on.
        if (i == 0)
            w.level = 0.0f;
        w.target = pointLevel(form.points[i]);
        ticks = lfoSegmentTicks(w, clock, i);
        if (ticks > 0)
            break;
        // A point with no ticks, such as a zero-duration jump, sets the level to its target, and
        // the loop tries the next point. After a full round without ticks, the state holds flat
        // for 8 ticks.
        w.level = w.target;
        if (jumps + 1 >= form.count) {
            w.index = i;
            w.slope = 0.0f;
            w.ticksLeft = kHoldTicks;
            return;
        }
        ++i;
    }
    w.index = i;
    w.slope = std::clamp((w.target - w.level) / static_cast<float>(ticks), -2.0f, 2.0f);
    w.ticksLeft = ticks;
}

float lfoRandomLevel(std::uint8_t b)
{
    return static_cast<float>(b) * kRandomScale * 2.0f - 1.0f;
}

void lfoNextRandom(LfoWaveState& w, const LfoClock& clock, const std::uint8_t* table256, bool hold)
{
    w.randomPos = (w.randomPos + 1) & 255;
    w.target = lfoRandomLevel(table256[w.randomPos]);
    // A random value lasts one eighth of a cycle, scaled by rate modulation but not by the time
    // factor.
    const int ticks = std::max(1, clampTicks(clock.cycleTicks * rateScale(w.rateMod) * 0.125));
    if (hold) {
        w.level = w.target;
        w.slope = 0.0f;
    } else {
        w.slope = std::clamp((w.target - w.level) / static_cast<float>(ticks), -2.0f, 2.0f);
    }
    w.ticksLeft = ticks;
}

void lfoFindPhase(LfoWaveState& w, const LfoClock& clock, float x)
{
    const LfoWaveform& form = waveformOf(w);
    x = std::clamp(x, 0.0f, 1.0f);
    double start = 0.0;
    double end = 0.0;
    float previous = 0.0f;
    int i = 0;
    for (; i < form.count; ++i) {
        const bool last = i == form.count - 1;
        end = last ? 1.0 : start + pointSpan(form.points[i], clock.symmetry);
        if (last || x < end)
            break;
        previous = pointLevel(form.points[i]);
        start = end;
    }
    const double span = end - start;
    // Example: a triangle at symmetry 0.5 and x = 0.3 lands in point 1 (0.25..0.5). This gives c =
    // 0.2, a level of 1 - 0.2 = 0.8, and 80% of that point's ticks.
    const float c = span > 0.0 ? static_cast<float>(std::clamp((x - start) / span, 0.0, 1.0)) : 0.0f;
    const int ticks = std::max(1, static_cast<int>(lfoSegmentTicks(w, clock, i) * (1.0f - c)));
    w.index = i;
    w.target = pointLevel(form.points[i]);
    w.level = previous + (w.target - previous) * c;
    w.slope = std::clamp((w.target - w.level) / static_cast<float>(ticks), -1.0f, 1.0f);
    w.ticksLeft = ticks;
}

void lfoRandomPhase(LfoWaveState& w, const LfoClock& clock, const std::uint8_t* table256, float x, bool interpolate)
{
    const double position = std::clamp(static_cast<double>(x), 0.0, 1.0) * kRandomPhaseScale;
    const int p = std::clamp(static_cast<int>(position), 0, 255);
    const float fraction = static_cast<float>(position - p);
    const float value = lfoRandomLevel(table256[p]);
    // Phase picks an entry and a fraction within it, e.g. x = 0.5 gives entry 127. The segment
    // then runs toward the following entry for the rest of one eighth of a cycle.
    w.randomPos = (p + 1) & 255;
    w.target = lfoRandomLevel(table256[w.randomPos]);
    w.level = interpolate ? value + (w.target - value) * fraction : w.target;
    const int ticks = std::max(1, clampTicks(clock.cycleTicks * (1.0f - fraction) * 0.125));
    w.slope = interpolate ? std::clamp((w.target - w.level) / static_cast<float>(ticks), -1.0f, 1.0f) : 0.0f;
    w.ticksLeft = ticks;
}

void lfoRescale(LfoWaveState& w, float r)
{
    // Remaining ticks scale by 2^(2(old - new)), rounded, so 100 ticks going from r = 0 to 0.5
    // become about 50. The slope is then re-aimed so that the segment still ends on its target.
    const double scaled = w.ticksLeft * std::exp2(2.0 * (w.rateMod - r)) + 0.5;
    const int ticks = std::max(1, clampTicks(scaled));
    w.rateMod = r;
    w.slope = (std::clamp(w.target, -1.0f, 1.0f) - w.level) / static_cast<float>(ticks);
    w.ticksLeft = ticks;
}

void lfoSetGainStage(LfoGain& g, const LfoGainTimes& times, int stage)
{
    g.stage = std::max(stage, 0);
    for (;;) {
        if (g.stage > 2) {
            g.gain = 0.0f;
            g.target = 0.0f;
            g.slope = 0.0f;
            g.ticksLeft = kNoFurtherSegment;
            return;
        }
        // Delay (0) and decay (2) aim at 0, and attack (1) aims at 1. A stage with no ticks jumps
        // to its target, and the loop tries the next stage.
        g.target = g.stage == 1 ? 1.0f : 0.0f;
        // An infinite decay holds the gain reached so far.
        if (g.stage == 2 && times.decayHolds) {
            g.target = g.gain;
            g.slope = 0.0f;
            g.ticksLeft = kNoFurtherSegment;
            return;
        }
        const int ticks = times.ticks[g.stage];
        if (ticks > 0) {
            g.slope = (g.target - g.gain) / static_cast<float>(ticks);
            g.ticksLeft = ticks;
            return;
        }
        g.gain = g.target;
        ++g.stage;
    }
}

namespace {
// Counts down a tick count; the "no further segment" count stays put.
void consume(int& ticks, int n)
{
    if (ticks != kNoFurtherSegment)
        ticks -= n;
}
} // namespace

ModCells lfoEmit(LfoWaveState& w, LfoGain& g)
{
    w.slope = std::clamp(w.slope, -2.0f, 2.0f);
    g.slope = std::clamp(g.slope, -1.01f, 1.01f);
    // The piece ends where the waveform segment or the gain stage ends, whichever comes first.
    const int n = std::max(1, std::min(w.ticksLeft, g.ticksLeft));
    const float value = g.gain * w.level;
    const float levelMove = static_cast<float>(static_cast<double>(n) * w.slope);
    const float gainMove = static_cast<float>(static_cast<double>(n) * g.slope);
    const float endLevel = std::clamp(w.level + levelMove, -1.0f, 1.0f);
    const float endGain = std::clamp(g.gain + gainMove, 0.0f, 1.0f);
    // The product of two ramps is not straight, so the piece runs straight between the start and
    // end products. For example, level 0.5→1 with gain 0→1 over 10 ticks gives value 0 and step
    // 0.1.
    const float step = (endGain * endLevel - value) / static_cast<float>(n);
    consume(w.ticksLeft, n);
    consume(g.ticksLeft, n);
    w.level = std::clamp(w.level + levelMove, -1.01f, 1.01f);
    g.gain = std::clamp(g.gain + gainMove, -0.01f, 1.01f);
    return {value, step, n};
}
