#include "engine/effects/LimiterKernel.h"

#include "framework/SafeDivide.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

double limiterRelease(float sampleRate)
{
    return std::pow(0.001, safeDivideD(1.0, static_cast<double>(sampleRate) * 0.1));
}

float limiterOffsetCoef(float sampleRate)
{
    return safeDivide(60.0f, sampleRate);
}

void limiterReset(LimiterState& state)
{
    state.envelope = 0.1;
    state.offsetL = 0.0f;
    state.offsetR = 0.0f;
}

namespace {

// The largest max(|yl|, |yr|) of the frames and `from`, four frames at a
// time; a NaN counts as nothing, as std::max(peak, p) has it.
float peakOf(const float* yl, const float* yr, int frames, float from)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    // maxps(x, y) is x > y ? x : y: its second operand wherever a NaN is.
    __m128 peak = _mm_set1_ps(from);
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_and_ps(_mm_loadu_ps(yl + i), magnitude), r = _mm_and_ps(_mm_loadu_ps(yr + i), magnitude);
        peak = _mm_max_ps(_mm_max_ps(r, l), peak);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, peak);
    float p = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    for (; i < frames; ++i)
        p = std::max(p, std::max(std::fabs(yl[i]), std::fabs(yr[i])));
    return p;
}

// The envelope frame by frame over the offset-free frames y in the outputs.
void applyEnvelope(LimiterState& state, float* outL, float* outR, int frames)
{
    const double threshold = state.threshold, release = state.release;
    double envelope = state.envelope;
    for (int i = 0; i < frames; ++i) {
        const float yl = outL[i], yr = outR[i];
        const float p = std::max(std::fabs(yl), std::fabs(yr));
        if (p > envelope)
            envelope = p;
        if (envelope <= threshold)
            continue;
        envelope *= release;
        const float r = static_cast<float>(threshold / envelope);
        const float g = (2.0f - r) * r;
        outL[i] = g * yl;
        outR[i] = g * yr;
    }
    state.envelope = envelope;
}

// One frame's offset removal on both sides, left in lane 0 and right in
// lane 1: y = x - s; s += k y.
inline __m128 removeOffsetFrame(__m128 x, __m128& s, __m128 k)
{
    const __m128 y = _mm_sub_ps(x, s);
    s = _mm_add_ps(s, _mm_mul_ps(k, y));
    return y;
}

} // namespace

void limitBlock(LimiterState& state, const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    removeOffset(state, inL, inR, outL, outR, 0, frames);
    limitOffsetFree(state, outL, outR, frames);
}

// The offset removal alone: the one chain from frame to frame. Both sides
// share the lanes of one register, four frames to a round of loads and
// stores, so that the loop holds few instructions per link of the chain
// and the work after it gets into the processor's window while it waits.
void removeOffset(LimiterState& state, const float* inL, const float* inR, float* outL, float* outR, int begin, int end)
{
    const __m128 k = _mm_set1_ps(state.offsetCoef);
    __m128 s = _mm_setr_ps(state.offsetL, state.offsetR, 0.0f, 0.0f);
    int i = begin;
    for (; i + 4 <= end; i += 4) {
        const __m128 l = _mm_loadu_ps(inL + i), r = _mm_loadu_ps(inR + i);
        const __m128 lr01 = _mm_unpacklo_ps(l, r), lr23 = _mm_unpackhi_ps(l, r);
        const __m128 y0 = removeOffsetFrame(lr01, s, k);
        const __m128 y1 = removeOffsetFrame(_mm_movehl_ps(lr01, lr01), s, k);
        const __m128 y2 = removeOffsetFrame(lr23, s, k);
        const __m128 y3 = removeOffsetFrame(_mm_movehl_ps(lr23, lr23), s, k);
        const __m128 y01 = _mm_movelh_ps(y0, y1), y23 = _mm_movelh_ps(y2, y3);
        _mm_storeu_ps(outL + i, _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(outR + i, _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    for (; i < end; ++i) {
        const __m128 y = removeOffsetFrame(_mm_unpacklo_ps(_mm_load_ss(inL + i), _mm_load_ss(inR + i)), s, k);
        _mm_store_ss(outL + i, y);
        _mm_store_ss(outR + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    state.offsetL = _mm_cvtss_f32(s);
    state.offsetR = _mm_cvtss_f32(_mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 1, 1)));
}

void limitOffsetFree(LimiterState& state, float* outL, float* outR, int frames)
{
    state.blockPeak = peakOf(outL, outR, frames, 0.0f);
    // The envelope only rises to the block's peak while it stays within
    // the threshold; then every frame is its y as it stands.
    const double settled = state.blockPeak > state.envelope ? state.blockPeak : state.envelope;
    if (settled <= state.threshold) {
        state.envelope = settled;
        return;
    }
    applyEnvelope(state, outL, outR, frames);
}
