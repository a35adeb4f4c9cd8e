// Measurements for DSP tests: levels, single-frequency magnitudes, spectra
// and pitch. Signals are plain float vectors at a given sample rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace measure {

// 20 log10(x); -inf for 0.
double toDb(double linear);
double peak(const std::vector<float>& signal, std::size_t from = 0, std::size_t to = SIZE_MAX);
double rms(const std::vector<float>& signal, std::size_t from = 0, std::size_t to = SIZE_MAX);
double mean(const std::vector<float>& signal, std::size_t from = 0, std::size_t to = SIZE_MAX);
// Largest |x[i] - x[i - 1]| for i in from..to - 1 (i at least 1).
double largestStep(const std::vector<float>& signal, std::size_t from = 0, std::size_t to = SIZE_MAX);

// Amplitude of the component at hz (a unit sine gives 1.0), by Goertzel
// with a Hann window over the given range.
double amplitudeAt(const std::vector<float>& signal, double hz, double sampleRate, std::size_t from = 0,
                   std::size_t to = SIZE_MAX);

// Magnitude spectrum of the first power-of-two frames from `from` on,
// Blackman-Harris windowed and scaled so that a unit sine on a bin peaks at
// 1.0. Bin k lies at k * sampleRate / size.
std::vector<double> spectrum(const std::vector<float>& signal, std::size_t size, std::size_t from = 0);

// What a spectrum (above) holds of a tone of fundamental f0: the strongest
// bin within `guardBins` of a harmonic n f0 (n >= 1), and the strongest bin
// farther than that from every harmonic (an alias or other stray line) with
// its frequency. Bins below 20 Hz (the offset and the window's own lobe
// around it) count as neither.
struct ToneLines {
    double strongestHarmonic = 0.0;
    double strongestStray = 0.0;
    double strayHz = 0.0;
};
ToneLines toneLines(const std::vector<double>& spectrum, double f0, double sampleRate, std::size_t guardBins);

// Amplitudes of the harmonics of a signal that holds exactly one period
// (power-of-two length N), without a window: entry k is harmonic k (entry 0
// the mean), N/2 entries; a unit sine with k cycles in the signal gives 1.0 at k.
std::vector<double> harmonicAmplitudes(const std::vector<float>& cycle);

// Frequency from rising zero crossings, interpolated between samples.
double zeroCrossingFrequency(const std::vector<float>& signal, double sampleRate, std::size_t from = 0,
                             std::size_t to = SIZE_MAX);

// Counts of samples that are NaN, infinite or denormal.
struct BadSamples {
    std::size_t nans = 0;
    std::size_t infinities = 0;
    std::size_t denormals = 0;
    bool any() const { return nans + infinities + denormals != 0; }
};
BadSamples badSamples(const std::vector<float>& signal);

// A sine of the given frequency, amplitude and length.
std::vector<float> sine(double hz, double sampleRate, std::size_t frames, double amplitude = 1.0);

} // namespace measure
