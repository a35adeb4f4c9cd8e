// Per-sample kernels of the wavetable oscillator and the control-tick set-up
// that feeds them. The phase runs in table samples (0..1024).
//
// Per tick (8 frames), from the voice's streams:
//   m = pitch clamped to -1..1.0022775 (1 = 48 semitones up)
//   v = ((c3 m + c2) m + c1) m + 1,  v^4 ~ 2^(4m)
//   e = v^4 x B x k, halved while above 1024     (B: base increment, k: range factor)
//   w = symmetry x 0.95 + pulse offset, clamped to 0.05..1.95; breakpoint P = 512 w
// Per frame: wrap the phase above 1024; warp t = phase / w below P, else
// (phase - P) / (2 - w) + 512; read the table linearly at t; add sample x a.
#pragma once

#include <algorithm>
#include <iterator>

#include "engine/generators/OscQuadSets.h"
#include "engine/generators/WaveSet.h"

namespace osc {

constexpr int kTableSize = 1024;
constexpr int kReadTableSize = kTableSize + 1; // a table's samples: a cycle and a copy of sample 0
constexpr int kTickFrames = 8;

// The pitch stream's reach: at least four octaves either way. v(m)^4 gives
// 48.1 semitones down at -1 but only 47.9 up at 1; the upper bound is where
// it gives 16, so that a glide over four octaves starts where it should.
constexpr float kLowestPitch = -1.0f;
constexpr float kHighestPitch = 1.0022775f;
inline float clampPitch(float m)
{
    return std::clamp(m, kLowestPitch, kHighestPitch);
}

// The pitch polynomial: v(m)^4 approximates 2^(4m).
inline double pitchFactor(float m)
{
    const double v = ((0.05362607007876781 * m + 0.2480732860777168) * m + 0.695218770961068) * m + 1.0;
    const double v2 = v * v;
    return v2 * v2;
}

struct Tick {
    const float* table = nullptr; // kReadTableSize samples, the last equal to the first
    float amp = 0.0f;
    float inc = 0.0f; // table samples per frame
    double breakpoint = 512.0;
    double slopeLow = 1.0;  // 1 / w
    double slopeHigh = 1.0; // 1 / (2 - w)
};

// Increment for pitch m on base increment B (detune included) and range
// factor k: halved while above the table size (one cycle per frame at most).
// The same from the pitch factor of the clamped pitch, v(m)^4: copies
// that share a pitch share it.
inline float scaledIncrement(double factor, float baseInc, float rangeFactor)
{
    float e = static_cast<float>(factor * baseInc * rangeFactor);
    while (e > static_cast<float>(kTableSize))
        e *= 0.5f;
    return e;
}
inline float tickIncrement(float m, float baseInc, float rangeFactor)
{
    return scaledIncrement(pitchFactor(clampPitch(m)), baseInc, rangeFactor);
}
// The instruction set of the span kernels' quads: SSE2 everywhere, AVX2
// where the processor and the system run it; the widest unless chosen.
enum class QuadSet : int { sse2, avx2, count };
bool quadSetRuns(QuadSet set);
QuadSet quadSet();
// For tests and benchmarks: false, and no change, where the set does not run.
bool chooseQuadSet(QuadSet set);
void chooseWidestQuadSet();

// Sets the warp of a tick from the symmetry value and the pulse offset.
void setWarp(Tick& t, float symmetry, float pulseOffset);

// Adds n frames of the warped, interpolated table into out: one tick, or
// several ticks in a row that share every value.
void renderSpan(double& phase, const Tick& t, float* out, int n);

// A tick as the span kernels take it, made once where spans repeat a tick.
struct SpanSetUp {
    WarpValues values{};
    bool warped = false;   // the warp is not the identity
    bool wrapping = false; // 0 < inc <= kMaxWrappingInc
};
SpanSetUp spanSetUp(const Tick& t);
// The spans that the wrapping kernel does not take (see below).
void renderOtherSpan(double& phase, const WarpValues& w, float* out, int n);
// renderSpan of a set-up tick, the same bits, any span.
void renderSetUpSpan(double& phase, const SpanSetUp& s, float* out, int n);
// A set-up tick kept over pieces, with the kernel for its common span
// (longer than a tick, whole quads, from a phase within a cycle): the
// wrapping kernel of the set chosen when it was made, and its lanes; where
// that set has none, or the increment is not for one, the stretches on one
// line of the warp (renderOtherSpan). Both sets give the same bits.
struct KeptSpan : SpanSetUp {
    WrappingLanes lanes{};
    WrappingKernel kernel = nullptr;
    // A new amplitude for the span's every way (the values and the lanes).
    void setAmp(float amp)
    {
        values.amp = amp;
        lanes.amp = amp;
        std::fill(std::begin(lanes.ampEight), std::end(lanes.ampEight), amp);
    }
};
KeptSpan keptSpan(const Tick& t);
// The spans a kept span's kernel takes: longer than a tick, whole quads.
constexpr int kFirstKernelSpan = kTickFrames + 4;
constexpr bool isKernelSpan(int n)
{
    return n >= kFirstKernelSpan && (n & 3) == 0;
}
// renderSpan of a kept span over a kernel span (isKernelSpan), the same
// bits: straight to its kernel from a phase within a cycle.
inline void renderKernelSpan(double& phase, const KeptSpan& s, float* out, int n)
{
    constexpr double kWrap = kTableSize;
    // The phase within the first cycle (the common case: one compare) or
    // the next one, wrapped; a NaN fails both tests.
    double p0 = phase;
    if (!(p0 <= kWrap)) {
        p0 -= kWrap;
        if (!(p0 <= kWrap)) {
            renderSetUpSpan(phase, s, out, n);
            return;
        }
    }
    phase = s.kernel(p0, s.lanes, n, out);
}
// renderSpan of a kept span, the same bits, any span.
inline void renderSpan(double& phase, const KeptSpan& s, float* out, int n)
{
    if (isKernelSpan(n))
        renderKernelSpan(phase, s, out, n);
    else
        renderSetUpSpan(phase, s, out, n);
}
// Detuned copies of one tick: the warp and the amplitude of a shared tick,
// each copy its own table and increment.
struct CopyTick {
    const float* table = nullptr;
    float inc = 0.0f;
};
// Adds n frames of `count` copies (at most kMaxCopies) into out, phases[j]
// continuing copy j. Per frame the copies' samples add in copy order, so the
// output is that of renderSpan for each copy in turn, bit for bit; a whole
// tick (n = kTickFrames) runs the copies side by side in one pass.
void renderCopies(double* phases, const Tick& shared, const CopyTick* copies, int count, float* out, int n);
// The same, each sample times in[f].
void renderSpanTimesInput(double& phase, const Tick& t, const float* in, float* out, int n);
// Frequency modulation: per frame the increment is in[f] x fmInc (halved
// while its magnitude exceeds 1024); the phase may run backwards.
void renderSpanFm(double& phase, const Tick& t, float fmInc, const float* in, float* out, int n);

// Zone choice by the frequency actually played: zone z serves table
// increments up to that of its own note (41 + 3z) at the sample rate.
class ZoneFinder {
public:
    void setSampleRate(float fs);
    // The lowest zone whose note is at or above the increment's frequency; the top one above all.
    int zoneFor(float inc) const;
    // The same, searched from a nearby zone (the last one found): limits
    // rise with z, so walk down while the zone below still covers the
    // increment, up while this one does not.
    int zoneFor(float inc, int near) const
    {
        int z = std::clamp(near, 0, kZones - 1);
        while (z > 0 && !(limits[z - 1] < inc))
            --z;
        while (z < kZones - 1 && limits[z] < inc)
            ++z;
        return z;
    }

private:
    static constexpr int kZones = waveset::kZoneCount;
    float limits[kZones] = {};
};

} // namespace osc
