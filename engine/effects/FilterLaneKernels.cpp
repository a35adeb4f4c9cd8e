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
// share the two lanes of one SSE2 register when stage 2 runs a few frames
// behind: lane 0 runs stage 1 over frame n while lane 1 runs stage 2 over
// frame n - kLag, reading the values that stage 1 handed on then (through a
// small ring in memory, so that the rounding between the stages stays off
// the chain from one pass to the next). A chunk starts with stage 1 alone
// and ends with stage 2 alone, for kLag frames each. Every lane performs the one-lane kernel's operations in
// its order (the coefficient set-up, svfStep, clampLow, the rounding to
// single precision between the stages), so the outputs are the same; only
// the stages' chains overlap.

// passCoefs in lanes: lane 0 stage 1's coefficients for the frequency
// coefficient f[0], lane 1 stage 2's for f[1]; d: stage 1's damping and 1.
// Plain frames: the linear maps; FM frames: the straight form.
template <class T, bool Fm> inline auto pairCoefs(__m128d f, __m128d d)
{
    const __m128d one = _mm_set1_pd(1.0);
    PairStraight k{_mm_setzero_pd(), d, one};
    if constexpr (T::kPlus) {
        // Lane 0: (1 - (1 - f) 2/3) f pi/2; lane 1: (1 - (1 - f) 0) f pi/6 = f pi/6.
        const __m128d lift = _mm_sub_pd(one, _mm_mul_pd(_mm_sub_pd(one, f), _mm_setr_pd(0.6666666, 0.0)));
        k.b = sinePair<Sse2, !Fm>(_mm_mul_pd(_mm_mul_pd(lift, f), _mm_setr_pd(kHalfPi, kSixthPi)));
    } else {
        k.b = _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(2.0), f), f);
        if constexpr (Fm)
            k.b = _mm_mul_pd(k.b, _mm_set1_pd(0.5));
        if constexpr (T::kHighPass)
            k.g = _mm_move_sd(one, _mm_sub_pd(one, _mm_mul_pd(k.b, _mm_set1_pd(0.5))));
    }
    if constexpr (Fm)
        return k;
    else
        return makePair<Sse2, T::kHighPass>(k.b, k.d, k.g);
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
// frame outputs (the sum of the passes, unscaled). Fm: each pass has its own coefficients from the
// FM input fmIn and the smoothed FM state fm.
template <class T, bool Fm> class LanePipe {
public:
    static constexpr int kPasses = Fm ? T::kFmPasses : T::kPasses;
    // Frames stage 2 runs behind stage 1: enough passes that the rounding
    // between the stages stays off the chain from one pass to the next.
    static constexpr int kLag = kPasses == 1 ? 4 : 2;
    static_assert((kLag & (kLag - 1)) == 0 && kLag <= kControlFrames, "a power of two within a step");

    // afterStep(k) once step k's frames are through stage 1: stage 2 has
    // then given out every frame of the steps before k.
    template <class AfterStep>
    static void run(SvfChannel& c, float& fm, const ChunkSteps& steps, const float* x, const float* fmIn,
                    double* __restrict y, int frames, AfterStep&& afterStep)
    {
        // Locals, which the output cannot alias, stay in registers.
        Lanes s{_mm_setr_pd(c.s1.low, c.s2.low), _mm_setr_pd(c.s1.band, c.s2.band)};
        Context ctx{x, fmIn, y, fm};
        for (int k = 0, begin = 0; begin < frames; ++k, begin += kControlFrames) {
            // Lane 0 runs frame n of step k, lane 1 frame n - kLag: of step
            // k - 1 for the first kLag frames of the step, then of step k.
            const StepLanes pure{steps.coefs[k], steps.F[k], steps.damping[k]};
            const StepLanes first{Fm || k == 0 ? pure.coefs : joinPair(steps.coefs[k], steps.coefs[k - 1]), pure.F,
                                  pure.damping};
            if (frames - begin >= kControlFrames) { // a whole step, written out
                if (k == 0)
                    framesOf<Active::stage1, kLag>(s, ctx, first, begin);
                else
                    framesOf<Active::both, kLag>(s, ctx, first, begin);
                framesOf<Active::both, kControlFrames - kLag>(s, ctx, pure, begin + kLag);
                afterStep(k);
                continue;
            }
            for (int n = begin; n < frames; ++n) {
                if (n < kLag)
                    frame<Active::stage1>(s, ctx, first, n);
                else
                    frame<Active::both>(s, ctx, n - begin < kLag ? first : pure, n);
            }
        }
        // Stage 2 alone over the last kLag frames (lane 0's frame would be
        // n, past the chunk).
        for (int n = std::max(frames, kLag); n < frames + kLag; ++n) {
            const int k = (n - kLag) / kControlFrames;
            frame<Active::stage2>(s, ctx, StepLanes{steps.coefs[k], steps.F[k], steps.damping[k]}, n);
        }
        fm = ctx.fm;
        c.s1.low = _mm_cvtsd_f64(s.low);
        c.s1.band = _mm_cvtsd_f64(s.band);
        c.s2.low = _mm_cvtsd_f64(_mm_unpackhi_pd(s.low, s.low));
        c.s2.band = _mm_cvtsd_f64(_mm_unpackhi_pd(s.band, s.band));
    }

private:
    static constexpr int kRing = kLag * kPasses;

    // The inputs and outputs of a chunk and what stage 1 hands stage 2 over
    // the lag: its values (rounded to single precision) and, in FM frames,
    // each pass's g, at slot (frame mod kLag) x passes + pass.
    struct Context {
        const float* x;
        const float* fmIn;
        double* y; // stage 2's frame outputs, unscaled
        float fm;
        alignas(16) double handed[kRing] = {};
        double handedG[Fm ? kRing : 1] = {};
    };

    // A step's coefficients: plain frames both lanes' maps; FM frames stage
    // 1's F and damping.
    struct StepLanes {
        PairCoefs coefs;
        float F;
        __m128d damping;
    };

    // Lane 0's frames from..from+Count-1, written out in full.
    template <Active A, int Count> static void framesOf(Lanes& s, Context& ctx, const StepLanes& k, int from)
    {
#pragma GCC unroll 8
        for (int i = 0; i < Count; ++i)
            frame<A>(s, ctx, k, from + i);
    }

    // Lane 0's frame n (stage 1), lane 1's frame n - kLag (stage 2, whose
    // output is the sum of its passes).
    template <Active A> static void frame(Lanes& s, Context& ctx, const StepLanes& k, int n)
    {
        const __m128d in =
            A != Active::stage2 ? _mm_set_sd(T::kInput * static_cast<double>(ctx.x[n])) : _mm_setzero_pd();
        const int base = (n & (kLag - 1)) * kPasses;
        __m128d sum = _mm_setzero_pd();
#pragma GCC unroll 3
        for (int p = 0; p < kPasses; ++p) {
            double& slot = ctx.handed[base + p];
            const __m128d u = A != Active::stage1 ? _mm_loadh_pd(in, &slot) : in;
            __m128d out;
            if constexpr (Fm)
                out = stepLanes<A>(s, u, fmCoefs<A>(ctx, k, n, base + p), slot);
            else
                out = stepLanes<A>(s, u, k.coefs, slot);
            // 0 + the first pass is the first pass (but for the sign of a zero).
            sum = p == 0 ? out : _mm_add_pd(sum, out);
        }
        if constexpr (A != Active::stage1)
            _mm_storeh_pd(&ctx.y[n - kLag], sum);
    }

    // One lane step: stage 1 in lane 0, stage 2 in lane 1; stage 1's value
    // for stage 2 goes to `handed`. Returns stage 2's output in lane 1.
    template <Active A, class K> static __m128d stepLanes(Lanes& s, __m128d u, const K& k, double& handed)
    {
        const Lanes kept = s;
        __m128d high;
        if constexpr (Fm)
            high = laneStep<T::kHighPass>(s, u, k);
        else
            high = laneStep(s, u, k);
        clampLanes(s, _mm_setr_pd(T::kLimit1, T::kLimit2));
        if constexpr (A != Active::stage2)
            _mm_store_sd(&handed, toSingleLanes<Sse2>(tap<T::kFeed>(s, high)));
        if constexpr (A == Active::stage1) {
            s.low = _mm_move_sd(kept.low, s.low);
            s.band = _mm_move_sd(kept.band, s.band);
        } else if constexpr (A == Active::stage2) {
            s.low = _mm_move_sd(s.low, kept.low);
            s.band = _mm_move_sd(s.band, kept.band);
        }
        return tap<T::kOut>(s, high);
    }

    // fmFrame's pass in frame n: fm = feed x sample + (1 - feed) fm;
    // g = (0.819 fm + 1)^3 F within 0.0001..1 for stage 1; stage 2 takes
    // the g of its own pass, kLag frames before.
    template <Active A> static PairStraight fmCoefs(Context& ctx, const StepLanes& k, int n, int slot)
    {
        double g0 = 1.0, g1 = 1.0; // an idle lane's
        if constexpr (A != Active::stage1)
            g0 = g1 = ctx.handedG[slot];
        if constexpr (A != Active::stage2) {
            ctx.fm = T::kFmFeed * ctx.fmIn[n] + (1.0f - T::kFmFeed) * ctx.fm;
            const float lift = 0.819f * ctx.fm + 1.0f;
            // clampSafe without branches: maxss gives its second operand for a NaN.
            const __m128 raw = _mm_set_ss(lift * lift * lift * k.F);
            g0 = _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(raw, _mm_set_ss(0.0001f)), _mm_set_ss(1.0f)));
            ctx.handedG[slot] = g0;
        }
        return pairCoefs<T, true>(_mm_setr_pd(g0, A == Active::stage1 ? g0 : g1), k.damping);
    }
};

