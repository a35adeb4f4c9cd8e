// The two-stage filter types (LP24, HP24, BP24, BR24, LP2+) with their
// stages in the two lanes of one SSE2 register (see FilterLanes.h).
#include "engine/effects/FilterLanes.h"
#include "engine/effects/FilterTypes.h"

#include <algorithm>
#include <iterator>

#include <xmmintrin.h>

namespace filterlanes {

namespace {

using namespace filtertypes;

// Stage 2 reads nothing of stage 1 but its output, so the two stages can
// share the two lanes of one SSE2 register when stage 2 runs one pass
// behind: each lane step runs stage 1 of pass j in lane 0 and stage 2 of
// pass j - 1 in lane 1, fed by lane 0's value of the step before. A chunk
// starts with stage 1 alone and ends with stage 2 alone. Every lane
// performs the one-lane kernel's operations in its order (the coefficient
// set-up, svfStep, clampLow, the rounding to single precision between the
// stages), so the outputs are the same; only the stages' chains overlap.

// The sine of both lanes (foldedSine); the fold by quadrant only when an
// argument lies beyond pi/2, which F and g (at most 1) never reach.
inline __m128d sinePair(__m128d x)
{
    if (_mm_movemask_pd(_mm_cmpgt_pd(x, _mm_set1_pd(kHalfPi))) != 0) {
        alignas(16) double v[2];
        _mm_store_pd(v, x);
        return _mm_setr_pd(foldedSine(v[0]), foldedSine(v[1]));
    }
    const __m128d cube = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.133), x), x), x);
    return _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(0.964693), x), cube);
}

// passCoefs in lanes: lane 0 stage 1's coefficients for the frequency
// coefficient f[0], lane 1 stage 2's for f[1]; d: stage 1's damping and 1.
template <class T, bool Fm> inline PairCoefs pairCoefs(__m128d f, __m128d d)
{
    const __m128d one = _mm_set1_pd(1.0);
    if constexpr (T::kPlus) {
        // Lane 0: (1 - (1 - f) 2/3) f pi/2; lane 1: (1 - (1 - f) 0) f pi/6 = f pi/6.
        const __m128d lift = _mm_sub_pd(one, _mm_mul_pd(_mm_sub_pd(one, f), _mm_setr_pd(0.6666666, 0.0)));
        const __m128d arg = _mm_mul_pd(_mm_mul_pd(lift, f), _mm_setr_pd(kHalfPi, kSixthPi));
        return makePair<false>(sinePair(arg), d, one);
    } else {
        __m128d b = _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(2.0), f), f);
        if constexpr (Fm)
            b = _mm_mul_pd(b, _mm_set1_pd(0.5));
        if constexpr (T::kHighPass)
            return makePair<true>(b, d, _mm_move_sd(one, _mm_sub_pd(one, _mm_mul_pd(b, _mm_set1_pd(0.5)))));
        else
            return makePair<false>(b, d, one);
    }
}

// Stage 1's damping (q, or 1 - 1.03 (1 - q) for LP2+) and stage 2's (1).
template <class T> inline __m128d dampingPair(float q)
{
    return _mm_setr_pd(T::kPlus ? 1.0 - (1.0 - q) * 1.03 : static_cast<double>(q), 1.0);
}

// The control steps of a chunk as the lanes use them.
struct ChunkSteps {
    PairCoefs coefs[kChunkSteps]; // both stages of the step (plain frames)
    __m128d damping[kChunkSteps]; // FM frames: stage 1's damping and 1
    float F[kChunkSteps];         // FM frames: the step's F
};

