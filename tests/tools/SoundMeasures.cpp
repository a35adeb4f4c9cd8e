/*
 * Turns times in seconds into frame indices clamped to the signal, then either hands that span to
 * the `measure` routines or computes the reading here. Pitch comes from interpolated rising zero
 * crossings and levels from windowed RMS. Harmonic amplitudes come from one Goertzel pass per
 * harmonic over a Hann-windowed copy. The tracks built by `pitchTrack` and `levelTrack` are what
 * `pitchAt`, `relativeTrack`, `meanLevel` and `crossingTime` read.
 */
#include "SoundMeasures.h"

#include <algorithm>
#include <cmath>

#include "support/SignalAnalysis.h"

namespace sound {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds to the nearest frame and clamps to [0, size], so a span running past the render's end
// shrinks instead of overrunning; 0.1 s at 44100 Hz gives frame 4410.
std::size_t frameAt(double seconds, double sampleRate, std::size_t size)
{
    const double frame = std::max(0.0, std::round(seconds * sampleRate));
    return std::min(static_cast<std::size_t>(frame), size);
}

} // namespace

double frequency(const std::vector<float>& signal, double sampleRate, double from, double to)
{
    return measure::zeroCrossingFrequency(signal, sampleRate, frameAt(from, sampleRate, signal.size()),
                                          frameAt(to, sampleRate, signal.size()));
}

PitchTrack pitchTrack(const std::vector<float>& signal, double sampleRate)
{
    PitchTrack track;
    double previous = -1.0;
    for (std::size_t i = 1; i < signal.size(); ++i) {
        // Only rising crossings count: the previous sample is negative and this one is zero or
        // above.
        if (!(signal[i - 1] < 0.0f && signal[i] >= 0.0f))
            continue;
        // Places the crossing between the two samples by linear interpolation; -0.2 then 0.6 with
        // i = 10 gives 9 + 0.2 / 0.8 = 9.25.
        const double at = static_cast<double>(i - 1) + signal[i - 1] / (signal[i - 1] - signal[i]);
        // The first crossing only sets `previous`, so a signal with fewer than two rising
        // crossings yields an empty track.
        if (previous >= 0.0) {
            track.times.push_back(0.5 * (previous + at) / sampleRate);
            track.hertz.push_back(sampleRate / (at - previous));
        }
        previous = at;
    }
    return track;
}

double pitchAt(const PitchTrack& track, double time)
{
    for (std::size_t i = 1; i < track.times.size(); ++i) {
        // Takes the first pair of readings whose times bracket `time`; a time outside the
        // readings, or a track with fewer than two, falls through to 0.
        if (track.times[i] >= time && track.times[i - 1] <= time) {
            const double share = (time - track.times[i - 1]) / (track.times[i] - track.times[i - 1]);
            return track.hertz[i - 1] + share * (track.hertz[i] - track.hertz[i - 1]);
        }
    }
    return 0.0;
}

LevelTrack levelTrack(const std::vector<float>& signal, double sampleRate, double window)
{
    // The window is a whole number of frames, at least one; 0.01 s at 44100 Hz gives 441 frames
    // and a window of exactly 0.01 s.
    const auto frames = static_cast<std::size_t>(std::max(1.0, std::round(window * sampleRate)));
    LevelTrack track{static_cast<double>(frames) / sampleRate, {}};
    // A partial window left at the end is dropped.
    for (std::size_t start = 0; start + frames <= signal.size(); start += frames)
        track.levels.push_back(measure::rms(signal, start, start + frames));
    return track;
}

LevelTrack relativeTrack(const LevelTrack& signal, const LevelTrack& reference)
{
    LevelTrack track{signal.window, {}};
    // Only the entries both tracks have are compared.
    const std::size_t n = std::min(signal.levels.size(), reference.levels.size());
    for (std::size_t i = 0; i < n; ++i)
        track.levels.push_back(reference.levels[i] > 0.0 ? signal.levels[i] / reference.levels[i] : 0.0);
    return track;
}

