// The output limiter's per-sample work: a one-pole high-pass that removes a
// constant offset, then a peak envelope with instant attack and a release of
// 60 dB per 100 ms that runs only while the envelope is above the threshold.
//
// Per frame:  y = x - s;  s += k y                       (each side)
//             p = max(|yl|, |yr|);  env = max(env, p)
//             env <= threshold:  out = y
//             otherwise:         env *= release;  r = threshold / env;
//                                out = (2 - r) r y       (a soft knee: a peak
//                                of twice the threshold comes out at 1.5)
#pragma once

struct LimiterState {
    double threshold = 1.0;
    double envelope = 0.1;
    double release = 1.0;      // per sample
    float offsetCoef = 0.001f; // k
    float offsetL = 0.0f;
    float offsetR = 0.0f;
    // Largest |y| of the last block (after offset removal, before the gain).
    float blockPeak = 0.0f;
};

// 0.001^(1 / (0.1 fs)): the envelope falls by 60 dB in 0.1 s.
double limiterRelease(float sampleRate);
// k = 60 / fs.
float limiterOffsetCoef(float sampleRate);

// Envelope 0.1 and both offset states 0.
void limiterReset(LimiterState& state);

// Writes (not adds) `frames` limited frames (the outputs may be the inputs).
void limitBlock(LimiterState& state, const float* inL, const float* inR, float* outL, float* outR, int frames);
// limitBlock in two parts, so that the offset removal (the one chain from
// frame to frame) can run in pieces behind the stage that writes the
// input: the offset removal over frames begin..end-1 into the outputs, and,
// once every frame's offset is removed, the block's peak and the envelope.
void removeOffset(LimiterState& state, const float* inL, const float* inR, float* outL, float* outR, int begin,
                  int end);
void limitOffsetFree(LimiterState& state, float* outL, float* outR, int frames);
