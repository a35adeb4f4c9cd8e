// Voices side by side: the filter chains of a group of voices that share a
// type and layout run two at a time in the two lanes of one SSE2 register
// (the mono or FM chains of two voices, or the left and right chains of one
// stereo voice). Each lane performs the one-lane kernel's operations in its
// order (FilterKernels.cpp: the control step, the coefficient set-up,
// svfStep, clampLow, the rounding between the stages, the sum of the passes
// from 0), so every voice's output is its own kernel's bit for bit; only the
// chains of different voices overlap. The voices are added to their
// outputs in their order.
#include "engine/effects/FilterLanes.h"
#include "engine/effects/FilterTypes.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace {

using namespace filtertypes;
using namespace filterlanes;

constexpr int kLanes = 2;
constexpr int kChunk = kChunkSteps * kControlFrames;

template <class K> struct StagePair {
    K one;
    K two;
};

// passCoefs in lanes, the frequency coefficient f and stage 1's damping d1
// per lane: plain frames the linear maps, FM frames the straight form.
template <class T, bool Fm> inline auto packCoefs(__m128d f, __m128d d1)
{
    const __m128d one = _mm_set1_pd(1.0);
    PairStraight s1{_mm_setzero_pd(), d1, one};
    PairStraight s2{_mm_setzero_pd(), one, one};
    if constexpr (T::kPlus) {
        const __m128d lift = _mm_sub_pd(one, _mm_mul_pd(_mm_sub_pd(one, f), _mm_set1_pd(0.6666666)));
        s1.b = sinePair<!Fm>(_mm_mul_pd(_mm_mul_pd(lift, f), _mm_set1_pd(kHalfPi)));
        s2.b = sinePair<!Fm>(_mm_mul_pd(f, _mm_set1_pd(kSixthPi)));
    } else {
        __m128d b = _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(2.0), f), f);
        if constexpr (Fm)
            b = _mm_mul_pd(b, _mm_set1_pd(0.5));
        s1.b = s2.b = b;
        if constexpr (T::kHighPass)
            s1.g = _mm_sub_pd(one, _mm_mul_pd(b, _mm_set1_pd(0.5)));
    }
    if constexpr (Fm)
        return StagePair<PairStraight>{s1, s2};
    else if constexpr (T::kTwoStages)
        return StagePair<PairCoefs>{makePair<T::kHighPass>(s1.b, s1.d, s1.g), makePair<false>(s2.b, s2.d, s2.g)};
    else
        return StagePair<PairCoefs>{makePair<T::kHighPass>(s1.b, s1.d, s1.g), PairCoefs{}};
}

// Stage 1's damping: q, or 1 - 1.03 (1 - q) for LP2+.
template <class T> inline __m128d stageOneDamping(__m128d q)
{
    if constexpr (T::kPlus) {
        const __m128d one = _mm_set1_pd(1.0);
        return _mm_sub_pd(one, _mm_mul_pd(_mm_sub_pd(one, q), _mm_set1_pd(1.03)));
    } else {
        return q;
    }
}

// The type's pass over both lanes' chains; its unscaled output.
template <class T, class K> inline __m128d typePass(Lanes& s1, Lanes& s2, __m128d x, const StagePair<K>& k)
{
    constexpr bool kStraight = std::is_same_v<K, PairStraight>;
    __m128d high;
    if constexpr (kStraight)
        high = laneStep<T::kHighPass>(s1, x, k.one);
    else
        high = laneStep(s1, x, k.one);
    clampLanesAlways(s1, _mm_set1_pd(T::kLimit1));
    if constexpr (!T::kTwoStages) {
        return tap<T::kOut>(s1, high);
    } else {
        const __m128d u = toSingleLanes(tap<T::kFeed>(s1, high));
        if constexpr (kStraight)
            high = laneStep<false>(s2, u, k.two);
        else
            high = laneStep(s2, u, k.two);
        if constexpr (T::kLimit2 != kNoLimit)
            clampLanesAlways(s2, _mm_set1_pd(T::kLimit2));
        return tap<T::kOut>(s2, high);
    }
}

// Up to two voices' control steps of one chunk, lane by lane.
struct PackSteps {
    __m128d F[kChunkSteps];
    __m128d d1[kChunkSteps]; // stage 1's damping
    __m128 Ffloat[kChunkSteps];
};