// left += (2 - pan) level y, right += pan level y over frames 0..len-1 of a
// control step (Len > 0: a fixed count), four frames at a time; y is the
// sum of the passes times the type's scale.
template <bool Stereo, int Len = 0>
inline void writeStep(FilterState& s, double scale, const double* yl, const double* yr, float* __restrict outL,
                      float* __restrict outR, int len)
{
    len = Len > 0 ? Len : std::min(len, kControlFrames);
    // Level and pan ramp side by side: lane 0 the level, lane 1 the pan,
    // frame after frame, kept in registers (written out and read back by
    // four frames, they would wait for the stores).
    __m128 at = _mm_setr_ps(s.level, s.pan, 0.0f, 0.0f);
    const __m128 step = _mm_setr_ps(s.levelStep, s.panStep, 0.0f, 0.0f);
    const __m128d scales = _mm_set1_pd(scale);
    const auto times = [](__m128 gain, __m128d y01, __m128d y23) {
        const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(gain), y01));
        const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(gain, gain)), y23));
        return _mm_movelh_ps(lo, hi);
    };
    int i = 0;
    for (; i + 4 <= len; i += 4) {
        const __m128 a1 = _mm_add_ps(at, step), a2 = _mm_add_ps(a1, step), a3 = _mm_add_ps(a2, step);
        at = _mm_add_ps(a3, step);
        const __m128 low = _mm_unpacklo_ps(a1, a2), high = _mm_unpacklo_ps(a3, at);
        const __m128 l = _mm_movelh_ps(low, high), p = _mm_movehl_ps(high, low);
        const __m128 gainL = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(2.0f), p), l), gainR = _mm_mul_ps(p, l);
        const __m128d l01 = _mm_mul_pd(_mm_loadu_pd(yl + i), scales),
                      l23 = _mm_mul_pd(_mm_loadu_pd(yl + i + 2), scales);
        __m128d r01 = l01, r23 = l23;
        if constexpr (Stereo) {
            r01 = _mm_mul_pd(_mm_loadu_pd(yr + i), scales);
            r23 = _mm_mul_pd(_mm_loadu_pd(yr + i + 2), scales);
        }
        _mm_storeu_ps(outL + i, _mm_add_ps(_mm_loadu_ps(outL + i), times(gainL, l01, l23)));
        _mm_storeu_ps(outR + i, _mm_add_ps(_mm_loadu_ps(outR + i), times(gainR, r01, r23)));
    }
    for (; (Len == 0 || Len % 4 != 0) && i < len; ++i) {
        at = _mm_add_ps(at, step);
        const float level = _mm_cvtss_f32(at), pan = _mm_cvtss_f32(_mm_shuffle_ps(at, at, _MM_SHUFFLE(1, 1, 1, 1)));
        outL[i] += static_cast<float>((2.0f - pan) * level * (yl[i] * scale));
        outR[i] += static_cast<float>(pan * level * ((Stereo ? yr : yl)[i] * scale));
    }
    s.level = _mm_cvtss_f32(at);
    s.pan = _mm_cvtss_f32(_mm_shuffle_ps(at, at, _MM_SHUFFLE(1, 1, 1, 1)));
}

