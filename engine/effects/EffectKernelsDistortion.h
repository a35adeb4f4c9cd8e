// The distortion's block loop, written once for each instruction set's
// source (EffectKernels.cpp: SSE2, EffectKernelsAvx2.cpp: AVX2), which
// instantiates it with its own shaper inlined: a block needs no call per
// run of steps. Like FilterGroupPack.h, everything here is internal to the
// source that includes it, so no code compiled for AVX2 can stand in for
// the SSE2 code that runs everywhere.
#pragma once

namespace effectkernels {
namespace {

constexpr int kDistortionStepFrames = 8;

// distortionAmount (EffectKernels.h): the drive clamped to 0..1 (NaN to
// 0); above 0.0025, (1 - e^2) / (1 - e^4) with e = 1 - drive.
inline float amountOfDrive(float drive)
{
    const float c = drive > 0.0f ? (drive < 1.0f ? drive : 1.0f) : 0.0f;
    if (c > 0.0025f) {
        const float e = 1.0f - c;
        const float e2 = e * e;
        return (1.0f - e2) / (1.0f - e2 * e2);
    }
    return c;
}

using ShapeFrames = void (*)(const float* in, float* out, float k, int begin, int end);

// Frames begin..end-1 at the amount k through Shape(in, out, k, begin, end),
// which replaces (InPlace) or adds.
template <bool InPlace, ShapeFrames Shape>
[[gnu::always_inline]] inline void distortRun(const float* in, float* out, float k, int begin, int end)
{
    if (k == 0.0f) {
        // (0 / (|x| + 1.001) + 1) x is x: nothing to compute.
        if constexpr (!InPlace) {
            for (int i = begin; i < end; ++i)
                out[i] += in[i];
        }
        return;
    }
    Shape(in, out, k, begin, end);
}

// distortBlockAtAmount (EffectKernels.h).
template <ShapeFrames InPlace, ShapeFrames Added> void distortAtAmount(const float* in, float* out, float k, int frames)
{
    if (in == out)
        distortRun<true, InPlace>(in, out, k, 0, frames);
    else
        distortRun<false, Added>(in, out, k, 0, frames);
}

// distortCopyKernel (EffectKernels.h): Replace writes y wherever out is;
// Whole writes it over whole registers of Width frames, with no checks for
// a tail: a bank's piece is whole registers and costs one check past them.
template <int Width, ShapeFrames Whole, ShapeFrames Replace>
void distortCopyAtAmount(const float* in, float* out, float k, int frames)
{
    if (k == 0.0f) {
        for (int i = 0; i < frames; ++i)
            out[i] = in[i];
        return;
    }
    const int whole = frames & -Width;
    Whole(in, out, k, 0, whole);
    if (whole < frames)
        Replace(in, out, k, whole, frames);
}

// distortBlock: each run of steps with one drive value through
// Shape(in, out, k, begin, end), which replaces (InPlace) or adds.
template <bool InPlace, ShapeFrames Shape>
void distortSteps(const float* in, float* out, const float* drive, int frames)
{
    for (int begin = 0, step = 0; begin < frames;) {
        // The drive stream mostly holds one value for a whole block: the
        // steps after this one with the same value shape with the same k.
        int next = step + 1;
        while (next * kDistortionStepFrames < frames && drive[next] == drive[step])
            ++next;
        const int end = next * kDistortionStepFrames < frames ? next * kDistortionStepFrames : frames;
        distortRun<InPlace, Shape>(in, out, amountOfDrive(drive[step]), begin, end);
        begin = end;
        step = next;
    }
}

} // namespace
} // namespace effectkernels
