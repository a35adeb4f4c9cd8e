#include "engine/effects/FilterKernels.h"

#include "engine/SafeDivide.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int kControlFrames = 8;
constexpr double kHalfPi = 1.570796326794897;
constexpr double kSixthPi = 0.523598775598299;

// Clamps into lo..hi; a NaN becomes lo.
inline float clampSafe(float v, float lo, float hi)
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

inline double toSingle(double v)
{
    return static_cast<double>(static_cast<float>(v));
}

inline void svfStep(SvfStage& s, double u, double d, double b)
{
    s.high = u - s.low - d * s.band;
    s.band += b * s.high;
    s.low += b * s.band;
}

// The high-pass types' first stage: high is scaled by g before band and low move.
inline void svfStepScaled(SvfStage& s, double u, double d, double b, double g)
{
    s.high = (u - s.low - d * s.band) * g;
    s.band += b * s.high;
    s.low += b * s.band;
}

inline void clampLow(SvfStage& s, double limit)
{
    s.low = std::min(std::max(s.low, -limit), limit);
}

// The types. pass() runs the type's stages once and returns its unscaled
// output. A plain frame is kPasses passes with the same coefficients, summed
// and scaled by kScale; an FM frame is kFmPasses passes, each with its own
// coefficients from the smoothed FM input (fed by kFmFeed), scaled by kFmScale.
struct TypeTraits {
    static constexpr bool kPlus = false;
    static constexpr int kPasses = 1;
    static constexpr int kFmPasses = 2;
    static constexpr float kFmFeed = 0.25f;
};

struct Lp12 : TypeTraits {
    static constexpr double kScale = 1.0, kFmScale = 0.5;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, x, k.q, k.b);
        clampLow(c.s1, 1.0);
        return c.s1.low;
    }
};

struct Lp24 : TypeTraits {
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, 0.7 * x, k.q, k.b);
        clampLow(c.s1, 0.75);
        svfStep(c.s2, toSingle(c.s1.low), 1.0, k.b);
        clampLow(c.s2, 1.0);
        return c.s2.low;
    }
};

struct Hp12 : TypeTraits {
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStepScaled(c.s1, 0.7 * x, k.q, k.b, k.hpGain);
        clampLow(c.s1, 0.75);
        return c.s1.high;
    }
};

struct Hp24 : TypeTraits {
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStepScaled(c.s1, 0.7 * x, k.q, k.b, k.hpGain);
        clampLow(c.s1, 0.75);
        svfStep(c.s2, toSingle(c.s1.high), 1.0, k.b);
        return c.s2.high;
    }
};

struct Bp12 : TypeTraits {
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, 0.7 * x, k.q, k.b);
        clampLow(c.s1, 0.75);
        return c.s1.band;
    }
};

struct Bp24 : TypeTraits {
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, 0.7 * x, k.q, k.b);
        clampLow(c.s1, 0.75);
        svfStep(c.s2, toSingle(c.s1.band), 1.0, k.b);
        return c.s2.band;
    }
};

struct Br12 : TypeTraits {
    static constexpr double kScale = 1.0, kFmScale = 0.5;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, x, k.q, k.b);
        clampLow(c.s1, 1.0);
        return c.s1.low + c.s1.high;
    }
};

struct Br24 : TypeTraits {
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, 0.7 * x, k.q, k.b);
        clampLow(c.s1, 0.75);
        svfStep(c.s2, toSingle(c.s1.low + c.s1.high), 1.0, k.b);
        clampLow(c.s2, 1.0);
        return c.s2.high + c.s2.low;
    }
};

// LP2+: three passes per frame over two low-pass stages with their own
// coefficients; the output is the mean of the three stage-2 lows.
struct Lp2Plus {
    static constexpr bool kPlus = true;
    static constexpr int kPasses = 3;
    static constexpr int kFmPasses = 3;
    static constexpr float kFmFeed = 0.18f;
    static constexpr double kScale = 0.3333333, kFmScale = 0.333;
    static double pass(SvfChannel& c, double x, const SvfPassCoefs& k)
    {
        svfStep(c.s1, x, k.q, k.b);
        clampLow(c.s1, 1.0);
        svfStep(c.s2, toSingle(c.s1.low), 1.0, k.b2);
        return c.s2.low;
    }
};

// Pass coefficients from a frequency coefficient f (F, or g in FM frames)
// and the damping q. Types 1-8: b = (2 - f) f, halved in FM frames (two
// passes per frame); g' = 1 - b/2. LP2+: damping 1 - 1.03 (1 - q),
// b1 = S((1 - (1 - f) 2/3) f pi/2), b2 = S(f pi/6).
template <class T, bool Fm>
inline SvfPassCoefs passCoefs(double f, double q)
{
    SvfPassCoefs k;
    if constexpr (T::kPlus) {
        k.q = 1.0 - (1.0 - q) * 1.03;
        k.b = filterSine((1.0 - (1.0 - f) * 0.6666666) * f * kHalfPi);
        k.b2 = filterSine(f * kSixthPi);
    } else {
        k.q = q;
        k.b = (2.0 - f) * f * (Fm ? 0.5 : 1.0);
        k.hpGain = 1.0 - k.b * 0.5;
    }
    return k;
}

