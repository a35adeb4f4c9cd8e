// Small per-sample kernels of the voice effects: the distortion's shaper,
// the ring modulator's mix and the mono-to-stereo writer with level and pan.
// Control values arrive one per 8 frames; the frame after a control value
// is the first to use it.
#pragma once

// The shaper's amount k of a drive value c (clamped to 0..1): above 0.0025,
// (1 - e^2) / (1 - e^4) with e = 1 - c, that is 1 / (1 + e^2), from 0.5 just
// above 0.0025 to 1 at c = 1; otherwise c itself.
float distortionAmount(float drive);

// y = ((0.4 k) / (|x| + (1.001 - k)) + (1 - k)) x. k = 0 is the identity;
// at k = 1 small inputs gain 400 and large ones approach a magnitude of 0.4.
float distortionCurve(float x, float k);

// Shapes `frames` samples with one drive value per 8 frames. With in == out
// y replaces the sample; otherwise y is added to out. Steps whose k is 0
// leave the samples bit-identical without dividing.
void distortBlock(const float* in, float* out, const float* drive, int frames);
// distortBlock with one amount k (distortionAmount of the drive) for every
// frame: the samples of a drive stream that holds one value over the block.
void distortBlockAtAmount(const float* in, float* out, float k, int frames);
// A kernel that writes to `out` the samples distortBlockAtAmount leaves in
// place, shaped from `in` (which keeps its samples): for a reader that shapes
// a bus as it copies it. distortCopyKernel gives the instruction set's in
// use, for a caller that asks once for many calls while the set stays.
using DistortCopyKernel = void (*)(const float* in, float* out, float k, int frames);
DistortCopyKernel distortCopyKernel();

// A steady distortion's work handed to the one reader of its bus: the first
// `frames` samples shaped at `amount` (distortCopyKernel), the rest as they are.
struct SteadyShaping {
    float amount = 0.0f;
    int frames = 0;
};

// Ring modulator: level and mix ramp over each 8 frames toward the step's
// level value and mix value (clamped to 0..1).
struct RingModState {
    float level = 0.0f;
    float mix = 0.0f;
};

// out += (1 - mix + mix a) b level on each of `channels` (1 or 2) channels:
// mix 0 passes b at the level, mix 1 gives a x b.
void ringModBlock(RingModState& state, int channels, const float* const a[2], const float* const b[2],
                  float* const out[2], const float* levelStream, const float* mixStream, int frames);

// Mono to stereo with level and pan. Each 8 frames: pan = (pan value + 1) / 4
// + 0.75 pan, clamped to 0..2 and applied at once; the level ramps toward the
// level value. Each frame: left += (2 - pan) level x; right += pan level x.
void writePannedBlock(float& level, float& pan, const float* in, float* outL, float* outR, const float* levelStream,
                      const float* panStream, int frames);
