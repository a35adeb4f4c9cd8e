#include "engine/effects/FilterKernels.h"

#include "engine/effects/FilterLanes.h"

#include "engine/SafeDivide.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

using namespace filterlanes;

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
//
// The two-stage types also run as two lanes (see LanePipe): kInput scales x
// into stage 1, kLimit1/kLimit2 clamp the stages' lows (kNoLimit: none), and
// kFeed/kOut pick the value that stage 1 hands to stage 2 and the value
// stage 2 gives out, from a stage's low, band and high.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

struct TypeTraits {
    static constexpr bool kPlus = false;
    static constexpr bool kHighPass = false;
    static constexpr bool kTwoStages = true;
    static constexpr int kPasses = 1;
    static constexpr int kFmPasses = 2;
    static constexpr float kFmFeed = 0.25f;
    static constexpr double kInput = 0.7;
    static constexpr double kLimit1 = 0.75, kLimit2 = kNoLimit;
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
    static constexpr double kLimit2 = 1.0;
    static constexpr Tap kFeed = Tap::low, kOut = Tap::low;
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
    static constexpr Tap kFeed = Tap::high, kOut = Tap::high;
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
    static constexpr Tap kFeed = Tap::band, kOut = Tap::band;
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
    static constexpr double kLimit2 = 1.0;
    static constexpr Tap kFeed = Tap::lowPlusHigh, kOut = Tap::lowPlusHigh;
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
    static constexpr double kInput = 1.0;
    static constexpr double kLimit1 = 1.0;
    static constexpr Tap kFeed = Tap::low, kOut = Tap::low;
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

// ---- Two stages in two lanes ----
//
// Stage 2 reads nothing of stage 1 but its output, so the two stages can
// share the two lanes of one SSE2 register when stage 2 runs one control
// step behind: lane 0 runs stage 1 over step k while lane 1 runs stage 2
// over step k - 1, reading the values that stage 1 left for it. Every lane
// performs the one-lane kernel's operations in its order (svfStep,
// clampLow, the rounding to single precision between the stages), so the
// outputs are the same; only the stages' chains now overlap.

// One channel of a chunk (at most kChunkSteps control steps) through the
// lanes. Fm: each pass has its own coefficients from the FM input.
template <class T, bool Fm> class LanePipe {
public:
    static constexpr int kPasses = Fm ? T::kFmPasses : T::kPasses;
    static constexpr int kSlots = Fm ? kControlFrames * kPasses : 1; // coefficient sets per step
    static constexpr double kOutScale = Fm ? T::kFmScale : T::kScale;

    // y[0..frames-1]: the type's frame outputs (already scaled). fmIn and fm:
    // the FM input of the chunk and the smoothed FM state (Fm only).
    void run(SvfChannel& c, const StepCoefs* steps, const float* x, const float* fmIn, float& fm, double* y, int steps_,
             int frames)
    {
        Lanes s{_mm_setr_pd(c.s1.low, c.s2.low), _mm_setr_pd(c.s1.band, c.s2.band)};
        for (int k = 0; k <= steps_; ++k) {
            const int len0 = k < steps_ ? std::min(kControlFrames, frames - k * kControlFrames) : 0;
            const int len1 = k > 0 ? std::min(kControlFrames, frames - (k - 1) * kControlFrames) : 0;
            if (k < steps_)
                prepare(k, steps[k], Fm ? fmIn + k * kControlFrames : nullptr, fm, len0);
            const Span span{coefs[k & 1], feed[(k + 1) & 1], feed[k & 1], k * kControlFrames, (k - 1) * kControlFrames};
            const int both = std::min(len0, len1);
            if (both == kControlFrames) {
                runFrames<Active::both, kControlFrames>(s, span, x, y, 0, both); // the common case, unrolled
                continue;
            }
            runFrames<Active::both>(s, span, x, y, 0, both);
            runFrames<Active::stage1>(s, span, x, y, both, len0);
            runFrames<Active::stage2>(s, span, x, y, both, len1);
        }
        c.s1.low = _mm_cvtsd_f64(s.low);
        c.s1.band = _mm_cvtsd_f64(s.band);
        c.s2.low = _mm_cvtsd_f64(_mm_unpackhi_pd(s.low, s.low));
        c.s2.band = _mm_cvtsd_f64(_mm_unpackhi_pd(s.band, s.band));
    }

private:
    // What one iteration reads and writes: the coefficients, stage 1's
    // values of the step before (feedIn) and of this step (feedOut), and
    // the frame offsets of the two lanes' steps in the chunk.
    struct Span {
        const LaneCoefs* coefs;
        const double* feedIn;
        double* feedOut;
        int at0, at1;
    };

    // Stage 1's coefficients of step k go to lane 0 of this iteration,
    // stage 2's to lane 1 of the next.
    void prepare(int k, const StepCoefs& step, const float* fmIn, float& fm, int len)
    {
        if constexpr (Fm) {
            // fmFrame's passes: fm = feed x sample + (1 - feed) fm; g = (0.819 fm + 1)^3 F.
            for (int i = 0; i < len; ++i) {
                for (int p = 0; p < kPasses; ++p) {
                    fm = T::kFmFeed * fmIn[i] + (1.0f - T::kFmFeed) * fm;
                    const float lift = 0.819f * fm + 1.0f;
                    const float g = clampSafe(lift * lift * lift * step.F, 0.0001f, 1.0f);
                    const SvfPassCoefs pc = passCoefs<T, true>(g, step.q);
                    setLane(coefs[k & 1][i * kPasses + p], 0, pc.one);
                    setLane(coefs[(k + 1) & 1][i * kPasses + p], 1, pc.two);
                }
            }
        } else {
            setLane(coefs[k & 1][0], 0, step.coefs.one);
            setLane(coefs[(k + 1) & 1][0], 1, step.coefs.two);
        }
    }

    // Frames from..to-1 of an iteration (Count: a fixed count from 0).
    template <Active A, int Count = 0>
    void runFrames(Lanes& s, const Span& span, const float* x, double* y, int from, int to)
    {
        const int begin = Count > 0 ? 0 : from;
        const int end = Count > 0 ? Count : to;
        if (begin >= end)
            return;
        const Lanes kept = s;
        const __m128d scale = _mm_set1_pd(kOutScale);
        for (int i = begin; i < end; ++i) {
            const __m128d in =
                A != Active::stage2 ? _mm_set_sd(T::kInput * static_cast<double>(x[span.at0 + i])) : _mm_setzero_pd();
            __m128d sum = _mm_setzero_pd();
            for (int p = 0; p < kPasses; ++p) {
                const int j = i * kPasses + p;
                const __m128d u = A != Active::stage1 ? _mm_loadh_pd(in, &span.feedIn[j]) : in;
                const __m128d high = laneStep<A>(s, u, span.coefs[Fm ? j : 0]);
                clampLanes<T>(s);
                const __m128d fed = tap<T::kFeed>(s, high);
                _mm_store_sd(&span.feedOut[j], _mm_cvtps_pd(_mm_cvtpd_ps(fed)));
                sum = _mm_add_pd(sum, tap<T::kOut>(s, high));
            }
            if constexpr (A != Active::stage1)
                _mm_storeh_pd(&y[span.at1 + i], _mm_mul_pd(sum, scale));
        }
        if constexpr (A == Active::stage1) {
            s.low = _mm_move_sd(kept.low, s.low);
            s.band = _mm_move_sd(kept.band, s.band);
        } else if constexpr (A == Active::stage2) {
            s.low = _mm_move_sd(s.low, kept.low);
            s.band = _mm_move_sd(s.band, kept.band);
        }
    }

    LaneCoefs coefs[2][kSlots]; // by step parity
    double feed[2][kControlFrames * kPasses];
};

// Frames of one chunk from the type's frame outputs: level and pan ramp
// per control step as in runFrames.
inline void writeFrames(FilterState& s, const FilterStreams& st, int first, const double* yl, const double* yr,
                        const FilterIo& io, int chunk, int frames)
{
    float* __restrict outL = io.outL + chunk;
    float* __restrict outR = io.outR + chunk;
    for (int begin = 0, k = 0; begin < frames; begin += kControlFrames, ++k) {
        rampStep(s, st.level[first + k], st.pan[first + k]);
        const int end = std::min(frames, begin + kControlFrames);
        float level = s.level, pan = s.pan;
        for (int i = begin; i < end; ++i) {
            level += s.levelStep;
            pan += s.panStep;
            outL[i] += static_cast<float>((2.0f - pan) * level * yl[i]);
            outR[i] += static_cast<float>(pan * level * yr[i]);
        }
        s.level = level;
        s.pan = pan;
    }
}

// The two-stage types: per chunk the control steps' coefficients, then each
// channel through the lanes, then the panned write.
template <class T, FilterLayout L>
void runLanes(FilterState& state, const FilterStreams& st, const FilterIo& io, int frames)
{
    constexpr bool kFm = L == FilterLayout::fm;
    constexpr int kChunk = kChunkSteps * kControlFrames;
    FilterState s = state;
    StepCoefs steps[kChunkSteps];
    double y[2][kChunk];
    LanePipe<T, kFm> pipe;
    for (int chunk = 0; chunk < frames; chunk += kChunk) {
        const int first = chunk / kControlFrames;
        const int n = std::min(kChunk, frames - chunk);
        const int count = (n + kControlFrames - 1) / kControlFrames;
        for (int k = 0; k < count; ++k)
            steps[k] = coefficientStep<T>(s, st.cutoff[first + k], st.resonance[first + k]);
        pipe.run(s.channel[0], steps, io.in0 + chunk, kFm ? io.in1 + chunk : nullptr, s.fm, y[0], count, n);
        if constexpr (L == FilterLayout::stereo)
            pipe.run(s.channel[1], steps, io.in1 + chunk, nullptr, s.fm, y[1], count, n);
        writeFrames(s, st, first, y[0], L == FilterLayout::stereo ? y[1] : y[0], io, chunk, n);
    }
    state = s;
}

struct KernelRow {
    FilterKernel byLayout[kFilterLayoutCount];
};

template <class T> constexpr KernelRow kernelsOf()
{
    if constexpr (T::kTwoStages)
        return {{&runLanes<T, FilterLayout::mono>, &runLanes<T, FilterLayout::stereo>, &runLanes<T, FilterLayout::fm>}};
    else
        return {
            {&runFilter<T, FilterLayout::mono>, &runFilter<T, FilterLayout::stereo>, &runFilter<T, FilterLayout::fm>}};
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
