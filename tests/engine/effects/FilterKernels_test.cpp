// The filter kernels measured at steady state against the transfer functions
// of the state-variable stages, and under long noise at full resonance.
#include "engine/effects/FilterKernels.h"

#include "foundation/FloatMode.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr int kBlock = 64;
constexpr int kSteps = kBlock / 8;

struct Setting {
    float cutoff = 0.5f;
    float resonance = 0.0f;
    float sampleRate = 44100.0f;
    float pan = 0.0f;
};

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// Runs a kernel in 64-frame blocks; `cutoffAt` gives each block's cutoff.
Stereo renderWith(int type, FilterLayout layout, const std::vector<float>& in0, const std::vector<float>& in1,
                  const Setting& s, const std::function<float(std::size_t)>& cutoffAt)
{
    FilterState state;
    state.rate = filterRateFactor(s.sampleRate);
    filterStartCoefficient(state, cutoffAt(0));
    const FilterKernel kernel = filterKernel(type, layout);
    Stereo out{std::vector<float>(in0.size()), std::vector<float>(in0.size())};
    if (!kernel)
        return out;
    std::vector<float> cutoff(kSteps), resonance(kSteps, s.resonance), level(kSteps, 1.0f), pan(kSteps, s.pan);
    for (std::size_t at = 0; at < in0.size(); at += kBlock) {
        std::fill(cutoff.begin(), cutoff.end(), cutoffAt(at));
        const int n = static_cast<int>(std::min<std::size_t>(kBlock, in0.size() - at));
        const FilterIo io{in0.data() + at, in1.data() + at, out.left.data() + at, out.right.data() + at};
        kernel(state, {cutoff.data(), resonance.data(), level.data(), pan.data()}, io, n);
    }
    return out;
}

Stereo render(int type, FilterLayout layout, const std::vector<float>& in0, const std::vector<float>& in1,
              const Setting& s)
{
    return renderWith(type, layout, in0, in1, s, [&](std::size_t) { return s.cutoff; });
}

// Gain in dB of a steady sine through the filter (left output).
double measuredDb(int type, FilterLayout layout, double hz, const Setting& s, double amplitude = 0.1)
{
    const std::size_t frames = static_cast<std::size_t>(s.sampleRate / 2);
    const std::vector<float> in = measure::sine(hz, s.sampleRate, frames, amplitude);
    const std::vector<float> silence(frames);
    const Stereo out = render(type, layout, in, silence, s);
    return measure::toDb(measure::amplitudeAt(out.left, hz, s.sampleRate, frames / 2) / amplitude);
}

// The filter's frequency coefficient as the control step settles it:
// Pc^4 / 32 x (44100 / fs) (rate factor 0.2 x 44100 / fs, at most 0.2).
double settledF(const Setting& s)
{
    const double d = std::clamp(s.cutoff, 0.0f, 1.0f) * 10.0f - 5.0f;
    const double pc = ((0.00082312050791077 * d + 0.0157739370387826) * d + 0.174502948013078) * d + 1.0;
    return std::pow(pc, 4) / 32.0 * std::min(1.0, 44100.0 / s.sampleRate);
}

double dampingOf(const Setting& s)
{
    const double r = std::clamp(s.resonance * 0.9, 0.0, 0.9);
    return 1.0 - (2.0 - r) * r;
}

// Transfer functions of one stage (high = g (u - low - d band);
// band += b high; low += b band) at hz.
struct StageResponse {
    Complex low, band, high;
};

StageResponse stage(double hz, double fs, double b, double d, double g = 1.0)
{
    const Complex z1 = std::exp(Complex(0.0, -2.0 * kPi * hz / fs));
    const Complex den = (1.0 - z1) * (1.0 - z1) + g * b * b * z1 + g * d * b * z1 * (1.0 - z1);
    return {g * b * b / den, g * b * (1.0 - z1) / den, g * (1.0 - z1) * (1.0 - z1) / den};
}

