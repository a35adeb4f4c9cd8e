#include "engine/effects/ChorusLine.h"

#include "foundation/UnitClamp.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

namespace {

constexpr int kControlFrames = 8;
constexpr int kSpareSamples = 16;
constexpr double kMinSpeed = 0.7937;
constexpr double kMaxSpeed = 1.26;

// Speed (samples per sample) that reaches the target in 8 frames, kept
// within 0.7937..1.26.
inline double chase(double target, double read)
{
    return std::clamp((target - read) * 0.125, kMinSpeed, kMaxSpeed);
}

template <bool FourHeads> inline void controlStep(ChorusHeads& h, const ChorusDelays& d, const float lfo[3])
{
    const double w = h.write;
    const double m1 = clampSafe(lfo[0], -1.0f, 1.0f) * 0.66666f;
    h.step[0] = chase(w - (1.0 + m1) * d.d, h.read[0]);
    h.step[1] = chase(w - (1.0 - m1) * d.d, h.read[1]);
    if constexpr (FourHeads) {
        const double m2 = clampSafe(lfo[1], -1.0f, 1.0f) * 0.75f;
        const double m3 = clampSafe(lfo[2], -1.0f, 1.0f) * 0.75f;
        h.step[2] = chase(w - (1.0 - m2) * d.d2, h.read[2]);
        h.step[3] = chase(w - (1.0 + m3) * d.d3, h.read[3]);
    }
}

// (1 - f) line[i] + f line[i + 1], i = floor(r), f = r - i.
inline float tap(const float* line, int mask, double r)
{
    int i = static_cast<int>(r);
    if (i > r)
        --i;
    const float f = static_cast<float>(r - i);
    return (1.0f - f) * line[i & mask] + f * line[(i + 1) & mask];
}

template <bool Stereo, bool FourHeads>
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
        float p = tap(buf, mask, h.read[1]);
        float q = tap(buf, mask, h.read[0]);
        if constexpr (FourHeads) {
            p += tap(buf, mask, h.read[3]);
            q += tap(buf, mask, h.read[2]);
        }
        outL[i] += (p * g.tapB + q * g.tapA) * g.leftScale + dryL * g.dry;
        outR[i] += (p * g.tapA + q * g.tapB) * g.rightScale + dryR * g.dry;
        for (int k = 0; k < (FourHeads ? 4 : 2); ++k)
            h.read[k] += h.step[k];
    }
    line.heads = h;
}

template <bool Stereo, bool FourHeads>
void runChorus(ChorusLine& line, const ChorusGains& gains, const ChorusDelays& delays, const float (*lfo)[3],
               const ChorusIo& io, int frames)
{
    for (int begin = 0, step = 0; begin < frames; begin += kControlFrames, ++step) {
        controlStep<FourHeads>(line.heads, delays, lfo[step]);
        runFrames<Stereo, FourHeads>(line, gains, io, begin, std::min(frames, begin + kControlFrames));
    }
    line.rebase();
}

// Indexed by [stereo input][four heads].
constexpr ChorusKernel kKernels[2][2] = {
    {&runChorus<false, false>, &runChorus<false, true>},
    {&runChorus<true, false>, &runChorus<true, true>},
};
static_assert(std::size(kKernels) == 2 && std::size(kKernels[0]) == 2, "one kernel per input layout and mode");

} // namespace

int ChorusLine::lengthFor(float sampleRate)
{
    const double fs = clampSafe(sampleRate, static_cast<float>(kMinRate), static_cast<float>(kMaxRate));
    const int minimum = 1 + static_cast<int>(0.012 * fs);
    const int reach = static_cast<int>(std::ceil(kMaxTimeSeconds * fs * kMaxReachFactor)) + kReachGuard;
    const int need = std::max(minimum, reach);
    int length = 1;
    while (length < need)
        length <<= 1;
    return length;
}

bool ChorusLine::allocate(float sampleRate)
{
    buffer.reset();
    size = 0;
    maxBaseDelay = 0.0f;
    const int length = lengthFor(sampleRate);
    buffer.reset(new (std::nothrow) float[length + kSpareSamples]());
    if (!buffer)
        return false;
    size = length;
    maxBaseDelay = static_cast<float>((size - kReachGuard) / kMaxReachFactor);
    reset();
    return true;
}

void ChorusLine::reset()
{
    heads = ChorusHeads{};
    if (buffer)
        std::fill(buffer.get(), buffer.get() + size + kSpareSamples, 0.0f);
}

void ChorusLine::alignExtraHeads()
{
    heads.read[2] = heads.read[0];
    heads.read[3] = heads.read[0];
}

void ChorusLine::rebase()
{
    if (heads.write <= kRebaseAt || size == 0)
        return;
    const int rebased = size + (heads.write & mask());
    const double shift = heads.write - rebased;
    heads.read[0] -= shift;
    heads.read[1] -= shift;
    if (heads.read[2] > 0.0001) {
        heads.read[2] -= shift;
        heads.read[3] -= shift;
    }
    for (int k = 2; k < 4; ++k) {
        if (heads.read[k] < 0.0)
            heads.read[k] += std::ceil(-heads.read[k] / size) * size;
    }
    heads.write = rebased;
}

ChorusDelays chorusDelays(float timeMs, float timeSpread, float sampleRate, float maxDelay)
{
    ChorusDelays d;
    d.d = clampSafe(timeMs * sampleRate * 0.001f, 0.0f, maxDelay);
    const float spread = clampSafe(timeSpread, 0.0f, 0.9f);
    d.d2 = (spread * 1.23f + 1.0f) * d.d;
    d.d3 = std::max(0.0f, (1.0f - spread * 1.44f) * d.d);
    return d;
}

ChorusGains chorusGains(float wet, bool invert, float stereo, float dry, float pan)
{
    const float w = invert ? -wet : wet;
    const float g = 1.0f - std::fabs(w) * 0.43f - std::fabs(w) * stereo * 0.19f;
    ChorusGains gains;
    gains.dry = g * dry;
    gains.tapA = (0.5f + stereo * 0.5f) * g * w;
    gains.tapB = (0.5f - stereo * 0.5f) * g * w;
    gains.leftScale = 1.0f - pan;
    gains.rightScale = 1.0f + pan;
    return gains;
}

ChorusKernel chorusKernel(bool stereoInput, bool fourHeads)
{
    return kKernels[stereoInput ? 1 : 0][fourHeads ? 1 : 0];
}
