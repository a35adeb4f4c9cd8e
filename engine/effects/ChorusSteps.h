// The chorus kernels written once over a lane set W (ChorusLine.cpp: SSE2,
// four frames to a register; ChorusLineAvx2.cpp: AVX2, eight).
//
// Frame by frame (runFrames), every frame writes the input to the line,
// taps it at each head's read and adds the outputs. A whole control step
// (runWholeStep) does the same work a register of frames at a time: the
// step's inputs go into the line first, then each head taps it at its
// reads of the step (each read the one before plus the speed, as frame by
// frame), then the outputs. Every lane performs the frame's operations in
// its order, so the bits are the frame-by-frame ones as long as no head
// reads a position that a later frame of the step writes: every read lies
// before the position the step's first frame writes, and after the
// positions its frames write a lap earlier. A step that does not (a head
// ahead of the input or a lap behind, a NaN read) runs frame by frame.
//
// Sources compiled for different instruction sets include this header, so
// everything in it is internal to each source and depends on W: no copy
// compiled for a wider set can stand in for another's.
#pragma once

#include "engine/effects/ChorusLine.h"

#include <iterator>

namespace chorussteps {

// The kernels of AVX2 (ChorusLineAvx2.cpp), indexed as chorusKernel's;
// call them only where AVX2 runs.
ChorusKernel avx2WholeStepKernel(bool stereoInput, bool fourHeads);

namespace {

constexpr int kControlFrames = 8;
constexpr double kMinSpeed = 0.7937;
constexpr double kMaxSpeed = 1.26;

// Speed (samples per sample) that reaches the target in 8 frames, kept
// within 0.7937..1.26 (as std::clamp: a NaN stays).
template <class W> inline double chase(double target, double read)
{
    const double v = (target - read) * 0.125;
    return v < kMinSpeed ? kMinSpeed : (kMaxSpeed < v ? kMaxSpeed : v);
}

// An LFO value within -1..1; a NaN becomes -1 (foundation's clampSafe).
template <class W> inline float lfoValue(float v)
{
    return v > -1.0f ? (v < 1.0f ? v : 1.0f) : -1.0f;
}

template <class W, bool FourHeads> inline void controlStep(ChorusHeads& h, const ChorusDelays& d, const float lfo[3])
{
    const double w = h.write;
    const double m1 = lfoValue<W>(lfo[0]) * 0.66666f;
    h.step[0] = chase<W>(w - (1.0 + m1) * d.d, h.read[0]);
    h.step[1] = chase<W>(w - (1.0 - m1) * d.d, h.read[1]);
    if constexpr (FourHeads) {
        const double m2 = lfoValue<W>(lfo[1]) * 0.75f;
        const double m3 = lfoValue<W>(lfo[2]) * 0.75f;
        h.step[2] = chase<W>(w - (1.0 - m2) * d.d2, h.read[2]);
        h.step[3] = chase<W>(w - (1.0 + m3) * d.d3, h.read[3]);
    }
}

// (1 - f) line[i] + f line[i + 1], i = floor(r), f = r - i.
template <class W> inline float tap(const float* line, int mask, double r)
{
    int i = static_cast<int>(r);
    if (i > r)
        --i;
    const float f = static_cast<float>(r - i);
    return (1.0f - f) * line[i & mask] + f * line[(i + 1) & mask];
}

template <class W, bool Stereo, bool FourHeads>
inline void runFrames(ChorusLine& line, const ChorusGains& g, const ChorusIo& io, int begin, int end)
{
    float* __restrict buf = line.samples();
    float* __restrict outL = io.outL;
    float* __restrict outR = io.outR;
    const int mask = line.mask();
    ChorusHeads h = line.heads;
    for (int i = begin; i < end; ++i) {
        const float dryL = io.inL[i];
        const float dryR = Stereo ? io.inR[i] : dryL;
        buf[h.write & mask] = Stereo ? (dryL + dryR) * 0.5f : dryL;
        ++h.write;
        float p = tap<W>(buf, mask, h.read[1]);
        float q = tap<W>(buf, mask, h.read[0]);
        if constexpr (FourHeads) {
            p += tap<W>(buf, mask, h.read[3]);
            q += tap<W>(buf, mask, h.read[2]);
        }
        outL[i] += (p * g.tapB + q * g.tapA) * g.leftScale + dryL * g.dry;
        outR[i] += (p * g.tapA + q * g.tapB) * g.rightScale + dryR * g.dry;
        for (int k = 0; k < (FourHeads ? 4 : 2); ++k)
            h.read[k] += h.step[k];
    }
    line.heads = h;
}

// The step's inputs (their mean for a stereo input) into the line at the
// write position, which moves on by a step.
template <class W, bool Stereo> inline void writeStep(ChorusLine& line, const float* inL, const float* inR)
{
    using F = typename W::F;
    float* __restrict buf = line.samples();
    const int at = line.heads.write & line.mask();
    const bool inOnePiece = at + kControlFrames <= line.length();
    float written[kControlFrames];
    for (int j = 0; j < kControlFrames; j += W::kFrames) {
        const F dryL = W::load(inL + j);
        const F mean = Stereo ? (dryL + W::load(inR + j)) * W::all(0.5f) : dryL;
        W::store(inOnePiece ? buf + at + j : written + j, mean);
    }
    for (int j = 0; !inOnePiece && j < kControlFrames; ++j)
        buf[(line.heads.write + j) & line.mask()] = written[j];
    line.heads.write += kControlFrames;
}

template <class W, bool Stereo, bool FourHeads>
bool runWholeStep(ChorusLine& line, const ChorusGains& g, const ChorusIo& io, int begin)
{
    using F = typename W::F;
    constexpr int kHeads = FourHeads ? 4 : 2;
    ChorusHeads& h = line.heads;
    typename W::Reads reads[kHeads];
    const double newest = h.write, oldest = static_cast<double>(h.write) + kControlFrames - line.length();
    for (int k = 0; k < kHeads; ++k) {
        if (!W::stepReads(h.read[k], h.step[k], oldest, newest, reads[k]))
            return false;
    }
    const float* inL = io.inL + begin;
    const float* inR = Stereo ? io.inR + begin : inL;
    writeStep<W, Stereo>(line, inL, inR);
    for (int k = 0; k < kHeads; ++k)
        h.read[k] = reads[k].next;
    const float* buf = line.samples();
    const int mask = line.mask();
    const F tapA = W::all(g.tapA), tapB = W::all(g.tapB), dry = W::all(g.dry);
    const F leftScale = W::all(g.leftScale), rightScale = W::all(g.rightScale);
    for (int j = 0; j < kControlFrames; j += W::kFrames) {
        const int group = j / W::kFrames;
        F p = W::tap(buf, mask, reads[1], group);
        F q = W::tap(buf, mask, reads[0], group);
        if constexpr (FourHeads) {
            p = p + W::tap(buf, mask, reads[3], group);
            q = q + W::tap(buf, mask, reads[2], group);
        }
        const F dryL = W::load(inL + j);
        const F dryR = Stereo ? W::load(inR + j) : dryL;
        float* outL = io.outL + begin + j;
        float* outR = io.outR + begin + j;
        W::store(outL, W::load(outL) + ((p * tapB + q * tapA) * leftScale + dryL * dry));
        W::store(outR, W::load(outR) + ((p * tapA + q * tapB) * rightScale + dryR * dry));
    }
    return true;
}

// WholeSteps: whole control steps a register of frames at a time where
// they may; else every frame alone.
template <class W, bool Stereo, bool FourHeads, bool WholeSteps>
void runChorus(ChorusLine& line, const ChorusGains& gains, const ChorusDelays& delays, const float (*lfo)[3],
               const ChorusIo& io, int frames)
{
    for (int begin = 0, step = 0; begin < frames; begin += kControlFrames, ++step) {
        controlStep<W, FourHeads>(line.heads, delays, lfo[step]);
        const int end = frames - begin < kControlFrames ? frames : begin + kControlFrames;
        if (!(WholeSteps && end - begin == kControlFrames &&
              runWholeStep<W, Stereo, FourHeads>(line, gains, io, begin)))
            runFrames<W, Stereo, FourHeads>(line, gains, io, begin, end);
        if (io.follower != nullptr)
            io.follower->writtenTo(io.follower->context, io.follower->base + end);
    }
    line.rebase();
}

// The kernels of lane set W, indexed by [stereo input][four heads].
template <class W, bool WholeSteps> struct ChorusKernels {
    static constexpr ChorusKernel kByLayout[2][2] = {
        {&runChorus<W, false, false, WholeSteps>, &runChorus<W, false, true, WholeSteps>},
        {&runChorus<W, true, false, WholeSteps>, &runChorus<W, true, true, WholeSteps>},
    };
    static_assert(std::size(kByLayout) == 2 && std::size(kByLayout[0]) == 2, "one kernel per input layout and mode");

    static ChorusKernel of(bool stereoInput, bool fourHeads)
    {
        return kByLayout[stereoInput ? 1 : 0][fourHeads ? 1 : 0];
    }
};

} // namespace
} // namespace chorussteps