// Solves m x = v for a 4 x 4 complex system (partial pivoting).
std::vector<Complex> solve4(std::vector<std::vector<Complex>> m, std::vector<Complex> v)
{
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c]))
                pivot = r;
        std::swap(m[c], m[pivot]);
        std::swap(v[c], v[pivot]);
        for (int r = c + 1; r < 4; ++r) {
            const Complex f = m[r][c] / m[c][c];
            for (int k = c; k < 4; ++k)
                m[r][k] -= f * m[c][k];
            v[r] -= f * v[c];
        }
    }
    std::vector<Complex> x(4);
    for (int r = 3; r >= 0; --r) {
        Complex sum = v[r];
        for (int k = r + 1; k < 4; ++k)
            sum -= m[r][k] * x[k];
        x[r] = sum / m[r][r];
    }
    return x;
}

double sineApprox(double x)
{
    return 0.964693 * x - 0.133 * x * x * x; // first quadrant is all LP2+ uses
}

// LP2+: per frame three passes of (stage 1: damping 1 - 1.03 (1 - q), b1;
// stage 2 on stage 1's low: damping 1, b2), output the mean of the three
// stage-2 lows. The state (low1, band1, low2, band2) evolves linearly, so the
// response is Cy (zI - M)^-1 N + Dy with M = A^3 and N = (A^2 + A + I) B.
Complex lp2PlusResponse(double hz, double fs, double F, double q)
{
    const double qp = 1.0 - (1.0 - q) * 1.03;
    const double b1 = sineApprox((1.0 - (1.0 - F) * 0.6666666) * F * 1.570796326794897);
    const double b2 = sineApprox(F * 0.523598775598299);
    using Vec = std::vector<double>;
    const auto pass = [&](const Vec& s, double x) {
        double l1 = s[0], d1 = s[1], l2 = s[2], d2 = s[3];
        const double h1 = x - l1 - qp * d1;
        d1 += b1 * h1;
        l1 += b1 * d1;
        const double h2 = l1 - l2 - d2;
        d2 += b2 * h2;
        l2 += b2 * d2;
        return Vec{l1, d1, l2, d2};
    };
    // Frame map from the three passes, column by column: states after pass 1..3.
    const auto frame = [&](const Vec& s, double x) {
        const Vec p1 = pass(s, x), p2 = pass(p1, x), p3 = pass(p2, x);
        return std::make_pair(p3, (p1[2] + p2[2] + p3[2]) * 0.3333333);
    };
    std::vector<std::vector<Complex>> zIminusM(4, std::vector<Complex>(4));
    std::vector<double> outputRow(4);
    const Complex z = std::exp(Complex(0.0, 2.0 * kPi * hz / fs));
    for (int c = 0; c < 4; ++c) {
        Vec e(4, 0.0);
        e[c] = 1.0;
        const auto [next, y] = frame(e, 0.0);
        for (int r = 0; r < 4; ++r)
            zIminusM[r][c] = (r == c ? z : 0.0) - next[r];
        outputRow[c] = y;
    }
    const auto [n, direct] = frame(Vec(4, 0.0), 1.0);
    const std::vector<Complex> s = solve4(zIminusM, {n[0], n[1], n[2], n[3]});
    Complex h = direct;
    for (int c = 0; c < 4; ++c)
        h += outputRow[c] * s[c];
    return h;
}

// Expected small-signal response of a type from its stage table.
Complex expected(int type, double hz, const Setting& s)
{
    const double fs = s.sampleRate, F = settledF(s), q = dampingOf(s);
    const double b = (2.0 - F) * F;
    const StageResponse one = stage(hz, fs, b, q), two = stage(hz, fs, b, 1.0);
    const StageResponse oneHp = stage(hz, fs, b, q, 1.0 - b * 0.5);
    const double in7 = 1.42 * 0.7;
    switch (type) {
    case kFilterLp12:
        return one.low;
    case kFilterLp24:
        return in7 * one.low * two.low;
    case kFilterHp12:
        return in7 * oneHp.high;
    case kFilterHp24:
        return in7 * oneHp.high * two.high;
    case kFilterBp12:
        return in7 * one.band;
    case kFilterBp24:
        return in7 * one.band * two.band;
    case kFilterBr12:
        return one.low + one.high;
    case kFilterBr24:
        return in7 * (one.low + one.high) * (two.low + two.high);
    default:
        return lp2PlusResponse(hz, fs, F, q);
    }
}

const double kProbeHz[] = {50.0, 150.0, 300.0, 432.0, 700.0, 1000.0, 3000.0, 10000.0};

