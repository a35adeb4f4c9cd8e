#include "engine/generators/OscKernel.h"

#include <algorithm>
#include <cmath>

#include "engine/generators/WaveSet.h"

namespace osc {

namespace {

constexpr float kMinWarp = 0.05f;
constexpr float kMaxWarp = 1.95f;
constexpr float kTableWrap = static_cast<float>(kTableSize);

// Linear interpolation at table position t (0..1024; 1024 reads as 0). The
// phase is never negative, so truncation is the floor.
inline float readTable(const float* table, double t)
{
    const int whole = static_cast<int>(t);
    const float r = static_cast<float>(t - whole);
    const int i = whole & (kTableSize - 1);
    return (1.0f - r) * table[i] + r * table[(i + 1) & (kTableSize - 1)];
}

} // namespace

double pitchFactor(float m)
{
    const double v = ((0.05362607007876781 * m + 0.2480732860777168) * m + 0.695218770961068) * m + 1.0;
    const double v2 = v * v;
    return v2 * v2;
}

float tickIncrement(float m, float baseInc, float rangeFactor)
{
    m = std::clamp(m, -1.0f, 1.0f);
    float e = static_cast<float>(pitchFactor(m) * baseInc * rangeFactor);
    while (e > kTableWrap)
        e *= 0.5f;
    return e;
}

void setWarp(Tick& t, float symmetry, float pulseOffset)
{
    const float w = std::clamp(symmetry * 0.95f + pulseOffset, kMinWarp, kMaxWarp);
    t.breakpoint = 512.0 * w;
    t.slopeLow = 1.0 / w;
    t.slopeHigh = 1.0 / (2.0 - w);
}

namespace {

// The tick's constants in locals: the warp is two straight lines, phase x
// slope + offset, selected by the breakpoint.
struct Warp {
    explicit Warp(const Tick& t)
        : table(t.table), amp(t.amp), inc(t.inc), breakpoint(t.breakpoint), slopeLow(t.slopeLow),
          slopeHigh(t.slopeHigh), offsetHigh(512.0 - t.breakpoint * t.slopeHigh)
    {
    }
    double position(double p) const { return p < breakpoint ? p * slopeLow : p * slopeHigh + offsetHigh; }

    const float* table;
    float amp;
    double inc, breakpoint, slopeLow, slopeHigh, offsetHigh;
};

inline double wrap(double p)
{
    return p > kTableWrap ? p - kTableWrap : p;
}

} // namespace

void renderSpan(double& phase, const Tick& t, float* __restrict out, int n)
{
    const Warp w(t);
    double p = phase;
    for (int f = 0; f < n; ++f) {
        p = wrap(p);
        out[f] += readTable(w.table, w.position(p)) * w.amp;
        p += w.inc;
    }
    phase = p;
}

void renderSpanTimesInput(double& phase, const Tick& t, const float* __restrict in, float* __restrict out, int n)
{
    const Warp w(t);
    double p = phase;
    for (int f = 0; f < n; ++f) {
        p = wrap(p);
        out[f] += readTable(w.table, w.position(p)) * in[f] * w.amp;
        p += w.inc;
    }
    phase = p;
}

void renderSpanFm(double& phase, const Tick& t, float fmInc, const float* __restrict in, float* __restrict out, int n)
{
    const Warp w(t);
    double p = phase;
    for (int f = 0; f < n; ++f) {
        p = wrap(p);
        out[f] += readTable(w.table, w.position(p)) * w.amp;
        float e = in[f] * fmInc;
        // A NaN input would never leave these loops' tests false; it counts as 0.
        if (!(std::fabs(e) <= 1e30f))
            e = 0.0f;
        while (std::fabs(e) > kTableWrap)
            e *= 0.5f;
        p += e;
        if (p < 0.0)
            p += kTableWrap;
    }
    phase = p;
}

void ZoneFinder::setSampleRate(float fs)
{
    for (int z = 0; z < kZones; ++z) {
        const double hz = waveset::kNoteZeroHz * std::exp2(waveset::zoneNote(z) / 12.0);
        limits[z] = fs > 0.0f ? static_cast<float>(hz * kTableSize / fs * (1.0 + 1e-6)) : 0.0f;
    }
}

int ZoneFinder::zoneFor(float inc) const
{
    // limits rise with z; the first limit at or above the increment.
    const float* at = std::lower_bound(limits, limits + kZones, inc);
    return at == limits + kZones ? kZones - 1 : static_cast<int>(at - limits);
}

} // namespace osc
