#include "engine/effects/FilterKernels.h"

#include "engine/SafeDivide.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int kControlFrames = 8;
constexpr int kChunkSteps = 8;
constexpr double kHalfPi = 1.570796326794897;
constexpr double kSixthPi = 0.523598775598299;
constexpr double kPi = 3.141592653589793;

// Clamps into lo..hi; a NaN becomes lo.
inline float clampSafe(float v, float lo, float hi)
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

inline double toSingle(double v)
{
    return static_cast<double>(static_cast<float>(v));
}

// high = g (u - low - d band); band' = band + b high; low' = low + b band',
// through the multiplied-out map (SvfCoefs).
inline void svfStep(SvfStage& s, double u, const SvfCoefs& k)
{
    s.high = k.g * (u - s.low - k.d * s.band);
    const double band = k.bb * s.band + (k.bl * s.low + k.bu * u);
    s.low = k.ll * s.low + (k.lb * s.band + k.lu * u);
    s.band = band;
}

// s(x) = 0.964693 x - 0.133 x^3 folded by quadrant.
inline double foldedSine(double x)
{
    const auto s = [](double v) { return 0.964693 * v - 0.133 * v * v * v; };
    if (x <= kHalfPi)
        return s(x);
    if (x <= kPi)
        return s(kPi - x);
    if (x <= 4.71238898038469)
        return -s(x - kPi);
    return -s(2.0 * kPi - x);
}

// band' = (1 - b g d) band - b g low + b g u; low' = low + b band'.
inline SvfCoefs makeCoefs(double b, double d, double g)
{
    SvfCoefs k;
    k.d = d;
    k.g = g;
    const double bg = b * g;
    k.bb = 1.0 - bg * d;
    k.bl = -bg;
    k.bu = bg;
    k.ll = 1.0 - b * bg;
    k.lb = b * k.bb;
    k.lu = b * bg;
    return k;
}

// Pc^4 / 32 of the cutoff position (see the header).
inline double cutoffTarget(float cutoff)
{
    const float d = clampSafe(cutoff, 0.0f, 1.0f) * 10.0f - 5.0f;
    const double x = d;
    const double pc = ((0.00082312050791077 * x + 0.0157739370387826) * x + 0.174502948013078) * x + 1.0;
    const double pc2 = pc * pc;
    return pc2 * pc2 * 0.03125;
}

// Rarely taken, so the branches stay out of the chain from one low to the next.
inline void clampLow(SvfStage& s, double limit)
{
    if (s.low > limit)
        s.low = limit;
    else if (s.low < -limit)
        s.low = -limit;
}

// The types. pass() runs the type's stages once and returns its unscaled
// output. A plain frame is kPasses passes with the same coefficients, summed
// and scaled by kScale; an FM frame is kFmPasses passes, each with its own
// coefficients from the smoothed FM input (fed by kFmFeed), scaled by kFmScale.
// Stage 2 (damping 1) takes stage 1's value rounded to single precision.
struct TypeTraits {
    static constexpr bool kPlus = false;
    static constexpr bool kHighPass = false;
    static constexpr bool kTwoStages = true;
    static constexpr int kPasses = 1;
    static constexpr int kFmPasses = 2;
    static constexpr float kFmFeed = 0.25f;
};

struct Lp12 : TypeTraits {
    static constexpr bool kTwoStages = false;
    static constexpr double kScale = 1.0, kFmScale = 0.5;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, x, k.one);
        clampLow(c.s1, 1.0);
        return c.s1.low;
    }
};

struct Lp24 : TypeTraits {
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, 0.7 * x, k.one);
        clampLow(c.s1, 0.75);
        svfStep(c.s2, toSingle(c.s1.low), k.two);
        clampLow(c.s2, 1.0);
        return c.s2.low;
    }
};

// Stage 1 of the high-pass types scales high by g' = 1 - b/2.
struct Hp12 : TypeTraits {
    static constexpr bool kHighPass = true;
    static constexpr bool kTwoStages = false;
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, 0.7 * x, k.one);
        clampLow(c.s1, 0.75);
        return c.s1.high;
    }
};

struct Hp24 : TypeTraits {
    static constexpr bool kHighPass = true;
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, 0.7 * x, k.one);
        clampLow(c.s1, 0.75);
        svfStep(c.s2, toSingle(c.s1.high), k.two);
        return c.s2.high;
    }
};

struct Bp12 : TypeTraits {
    static constexpr bool kTwoStages = false;
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, 0.7 * x, k.one);
        clampLow(c.s1, 0.75);
        return c.s1.band;
    }
};

struct Bp24 : TypeTraits {
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, 0.7 * x, k.one);
        clampLow(c.s1, 0.75);
        svfStep(c.s2, toSingle(c.s1.band), k.two);
        return c.s2.band;
    }
};

