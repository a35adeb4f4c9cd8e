// LFO waveforms as breakpoint tables, the segment arithmetic that walks them,
// the random waveforms and the LFO's delay/attack/decay gain envelope. All
// state is plain data; LFOSimp_c and LFO_c read their parameters into
// LfoClock and call these functions.
#pragma once

#include "engine/modulators/ModCells.h"

#include <cstdint>

enum LfoWave { kLfoSine, kLfoTriangle, kLfoSaw, kLfoSquare, kLfoNoise, kLfoSampleHold, kLfoWaveCount };

// One breakpoint: the segment up to it lasts `duration` percent of the cycle
// and ends at `level` fiftieths (-50..50 is -1..1); `half` 0 for the first
// half of the cycle, 1 for the second (symmetry stretches them apart).
struct LfoPoint {
    int duration;
    int level;
    int half;
};

struct LfoWaveform {
    static constexpr int kMaxPoints = 16;
    int count;
    LfoPoint points[kMaxPoints];
};

extern const LfoWaveform kLfoWaveforms[kLfoWaveCount];

// Waveform names as the "Waveform" list shows them, 6 characters each.
extern const char kLfoWaveList[];

constexpr bool isRandomWave(int wave)
{
    return wave == kLfoNoise || wave == kLfoSampleHold;
}

// What a segment's length depends on, read from the parameters whenever a
// segment starts.
struct LfoClock {
    double cycleTicks = 0.0; // ticks per cycle without rate modulation: (fs/8) / rate
    float symmetry = 0.5f;   // share of the cycle taken by the first half
    float timeFactor = 1.0f; // product of the modulator's time factors
};

// The running waveform.
struct LfoWaveState {
    int wave = kLfoTriangle;
    int index = 0;       // current point
    float target = 0.0f; // level at the segment's end
    int ticksLeft = 0;
    float level = 0.0f;
    float slope = 0.0f;   // per tick
    float carry = 0.0f;   // fractional tick kept for the next segment
    float rateMod = 0.0f; // r: the rate is multiplied by 2^(2r)
    int randomPos = 0;
};

// Length of point i's segment: cycleTicks x 2^(-2r) x timeFactor x duration/100
// (x 2 symmetry for the first half, x 2 (1 - symmetry) for the second) plus
// the carry; the fraction is carried on, the whole ticks returned.
int lfoSegmentTicks(LfoWaveState& w, const LfoClock& clock, int point);

// Starts the segment that ends at point i. Zero-length points are jumps: the
// level moves to them at once and the next point is tried. The cycle starts
// at level 0. When every point is a jump the LFO holds for 8 ticks.
void lfoStartSegment(LfoWaveState& w, const LfoClock& clock, int point);

// Byte b of the random table as a level: b / 255 x 2 - 1.
float lfoRandomLevel(std::uint8_t b);

// Next random value, eight per cycle: "Noise " ramps to it (hold false),
// "Sam&Ho" jumps to it and holds (hold true).
void lfoNextRandom(LfoWaveState& w, const LfoClock& clock, const std::uint8_t* table256, bool hold);

// Positions a drawn waveform at phase x (0..1 of the cycle).
void lfoFindPhase(LfoWaveState& w, const LfoClock& clock, float x);

// Positions a random waveform at phase x of the random table (noise
// interpolates between two values, sample-and-hold holds).
void lfoRandomPhase(LfoWaveState& w, const LfoClock& clock, const std::uint8_t* table256, float x, bool interpolate);

// Changes the rate modulation to r mid-segment: the ticks left scale by
// 2^(2 (old r - r)) and the slope is recomputed to reach the same end level.
void lfoRescale(LfoWaveState& w, float r);

// The gain envelope of LFO_c: 0 delay, 1 attack, 2 decay, 3 off.
struct LfoGain {
    int stage = 3;
    float gain = 0.0f;
    float target = 0.0f;
    float slope = 0.0f; // per tick
    int ticksLeft = kNoFurtherSegment;
};

// Ticks of delay, attack and decay; decayHolds when "Decay" is infinite.
struct LfoGainTimes {
    int ticks[3] = {0, 0, 0};
    bool decayHolds = false;
};

// Enters gain stage s; stages without ticks are skipped (the gain jumps to
// their target); past the decay the gain is 0 for good.
void lfoSetGainStage(LfoGain& g, const LfoGainTimes& times, int stage);

// The next piece for the voice: waveform times gain as one straight segment
// up to whichever of the two ends first. Advances both by its ticks.
ModCells lfoEmit(LfoWaveState& w, LfoGain& g);