template <class T>
inline void controlStep(FilterState& s, float cutoff, float resonance, float level, float pan)
{
    const float r = clampSafe(resonance * 0.9f, 0.0f, 0.9f);
    s.q = 1.0f - (2.0f - r) * r;
    s.levelStep = (level - s.level) * 0.125f;
    const float panTarget = clampSafe((pan + 1.0f) * 0.25f + s.pan * 0.75f, 0.00001f, 1.99999f);
    s.panStep = (panTarget - s.pan) * 0.125f;
    s.F = static_cast<float>(filterCutoffTarget(cutoff) * s.rate + s.F * 0.8);
    s.coefs = passCoefs<T, false>(s.F, s.q);
}

template <class T>
inline double plainFrame(SvfChannel& c, double x, const SvfPassCoefs& k)
{
    double sum = 0.0;
    for (int p = 0; p < T::kPasses; ++p)
        sum += T::pass(c, x, k);
    return sum * T::kScale;
}

// Before each pass: fm = feed x sample + (1 - feed) fm; g = (0.819 fm + 1)^3 F
// within 0.0001..1, the pass's frequency coefficient.
template <class T>
inline double fmFrame(SvfChannel& c, double x, float fmSample, float& fm, float F, double q)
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
inline void runFrames(FilterState& s, const FilterIo& io, int begin, int end)
{
    const float* __restrict in0 = io.in0;
    const float* __restrict in1 = io.in1;
    float* __restrict outL = io.outL;
    float* __restrict outR = io.outR;
    SvfChannel left = s.channel[0];
    SvfChannel right = s.channel[1];
    const SvfPassCoefs k = s.coefs;
    const float levelStep = s.levelStep, panStep = s.panStep, F = s.F;
    const double q = s.q;
    float level = s.level, pan = s.pan, fm = s.fm;
    for (int i = begin; i < end; ++i) {
        level += levelStep;
        pan += panStep;
        double yl, yr;
        if constexpr (L == FilterLayout::fm) {
            yl = yr = fmFrame<T>(left, in0[i], in1[i], fm, F, q);
        } else {
            yl = plainFrame<T>(left, in0[i], k);
            yr = L == FilterLayout::stereo ? plainFrame<T>(right, in1[i], k) : yl;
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

template <class T, FilterLayout L>
void runFilter(FilterState& s, const FilterStreams& st, const FilterIo& io, int frames)
{
    for (int begin = 0, step = 0; begin < frames; begin += kControlFrames, ++step) {
        controlStep<T>(s, st.cutoff[step], st.resonance[step], st.level[step], st.pan[step]);
        runFrames<T, L>(s, io, begin, std::min(frames, begin + kControlFrames));
    }
}

struct KernelRow {
    FilterKernel byLayout[kFilterLayoutCount];
};

template <class T>
constexpr KernelRow kernelsOf()
{
    return {{&runFilter<T, FilterLayout::mono>, &runFilter<T, FilterLayout::stereo>, &runFilter<T, FilterLayout::fm>}};
}

// Indexed by type - 1.
constexpr KernelRow kKernels[] = {
    kernelsOf<Lp12>(), kernelsOf<Lp24>(), kernelsOf<Hp12>(), kernelsOf<Hp24>(),   kernelsOf<Bp12>(),
    kernelsOf<Bp24>(), kernelsOf<Br12>(), kernelsOf<Br24>(), kernelsOf<Lp2Plus>(),
};
static_assert(std::size(kKernels) == kFilterTypeCount, "one kernel row per filter type");

}  // namespace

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
    const float d = clampSafe(cutoff, 0.0f, 1.0f) * 10.0f - 5.0f;
    const double x = d;
    const double pc = ((0.00082312050791077 * x + 0.0157739370387826) * x + 0.174502948013078) * x + 1.0;
    const double pc2 = pc * pc;
    return pc2 * pc2 * 0.03125;
}

void filterStartCoefficient(FilterState& state, float cutoff)
{
    // The settled value of F = target k + 0.8 F is target k / 0.2: the first
    // block of a note then already has its cutoff in hertz at every rate.
    state.F = static_cast<float>(filterCutoffTarget(cutoff) * static_cast<double>(state.rate / 0.2f));
}

double filterSine(double x)
{
    constexpr double kPi = 3.141592653589793;
    const auto s = [](double v) { return 0.964693 * v - 0.133 * v * v * v; };
    if (x <= kHalfPi)
        return s(x);
    if (x <= kPi)
        return s(kPi - x);
    if (x <= 4.71238898038469)
        return -s(x - kPi);
    return -s(2.0 * kPi - x);
}
