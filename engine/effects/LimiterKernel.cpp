#include "engine/effects/LimiterKernel.h"

#include "framework/SafeDivide.h"

#include <algorithm>
#include <cmath>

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

void limitBlock(LimiterState& state, const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    const double threshold = state.threshold, release = state.release;
    const float k = state.offsetCoef;
    double envelope = state.envelope;
    float sl = state.offsetL, sr = state.offsetR, blockPeak = 0.0f;
    for (int i = 0; i < frames; ++i) {
        const float yl = inL[i] - sl;
        const float yr = inR[i] - sr;
        sl += k * yl;
        sr += k * yr;
        const float p = std::max(std::fabs(yl), std::fabs(yr));
        blockPeak = std::max(blockPeak, p);
        if (p > envelope)
            envelope = p;
        if (envelope <= threshold) {
            outL[i] = yl;
            outR[i] = yr;
            continue;
        }
        envelope *= release;
        const float r = static_cast<float>(threshold / envelope);
        const float g = (2.0f - r) * r;
        outL[i] = g * yl;
        outR[i] = g * yr;
    }
    state.envelope = envelope;
    state.offsetL = sl;
    state.offsetR = sr;
    state.blockPeak = blockPeak;
}
