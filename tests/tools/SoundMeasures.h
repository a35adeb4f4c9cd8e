// What the sound tests read from rendered audio: pitch, levels over time,
// the times at which a level is crossed, harmonic amplitudes and the
// largest sample-to-sample step. Times are in seconds from the render start.
#pragma once

#include <cstddef>
#include <vector>

#include "support/SignalAnalysis.h"

namespace sound {

// Frequency from the rising zero crossings between two times.
double frequency(const std::vector<float>& signal, double sampleRate, double from, double to);

// Frequency period by period: one reading per pair of neighbouring rising
// zero crossings, at the time halfway between them.
struct PitchTrack {
    std::vector<double> times;
    std::vector<double> hertz;
};
PitchTrack pitchTrack(const std::vector<float>& signal, double sampleRate);
// The frequency at a time, interpolated between readings; 0 outside them.
double pitchAt(const PitchTrack& track, double time);

// RMS level in consecutive windows of about `window` seconds (a whole number
// of frames, which the track's window holds); entry i covers [i x window,
// (i + 1) x window).
struct LevelTrack {
    double window;
    std::vector<double> levels;
};
LevelTrack levelTrack(const std::vector<float>& signal, double sampleRate, double window);
// Entry by entry quotient of two tracks of the same windows (0 where the
// reference is silent): the level of a signal relative to a reference render.
LevelTrack relativeTrack(const LevelTrack& signal, const LevelTrack& reference);
// Mean of a track over a time span.
double meanLevel(const LevelTrack& track, double from, double to);
// First time from `from` on at which the track crosses `level` (upward when
// rising, else downward), interpolated between window centres; -1 if never.
double crossingTime(const LevelTrack& track, double level, double from, bool rising);

// Amplitude of the component at `hz` between two times.
double amplitude(const std::vector<float>& signal, double hz, double sampleRate, double from, double to);
// Amplitudes of the harmonics n x f0 below `highest` Hz (entry 0 is the
// fundamental), Hann-windowed between two times; a unit sine gives 1.
std::vector<double> harmonicAmplitudes(const std::vector<float>& signal, double f0, double highest, double sampleRate,
                                       double from, double to);
// The lines of a tone of fundamental f0 between two times (the longest
// power-of-two span of frames from `from` on): its strongest harmonic and
// its strongest line off the harmonics (an alias), in a windowed spectrum.
measure::ToneLines toneLines(const std::vector<float>& signal, double f0, double sampleRate, double from, double to);
// Peak magnitude between two times.
double peak(const std::vector<float>& signal, double sampleRate, double from, double to);
// Largest |x[i] - x[i-1]| between two times.
double largestStep(const std::vector<float>& signal, double sampleRate, double from, double to);

// 20 log10.
double decibels(double ratio);

} // namespace sound
