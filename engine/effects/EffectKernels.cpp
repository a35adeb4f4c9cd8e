/*
 * Holds the SSE versions of the voice effects' kernels and the entry points that choose between
 * them and the AVX2 kernels of EffectKernelSets.h, using the filter groups' instruction set. The
 * distortion entries hand the shaper shapeFrames to the step drivers of EffectKernelsDistortion.h.
 * Ring modulation and the panned writer walk the block in control steps of 8 frames, ramp their
 * state toward each step's control value, and leave that state in the caller's variables for the
 * next block.
 */
#include "engine/effects/EffectKernels.h"

#include "engine/effects/EffectKernelSets.h"
#include "engine/effects/EffectKernelsDistortion.h"
#include "engine/effects/FilterKernels.h"
#include "foundation/UnitClamp.h"

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

namespace {

constexpr int kControlFrames = 8;

// y = (gain / (|x| + soft) + dry) x over frames begin..end-1, four at a
// time in the lanes of one register (the same operations per lane), the
// last ones (unless WholeFours: there are none) one by one.
template <bool InPlace, bool WholeFours = false>
[[gnu::always_inline]] inline void shapeFrames(const float* in, float* out, float k, int begin, int end)
{
    // With k = 0 the gain is 0, soft is 1.001 and dry is 1, so y = x. With k = 1 the gain is 0.4,
    // soft is 0.001 and dry is 0, so x = 0.001 gives 0.4 / 0.002 x 0.001 = 0.2.
    const float gain = k * 0.4f, soft = 1.001f - k, dry = 1.0f - k;
    int i = begin;
    const __m128 gains = _mm_set1_ps(gain), softs = _mm_set1_ps(soft), drys = _mm_set1_ps(dry);
    // Clearing the sign bit with andnot gives |x| in each lane.
    const __m128 signBit = _mm_set1_ps(-0.0f);
    // With WholeFours the loop runs while i < end, so the range's length must be a multiple of
    // four. Otherwise the loop stops before a partial group and the tail loop below finishes it.
    for (; WholeFours ? i < end : i + 4 <= end; i += 4) {
        const __m128 x = _mm_loadu_ps(in + i);
        const __m128 y =
            _mm_mul_ps(_mm_add_ps(_mm_div_ps(gains, _mm_add_ps(_mm_andnot_ps(signBit, x), softs)), drys), x);
        _mm_storeu_ps(out + i, InPlace ? y : _mm_add_ps(_mm_loadu_ps(out + i), y));
    }
    if constexpr (WholeFours)
        return;
    for (; i < end; ++i) {
        const float y = (gain / (std::fabs(in[i]) + soft) + dry) * in[i];
        if constexpr (InPlace)
            out[i] = y;
        else
            out[i] += y;
    }
}

template <int Channels>
void ringMod(RingModState& s, const float* const a[2], const float* const b[2], float* const out[2],
             const float* levelStream, const float* mixStream, int frames)
{
    for (int begin = 0, step = 0; begin < frames; begin += kControlFrames, ++step) {
        // The last step of a block may hold fewer than 8 frames. It applies only len increments,
        // and the next step measures its increment from the state reached.
        const int len = std::min(kControlFrames, frames - begin);
        // Each frame adds an eighth of the distance before it is used, so a full step ends on the
        // target. For example, a level going from 0 toward 1 runs 0.125, 0.25 and so on up to 1.
        const float levelStep = (levelStream[step] - s.level) * 0.125f;
        const float mixStep = (clampSafe(mixStream[step], 0.0f, 1.0f) - s.mix) * 0.125f;
        // Mix and level ramp side by side (lane 0 the mix, lane 1 the level),
        // frame by frame as before, in registers; the products four frames
        // at a time.
        __m128 at = _mm_setr_ps(s.mix, s.level, 0.0f, 0.0f);
        const __m128 by = _mm_setr_ps(mixStep, levelStep, 0.0f, 0.0f);
        int i = 0;
        for (; i + 4 <= len; i += 4) {
            const __m128 a1 = _mm_add_ps(at, by), a2 = _mm_add_ps(a1, by), a3 = _mm_add_ps(a2, by);
            at = _mm_add_ps(a3, by);
            // These lines transpose the four ramped pairs: mix takes lane 0 of a1, a2, a3 and the
            // new at, and level takes lane 1 of each.
            const __m128 low = _mm_unpacklo_ps(a1, a2), high = _mm_unpacklo_ps(a3, at);
            const __m128 mix = _mm_movelh_ps(low, high);
            const __m128 level = _mm_movehl_ps(high, low);
            const __m128 dry = _mm_sub_ps(_mm_set1_ps(1.0f), mix);
            for (int c = 0; c < Channels; ++c) {
                const int at4 = begin + i;
                const __m128 wet = _mm_mul_ps(mix, _mm_loadu_ps(a[c] + at4));
                // The grouping is the same as in the scalar tail, (1 - mix + mix a) b level.
                const __m128 y = _mm_mul_ps(_mm_mul_ps(_mm_add_ps(dry, wet), _mm_loadu_ps(b[c] + at4)), level);
                _mm_storeu_ps(out[c] + at4, _mm_add_ps(_mm_loadu_ps(out[c] + at4), y));
            }
        }
        for (; i < len; ++i) {
            at = _mm_add_ps(at, by);
            const float mix = _mm_cvtss_f32(at), level = _mm_cvtss_f32(_mm_shuffle_ps(at, at, _MM_SHUFFLE(1, 1, 1, 1)));
            for (int c = 0; c < Channels; ++c)
                out[c][begin + i] += (1.0f - mix + mix * a[c][begin + i]) * b[c][begin + i] * level;
        }
        // Lanes 0 and 1 after the step's last frame become the state that the next step ramps
        // from.
        s.mix = _mm_cvtss_f32(at);
        s.level = _mm_cvtss_f32(_mm_shuffle_ps(at, at, _MM_SHUFFLE(1, 1, 1, 1)));
    }
}

} // namespace