// One channel of a chunk through the lanes: y[0..frames-1] gets the type's
// frame outputs (scaled). Fm: each pass has its own coefficients from the
// FM input fmIn and the smoothed FM state fm.
template <class T, bool Fm> class LanePipe {
public:
    static constexpr int kPasses = Fm ? T::kFmPasses : T::kPasses;

    static void run(SvfChannel& c, float& fm, const ChunkSteps& steps, const float* x, const float* fmIn,
                    double* __restrict y, int frames)
    {
        // Locals, which the output cannot alias, stay in registers.
        Regs r{{_mm_setr_pd(c.s1.low, c.s2.low), _mm_setr_pd(c.s1.band, c.s2.band)}};
        float fmState = fm;
        for (int k = 0, begin = 0; begin < frames; ++k, begin += kControlFrames) {
            const int end = std::min(frames, begin + kControlFrames);
            if constexpr (Fm) {
                for (int n = begin; n < end; ++n)
                    fmFrame(r, fmState, steps.F[k], steps.damping[k], x[n], fmIn[n], y, n);
            } else {
                // The first pass of a step meets stage 2 of the step before.
                const PairCoefs cur = steps.coefs[k];
                plainFrame(r, k > 0 ? joinPair(cur, steps.coefs[k - 1]) : cur, cur, x[begin], y, begin);
                for (int n = begin + 1; n < end; ++n)
                    plainFrame(r, cur, cur, x[n], y, n);
            }
        }
        // Stage 2 alone finishes the last pass.
        const PairCoefs last = Fm ? pairCoefs<T, true>(_mm_set1_pd(r.lastG), _mm_set1_pd(1.0))
                                  : steps.coefs[(frames - 1) / kControlFrames];
        finish(r, stepLanes<Active::stage2>(r, _mm_setzero_pd(), last), y, frames, 0);
        fm = fmState;
        c.s1.low = _mm_cvtsd_f64(r.s.low);
        c.s1.band = _mm_cvtsd_f64(r.s.band);
        c.s2.low = _mm_cvtsd_f64(_mm_unpackhi_pd(r.s.low, r.s.low));
        c.s2.band = _mm_cvtsd_f64(_mm_unpackhi_pd(r.s.band, r.s.band));
    }

private:
    static constexpr double kOutScale = Fm ? T::kFmScale : T::kScale;

    struct Regs {
        Lanes s;
        __m128d fed = _mm_setzero_pd(); // lane 0: what stage 1 handed on in the last step
        __m128d sum = _mm_setzero_pd(); // lane 1: the frame's stage-2 outputs so far
        double lastG = 0.0;             // FM: the last pass's g
    };

    // One lane step: stage 1 on input x (scaled into the stage) in lane 0,
    // stage 2 on the value stage 1 handed on in lane 1. Returns stage 2's
    // output in lane 1.
    template <Active A> static __m128d stepLanes(Regs& r, __m128d x, const PairCoefs& k)
    {
        const Lanes kept = r.s;
        const __m128d u = _mm_unpacklo_pd(x, r.fed);
        const __m128d high = laneStep(r.s, u, k);
        clampLanes(r.s, _mm_setr_pd(T::kLimit1, T::kLimit2));
        r.fed = toSingleLanes(tap<T::kFeed>(r.s, high));
        if constexpr (A == Active::stage1) {
            r.s.low = _mm_move_sd(kept.low, r.s.low);
            r.s.band = _mm_move_sd(kept.band, r.s.band);
        } else if constexpr (A == Active::stage2) {
            r.s.low = _mm_move_sd(r.s.low, kept.low);
            r.s.band = _mm_move_sd(r.s.band, kept.band);
        }
        return tap<T::kOut>(r.s, high);
    }

    // Adds stage 2's output of the pass before pass p of frame n; pass 0
    // completes the frame before (its passes summed from 0 up).
    static void finish(Regs& r, __m128d out, double* y, int n, int p)
    {
        r.sum = _mm_add_pd(r.sum, out);
        if (p == 0) {
            _mm_storeh_pd(&y[n - 1], _mm_mul_pd(r.sum, _mm_set1_pd(kOutScale)));
            r.sum = _mm_setzero_pd();
        }
    }

    // Pass 0 with `first`, the other passes with `rest`.
    static void plainFrame(Regs& r, const PairCoefs& first, const PairCoefs& rest, float x, double* y, int n)
    {
        const __m128d in = _mm_set_sd(T::kInput * static_cast<double>(x));
        if (n == 0)
            stepLanes<Active::stage1>(r, in, first);
        else
            finish(r, stepLanes<Active::both>(r, in, first), y, n, 0);
        for (int p = 1; p < kPasses; ++p)
            finish(r, stepLanes<Active::both>(r, in, rest), y, n, p);
    }

    // fmFrame's passes: fm = feed x sample + (1 - feed) fm; g = (0.819 fm + 1)^3 F
    // within 0.0001..1; lane 1 takes the g of the pass before.
    static void fmFrame(Regs& r, float& fm, float F, __m128d damping, float x, float fmSample, double* y, int n)
    {
        const __m128d in = _mm_set_sd(T::kInput * static_cast<double>(x));
        for (int p = 0; p < kPasses; ++p) {
            fm = T::kFmFeed * fmSample + (1.0f - T::kFmFeed) * fm;
            const float lift = 0.819f * fm + 1.0f;
            const double g = clampSafe(lift * lift * lift * F, 0.0001f, 1.0f);
            const bool start = n == 0 && p == 0;
            const PairCoefs k = pairCoefs<T, true>(_mm_setr_pd(g, start ? g : r.lastG), damping);
            r.lastG = g;
            if (start)
                stepLanes<Active::stage1>(r, in, k);
            else
                finish(r, stepLanes<Active::both>(r, in, k), y, n, p);
        }
    }
};