// Control steps from..to-1 of one chunk from the type's frame outputs:
// level and pan ramp per control step as in runFrames.
template <bool Stereo>
inline void writeSteps(FilterState& s, const FilterStreams& st, int first, double scale, const double* yl,
                       const double* yr, const FilterIo& io, int chunk, int frames, int from, int to)
{
    for (int k = from; k < to; ++k) {
        const int begin = k * kControlFrames;
        rampStep(s, st.level[first + k], st.pan[first + k]);
        float* outL = io.outL + chunk + begin;
        float* outR = io.outR + chunk + begin;
        const int len = std::min(kControlFrames, frames - begin);
        if (len == kControlFrames)
            writeStep<Stereo, kControlFrames>(s, scale, yl + begin, yr + begin, outL, outR, len);
        else
            writeStep<Stereo>(s, scale, yl + begin, yr + begin, outL, outR, len);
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
            steps.F[k] = s.F;
            steps.damping[k] = dampingPair<T>(s.q);
            if constexpr (!kFm)
                steps.coefs[k] = pairCoefs<T, false>(_mm_set1_pd(s.F), steps.damping[k]);
        }
        constexpr double kScale = kFm ? T::kFmScale : T::kScale;
        // One channel: each step is written out while the chain runs on
        // through the next (the write waits on nothing of it).
        int written = 0;
        const auto writeBefore = [&](int k) {
            if constexpr (!kStereo) {
                writeSteps<false>(s, st, first, kScale, y[0], y[1], io, chunk, n, written, k);
                written = k;
            }
        };
        LanePipe<T, kFm>::run(s.channel[0], s.fm, steps, io.in0 + chunk, kFm ? io.in1 + chunk : nullptr, y[0], n,
                              writeBefore);
        if constexpr (kStereo)
            LanePipe<T, false>::run(s.channel[1], s.fm, steps, io.in1 + chunk, nullptr, y[1], n, [](int) {});
        writeSteps<kStereo>(s, st, first, kScale, y[0], y[1], io, chunk, n, written, count);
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