float distortionAmount(float drive)
{
    return effectkernels::amountOfDrive(drive);
}

float distortionCurve(float x, float k)
{
    return ((k * 0.4f) / (std::fabs(x) + (1.001f - k)) + (1.0f - k)) * x;
}

// When in and out are the same buffer, the in-place shaper is chosen, so y replaces the sample
// instead of being added to it.
void distortBlock(const float* in, float* out, const float* drive, int frames)
{
    using effectkernels::distortSteps;
    if (filterInstructionSet() == FilterInstructionSet::avx2)
        effectkernels::avx2::distortBlock(in, out, drive, frames);
    else if (in == out)
        distortSteps<true, shapeFrames<true>>(in, out, drive, frames);
    else
        distortSteps<false, shapeFrames<false>>(in, out, drive, frames);
}

void distortBlockAtAmount(const float* in, float* out, float k, int frames)
{
    if (filterInstructionSet() == FilterInstructionSet::avx2)
        effectkernels::avx2::distortBlockAtAmount(in, out, k, frames);
    else
        effectkernels::distortAtAmount<shapeFrames<true>, shapeFrames<false>>(in, out, k, frames);
}

DistortCopyKernel distortCopyKernel()
{
    if (filterInstructionSet() == FilterInstructionSet::avx2)
        return effectkernels::avx2::distortCopyAtAmount;
    // The SSE copy kernel is given the whole-fours shaper and the general in-place one, and both
    // write rather than add.
    return effectkernels::distortCopyAtAmount<4, shapeFrames<true, true>, shapeFrames<true>>;
}

void ringModBlock(RingModState& state, int channels, const float* const a[2], const float* const b[2],
                  float* const out[2], const float* levelStream, const float* mixStream, int frames)
{
    // Any channel count other than 2 runs one channel.
    if (filterInstructionSet() == FilterInstructionSet::avx2)
        effectkernels::avx2::ringModBlock(state, channels, a, b, out, levelStream, mixStream, frames);
    else if (channels == 2)
        ringMod<2>(state, a, b, out, levelStream, mixStream, frames);
    else
        ringMod<1>(state, a, b, out, levelStream, mixStream, frames);
}

void writePannedBlock(float& level, float& pan, const float* in, float* outL, float* outR, const float* levelStream,
                      const float* panStream, int frames)
{
    for (int begin = 0, step = 0; begin < frames; begin += kControlFrames, ++step) {
        const int end = std::min(frames, begin + kControlFrames);
        // Pan settles at pan = v + 1, where v is the step's pan value. So v = -1 gives a left gain
        // of 2 and a right gain of 0, v = 0 gives 1 on each side, and v = 1 gives a right gain of
        // 2. Each step covers a quarter of the remaining distance.
        pan = clampSafe((panStream[step] + 1.0f) * 0.25f + pan * 0.75f, 0.0f, 2.0f);
        const float levelStep = (levelStream[step] - level) * 0.125f;
        for (int i = begin; i < end; ++i) {
            // The level steps before it is used, so the last frame of a full step plays at the
            // step's target.
            level += levelStep;
            outL[i] += (2.0f - pan) * level * in[i];
            outR[i] += pan * level * in[i];
        }
    }
}
