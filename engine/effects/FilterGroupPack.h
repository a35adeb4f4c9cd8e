// Voices side by side: the filter chains of a group of voices that share a
// type and layout run in the lanes of one register, a pack of lanes at a
// time: the mono or FM chains of as many voices as the register has lanes,
// or the left and right chains of half as many stereo voices. Each lane
// performs the one-lane kernel's operations in its order (FilterKernels.cpp:
// the control step, the coefficient set-up, svfStep, clampLow, the rounding
// between the stages, the sum of the passes from 0, the level and pan
// ramps), so every voice's output is its own kernel's bit for bit; only the
// chains of different voices overlap. The voices are added to their outputs
// in their order. Voices that do not fill a pack run in a narrower one or,
// alone, through their own kernel (Group).
//
// Written once over a lane set V (FilterLanes.h); each group kernel source
// instantiates it for its own set (FilterGroupKernels.cpp: SSE2,
// FilterGroupKernelsAvx2.cpp: AVX2) and, like FilterLanes.h, keeps it
// internal.
#pragma once

#include "engine/effects/FilterLanes.h"
#include "engine/effects/FilterTypes.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <type_traits>

#include <xmmintrin.h>

namespace filterlanes {

// Each lane of a voice of its own back into its voice's state (compiled
// once, in FilterGroupKernels.cpp: it is no kernel's to inline).
void scatterPackLanes(const FilterPackLanes& from);

namespace {

using namespace filtertypes;

constexpr int kChunk = kChunkSteps * kControlFrames;
// Per-lane floats are read and written four at a time.
constexpr int kFloatSlots = 4;

using Floats = __m128;

inline Floats allFloats(float v)
{
    return _mm_set1_ps(v);
}

// clampSafe lane by lane: maxps gives its second operand for a NaN, as
// clampSafe gives the lower bound.
inline Floats clampFloats(Floats v, float lo, float hi)
{
    return _mm_min_ps(_mm_max_ps(v, allFloats(lo)), allFloats(hi));
}

template <class K> struct StagePair {
    K one;
    K two;
};

// passCoefs in lanes, the frequency coefficient f and stage 1's damping d1
// per lane: plain frames the linear maps, FM frames the straight form.
template <class V, class T, bool Fm> inline auto packCoefs(typename V::D f, typename V::D d1)
{
    using D = typename V::D;
    const D one = V::all(1.0);
    PairStraightOf<V> s1{V::all(0.0), d1, one};
    PairStraightOf<V> s2{V::all(0.0), one, one};
    if constexpr (T::kPlus) {
        const D lift = one - (one - f) * V::all(0.6666666);
        s1.b = sinePair<V, !Fm>((lift * f) * V::all(kHalfPi));
        s2.b = sinePair<V, !Fm>(f * V::all(kSixthPi));
    } else {
        D b = (V::all(2.0) - f) * f;
        if constexpr (Fm)
            b = b * V::all(0.5);
        s1.b = s2.b = b;
        if constexpr (T::kHighPass)
            s1.g = one - b * V::all(0.5);
    }
    if constexpr (Fm)
        return StagePair<PairStraightOf<V>>{s1, s2};
    else if constexpr (T::kTwoStages)
        return StagePair<PairCoefsOf<V>>{makePair<V, T::kHighPass>(s1.b, s1.d, s1.g),
                                         makePair<V, false>(s2.b, s2.d, s2.g)};
    else
        return StagePair<PairCoefsOf<V>>{makePair<V, T::kHighPass>(s1.b, s1.d, s1.g), PairCoefsOf<V>{}};
}

// Stage 1's damping: q, or 1 - 1.03 (1 - q) for LP2+.
template <class V, class T> inline typename V::D stageOneDamping(typename V::D q)
{
    if constexpr (T::kPlus)
        return V::all(1.0) - (V::all(1.0) - q) * V::all(1.03);
    else
        return q;
}

// cutoffTarget lane by lane: Pc^4 / 32 of the cutoff positions.
template <class V> inline typename V::D cutoffTargets(Floats cutoff)
{
    using D = typename V::D;
    const D x = V::toDouble(clampFloats(cutoff, 0.0f, 1.0f) * allFloats(10.0f) - allFloats(5.0f));
    const D pc = ((V::all(0.00082312050791077) * x + V::all(0.0157739370387826)) * x + V::all(0.174502948013078)) * x +
                 V::all(1.0);
    const D pc2 = pc * pc;
    return pc2 * pc2 * V::all(0.03125);
}

// The type's pass over every lane's chain; its unscaled output.
template <class V, class T, class K>
inline typename V::D typePass(LanesOf<V>& s1, LanesOf<V>& s2, typename V::D x, const StagePair<K>& k)
{
    constexpr bool kStraight = std::is_same_v<K, PairStraightOf<V>>;
    typename V::D high;
    if constexpr (kStraight)
        high = laneStep<T::kHighPass>(s1, x, k.one);
    else
        high = laneStep(s1, x, k.one);
    clampLanesAlways(s1, V::all(T::kLimit1));
    if constexpr (!T::kTwoStages) {
        return tap<T::kOut>(s1, high);
    } else {
        const typename V::D u = toSingleLanes<V>(tap<T::kFeed>(s1, high));
        if constexpr (kStraight)
            high = laneStep<false>(s2, u, k.two);
        else
            high = laneStep(s2, u, k.two);
        if constexpr (T::kLimit2 != kNoLimit)
            clampLanesAlways(s2, V::all(T::kLimit2));
        return tap<T::kOut>(s2, high);
    }
}

// The voices of one pack through the lanes, chunk by chunk of up to 64
// frames: the control steps of every lane, then per frame the type's passes
// and each lane's shares of its voice's outputs, which are added to the
// outputs voice by voice at the end of the chunk.
template <class V, class T, FilterLayout L> class Pack {
public:
    static constexpr int kLanes = V::kLanes;
    static constexpr bool kFm = L == FilterLayout::fm;
    static constexpr bool kStereo = L == FilterLayout::stereo;
    // Voices per pack: one chain each, or two (left, right) for stereo.
    static constexpr int kVoices = kStereo ? kLanes / 2 : kLanes;
    static_assert(kLanes <= kFloatSlots && kVoices >= 1, "a lane set of two or four lanes");

    // Up to kVoices voices, their lanes taken from their states; the lanes
    // of a missing voice repeat the last one's.
    Pack(const FilterGroupVoice* voices, int count)
    {
        setVoices(voices, count);
        FilterPackLanes lanes;
        gather(lanes);
        load(lanes);
    }

    // The pointers of the same voices again (their streams or buses moved);
    // the lanes stay as they are.
    void setVoices(const FilterGroupVoice* voices, int voiceCount)
    {
        count = voiceCount;
        for (int lane = 0; lane < kLanes; ++lane) {
            const FilterGroupVoice& v = voices[std::min(lane / (kStereo ? 2 : 1), count - 1)];
            laneState[lane] = v.state;
            laneSide[lane] = kStereo ? lane % 2 : 0;
            in[lane] = laneSide[lane] == 0 ? v.io.in0 : v.io.in1;
            fmIn[lane] = v.io.in1;
            streams[kCutoff][lane] = v.streams.cutoff;
            streams[kResonance][lane] = v.streams.resonance;
            streams[kLevel][lane] = v.streams.level;
            streams[kPan][lane] = v.streams.pan;
        }
        for (int v = 0; v < count; ++v) {
            output[0][v] = voices[v].io.outL;
            output[1][v] = voices[v].io.outR;
        }
        for (int side = 0; side < 2; ++side)
            oneOutput[side] = sharesOneOutput(output[side]);
    }

    // The voices' next frames; the lanes stay here for the next run.
    void run(int frames) { runInline<false>(frames); }
    // run, inline in a caller that runs many packs in turn (Full: the
    // caller's packs are full).
    template <bool Full> [[gnu::always_inline]] void runInline(int frames)
    {
        Shares shares;
        for (int chunk = 0; chunk < frames; chunk += kChunk)
            runChunk<Full>(shares, chunk, std::min(kChunk, frames - chunk));
    }

    // Each lane of a voice of its own back into its voice's state.
    void returnLanes() const
    {
        FilterPackLanes lanes;
        store(lanes);
        scatterPackLanes(lanes);
    }

private:
    using D = typename V::D;

    enum Stream { kCutoff, kResonance, kLevel, kPan, kStreams };
    // The rows of FilterPackLanes::values.
    enum Value { kFValue, kQValue, kFmValue, kRateValue, kLevelValue, kPanValue, kLevelStepValue, kPanStepValue };

    // A chunk's control steps, lane by lane.
    struct Steps {
        D F[kChunkSteps];
        D d1[kChunkSteps]; // stage 1's damping
        Floats Ffloat[kChunkSteps];
    };

    // Each lane's shares of its voice's outputs over a chunk, frame by frame.
    struct Shares {
        alignas(16) float left[kChunk][kLanes];
        alignas(16) float right[kChunk][kLanes];
    };

    // The lanes' stages, smoothed FM inputs, levels and pans.
    struct Chains {
        LanesOf<V> s1, s2;
        Floats fm, level, pan;
    };

    // Inline in run: out of line it costs more per frame.
    template <bool Full> [[gnu::always_inline]] void runChunk(Shares& shares, int chunk, int n)
    {
        const int first = chunk / kControlFrames;
        const int count = (n + kControlFrames - 1) / kControlFrames;
        Steps steps;
        for (int k = 0; k < count; ++k)
            controlStep(steps, k, first + k);
        // Locals, which the stores of the shares cannot alias, stay in registers.
        Chains c{s1, s2, fm, level, pan};
        for (int k = 0, begin = 0; begin < n; ++k, begin += kControlFrames) {
            rampStep(c, first + k);
            if (n - begin >= kControlFrames)
                frames<kControlFrames>(c, steps, shares, k, chunk, begin, kControlFrames);
            else
                frames<0>(c, steps, shares, k, chunk, begin, n - begin);
        }
        s1 = c.s1;
        s2 = c.s2;
        fm = c.fm;
        level = c.level;
        pan = c.pan;
        addShares<0, Full>(shares.left, chunk, n);
        addShares<1, Full>(shares.right, chunk, n);
    }

    // The one-lane kernel's control step in every lane: r = 0.9 resonance
    // within 0..0.9, q = 1 - (2 - r) r, F = Pc^4/32 k + 0.8 F.
    void controlStep(Steps& steps, int k, int index)
    {
        const Floats r = clampFloats(stream(kResonance, index) * allFloats(0.9f), 0.0f, 0.9f);
        q = allFloats(1.0f) - (allFloats(2.0f) - r) * r;
        const D target = cutoffTargets<V>(stream(kCutoff, index));
        F = V::toFloat(target * V::toDouble(rate) + V::toDouble(F) * V::all(0.8));
        steps.F[k] = V::toDouble(F);
        steps.Ffloat[k] = F;
        steps.d1[k] = stageOneDamping<V, T>(V::toDouble(q));
    }

    // rampStep lane by lane: the level ramps toward its stream value over
    // the next 8 frames, the pan toward (value + 1) / 4 + 0.75 pan within
    // 0.00001..1.99999.
    void rampStep(Chains& c, int index)
    {
        levelStep = (stream(kLevel, index) - c.level) * allFloats(kRampPerFrame);
        const Floats panTarget = clampFloats(
            (stream(kPan, index) + allFloats(1.0f)) * allFloats(0.25f) + c.pan * allFloats(0.75f), 0.00001f, 1.99999f);
        panStep = (panTarget - c.pan) * allFloats(kRampPerFrame);
    }

    // Frames begin..begin+count-1 of control step k (Count > 0: a fixed
    // count): the type's frames, then the panned write.
    template <int Count>
    void frames(Chains& c, const Steps& steps, Shares& shares, int k, int chunk, int begin, int count)
    {
        count = Count > 0 ? Count : count;
        [[maybe_unused]] StagePair<PairCoefsOf<V>> plain;
        if constexpr (!kFm)
            plain = packCoefs<V, T, false>(steps.F[k], steps.d1[k]);
        const Floats lvStep = levelStep, pnStep = panStep;
#pragma GCC unroll 8
        for (int i = 0; i < count; ++i) {
            const int n = chunk + begin + i;
            const D x = V::all(T::kInput) * V::toDouble(V::gather(in, n));
            // The sum of the passes starts from 0, as the one-lane kernel's.
            D sum = V::all(0.0);
            if constexpr (kFm) {
                const Floats sample = V::gather(fmIn, n);
#pragma GCC unroll 3
                for (int p = 0; p < T::kFmPasses; ++p)
                    sum = sum + typePass<V, T>(c.s1, c.s2, x, fmCoefs(c.fm, sample, steps, k));
            } else {
#pragma GCC unroll 3
                for (int p = 0; p < T::kPasses; ++p)
                    sum = sum + typePass<V, T>(c.s1, c.s2, x, plain);
            }
            c.level = c.level + lvStep;
            c.pan = c.pan + pnStep;
            write(c, sum, shares, begin + i);
        }
    }

    // An FM pass's coefficients: fm = feed x sample + (1 - feed) fm;
    // g = (0.819 fm + 1)^3 F within 0.0001..1.
    static StagePair<PairStraightOf<V>> fmCoefs(Floats& fm, Floats sample, const Steps& steps, int k)
    {
        fm = allFloats(T::kFmFeed) * sample + allFloats(1.0f - T::kFmFeed) * fm;
        const Floats lift = allFloats(0.819f) * fm + allFloats(1.0f);
        const Floats g = clampFloats(((lift * lift) * lift) * steps.Ffloat[k], 0.0001f, 1.0f);
        return packCoefs<V, T, true>(V::toDouble(g), steps.d1[k]);
    }

    // A frame's shares of the voices' outputs, lane by lane as runFrames
    // makes them: (2 - pan) level y to the left and pan level y to the
    // right, y the sum of the passes times the type's scale, rounded to
    // single precision.
    void write(const Chains& c, D sum, Shares& shares, int frame)
    {
        constexpr double kScale = kFm ? T::kFmScale : T::kScale;
        const D y = sum * V::all(kScale);
        const Floats left = (allFloats(2.0f) - c.pan) * c.level;
        const Floats right = c.pan * c.level;
        V::storeFloats(shares.left[frame], V::toFloat(V::toDouble(left) * y));
        V::storeFloats(shares.right[frame], V::toFloat(V::toDouble(right) * y));
    }

    // Adds the lanes' shares of one side to their voices' outputs of that
    // side, voice after voice (into one sum when they share the output).
    // A full pack has its voice count fixed, so the loops over the voices
    // unroll (Full: known full, without a look at the count).
    template <int Side, bool Full> void addShares(const float (*shares)[kLanes], int chunk, int n) const
    {
        if (Full || count == kVoices)
            addSharesOf<Side, kVoices>(shares, chunk, n);
        else
            addSharesOf<Side, 0>(shares, chunk, n);
    }

    // Count: the pack's voices, or 0 for `count`.
    template <int Side, int Count> void addSharesOf(const float (*shares)[kLanes], int chunk, int n) const
    {
        const int voiceCount = Count > 0 ? Count : count;
        constexpr auto laneOf = [](int v) { return kStereo ? 2 * v + Side : v; };
        float* const* outs = output[Side];
        const int whole = n - n % 4; // frames four at a time
        int i = 0;
        // Apart from the loop: its stores could alias the flag and the pointer.
        if (oneOutput[Side]) {
            float* const out = outs[0] + chunk;
            for (; i < whole; i += 4) {
                Floats lane[kLanes];
                V::framesOfLanes(shares + i, lane);
                Floats sum = _mm_loadu_ps(out + i);
                for (int v = 0; v < voiceCount; ++v)
                    sum = sum + lane[laneOf(v)];
                _mm_storeu_ps(out + i, sum);
            }
        }
        for (; i < whole; i += 4) {
            Floats lane[kLanes];
            V::framesOfLanes(shares + i, lane);
            for (int v = 0; v < voiceCount; ++v)
                _mm_storeu_ps(outs[v] + chunk + i, _mm_loadu_ps(outs[v] + chunk + i) + lane[laneOf(v)]);
        }
        for (; i < n; ++i)
            for (int v = 0; v < voiceCount; ++v)
                outs[v][chunk + i] += shares[i][laneOf(v)];
    }

    // Every voice of the pack writes to the first one's output.
    bool sharesOneOutput(float* const* outputs) const
    {
        for (int v = 1; v < count; ++v)
            if (outputs[v] != outputs[0])
                return false;
        return true;
    }

    // Control stream values at step `index`, one per lane.
    Floats stream(Stream which, int index) const
    {
        return V::gather(streams[which], index);
    }

    // Each lane's chain and its voice's values from the voice's state
    // (the lanes of no voice of their own repeat the last voice's).
    void gather(FilterPackLanes& to) const
    {
        for (int lane = 0; lane < FilterPackLanes::kLanes; ++lane) {
            if (lane >= kLanes) {
                // Beyond the register: never read as doubles; zero floats.
                for (auto& value : to.values)
                    value[lane] = 0.0f;
                to.state[lane] = nullptr;
                continue;
            }
            FilterState& s = *laneState[lane];
            const SvfChannel& c = s.channel[laneSide[lane]];
            to.chain[0][lane] = c.s1.low;
            to.chain[1][lane] = c.s1.band;
            to.chain[2][lane] = c.s2.low;
            to.chain[3][lane] = c.s2.band;
            const float values[FilterPackLanes::kValues] = {s.F,     s.q,   s.fm,        s.rate,
                                                            s.level, s.pan, s.levelStep, s.panStep};
            for (int v = 0; v < FilterPackLanes::kValues; ++v)
                to.values[v][lane] = values[v];
        }
        owners(to);
    }

    // Whose chain each lane is.
    void owners(FilterPackLanes& to) const
    {
        for (int lane = 0; lane < FilterPackLanes::kLanes; ++lane) {
            const bool own = lane < kLanes && lane / (kStereo ? 2 : 1) < count;
            to.state[lane] = own ? laneState[lane] : nullptr;
            to.side[lane] = lane < kLanes ? laneSide[lane] : 0;
        }
    }

    // The lanes' registers from `from`.
    void load(const FilterPackLanes& from)
    {
        s1 = {V::load(from.chain[0]), V::load(from.chain[1])};
        s2 = {V::load(from.chain[2]), V::load(from.chain[3])};
        const auto value = [&](Value v) { return _mm_loadu_ps(from.values[v]); };
        F = value(kFValue);
        q = value(kQValue);
        fm = value(kFmValue);
        rate = value(kRateValue);
        level = value(kLevelValue);
        pan = value(kPanValue);
        levelStep = value(kLevelStepValue);
        panStep = value(kPanStepValue);
    }

    // The lanes' registers and owners into `to`.
    void store(FilterPackLanes& to) const
    {
        owners(to);
        V::store(to.chain[0], s1.low);
        V::store(to.chain[1], s1.band);
        V::store(to.chain[2], s2.low);
        V::store(to.chain[3], s2.band);
        const auto put = [&](Value v, Floats lanes) { _mm_storeu_ps(to.values[v], lanes); };
        put(kFValue, F);
        put(kQValue, q);
        put(kFmValue, fm);
        put(kRateValue, rate);
        put(kLevelValue, level);
        put(kPanValue, pan);
        put(kLevelStepValue, levelStep);
        put(kPanStepValue, panStep);
    }

    int count = 0;
    FilterState* laneState[kLanes];
    const float* streams[kStreams][kLanes];
    float* output[2][kVoices] = {}; // per side, voice by voice
    bool oneOutput[2] = {};
    int laneSide[kLanes];
    const float* in[kLanes];
    const float* fmIn[kLanes];
    LanesOf<V> s1, s2;
    Floats F, q, fm, rate, level, pan, levelStep, panStep; // per lane
};

// A group's voices in full packs, in their order, then the voices left
// over in the narrowest way that holds them: a pack's cost per frame hardly
// depends on its width, and one mono or FM voice runs faster through its
// own kernel (the two-stage types there pipeline their stages in two
// lanes) than in a pack of idle lanes. Kept packs live in the room of a
// FilterGroupLanes, in the same order.
template <class V, class T, FilterLayout L> class Group {
public:
    static void run(const FilterGroupVoice* voices, int count, int frames, FilterGroupLanes* kept)
    {
        if (kept != nullptr) {
            runKept(voices, count, frames, *kept);
        } else {
            forEachPack(count, [&](auto type, int, int first, int n) {
                typename decltype(type)::Pack pack(voices + first, n);
                pack.run(frames);
                pack.returnLanes();
            });
        }
        runAlone(voices, count, frames);
    }

private:
    using Full = Pack<V, T, L>;
    using Narrow = Pack<typename V::Narrow, T, L>;
    static constexpr int kPerPack = Full::kVoices;
    static constexpr bool kNarrower = Narrow::kLanes < Full::kLanes;

    template <class P> struct PackType {
        using Pack = P;
        static_assert(sizeof(P) <= FilterGroupLanes::kPackBytes && alignof(P) <= alignof(FilterGroupLanes::PackRoom),
                      "a pack fits its room");
        static_assert(std::is_trivially_destructible_v<P>, "a kept pack is left as it is");
    };

    // The last voice alone, when it runs through its own kernel.
    static bool aloneAtEnd(int count) { return count % kPerPack == 1 && L != FilterLayout::stereo; }

    // each(PackType, pack index, first voice, voices) for every pack, in order.
    template <class Each> static void forEachPack(int count, Each&& each)
    {
        int pack = 0;
        int v = 0;
        for (; count - v >= kPerPack; v += kPerPack)
            each(PackType<Full>{}, pack++, v, kPerPack);
        const int rest = count - v;
        if (rest == 0 || aloneAtEnd(count))
            return;
        if (kNarrower && rest <= Narrow::kVoices)
            each(PackType<Narrow>{}, pack, v, rest);
        else
            each(PackType<Full>{}, pack, v, rest);
    }

    template <class P> static P& packIn(FilterGroupLanes& kept, int pack)
    {
        return *std::launder(reinterpret_cast<P*>(kept.packs[pack].bytes));
    }

    // The kept packs run on; they are made afresh from the voices' states
    // when they are another kernel's or of another count of voices.
    static void runKept(const FilterGroupVoice* voices, int count, int frames, FilterGroupLanes& kept)
    {
        if (kept.keeper != &Group::run || kept.voiceCount != count) {
            storeFilterGroupLanes(kept);
            forEachPack(count, [&](auto type, int pack, int first, int n) {
                new (kept.packs[pack].bytes) typename decltype(type)::Pack(voices + first, n);
            });
            kept.keeper = &Group::run;
            kept.voiceCount = count;
            kept.returnLanes = &returnKept;
        } else if (!kept.sameAddresses) {
            forEachPack(count, [&](auto type, int pack, int first, int n) {
                packIn<typename decltype(type)::Pack>(kept, pack).setVoices(voices + first, n);
            });
        }
        runFullPacks(kept, count / kPerPack, frames);
        forEachPack(count, [&](auto type, int pack, int, int n) {
            if (n < kPerPack)
                packIn<typename decltype(type)::Pack>(kept, pack).run(frames);
        });
    }

    // The first `packs` kept packs, all full, in one call (a call each
    // costs more).
    [[gnu::noinline]] static void runFullPacks(FilterGroupLanes& kept, int packs, int frames)
    {
        for (int pack = 0; pack < packs; ++pack)
            packIn<Full>(kept, pack).template runInline<true>(frames);
    }

    static void returnKept(FilterGroupLanes& kept)
    {
        forEachPack(kept.voiceCount, [&](auto type, int pack, int, int) {
            packIn<typename decltype(type)::Pack>(kept, pack).returnLanes();
        });
    }

    static void runAlone(const FilterGroupVoice* voices, int count, int frames)
    {
        if (aloneAtEnd(count)) {
            const FilterGroupVoice& v = voices[count - 1];
            filterKernel(T::kType, L)(*v.state, v.streams, v.io, frames);
        }
    }
};

// The group kernels of lane set V, by type and layout.
template <class V> class GroupKernels {
public:
    // Null for a type outside 1..9.
    static FilterGroupKernel of(int type, FilterLayout layout)
    {
        const int layoutIndex = static_cast<int>(layout);
        if (type < kFilterLp12 || type >= kFilterTypeEnd || layoutIndex < 0 || layoutIndex >= kFilterLayoutCount)
            return nullptr;
        return kRows[type - kFilterLp12].byLayout[layoutIndex];
    }

private:
    struct Row {
        FilterGroupKernel byLayout[kFilterLayoutCount];
    };

    template <class T> static constexpr Row rowOf()
    {
        return {{&Group<V, T, FilterLayout::mono>::run, &Group<V, T, FilterLayout::stereo>::run,
                 &Group<V, T, FilterLayout::fm>::run}};
    }

    // Indexed by type - 1.
    static constexpr Row kRows[] = {
        rowOf<Lp12>(), rowOf<Lp24>(), rowOf<Hp12>(), rowOf<Hp24>(),    rowOf<Bp12>(),
        rowOf<Bp24>(), rowOf<Br12>(), rowOf<Br24>(), rowOf<Lp2Plus>(),
    };
    static_assert(std::size(kRows) == kFilterTypeCount, "one kernel row per filter type");
};

} // namespace
} // namespace filterlanes