// Measured and expected gains agree within 0.3 dB; where the filter is
// expected below -50 dB, the measurement only has to be below -45 dB.
void expectResponse(int type, FilterLayout layout, const Setting& s, double tolerance = 0.3)
{
    for (const double hz : kProbeHz) {
        SCOPED_TRACE(testing::Message() << "type " << type << " at " << hz << " Hz");
        const double want = measure::toDb(std::abs(expected(type, hz, s)));
        const double got = measuredDb(type, layout, hz, s);
        if (want < -50.0)
            EXPECT_LT(got, -45.0);
        else
            EXPECT_NEAR(got, want, tolerance);
    }
}

TEST(FilterKernels, EveryTypeMatchesItsStagesAtResonanceZero)
{
    for (int type = kFilterLp12; type < kFilterTypeEnd; ++type)
        expectResponse(type, FilterLayout::mono, Setting{});
}

TEST(FilterKernels, EveryTypeMatchesItsStagesWithResonance)
{
    Setting s;
    s.resonance = 0.5f;
    s.cutoff = 0.6f;
    for (int type = kFilterLp12; type < kFilterTypeEnd; ++type)
        expectResponse(type, FilterLayout::mono, s);
}

TEST(FilterKernels, StatedFiguresAtPositionHalf)
{
    const Setting s;
    // Position 0.5 is about 432 Hz: b = 2 sin(pi fc / fs).
    const double F = settledF(s);
    EXPECT_NEAR(s.sampleRate / kPi * std::asin((2.0 - F) * F / 2.0), 432.0, 1.0);

    EXPECT_NEAR(measuredDb(kFilterLp12, FilterLayout::mono, 1000.0, s), -13.6, 0.2);
    EXPECT_NEAR(measuredDb(kFilterLp12, FilterLayout::mono, 10000.0, s), -52.8, 0.3);
    EXPECT_LE(measuredDb(kFilterLp24, FilterLayout::mono, 1000.0, s), -25.0);
    for (const double hz : {50.0, 100.0, 200.0, 300.0}) {
        SCOPED_TRACE(hz);
        const double db = measuredDb(kFilterLp24, FilterLayout::mono, hz, s);
        EXPECT_GE(db, -0.5);
        EXPECT_LE(db, 2.5);
    }
    EXPECT_LE(measuredDb(kFilterHp12, FilterLayout::mono, 50.0, s), -35.0);
}

// Frequency where LP12's gain falls through -3 dB, by bisection.
double lp12Corner(const Setting& s)
{
    double lo = 200.0, hi = 4000.0;
    for (int i = 0; i < 16; ++i) {
        const double mid = std::sqrt(lo * hi);
        (measuredDb(kFilterLp12, FilterLayout::mono, mid, s) > -3.0 ? lo : hi) = mid;
    }
    return std::sqrt(lo * hi);
}

TEST(FilterKernels, CutoffInHertzDoesNotDependOnTheSampleRate)
{
    Setting at44;
    Setting at96;
    at96.sampleRate = 96000.0f;
    const double corner44 = lp12Corner(at44);
    EXPECT_NEAR(lp12Corner(at96) / corner44, 1.0, 0.05);
    Setting at88;
    at88.sampleRate = 88200.0f;
    EXPECT_NEAR(lp12Corner(at88) / corner44, 1.0, 0.05);
}

TEST(FilterKernels, PositionSpansAboutTenOctaves)
{
    // Each 0.1 of position moves the corner by about an octave.
    struct Row {
        float from, to;
    };
    for (const Row row : {Row{0.4f, 0.5f}, Row{0.5f, 0.6f}, Row{0.45f, 0.65f}}) {
        SCOPED_TRACE(testing::Message() << row.from << " to " << row.to);
        Setting a, b;
        a.cutoff = row.from;
        b.cutoff = row.to;
        const double octaves = std::log2(lp12Corner(b) / lp12Corner(a));
        EXPECT_NEAR(octaves, (row.to - row.from) * 10.0, 0.15 * (row.to - row.from) * 10.0);
    }
}