struct Br12 : TypeTraits {
    static constexpr bool kTwoStages = false;
    static constexpr double kScale = 1.0, kFmScale = 0.5;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, x, k.one);
        clampLow(c.s1, 1.0);
        return c.s1.low + c.s1.high;
    }
};

struct Br24 : TypeTraits {
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, 0.7 * x, k.one);
        clampLow(c.s1, 0.75);
        svfStep(c.s2, toSingle(c.s1.low + c.s1.high), k.two);
        clampLow(c.s2, 1.0);
        return c.s2.high + c.s2.low;
    }
};

// LP2+: three passes per frame over two low-pass stages with their own
// coefficients; the output is the mean of the three stage-2 lows.
struct Lp2Plus : TypeTraits {
    static constexpr bool kPlus = true;
    static constexpr int kPasses = 3;
    static constexpr int kFmPasses = 3;
    static constexpr float kFmFeed = 0.18f;
    static constexpr double kScale = 0.3333333, kFmScale = 0.333;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, x, k.one);
        clampLow(c.s1, 1.0);
        svfStep(c.s2, toSingle(c.s1.low), k.two);
        return c.s2.low;
    }
};

// Pass coefficients from a frequency coefficient f (F, or g in FM frames)
// and the damping q. Types 1-8: b = (2 - f) f, halved in FM frames (two
// passes per frame); stage 1 damps by q (high-pass: high scaled by
// g' = 1 - b/2), stage 2 by 1. LP2+: stage 1 damps by 1 - 1.03 (1 - q) with
// b1 = S((1 - (1 - f) 2/3) f pi/2), stage 2 by 1 with b2 = S(f pi/6).
template <class T, bool Fm> inline SvfPassCoefs passCoefs(double f, double q)
{
    SvfPassCoefs k;
    if constexpr (T::kPlus) {
        k.one = makeCoefs(foldedSine((1.0 - (1.0 - f) * 0.6666666) * f * kHalfPi), 1.0 - (1.0 - q) * 1.03, 1.0);
        k.two = makeCoefs(foldedSine(f * kSixthPi), 1.0, 1.0);
    } else {
        const double b = (2.0 - f) * f * (Fm ? 0.5 : 1.0);
        k.one = makeCoefs(b, q, T::kHighPass ? 1.0 - b * 0.5 : 1.0);
        if constexpr (T::kTwoStages)
            k.two = makeCoefs(b, 1.0, 1.0);
    }
    return k;
}

// Coefficients of one control step: F = Pc^4/32 k + 0.8 F; q = 1 - (2 - r) r
// with r = 0.9 resonance (0..0.9); the pass coefficients from F and q.
struct StepCoefs {
    SvfPassCoefs coefs;
    float F;
    float q;
};

template <class T> inline StepCoefs coefficientStep(FilterState& s, float cutoff, float resonance)
{
    const float r = clampSafe(resonance * 0.9f, 0.0f, 0.9f);
    s.q = 1.0f - (2.0f - r) * r;
    s.F = static_cast<float>(cutoffTarget(cutoff) * s.rate + s.F * 0.8);
    return {passCoefs<T, false>(s.F, s.q), s.F, s.q};
}

// The level ramps toward its value over the next 8 frames; the pan toward
// (value + 1) / 4 + 0.75 pan within 0.00001..1.99999.
inline void rampStep(FilterState& s, float level, float pan)
{
    s.levelStep = (level - s.level) * 0.125f;
    const float panTarget = clampSafe((pan + 1.0f) * 0.25f + s.pan * 0.75f, 0.00001f, 1.99999f);
    s.panStep = (panTarget - s.pan) * 0.125f;
}

template <class T> inline double plainFrame(SvfChannel& c, double x, const SvfPassCoefs& k)
{
    double sum = 0.0;
    for (int p = 0; p < T::kPasses; ++p)
        sum += T::pass(c, x, k);
    return sum * T::kScale;
}

// Before each pass: fm = feed x sample + (1 - feed) fm; g = (0.819 fm + 1)^3 F
// within 0.0001..1, the pass's frequency coefficient.
template <class T> inline double fmFrame(SvfChannel& c, double x, float fmSample, float& fm, float F, double q)
{
    double sum = 0.0;
    for (int p = 0; p < T::kFmPasses; ++p) {
        fm = T::kFmFeed * fmSample + (1.0f - T::kFmFeed) * fm;
        const float lift = 0.819f * fm + 1.0f;
        const float g = clampSafe(lift * lift * lift * F, 0.0001f, 1.0f);
        sum += T::pass(c, x, passCoefs<T, true>(g, q));
    }
    return sum * T::kFmScale;
}

