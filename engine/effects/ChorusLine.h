// The chorus's delay line and read heads.
//
// Per frame the input is written at W and W advances; each read head R
// (samples, fractional) taps the line by linear interpolation. Every 8 frames
// each head gets a new speed that chases its target W - (1 +- m) D within
// 0.7937..1.26 samples per sample, m being an LFO value; in steady state a
// head therefore reads D + 8 samples behind the input.
//
// Heads 1 and 2 move around the base delay D in opposite directions (LFO 1,
// m = 0.66666 x value); in four-head mode heads 3 and 4 add the spread delays
// D2 and D3 (LFOs 2 and 3, m = 0.75 x value). Tap gains A and B send the
// heads' sums P (heads 2, 4) and Q (heads 1, 3) to the two sides:
//   left  += (P B + Q A) leftScale  + dry x dryGain
//   right += (P A + Q B) rightScale + dry x dryGain
#pragma once

#include "engine/effects/FilterKernels.h"

#include <memory>

// Delays in samples. D2 = (1.23 s + 1) D, D3 = (1 - 1.44 s) D, s the time
// spread; D3 stops at 0 so that head 4 never chases a point ahead of the input.
struct ChorusDelays {
    float d = 0.0f;
    float d2 = 0.0f;
    float d3 = 0.0f;
};

struct ChorusGains {
    float tapA = 0.0f;
    float tapB = 0.0f;
    float dry = 1.0f;
    float leftScale = 1.0f;
    float rightScale = 1.0f;
};

struct ChorusHeads {
    int write = 100;
    double read[4] = {};
    double step[4] = {}; // per frame
};

class ChorusLine {
public:
    // Longest delay a parameter can ask for, in seconds (6 ms), and the
    // furthest a head's target lies behind the input per second of it:
    // head 3 at (1 + 0.75) D2 with the largest spread, D2 = (1 + 0.9 x 1.23) D.
    static constexpr double kMaxTimeSeconds = 0.006;
    static constexpr double kMaxReachFactor = 1.75 * (1.0 + 0.9 * 1.23);
    // Beyond its target a head reads up to 8 frames (the chase) plus one
    // frame and the interpolation's second sample behind the newest input.
    static constexpr int kReachGuard = 12;
    static constexpr int kMinRate = 11025;
    static constexpr int kMaxRate = 1536000;
    // The write position is rebased once it passes this.
    static constexpr int kRebaseAt = 1000000;

    // Length for a sample rate (clamped to kMinRate..kMaxRate): the smallest
    // power of two that holds 12 ms and the furthest reach of every head.
    static int lengthFor(float sampleRate);

    // Replaces the line by a zeroed one for the rate and resets the heads;
    // false (and no line) when it cannot be allocated. Not on the audio thread.
    bool allocate(float sampleRate);
    // Write position 100, every head at 0, the line cleared.
    void reset();
    bool isReady() const { return buffer != nullptr; }
    int length() const { return size; }
    // Longest base delay D whose heads stay within the line.
    float maxDelay() const { return maxBaseDelay; }
    float* samples() { return buffer.get(); }
    int mask() const { return size - 1; }

    // Heads 3 and 4 jump to head 1 (when four-head mode begins).
    void alignExtraHeads();
    // Past kRebaseAt: W' = length + (W mod length); every head keeps its
    // distance to W (heads 3 and 4 only while head 3 is above 0.0001), and
    // heads 3 and 4 are raised by whole lengths while negative.
    void rebase();

    ChorusHeads heads;

private:
    std::unique_ptr<float[]> buffer;
    int size = 0;
    float maxBaseDelay = 0.0f;
};

// Delays from "Chorus Time" (ms), "Chorus TimeSpread" (within 0..0.9) and
// the sample rate; D is kept within the line's reach (maxDelay).
ChorusDelays chorusDelays(float timeMs, float timeSpread, float sampleRate, float maxDelay);

// Gains from "Chorus Wet" w (negated with "Invert Signal"), "Chorus Stereo"
// c, "Chorus Dry" and "Chorus Pan": g = 1 - 0.43 |w| - 0.19 |w| c;
// dry = g x Dry; A = (0.5 + c/2) g w; B = (0.5 - c/2) g w; scales 1 -+ pan.
ChorusGains chorusGains(float wet, bool invert, float stereo, float dry, float pan);

// Work that follows the chorus's output a control step at a time, so that
// a chain of its own (the limiter's offset removal) overlaps the chorus's
// work: told each time the output is written up to frame `end` of the
// block (of the kernel's frames, from frame `base` of the block on).
struct ChorusFollower {
    void (*writtenTo)(void* context, int end) = nullptr;
    void* context = nullptr;
    int base = 0;
};

struct ChorusIo {
    const float* inL = nullptr;
    const float* inR = nullptr; // stereo input only; the line gets (L + R) / 2
    float* outL = nullptr;
    float* outR = nullptr;
    const ChorusFollower* follower = nullptr; // none: nobody follows
};

// lfo[k]: the three LFO values (-1..1) of control step k (frames 8k..8k+7).
using ChorusKernel = void (*)(ChorusLine& line, const ChorusGains& gains, const ChorusDelays& delays,
                              const float (*lfo)[3], const ChorusIo& io, int frames);

// Whole control steps run four (SSE2) or eight (AVX2) frames at a time
// where no head reads a position that a later frame of the step writes;
// the bits are those of chorusFrameKernel in every instruction set. The
// set is the effects' one (filterInstructionSet), as the filter groups'.
ChorusKernel chorusKernel(bool stereoInput, bool fourHeads);
// The same in a given set; null where the set does not run.
ChorusKernel chorusKernel(bool stereoInput, bool fourHeads, FilterInstructionSet set);
// The same one frame at a time, as every step ran before; for comparison in
// tests.
ChorusKernel chorusFrameKernel(bool stereoInput, bool fourHeads);
