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

} // namespace

void limitBlock(LimiterState& state, const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    // The offset removal alone: the one chain from frame to frame, short,
    // so that the work after it overlaps its waits.
    const float k = state.offsetCoef;
    float sl = state.offsetL, sr = state.offsetR;
    for (int i = 0; i < frames; ++i) {
        const float yl = inL[i] - sl;
        const float yr = inR[i] - sr;
        sl += k * yl;
        sr += k * yr;
        outL[i] = yl;
        outR[i] = yr;
    }
    state.offsetL = sl;
    state.offsetR = sr;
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