// Two chains in the lanes: a pack. Lane i reads input in[i] (and, FM, the
// FM input fm[i]) and leaves its frame outputs (the sum of the passes, not
// yet scaled) in y[frame][i].
template <class T, FilterLayout L> class Pack {
public:
    static constexpr bool kFm = L == FilterLayout::fm;

    SvfChannel* chain[kLanes];
    const float* in[kLanes];
    const float* fmIn[kLanes];
    float fmState[kLanes];
    alignas(16) double y[kChunk][kLanes];

    void run(const PackSteps& steps, int chunk, int frames)
    {
        Lanes s1{_mm_setr_pd(chain[0]->s1.low, chain[1]->s1.low), _mm_setr_pd(chain[0]->s1.band, chain[1]->s1.band)};
        Lanes s2{_mm_setr_pd(chain[0]->s2.low, chain[1]->s2.low), _mm_setr_pd(chain[0]->s2.band, chain[1]->s2.band)};
        __m128 fm = _mm_setr_ps(fmState[0], fmState[1], 0.0f, 0.0f);
        for (int k = 0, begin = 0; begin < frames; ++k, begin += kControlFrames) {
            const int count = std::min(kControlFrames, frames - begin);
            if (count == kControlFrames)
                step<kControlFrames>(s1, s2, fm, steps, k, chunk, begin, count);
            else
                step<0>(s1, s2, fm, steps, k, chunk, begin, count);
        }
        store(s1, s2, fm);
    }

private:
    // Frames begin..begin+count-1 of control step k (Count > 0: a fixed count).
    template <int Count>
    void step(Lanes& s1, Lanes& s2, __m128& fm, const PackSteps& steps, int k, int chunk, int begin, int count)
    {
        count = Count > 0 ? Count : count;
        [[maybe_unused]] StagePair<PairCoefs> plain;
        if constexpr (!kFm)
            plain = packCoefs<T, false>(steps.F[k], steps.d1[k]);
#pragma GCC unroll 8
        for (int i = 0; i < count; ++i) {
            const int n = chunk + begin + i;
            const __m128d x = _mm_mul_pd(_mm_set1_pd(T::kInput), _mm_cvtps_pd(inputs(in, n)));
            // The sum of the passes starts from 0, as the one-lane kernel's.
            __m128d sum = _mm_setzero_pd();
            if constexpr (kFm) {
                const __m128 sample = inputs(fmIn, n);
#pragma GCC unroll 3
                for (int p = 0; p < T::kFmPasses; ++p)
                    sum = _mm_add_pd(sum, typePass<T>(s1, s2, x, fmCoefs(fm, sample, steps, k)));
            } else {
#pragma GCC unroll 3
                for (int p = 0; p < T::kPasses; ++p)
                    sum = _mm_add_pd(sum, typePass<T>(s1, s2, x, plain));
            }
            _mm_store_pd(y[begin + i], sum);
        }
    }

    // Frame n of both lanes' signals, in the low two floats.
    static __m128 inputs(const float* const (&from)[kLanes], int n)
    {
        return _mm_unpacklo_ps(_mm_load_ss(from[0] + n), _mm_load_ss(from[1] + n));
    }

    // An FM pass's coefficients: fm = feed x sample + (1 - feed) fm;
    // g = (0.819 fm + 1)^3 F within 0.0001..1 (maxps gives its second
    // operand for a NaN, as clampSafe gives the lower bound).
    static StagePair<PairStraight> fmCoefs(__m128& fm, __m128 sample, const PackSteps& steps, int k)
    {
        fm = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(T::kFmFeed), sample), _mm_mul_ps(_mm_set1_ps(1.0f - T::kFmFeed), fm));
        const __m128 lift = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.819f), fm), _mm_set1_ps(1.0f));
        const __m128 raw = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(lift, lift), lift), steps.Ffloat[k]);
        const __m128 g = _mm_min_ps(_mm_max_ps(raw, _mm_set1_ps(0.0001f)), _mm_set1_ps(1.0f));
        return packCoefs<T, true>(_mm_cvtps_pd(g), steps.d1[k]);
    }

    void store(const Lanes& s1, const Lanes& s2, __m128 fm)
    {
        alignas(16) double v[4][kLanes];
        _mm_store_pd(v[0], s1.low);
        _mm_store_pd(v[1], s1.band);
        _mm_store_pd(v[2], s2.low);
        _mm_store_pd(v[3], s2.band);
        alignas(16) float f[4];
        _mm_store_ps(f, fm);
        for (int lane = 0; lane < kLanes; ++lane) {
            chain[lane]->s1.low = v[0][lane];
            chain[lane]->s1.band = v[1][lane];
            chain[lane]->s2.low = v[2][lane];
            chain[lane]->s2.band = v[3][lane];
            fmState[lane] = f[lane];
        }
    }
};

