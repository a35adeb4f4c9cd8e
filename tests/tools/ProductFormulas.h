// The product's own figures, written out independently of its code: what a
// key, a pitch offset or a curved envelope stage should sound like. The
// sound tests compare the rendered audio with these.
#pragma once

#include <vector>

namespace formula {

// Twelve-tone equal temperament: key 69 at 440 Hz.
double equalTempered(double key);
// A tuning file's note line: cents above note 0 (8.1758 Hz).
double fromCents(double cents);
// The pitch curve of the oscillators: Q(m)^4 with the cubic Q, about 2^(4m)
// (a pitch offset m in units of 48 semitones).
double pitchRatio(double m);
// Its inverse: the offset m (within -1.25..1.25) whose pitch ratio is `ratio`.
double pitchOffsetOf(double ratio);
// Interval from `reference` to `hz` in cents.
double cents(double hz, double reference);

// One curved stage of an envelope or the glide ramp as the modulators draw
// it: linear segments between breakpoints, each at a control tick (8 frames).
struct Breakpoint {
    double tick;
    double level;
};
using Stage = std::vector<Breakpoint>;

// A stage from `start` to `target` over `ticks` control ticks with curve c
// (1 straight; below 1 fast first; above 1 slow first), at control rate
// `tickRate` (sample rate / 8): segments of about 12.5 ms, at most 32.
Stage curvedStage(double start, double target, int ticks, double c, double tickRate);
// Control ticks of a stage time: int(seconds x tickRate), at least 1.
int stageTicks(double seconds, double tickRate);
// Level of a stage after `tick` ticks (the target after its end).
double levelAt(const Stage& stage, double tick);
// First tick at which the stage reaches `level` (crossing in its direction).
double tickOfLevel(const Stage& stage, double level);

} // namespace formula