// left += (2 - pan) level y, right += pan level y over frames 0..len-1 of a
// control step (Len > 0: a fixed count), four frames at a time.
template <bool Stereo, int Len = 0>
inline void writeStep(FilterState& s, const double* yl, const double* yr, float* __restrict outL,
                      float* __restrict outR, int len)
{
    len = Len > 0 ? Len : std::min(len, kControlFrames);
    // Level and pan ramp side by side: lane 0 the level, lane 1 the pan.
    alignas(16) float ramp[2 * kControlFrames];
    __m128 at = _mm_setr_ps(s.level, s.pan, 0.0f, 0.0f);
    const __m128 step = _mm_setr_ps(s.levelStep, s.panStep, 0.0f, 0.0f);
    for (int i = 0; i < len; ++i) {
        at = _mm_add_ps(at, step);
        _mm_storel_pi(reinterpret_cast<__m64*>(ramp + 2 * i), at);
    }
    s.level = _mm_cvtss_f32(at);
    s.pan = _mm_cvtss_f32(_mm_shuffle_ps(at, at, _MM_SHUFFLE(1, 1, 1, 1)));
    const auto times = [](__m128 gain, const double* y) {
        const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(gain), _mm_loadu_pd(y)));
        const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(gain, gain)), _mm_loadu_pd(y + 2)));
        return _mm_movelh_ps(lo, hi);
    };
    int i = 0;
    for (; i + 4 <= len; i += 4) {
        const __m128 a = _mm_load_ps(ramp + 2 * i), b = _mm_load_ps(ramp + 2 * i + 4);
        const __m128 l = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
                     p = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 gainL = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(2.0f), p), l), gainR = _mm_mul_ps(p, l);
        _mm_storeu_ps(outL + i, _mm_add_ps(_mm_loadu_ps(outL + i), times(gainL, yl + i)));
        _mm_storeu_ps(outR + i, _mm_add_ps(_mm_loadu_ps(outR + i), times(gainR, (Stereo ? yr : yl) + i)));
    }
    for (; (Len == 0 || Len % 4 != 0) && i < len; ++i) {
        const float level = ramp[2 * i], pan = ramp[2 * i + 1];
        outL[i] += static_cast<float>((2.0f - pan) * level * yl[i]);
        outR[i] += static_cast<float>(pan * level * (Stereo ? yr : yl)[i]);
    }
}