TEST(FilterKernels, StereoRunsEachSideThroughItsOwnState)
{
    const Setting s;
    const std::size_t frames = 22050;
    const std::vector<float> left = measure::sine(150.0, s.sampleRate, frames, 0.1);
    const std::vector<float> right = measure::sine(3000.0, s.sampleRate, frames, 0.1);
    for (int type = kFilterLp12; type < kFilterTypeEnd; ++type) {
        SCOPED_TRACE(type);
        const Stereo out = render(type, FilterLayout::stereo, left, right, s);
        for (const auto& [signal, hz] : {std::pair{&out.left, 150.0}, std::pair{&out.right, 3000.0}}) {
            const double want = measure::toDb(std::abs(expected(type, hz, s)));
            const double got = measure::toDb(measure::amplitudeAt(*signal, hz, s.sampleRate, frames / 2) / 0.1);
            if (want > -50.0) {
                EXPECT_NEAR(got, want, 0.3) << hz << " Hz";
            }
        }
        // Nothing of one side leaks into the other.
        EXPECT_LT(measure::amplitudeAt(out.left, 3000.0, s.sampleRate, frames / 2), 1e-6);
        EXPECT_LT(measure::amplitudeAt(out.right, 150.0, s.sampleRate, frames / 2), 1e-6);
    }
}

TEST(FilterKernels, FmWithASilentInputSettlesAtThePlainResponse)
{
    // The FM state decays from 1 to 0, leaving g = F: two (LP2+ three)
    // passes per frame with half the coefficient track the plain filter.
    const Setting s;
    for (int type = kFilterLp12; type < kFilterTypeEnd; ++type) {
        for (const double hz : {50.0, 150.0, 300.0, 432.0, 700.0, 1000.0}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << hz << " Hz");
            const double want = measure::toDb(std::abs(expected(type, hz, s)));
            if (want > -20.0) { // away from notches and deep stop bands
                EXPECT_NEAR(measuredDb(type, FilterLayout::fm, hz, s), want, 1.0);
            }
        }
    }
}

TEST(FilterKernels, FmInputMovesTheCutoff)
{
    // A steady FM input v settles the FM state at v: g = (0.819 v + 1)^3 F.
    const Setting s;
    const std::size_t frames = 22050;
    const std::vector<float> in = measure::sine(1000.0, s.sampleRate, frames, 0.1);
    const auto gainWithFm = [&](float v) {
        const std::vector<float> fm(frames, v);
        const Stereo out = render(kFilterLp12, FilterLayout::fm, in, fm, s);
        return measure::toDb(measure::amplitudeAt(out.left, 1000.0, s.sampleRate, frames / 2) / 0.1);
    };
    const double none = gainWithFm(0.0f), up = gainWithFm(1.0f), down = gainWithFm(-1.0f);
    // Up: the corner rises 1.819^3 = 6x to about 2.6 kHz, so 1 kHz passes.
    EXPECT_GT(up, -1.0);
    EXPECT_NEAR(none, -13.6, 1.0);
    // Down: g = 0.0059 F, the corner falls 7 octaves.
    EXPECT_LT(down, none - 60.0);
}

TEST(FilterKernels, PanAndLevelSplitTheOutput)
{
    // The pan settles at pan value + 1: left gain 1 - v, right gain 1 + v.
    for (const float pan : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(pan);
        Setting s;
        s.pan = pan;
        const std::size_t frames = 22050;
        const std::vector<float> in = measure::sine(100.0, s.sampleRate, frames, 0.1);
        const Stereo out = render(kFilterLp12, FilterLayout::mono, in, std::vector<float>(frames), s);
        const double through = std::abs(expected(kFilterLp12, 100.0, s)) * 0.1;
        EXPECT_NEAR(measure::amplitudeAt(out.left, 100.0, s.sampleRate, frames / 2), (1.0 - pan) * through, 2e-4);
        EXPECT_NEAR(measure::amplitudeAt(out.right, 100.0, s.sampleRate, frames / 2), (1.0 + pan) * through, 2e-4);
    }
}

TEST(FilterKernels, TypesOutsideTheListHaveNoKernel)
{
    for (const int type : {0, -1, 10, 100}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(filterKernel(type, FilterLayout::mono), nullptr);
        EXPECT_EQ(filterKernel(type, FilterLayout::fm), nullptr);
    }
    for (int type = kFilterLp12; type < kFilterTypeEnd; ++type)
        for (const FilterLayout layout : {FilterLayout::mono, FilterLayout::stereo, FilterLayout::fm})
            EXPECT_NE(filterKernel(type, layout), nullptr) << type;
}