// The control steps of a chunk for one voice, as the one-lane kernel makes
// them: r = 0.9 resonance within 0..0.9, q = 1 - (2 - r) r,
// F = Pc^4/32 k + 0.8 F.
inline void voiceSteps(FilterState& s, const FilterStreams& st, int first, int count, float* F, float* q)
{
    for (int k = 0; k < count; ++k) {
        const float r = clampSafe(st.resonance[first + k] * 0.9f, 0.0f, 0.9f);
        s.q = 1.0f - (2.0f - r) * r;
        s.F = static_cast<float>(cutoffTarget(st.cutoff[first + k]) * s.rate + s.F * 0.8);
        F[k] = s.F;
        q[k] = s.q;
    }
}

// The panned write of a pack's chunk, lane by lane: the level and pan ramp
// toward their stream values at every control step (rampStep), and per
// frame the lane's share of its voice's outputs, (2 - pan) level y to the
// left and pan level y to the right, is rounded to single precision (as
// the one-lane kernel does). Then each voice's shares are added to its
// outputs, the voices in order.
class PackWrite {
public:
    // Frames of control step `step`, from the pack's frame outputs y.
    void step(FilterState& a, FilterState& b, const double (*y)[kLanes], double scale, int begin, int count)
    {
        __m128 at = _mm_setr_ps(a.level, b.level, a.pan, b.pan);
        const __m128 by = _mm_setr_ps(a.levelStep, b.levelStep, a.panStep, b.panStep);
        const __m128d scales = _mm_set1_pd(scale);
        for (int n = begin; n < begin + count; ++n) {
            at = _mm_add_ps(at, by);
            const __m128 pan = _mm_movehl_ps(at, at);
            const __m128 left = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(2.0f), pan), at);
            const __m128 right = _mm_mul_ps(pan, at);
            const __m128d ys = _mm_mul_pd(_mm_load_pd(y[n]), scales);
            _mm_storel_pi(reinterpret_cast<__m64*>(toLeft[n]), _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(left), ys)));
            _mm_storel_pi(reinterpret_cast<__m64*>(toRight[n]), _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(right), ys)));
        }
        alignas(16) float v[4];
        _mm_store_ps(v, at);
        b.level = v[1];
        b.pan = v[3];
        a.level = v[0];
        a.pan = v[2];
    }

    // out[i] += lane's share (left or right) for i below n; Lane -1: lane
    // 0's, then lane 1's (two voices with one output).
    template <int Lane> void add(float* __restrict out, bool left, int n) const
    {
        const float(*shares)[kLanes] = left ? toLeft : toRight;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128 a = _mm_load_ps(shares[i]), b = _mm_load_ps(shares[i + 2]);
            const __m128 lane0 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 lane1 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
            __m128 sum = _mm_loadu_ps(out + i);
            if constexpr (Lane != 1)
                sum = _mm_add_ps(sum, lane0);
            if constexpr (Lane != 0)
                sum = _mm_add_ps(sum, lane1);
            _mm_storeu_ps(out + i, sum);
        }
        for (; i < n; ++i) {
            if constexpr (Lane != 1)
                out[i] += shares[i][0];
            if constexpr (Lane != 0)
                out[i] += shares[i][1];
        }
    }

private:
    alignas(16) float toLeft[kChunk][kLanes];
    alignas(16) float toRight[kChunk][kLanes];
};