// Frames of one chunk from the type's frame outputs: level and pan ramp
// per control step as in runFrames.
template <bool Stereo>
inline void writeFrames(FilterState& s, const FilterStreams& st, int first, const double* yl, const double* yr,
                        const FilterIo& io, int chunk, int frames)
{
    for (int begin = 0, k = 0; begin < frames; begin += kControlFrames, ++k) {
        rampStep(s, st.level[first + k], st.pan[first + k]);
        float* outL = io.outL + chunk + begin;
        float* outR = io.outR + chunk + begin;
        const int len = std::min(kControlFrames, frames - begin);
        if (len == kControlFrames)
            writeStep<Stereo, kControlFrames>(s, yl + begin, yr + begin, outL, outR, len);
        else
            writeStep<Stereo>(s, yl + begin, yr + begin, outL, outR, len);
    }
}

// The two-stage types: per chunk the control steps' coefficients, then each
// channel through the lanes, then the panned write.
template <class T, FilterLayout L>
void runLanes(FilterState& state, const FilterStreams& st, const FilterIo& io, int frames)
{
    constexpr bool kFm = L == FilterLayout::fm;
    constexpr bool kStereo = L == FilterLayout::stereo;
    constexpr int kChunk = kChunkSteps * kControlFrames;
    FilterState s = state;
    ChunkSteps steps;
    alignas(16) double y[2][kChunk];
    for (int chunk = 0; chunk < frames; chunk += kChunk) {
        const int first = chunk / kControlFrames;
        const int n = std::min(kChunk, frames - chunk);
        const int count = (n + kControlFrames - 1) / kControlFrames;
        for (int k = 0; k < count; ++k) {
            const float r = clampSafe(st.resonance[first + k] * 0.9f, 0.0f, 0.9f);
            s.q = 1.0f - (2.0f - r) * r;
            s.F = static_cast<float>(cutoffTarget(st.cutoff[first + k]) * s.rate + s.F * 0.8);
            if constexpr (kFm) {
                steps.F[k] = s.F;
                steps.damping[k] = dampingPair<T>(s.q);
            } else {
                steps.coefs[k] = pairCoefs<T, false>(_mm_set1_pd(s.F), dampingPair<T>(s.q));
            }
        }
        LanePipe<T, kFm>::run(s.channel[0], s.fm, steps, io.in0 + chunk, kFm ? io.in1 + chunk : nullptr, y[0], n);
        if constexpr (kStereo)
            LanePipe<T, false>::run(s.channel[1], s.fm, steps, io.in1 + chunk, nullptr, y[1], n);
        writeFrames<kStereo>(s, st, first, y[0], y[1], io, chunk, n);
    }
    state = s;
}

struct KernelRow {
    FilterKernel byLayout[kFilterLayoutCount];
};

template <class T> constexpr KernelRow laneKernelsOf()
{
    if constexpr (T::kTwoStages)
        return {{&runLanes<T, FilterLayout::mono>, &runLanes<T, FilterLayout::stereo>, &runLanes<T, FilterLayout::fm>}};
    else
        return {{nullptr, nullptr, nullptr}};
}

// Indexed by type - 1.
constexpr KernelRow kLaneKernels[] = {
    laneKernelsOf<Lp12>(), laneKernelsOf<Lp24>(), laneKernelsOf<Hp12>(),
    laneKernelsOf<Hp24>(), laneKernelsOf<Bp12>(), laneKernelsOf<Bp24>(),
    laneKernelsOf<Br12>(), laneKernelsOf<Br24>(), laneKernelsOf<Lp2Plus>(),
};
static_assert(std::size(kLaneKernels) == kFilterTypeCount, "one kernel row per filter type");

} // namespace

FilterKernel laneKernel(int type, FilterLayout layout)
{
    const int layoutIndex = static_cast<int>(layout);
    if (type < kFilterLp12 || type >= kFilterTypeEnd || layoutIndex < 0 || layoutIndex >= kFilterLayoutCount)
        return nullptr;
    return kLaneKernels[type - kFilterLp12].byLayout[layoutIndex];
}

} // namespace filterlanes
