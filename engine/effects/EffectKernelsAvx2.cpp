// The shaper and the ring modulator with AVX2: eight frames, a whole
// control step, to a register. This source alone is compiled for AVX2 and
// everything in it is internal, so no function compiled here can stand in
// for the SSE2 code that runs everywhere. Lane by lane the operations are
// those of EffectKernels.cpp, each rounding as its SSE2 twin; no fused
// multiply-add.
#include "engine/effects/EffectKernelSets.h"
#include "engine/effects/EffectKernelsDistortion.h"

#include <immintrin.h>

namespace effectkernels::avx2 {

namespace {

constexpr int kControlFrames = 8;

// clampSafe's own copy: nothing inline may be shared with other sources.
inline float clampUnit(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// y = (gain / (|x| + soft) + dry) x, replacing out or added to it.
template <bool InPlace> struct Shaper {
    explicit Shaper(float k) : gain(k * 0.4f), soft(1.001f - k), dry(1.0f - k) {}

    template <class F, class Ops> F shape(F x, Ops ops) const
    {
        return ops.mul(ops.add(ops.div(ops.all(gain), ops.add(ops.magnitude(x), ops.all(soft))), ops.all(dry)), x);
    }
    template <class F, class Ops> void write(float* out, F y, Ops ops) const
    {
        ops.store(out, InPlace ? y : ops.add(ops.load(out), y));
    }

    float gain, soft, dry;
};

// The operations on eight, four and one float.
struct Eight {
    static __m256 all(float v) { return _mm256_set1_ps(v); }
    static __m256 load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, __m256 v) { _mm256_storeu_ps(p, v); }
    static __m256 add(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
    static __m256 mul(__m256 a, __m256 b) { return _mm256_mul_ps(a, b); }
    static __m256 div(__m256 a, __m256 b) { return _mm256_div_ps(a, b); }
    static __m256 magnitude(__m256 x) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); }
};
struct Four {
    static __m128 all(float v) { return _mm_set1_ps(v); }
    static __m128 load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, __m128 v) { _mm_storeu_ps(p, v); }
    static __m128 add(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
    static __m128 mul(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
    static __m128 div(__m128 a, __m128 b) { return _mm_div_ps(a, b); }
    static __m128 magnitude(__m128 x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }
};
struct One : Four {
    static __m128 all(float v) { return _mm_set_ss(v); }
    static __m128 load(const float* p) { return _mm_load_ss(p); }
    static void store(float* p, __m128 v) { _mm_store_ss(p, v); }
    static __m128 add(__m128 a, __m128 b) { return _mm_add_ss(a, b); }
    static __m128 mul(__m128 a, __m128 b) { return _mm_mul_ss(a, b); }
    static __m128 div(__m128 a, __m128 b) { return _mm_div_ss(a, b); }
};

template <bool InPlace>
[[gnu::always_inline]] inline void shapeFrames(const float* in, float* out, float k, int begin, int end)
{
    const Shaper<InPlace> shaper(k);
    int i = begin;
    for (; i + 8 <= end; i += 8)
        shaper.write(out + i, shaper.shape(Eight::load(in + i), Eight{}), Eight{});
    for (; i + 4 <= end; i += 4)
        shaper.write(out + i, shaper.shape(Four::load(in + i), Four{}), Four{});
    for (; i < end; ++i)
        shaper.write(out + i, shaper.shape(One::load(in + i), One{}), One{});
}

// shapeFrames<true> over whole registers of eight frames. The shaper's
// factors are made lane by lane from k (each lane rounds as the scalar
// Shaper): fewer steps than making them once and spreading them.
[[gnu::always_inline]] inline void shapeEights(const float* in, float* out, float k, int begin, int end)
{
    const __m256 amount = _mm256_set1_ps(k);
    const __m256 gain = _mm256_mul_ps(amount, _mm256_set1_ps(0.4f));
    const __m256 soft = _mm256_sub_ps(_mm256_set1_ps(1.001f), amount);
    const __m256 dry = _mm256_sub_ps(_mm256_set1_ps(1.0f), amount);
    for (int i = begin; i < end; i += 8) {
        const __m256 x = Eight::load(in + i);
        Eight::store(out + i, Eight::mul(Eight::add(Eight::div(gain, Eight::add(Eight::magnitude(x), soft)), dry), x));
    }
}

// Four frames of the mix and level ramps, frame after frame as in the SSE2
// kernel (lane 0 the mix, lane 1 the level), parted into four mixes and
// four levels.
struct FourRamps {
    __m128 mix, level;
};

inline FourRamps rampFour(__m128& at, __m128 by)
{
    const __m128 a1 = _mm_add_ps(at, by), a2 = _mm_add_ps(a1, by), a3 = _mm_add_ps(a2, by);
    at = _mm_add_ps(a3, by);
    const __m128 low = _mm_unpacklo_ps(a1, a2), high = _mm_unpacklo_ps(a3, at);
    return {_mm_movelh_ps(low, high), _mm_movehl_ps(high, low)};
}

template <int Channels>
void ringMod(RingModState& s, const float* const a[2], const float* const b[2], float* const out[2],
             const float* levelStream, const float* mixStream, int frames)
{
    for (int begin = 0, step = 0; begin < frames; begin += kControlFrames, ++step) {
        const int len = frames - begin < kControlFrames ? frames - begin : kControlFrames;
        const float levelStep = (levelStream[step] - s.level) * 0.125f;
        const float mixStep = (clampUnit(mixStream[step]) - s.mix) * 0.125f;
        if (len < kControlFrames) {
            // The last, partial step frame by frame.
            for (int i = begin; i < begin + len; ++i) {
                s.mix += mixStep;
                s.level += levelStep;
                for (int c = 0; c < Channels; ++c)
                    out[c][i] += (1.0f - s.mix + s.mix * a[c][i]) * b[c][i] * s.level;
            }
            continue;
        }
        __m128 at = _mm_setr_ps(s.mix, s.level, 0.0f, 0.0f);
        const __m128 by = _mm_setr_ps(mixStep, levelStep, 0.0f, 0.0f);
        const FourRamps first = rampFour(at, by);
        const FourRamps second = rampFour(at, by);
        const __m256 mix = _mm256_set_m128(second.mix, first.mix);
        const __m256 level = _mm256_set_m128(second.level, first.level);
        const __m256 dry = _mm256_sub_ps(_mm256_set1_ps(1.0f), mix);
        for (int c = 0; c < Channels; ++c) {
            const __m256 wet = _mm256_mul_ps(mix, _mm256_loadu_ps(a[c] + begin));
            const __m256 y =
                _mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(dry, wet), _mm256_loadu_ps(b[c] + begin)), level);
            _mm256_storeu_ps(out[c] + begin, _mm256_add_ps(_mm256_loadu_ps(out[c] + begin), y));
        }
        s.mix = _mm_cvtss_f32(at);
        s.level = _mm_cvtss_f32(_mm_shuffle_ps(at, at, _MM_SHUFFLE(1, 1, 1, 1)));
    }
}

} // namespace

void distortBlock(const float* in, float* out, const float* drive, int frames)
{
    if (in == out)
        distortSteps<true, shapeFrames<true>>(in, out, drive, frames);
    else
        distortSteps<false, shapeFrames<false>>(in, out, drive, frames);
}

void distortBlockAtAmount(const float* in, float* out, float k, int frames)
{
    distortAtAmount<shapeFrames<true>, shapeFrames<false>>(in, out, k, frames);
}

void distortCopyAtAmount(const float* in, float* out, float k, int frames)
{
    effectkernels::distortCopyAtAmount<8, shapeEights, shapeFrames<true>>(in, out, k, frames);
}

void ringModBlock(RingModState& state, int channels, const float* const a[2], const float* const b[2],
                  float* const out[2], const float* levelStream, const float* mixStream, int frames)
{
    if (channels == 2)
        ringMod<2>(state, a, b, out, levelStream, mixStream, frames);
    else
        ringMod<1>(state, a, b, out, levelStream, mixStream, frames);
}

} // namespace effectkernels::avx2