TEST(FilterKernels, CutoffMapping)
{
    // Position 1 + log256(Hz / 20000): 20000 Hz is 1, 40 Hz is 1 - ln 500 x 0.18033688.
    EXPECT_NEAR(filterCutoffPosition(1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(filterCutoffPosition(40.0f / 20000.0f), -0.1207f, 1e-4f);
    // Stream values outside 0..1 are clamped before the polynomial.
    EXPECT_EQ(filterCutoffTarget(1.7f), filterCutoffTarget(1.0f));
    EXPECT_EQ(filterCutoffTarget(-0.3f), filterCutoffTarget(0.0f));
    EXPECT_NEAR(filterCutoffTarget(0.0f), 0.00096, 0.00001);
    EXPECT_NEAR(filterCutoffTarget(1.0f), 0.9856, 0.0001);
    // Rate factor k = 0.2 x 44100 / fs within 0.02..0.2.
    EXPECT_FLOAT_EQ(filterRateFactor(44100.0f), 0.2f);
    EXPECT_FLOAT_EQ(filterRateFactor(88200.0f), 0.1f);
    EXPECT_FLOAT_EQ(filterRateFactor(22050.0f), 0.2f);
    EXPECT_FLOAT_EQ(filterRateFactor(882000.0f), 0.02f);
    // The folded sine approximation.
    EXPECT_NEAR(filterSine(kPi / 2), 0.99986, 1e-5);
    EXPECT_NEAR(filterSine(kPi * 0.75), filterSine(kPi * 0.25), 1e-12);
    EXPECT_NEAR(filterSine(kPi * 1.25), -filterSine(kPi * 0.25), 1e-12);
    EXPECT_NEAR(filterSine(kPi * 1.75), -filterSine(kPi * 0.25), 1e-12);
}

// The filter as the type table states it, step by step, for comparison
// with the kernels (which multiply the stage updates out for speed).
class StraightFilter {
public:
    StraightFilter(int type, bool fm, float rate) : type(type), fm(fm), rate(rate) {}

    void start(float cutoff) { F = static_cast<float>(settledF(Setting{cutoff, 0.0f, 44100.0f}) * rate / 0.2f); }

    // One 8-frame control step, then its frames; returns the left outputs.
    void step(float cutoff, float resonance, float levelValue, float panValue, const float* x, const float* fmIn,
              float* outL, float* outR, int frames)
    {
        const float r = std::clamp(resonance * 0.9f, 0.0f, 0.9f);
        q = 1.0f - (2.0f - r) * r;
        const float levelStep = (levelValue - level) * 0.125f;
        const float panTarget = std::clamp((panValue + 1.0f) * 0.25f + pan * 0.75f, 0.00001f, 1.99999f);
        const float panStep = (panTarget - pan) * 0.125f;
        const double target = settledF(Setting{cutoff, 0.0f, 44100.0f});
        F = static_cast<float>(target * rate + F * 0.8);
        for (int i = 0; i < frames; ++i) {
            level += levelStep;
            pan += panStep;
            const double y = fm ? fmFrame(x[i], fmIn[i]) : plainFrame(x[i]);
            outL[i] += static_cast<float>((2.0f - pan) * level * y);
            outR[i] += static_cast<float>(pan * level * y);
        }
    }

private:
    struct Stage {
        double low = 0.0, high = 0.0, band = 0.0;
        void run(double u, double d, double b, double g = 1.0)
        {
            high = (u - low - d * band) * g;
            band += b * high;
            low += b * band;
        }
        void clampLow(double limit) { low = std::clamp(low, -limit, limit); }
    };

    static double single(double v) { return static_cast<float>(v); }

    // One pass of the type with frequency coefficient f; the unscaled output.
    double pass(double x, double f, bool halved)
    {
        if (type == kFilterLp2Plus) {
            const double qp = 1.0 - (1.0 - q) * 1.03;
            s1.run(x, qp, filterSine((1.0 - (1.0 - f) * 0.6666666) * f * 1.570796326794897));
            s1.clampLow(1.0);
            s2.run(single(s1.low), 1.0, filterSine(f * 0.523598775598299));
            return s2.low;
        }
        const double b = (2.0 - f) * f * (halved ? 0.5 : 1.0);
        const double wide = type == kFilterLp12 || type == kFilterBr12 ? 1.0 : 0.75;
        const double u = wide == 1.0 ? x : 0.7 * x;
        s1.run(u, q, b, type == kFilterHp12 || type == kFilterHp24 ? 1.0 - b * 0.5 : 1.0);
        s1.clampLow(wide);
        switch (type) {
        case kFilterLp12:
            return s1.low;
        case kFilterLp24:
            s2.run(single(s1.low), 1.0, b);
            s2.clampLow(1.0);
            return s2.low;
        case kFilterHp12:
            return s1.high;
        case kFilterHp24:
            s2.run(single(s1.high), 1.0, b);
            return s2.high;
        case kFilterBp12:
            return s1.band;
        case kFilterBp24:
            s2.run(single(s1.band), 1.0, b);
            return s2.band;
        case kFilterBr12:
            return s1.low + s1.high;
        default:
            s2.run(single(s1.low + s1.high), 1.0, b);
            s2.clampLow(1.0);
            return s2.high + s2.low;
        }
    }

    double scale(bool fmFrame) const
    {
        if (type == kFilterLp2Plus)
            return fmFrame ? 0.333 : 0.3333333;
        if (type == kFilterLp12 || type == kFilterBr12)
            return fmFrame ? 0.5 : 1.0;
        return fmFrame ? 0.71 : 1.42;
    }

    double plainFrame(double x)
    {
        double sum = 0.0;
        for (int p = 0; p < (type == kFilterLp2Plus ? 3 : 1); ++p)
            sum += pass(x, F, false);
        return sum * scale(false);
    }

    double fmFrame(double x, float sample)
    {
        const bool plus = type == kFilterLp2Plus;
        double sum = 0.0;
        for (int p = 0; p < (plus ? 3 : 2); ++p) {
            fmState = plus ? 0.18f * sample + 0.82f * fmState : 0.25f * sample + 0.75f * fmState;
            const float lift = 0.819f * fmState + 1.0f;
            const float g = std::clamp(lift * lift * lift * F, 0.0001f, 1.0f);
            sum += pass(x, g, !plus);
        }
        return sum * scale(true);
    }

    int type;
    bool fm;
    float rate;
    Stage s1, s2;
    float F = 0.0f, q = 1.0f, level = 0.0f, pan = 1.0f, fmState = 1.0f;
};

TEST(FilterKernels, KernelsFollowTheStraightFormWithinFloatRounding)
{
    // Noise through every type, plain and FM, while cutoff, resonance,
    // level and pan move every 8 frames.
    const int frames = 8192;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> x(frames), fmIn(frames);
    for (int i = 0; i < frames; ++i) {
        x[i] = uniform(random);
        fmIn[i] = uniform(random);
    }
    const auto control = [](int step, float& cutoff, float& resonance, float& level, float& pan) {
        cutoff = 0.3f + 0.5f * static_cast<float>((step * 7) % 64) / 64.0f;
        resonance = 0.6f * static_cast<float>((step * 3) % 16) / 16.0f;
        level = 0.5f + 0.4f * static_cast<float>(step % 5) / 5.0f;
        pan = -0.8f + 1.6f * static_cast<float>(step % 9) / 9.0f;
    };
    for (int type = kFilterLp12; type < kFilterTypeEnd; ++type) {
        for (const bool fm : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << type << (fm ? " fm" : " plain"));
            StraightFilter straight(type, fm, 0.2f);
            FilterState state;
            float first[4];
            control(0, first[0], first[1], first[2], first[3]);
            straight.start(first[0]);
            filterStartCoefficient(state, first[0]);
            std::vector<float> wantL(frames), wantR(frames), gotL(frames), gotR(frames);
            const FilterKernel kernel = filterKernel(type, fm ? FilterLayout::fm : FilterLayout::mono);
            for (int at = 0; at < frames; at += kBlock) {
                float cutoff[kSteps], resonance[kSteps], level[kSteps], pan[kSteps];
                for (int k = 0; k < kSteps; ++k) {
                    control(at / 8 + k, cutoff[k], resonance[k], level[k], pan[k]);
                    straight.step(cutoff[k], resonance[k], level[k], pan[k], &x[at + 8 * k], &fmIn[at + 8 * k],
                                  &wantL[at + 8 * k], &wantR[at + 8 * k], 8);
                }
                const FilterIo io{&x[at], &fmIn[at], &gotL[at], &gotR[at]};
                kernel(state, {cutoff, resonance, level, pan}, io, kBlock);
            }
            for (int i = 0; i < frames; ++i) {
                ASSERT_NEAR(gotL[i], wantL[i], 2e-6 * std::max(1.0f, std::fabs(wantL[i]))) << i;
                ASSERT_NEAR(gotR[i], wantR[i], 2e-6 * std::max(1.0f, std::fabs(wantR[i]))) << i;
            }
        }
    }
}

TEST(FilterKernels, PiecesOfAnyLengthFollowTheStraightForm)
{
    // The voice renders pieces of any length up to 64 frames (split at MIDI
    // events), a partial control step counting as a whole one; longer calls
    // run in chunks. Every type and layout, with the controls moving every
    // step, against the straight form run step by step (two of them for
    // the stereo layout, one per side).
    const int pieces[] = {64, 13, 8, 3, 40, 1, 21, 64, 7, 130, 16, 9};
    int total = 0;
    for (const int n : pieces)
        total += n;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> x(total), other(total);
    for (int i = 0; i < total; ++i) {
        x[i] = uniform(random);
        other[i] = uniform(random);
    }
    const auto control = [](int step, float* v) {
        v[0] = 0.25f + 0.6f * static_cast<float>((step * 5) % 32) / 32.0f;
        v[1] = 0.7f * static_cast<float>((step * 3) % 11) / 11.0f;
        v[2] = 0.4f + 0.5f * static_cast<float>(step % 6) / 6.0f;
        v[3] = -0.9f + 1.8f * static_cast<float>(step % 7) / 7.0f;
    };
    for (int type = kFilterLp12; type < kFilterTypeEnd; ++type) {
        for (const FilterLayout layout : {FilterLayout::mono, FilterLayout::stereo, FilterLayout::fm}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " layout " << static_cast<int>(layout));
            const bool fm = layout == FilterLayout::fm;
            const bool stereo = layout == FilterLayout::stereo;
            StraightFilter left(type, fm, 0.2f), right(type, false, 0.2f);
            FilterState state;
            float first[4];
            control(0, first);
            left.start(first[0]);
            right.start(first[0]);
            filterStartCoefficient(state, first[0]);
            std::vector<float> wantL(total), wantR(total), gotL(total), gotR(total), unused(total);
            const FilterKernel kernel = filterKernel(type, layout);
            int at = 0, step = 0;
            for (const int n : pieces) {
                const int steps = (n + 7) / 8;
                std::vector<float> cutoff(steps), resonance(steps), level(steps), pan(steps);
                for (int k = 0; k < steps; ++k, ++step) {
                    float v[4];
                    control(step, v);
                    cutoff[k] = v[0];
                    resonance[k] = v[1];
                    level[k] = v[2];
                    pan[k] = v[3];
                    const int from = at + 8 * k, frames = std::min(8, n - 8 * k);
                    left.step(v[0], v[1], v[2], v[3], &x[from], &other[from], &wantL[from],
                              stereo ? &unused[from] : &wantR[from], frames);
                    if (stereo)
                        right.step(v[0], v[1], v[2], v[3], &other[from], &other[from], &unused[from], &wantR[from],
                                   frames);
                }
                const FilterIo io{&x[at], &other[at], &gotL[at], &gotR[at]};
                kernel(state, {cutoff.data(), resonance.data(), level.data(), pan.data()}, io, n);
                at += n;
            }
            for (int i = 0; i < total; ++i) {
                ASSERT_NEAR(gotL[i], wantL[i], 2e-6 * std::max(1.0f, std::fabs(wantL[i]))) << i;
                ASSERT_NEAR(gotR[i], wantR[i], 2e-6 * std::max(1.0f, std::fabs(wantR[i]))) << i;
            }
        }
    }
}