// Frames begin..end-1 of one control step: the type's frame, then
// left += (2 - pan) level y, right += pan level y with level and pan ramping.
template <class T, FilterLayout L>
inline void runFrames(FilterState& s, const StepCoefs& k, const FilterIo& io, int begin, int end)
{
    const float* __restrict in0 = io.in0;
    const float* __restrict in1 = io.in1;
    float* __restrict outL = io.outL;
    float* __restrict outR = io.outR;
    SvfChannel left = s.channel[0];
    SvfChannel right = s.channel[1];
    const float levelStep = s.levelStep, panStep = s.panStep;
    float level = s.level, pan = s.pan, fm = s.fm;
    for (int i = begin; i < end; ++i) {
        level += levelStep;
        pan += panStep;
        double yl, yr;
        if constexpr (L == FilterLayout::fm) {
            yl = yr = fmFrame<T>(left, in0[i], in1[i], fm, k.F, k.q);
        } else {
            yl = plainFrame<T>(left, in0[i], k.coefs);
            yr = L == FilterLayout::stereo ? plainFrame<T>(right, in1[i], k.coefs) : yl;
        }
        outL[i] += static_cast<float>((2.0f - pan) * level * yl);
        outR[i] += static_cast<float>(pan * level * yr);
    }
    s.channel[0] = left;
    s.channel[1] = right;
    s.level = level;
    s.pan = pan;
    s.fm = fm;
}

// Per chunk of up to 64 frames the coefficients of all its control steps
// come first: their long chain of dependent operations then overlaps
// instead of holding up every eighth frame.
template <class T, FilterLayout L>
void runFilter(FilterState& state, const FilterStreams& st, const FilterIo& io, int frames)
{
    FilterState s = state; // a local copy, which the outputs cannot alias, stays in registers
    StepCoefs steps[kChunkSteps];
    for (int chunk = 0; chunk < frames; chunk += kChunkSteps * kControlFrames) {
        const int first = chunk / kControlFrames;
        const int count = std::min(kChunkSteps, (frames - chunk + kControlFrames - 1) / kControlFrames);
        for (int k = 0; k < count; ++k)
            steps[k] = coefficientStep<T>(s, st.cutoff[first + k], st.resonance[first + k]);
        for (int k = 0; k < count; ++k) {
            const int begin = chunk + k * kControlFrames;
            rampStep(s, st.level[first + k], st.pan[first + k]);
            runFrames<T, L>(s, steps[k], io, begin, std::min(frames, begin + kControlFrames));
        }
    }
    state = s;
}

struct KernelRow {
    FilterKernel byLayout[kFilterLayoutCount];
};

template <class T> constexpr KernelRow kernelsOf()
{
    return {{&runFilter<T, FilterLayout::mono>, &runFilter<T, FilterLayout::stereo>, &runFilter<T, FilterLayout::fm>}};
}

// Indexed by type - 1.
constexpr KernelRow kKernels[] = {
    kernelsOf<Lp12>(), kernelsOf<Lp24>(), kernelsOf<Hp12>(), kernelsOf<Hp24>(),    kernelsOf<Bp12>(),
    kernelsOf<Bp24>(), kernelsOf<Br12>(), kernelsOf<Br24>(), kernelsOf<Lp2Plus>(),
};
static_assert(std::size(kKernels) == kFilterTypeCount, "one kernel row per filter type");

} // namespace

FilterKernel filterKernel(int type, FilterLayout layout)
{
    const int layoutIndex = static_cast<int>(layout);
    if (type < kFilterLp12 || type >= kFilterTypeEnd || layoutIndex < 0 || layoutIndex >= kFilterLayoutCount)
        return nullptr;
    return kKernels[type - kFilterLp12].byLayout[layoutIndex];
}

float filterRateFactor(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return 0.2f;
    return static_cast<float>(std::clamp(0.2 / sampleRate * 44100.0, 0.02, 0.2));
}

float filterCutoffPosition(float baseCutoff)
{
    return 1.0f - std::log(safeDivide(1.0f, baseCutoff)) * 0.18033688f;
}

double filterCutoffTarget(float cutoff)
{
    return cutoffTarget(cutoff);
}

void filterStartCoefficient(FilterState& state, float cutoff)
{
    // The settled value of F = target k + 0.8 F is target k / 0.2: the first
    // block of a note then already has its cutoff in hertz at every rate.
    state.F = static_cast<float>(cutoffTarget(cutoff) * static_cast<double>(state.rate / 0.2f));
}

double filterSine(double x)
{
    return foldedSine(x);
}

SvfCoefs svfCoefs(double b, double d, double g)
{
    return makeCoefs(b, d, g);
}