// Up to two voices (mono or FM: one chain each; stereo: one voice, two
// chains) through one pack, chunk by chunk.
template <class T, FilterLayout L> void runPack(const FilterGroupVoice* voices, int count, int frames)
{
    constexpr bool kStereo = L == FilterLayout::stereo;
    constexpr double kOutScale = L == FilterLayout::fm ? T::kFmScale : T::kScale;
    // A lone voice takes both lanes: the second lane repeats the first.
    const FilterGroupVoice* laneVoice[kLanes] = {&voices[0], &voices[kStereo ? 0 : count - 1]};
    FilterState s[kLanes] = {*laneVoice[0]->state, *laneVoice[1]->state};
    Pack<T, L> pack;
    for (int lane = 0; lane < kLanes; ++lane) {
        const int side = kStereo ? lane : 0;
        pack.chain[lane] = &s[kStereo ? 0 : lane].channel[side];
        pack.in[lane] = side == 0 ? laneVoice[lane]->io.in0 : laneVoice[lane]->io.in1;
        pack.fmIn[lane] = laneVoice[lane]->io.in1;
        pack.fmState[lane] = s[lane].fm;
    }
    const int voicesInPack = kStereo ? 1 : count;
    const int other = voicesInPack - 1; // the voice of lane 1
    PackWrite write;
    for (int chunk = 0; chunk < frames; chunk += kChunk) {
        const int n = std::min(kChunk, frames - chunk);
        const int first = chunk / kControlFrames;
        const int steps = (n + kControlFrames - 1) / kControlFrames;
        float F[kLanes][kChunkSteps], q[kLanes][kChunkSteps];
        for (int v = 0; v < voicesInPack; ++v)
            voiceSteps(s[v], laneVoice[v]->streams, first, steps, F[v], q[v]);
        PackSteps packSteps;
        for (int k = 0; k < steps; ++k) {
            packSteps.F[k] = _mm_setr_pd(F[0][k], F[other][k]);
            packSteps.Ffloat[k] = _mm_setr_ps(F[0][k], F[other][k], 0.0f, 0.0f);
            packSteps.d1[k] = stageOneDamping<T>(_mm_setr_pd(q[0][k], q[other][k]));
        }
        pack.run(packSteps, chunk, n);
        for (int k = 0; k < steps; ++k) {
            for (int v = 0; v < voicesInPack; ++v)
                rampStep(s[v], laneVoice[v]->streams.level[first + k], laneVoice[v]->streams.pan[first + k]);
            const int begin = k * kControlFrames;
            write.step(s[0], s[other], pack.y, kOutScale, begin, std::min(kControlFrames, n - begin));
        }
        const FilterIo& a = laneVoice[0]->io;
        const FilterIo& b = laneVoice[1]->io;
        if (voicesInPack > 1 && a.outL == b.outL && a.outR == b.outR) {
            write.add<-1>(a.outL + chunk, true, n);
            write.add<-1>(a.outR + chunk, false, n);
            continue;
        }
        write.add<0>(a.outL + chunk, true, n);
        write.add<kStereo ? 1 : 0>(a.outR + chunk, false, n);
        if (voicesInPack > 1) {
            write.add<1>(b.outL + chunk, true, n);
            write.add<1>(b.outR + chunk, false, n);
        }
    }
    for (int v = 0; v < voicesInPack; ++v) {
        s[v].fm = pack.fmState[v];
        *laneVoice[v]->state = s[v];
    }
}

template <class T, FilterLayout L> void runGroup(const FilterGroupVoice* voices, int count, int frames)
{
    constexpr int kPerPack = L == FilterLayout::stereo ? 1 : kLanes;
    for (int v = 0; v < count; v += kPerPack)
        runPack<T, L>(voices + v, std::min(kPerPack, count - v), frames);
}

struct KernelRow {
    FilterGroupKernel byLayout[kFilterLayoutCount];
};

template <class T> constexpr KernelRow groupKernelsOf()
{
    return {{&runGroup<T, FilterLayout::mono>, &runGroup<T, FilterLayout::stereo>, &runGroup<T, FilterLayout::fm>}};
}

// Indexed by type - 1.
constexpr KernelRow kGroupKernels[] = {
    groupKernelsOf<Lp12>(), groupKernelsOf<Lp24>(), groupKernelsOf<Hp12>(),
    groupKernelsOf<Hp24>(), groupKernelsOf<Bp12>(), groupKernelsOf<Bp24>(),
    groupKernelsOf<Br12>(), groupKernelsOf<Br24>(), groupKernelsOf<Lp2Plus>(),
};
static_assert(std::size(kGroupKernels) == kFilterTypeCount, "one kernel row per filter type");

} // namespace

FilterGroupKernel filterGroupKernel(int type, FilterLayout layout)
{
    const int layoutIndex = static_cast<int>(layout);
    if (type < kFilterLp12 || type >= kFilterTypeEnd || layoutIndex < 0 || layoutIndex >= kFilterLayoutCount)
        return nullptr;
    return kGroupKernels[type - kFilterLp12].byLayout[layoutIndex];
}