TEST(FilterKernels, LanesGiveTheOneLaneKernelsBitForBit)
{
    // The two-stage types run their stages side by side, one pass apart,
    // starting and ending each piece with one stage alone. Against the
    // one-frame-one-stage kernels: pieces of every length, controls moving
    // every step, loud input at up to full resonance so that the low clamps
    // act (where rounding differences would show first).
    const int pieces[] = {1, 64, 13, 8, 3, 40, 2, 21, 64, 7, 130, 16, 9, 200, 1, 64};
    int total = 0;
    for (const int n : pieces)
        total += n;
    std::mt19937 random(17);
    std::uniform_real_distribution<float> uniform(-0.9f, 0.9f);
    std::vector<float> x(total), other(total);
    for (int i = 0; i < total; ++i) {
        x[i] = uniform(random);
        other[i] = uniform(random);
    }
    for (int type = kFilterLp12; type < kFilterTypeEnd; ++type) {
        for (const FilterLayout layout : {FilterLayout::mono, FilterLayout::stereo, FilterLayout::fm}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " layout " << static_cast<int>(layout));
            const FilterKernel lanes = filterKernel(type, layout), oneLane = filterOneLaneKernel(type, layout);
            ASSERT_NE(oneLane, nullptr);
            FilterState a, b;
            filterStartCoefficient(a, 0.6f);
            b = a;
            std::vector<float> aL(total), aR(total), bL(total), bR(total);
            int at = 0, step = 0;
            for (const int n : pieces) {
                const int steps = (n + 7) / 8;
                std::vector<float> cutoff(steps), resonance(steps), level(steps), pan(steps);
                for (int k = 0; k < steps; ++k, ++step) {
                    cutoff[k] = 0.15f + 0.85f * static_cast<float>((step * 5) % 32) / 31.0f;
                    resonance[k] = 1.1f * static_cast<float>((step * 3) % 11) / 10.0f;
                    level[k] = 0.4f + 0.5f * static_cast<float>(step % 6) / 6.0f;
                    pan[k] = -0.9f + 1.8f * static_cast<float>(step % 7) / 7.0f;
                }
                const FilterStreams streams{cutoff.data(), resonance.data(), level.data(), pan.data()};
                lanes(a, streams, {&x[at], &other[at], &aL[at], &aR[at]}, n);
                oneLane(b, streams, {&x[at], &other[at], &bL[at], &bR[at]}, n);
                at += n;
            }
            for (int i = 0; i < total; ++i) {
                ASSERT_EQ(aL[i], bL[i]) << i;
                ASSERT_EQ(aR[i], bR[i]) << i;
            }
            EXPECT_EQ(a.channel[0].s2.low, b.channel[0].s2.low);
            EXPECT_EQ(a.channel[1].s1.band, b.channel[1].s1.band);
        }
    }
}