double meanLevel(const LevelTrack& track, double from, double to)
{
    double sum = 0.0;
    int count = 0;
    for (std::size_t i = 0; i < track.levels.size(); ++i) {
        // An entry counts when its centre lies in [from, to); with 0.01 s windows, entry 3 (centre
        // 0.035) counts for [0.03, 0.04).
        const double centre = (static_cast<double>(i) + 0.5) * track.window;
        if (centre >= from && centre < to) {
            sum += track.levels[i];
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

double crossingTime(const LevelTrack& track, double level, double from, bool rising)
{
    // Starts no lower than entry 1, because each step compares an entry with the one before it.
    const auto first = static_cast<std::size_t>(std::max(1.0, std::floor(from / track.window)));
    for (std::size_t i = first; i < track.levels.size(); ++i) {
        const double a = track.levels[i - 1];
        const double b = track.levels[i];
        // The crossing is placed between the centres of entries i - 1 and i; a = 0.2, b = 0.6,
        // level 0.4, i = 5 and 0.01 s windows give (4.5 + 0.5) × 0.01 = 0.05 s.
        if (rising ? (a < level && b >= level) : (a > level && b <= level))
            return (static_cast<double>(i) - 0.5 + (level - a) / (b - a)) * track.window;
    }
    return -1.0;
}

double amplitude(const std::vector<float>& signal, double hz, double sampleRate, double from, double to)
{
    return measure::amplitudeAt(signal, hz, sampleRate, frameAt(from, sampleRate, signal.size()),
                                frameAt(to, sampleRate, signal.size()));
}

std::vector<double> harmonicAmplitudes(const std::vector<float>& signal, double f0, double highest, double sampleRate,
                                       double from, double to)
{
    const std::size_t begin = frameAt(from, sampleRate, signal.size());
    const std::size_t end = frameAt(to, sampleRate, signal.size());
    std::vector<double> amplitudes;
    // Fewer than two frames or a non-positive f0 give no amplitudes.
    if (end <= begin + 1 || f0 <= 0.0)
        return amplitudes;
    // The windowed signal once; then one Goertzel pass per harmonic.
    const std::size_t n = end - begin;
    std::vector<double> windowed(n);
    double windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Hann window; dividing by its sum and doubling makes a unit sine read 1.
        const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n - 1));
        windowSum += w;
        windowed[i] = w * signal[begin + i];
    }
    // Harmonics f0, 2 f0, … strictly below `highest`.
    for (double hz = f0; hz < highest; hz += f0) {
        const double omega = 2.0 * kPi * hz / sampleRate;
        const double coefficient = 2.0 * std::cos(omega);
        double s1 = 0.0, s2 = 0.0;
        for (double x : windowed) {
            const double s0 = x + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // The final Goertzel state gives the component's real and imaginary parts at omega.
        const double real = s1 - s2 * std::cos(omega);
        const double imag = s2 * std::sin(omega);
        amplitudes.push_back(2.0 * std::sqrt(real * real + imag * imag) / windowSum);
    }
    return amplitudes;
}

measure::ToneLines toneLines(const std::vector<float>& signal, double f0, double sampleRate, double from, double to)
{
    constexpr std::size_t kGuardBins = 6; // the window's main lobe and a little more
    const std::size_t begin = frameAt(from, sampleRate, signal.size());
    const std::size_t end = frameAt(to, sampleRate, signal.size());
    std::size_t size = 1;
    // The largest power-of-two span that fits: a span of 10000 frames reads 8192.
    while (begin + 2 * size <= end)
        size *= 2;
    if (size < 2)
        return {};
    return measure::toneLines(measure::spectrum(signal, size, begin), f0, sampleRate, kGuardBins);
}

double peak(const std::vector<float>& signal, double sampleRate, double from, double to)
{
    return measure::peak(signal, frameAt(from, sampleRate, signal.size()), frameAt(to, sampleRate, signal.size()));
}

double largestStep(const std::vector<float>& signal, double sampleRate, double from, double to)
{
    const std::size_t end = frameAt(to, sampleRate, signal.size());
    double largest = 0.0;
    // Starts no lower than frame 1, since each step needs the sample before it.
    for (std::size_t i = std::max<std::size_t>(1, frameAt(from, sampleRate, signal.size())); i < end; ++i)
        largest = std::max(largest, std::fabs(static_cast<double>(signal[i]) - signal[i - 1]));
    return largest;
}

double decibels(double ratio)
{
    return measure::toDb(ratio);
}

} // namespace sound