TEST(FilterKernels, FullResonanceStaysBoundedUnderLongNoise)
{
    // 60 s of full-scale white noise at resonance 1 while the cutoff sweeps
    // the whole range, in every type and layout (FM input: more noise).
    ScopedFlushToZero ftz;
    const float fs = 44100.0f;
    const std::size_t frames = static_cast<std::size_t>(60 * fs);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> noiseA(frames), noiseB(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        noiseA[i] = uniform(random);
        noiseB[i] = uniform(random);
    }
    Setting s;
    s.resonance = 1.0f;
    // A triangle sweep over 0..1 every 6 s.
    const auto sweep = [&](std::size_t at) {
        const double phase = std::fmod(static_cast<double>(at) / (6.0 * fs), 1.0);
        return static_cast<float>(phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase);
    };
    for (int type = kFilterLp12; type < kFilterTypeEnd; ++type) {
        for (const FilterLayout layout : {FilterLayout::mono, FilterLayout::stereo, FilterLayout::fm}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " layout " << static_cast<int>(layout));
            const Stereo out = renderWith(type, layout, noiseA, noiseB, s, sweep);
            for (const std::vector<float>* side : {&out.left, &out.right}) {
                EXPECT_FALSE(measure::badSamples(*side).any());
                EXPECT_LT(measure::peak(*side), 20.0);
                // Still alive at the end, not stuck.
                EXPECT_GT(measure::rms(*side, frames - 44100), 1e-4);
            }
        }
    }
}

} // namespace
