/*
 * Implements the measure functions in double precision. Range measures clamp the end to the
 * signal's size. amplitudeAt runs a Hann-windowed Goertzel recursion. spectrum windows a block and
 * runs the in-place radix-2 fft, and toneLines splits that output into harmonic and stray lines.
 * harmonicAmplitudes uses the same fft without a window.
 */
#include "support/SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace measure {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Lets callers pass SIZE_MAX for the end; from is not clamped, so a start past the end leaves an
// empty range.
std::size_t clampEnd(const std::vector<float>& signal, std::size_t to)
{
    return std::min(to, signal.size());
}

// In-place iterative radix-2 transform: n must be a power of two, and sizes 0 and 1 pass through
// unchanged.
void fft(std::vector<std::complex<double>>& data)
{
    const std::size_t n = data.size();
    // Bit reversal: j holds i's reversed index, incremented from the top bit down; for n = 8, i =
    // 1 gives j = 4 and i = 3 gives j = 6, and swapping only when i < j moves each pair once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    // Each stage merges transforms of half its length, the twiddle w turning by e^(-2πi/length)
    // for each k.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * kPi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += length) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> even = data[i + k];
                const std::complex<double> odd = data[i + k + length / 2] * w;
                data[i + k] = even + odd;
                data[i + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}

} // namespace

double toDb(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

double peak(const std::vector<float>& signal, std::size_t from, std::size_t to)
{
    double result = 0.0;
    for (std::size_t i = from; i < clampEnd(signal, to); ++i)
        result = std::max(result, std::fabs(static_cast<double>(signal[i])));
    return result;
}

double largestStep(const std::vector<float>& signal, std::size_t from, std::size_t to)
{
    double result = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < clampEnd(signal, to); ++i)
        result = std::max(result, std::fabs(static_cast<double>(signal[i]) - signal[i - 1]));
    return result;
}

double rms(const std::vector<float>& signal, std::size_t from, std::size_t to)
{
    const std::size_t end = clampEnd(signal, to);
    if (end <= from)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < end; ++i)
        sum += static_cast<double>(signal[i]) * signal[i];
    return std::sqrt(sum / static_cast<double>(end - from));
}

double mean(const std::vector<float>& signal, std::size_t from, std::size_t to)
{
    const std::size_t end = clampEnd(signal, to);
    if (end <= from)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < end; ++i)
        sum += signal[i];
    return sum / static_cast<double>(end - from);
}

double amplitudeAt(const std::vector<float>& signal, double hz, double sampleRate, std::size_t from, std::size_t to)
{
    const std::size_t end = clampEnd(signal, to);
    // At least two samples are needed, since the window divides by n - 1.
    if (end <= from + 1)
        return 0.0;
    const std::size_t n = end - from;
    const double w = 2.0 * kPi * hz / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Hann window; dividing by its sum (about n/2) restores the level it removes, and the
        // factor 2 turns the one-sided magnitude into the sine's amplitude.
        const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n - 1));
        windowSum += window;
        const double s0 = signal[from + i] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double real = s1 - s2 * std::cos(w);
    const double imag = s2 * std::sin(w);
    return 2.0 * std::sqrt(real * real + imag * imag) / windowSum;
}

std::vector<double> spectrum(const std::vector<float>& signal, std::size_t size, std::size_t from)
{
    std::vector<std::complex<double>> data(size);
    double windowSum = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        const double x = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(size);
        // Periodic four-term Blackman-Harris window over size points.
        const double window = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        windowSum += window;
        // Frames past the signal's end count as zero.
        const double sample = from + i < signal.size() ? signal[from + i] : 0.0;
        data[i] = sample * window;
    }
    fft(data);
    std::vector<double> magnitudes(size / 2);
    for (std::size_t k = 0; k < size / 2; ++k)
        magnitudes[k] = 2.0 * std::abs(data[k]) / windowSum;
    return magnitudes;
}

ToneLines toneLines(const std::vector<double>& spectrum, double f0, double sampleRate, std::size_t guardBins)
{
    constexpr double kLowestHz = 20.0;
    ToneLines lines;
    // An empty spectrum or an f0 that is not positive, NaN included, yields all zeros.
    if (spectrum.empty() || !(f0 > 0.0))
        return lines;
    // The spectrum holds size/2 bins, so a bin spans sampleRate/size: 4096 bins at 48000 Hz are
    // about 5.86 Hz each.
    const double binHz = sampleRate / (2.0 * static_cast<double>(spectrum.size()));
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        const double hz = static_cast<double>(k) * binHz;
        if (hz < kLowestHz)
            continue;
        // Nearest harmonic, at least the first: with f0 = 440, a bin at 1000 Hz rounds to 2 × 440
        // = 880, 120 Hz away, so it is stray unless guardBins × binHz reaches 120.
        const double nearestHarmonic = std::max(1.0, std::round(hz / f0)) * f0;
        if (std::fabs(hz - nearestHarmonic) <= static_cast<double>(guardBins) * binHz) {
            lines.strongestHarmonic = std::max(lines.strongestHarmonic, spectrum[k]);
        } else if (spectrum[k] > lines.strongestStray) {
            lines.strongestStray = spectrum[k];
            lines.strayHz = hz;
        }
    }
    return lines;
}

std::vector<double> harmonicAmplitudes(const std::vector<float>& cycle)
{
    const std::size_t n = cycle.size();
    std::vector<std::complex<double>> data(cycle.begin(), cycle.end());
    fft(data);
    std::vector<double> amplitudes(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k)
        amplitudes[k] = (k == 0 ? 1.0 : 2.0) * std::abs(data[k]) / static_cast<double>(n);
    return amplitudes;
}

double zeroCrossingFrequency(const std::vector<float>& signal, double sampleRate, std::size_t from, std::size_t to)
{
    const std::size_t end = clampEnd(signal, to);
    double first = -1.0, last = -1.0;
    std::size_t crossings = 0;
    for (std::size_t i = from + 1; i < end; ++i) {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f) {
            // Linear interpolation of the zero: -0.2 at sample 10 then 0.6 gives 10 + 0.2/0.8 =
            // 10.25.
            const double at = static_cast<double>(i - 1) + signal[i - 1] / (signal[i - 1] - signal[i]);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // Divides whole periods by their span: 5 crossings spanning 400 samples at 48000 Hz give 4 ×
    // 48000 / 400 = 480 Hz.
    return static_cast<double>(crossings - 1) * sampleRate / (last - first);
}

BadSamples badSamples(const std::vector<float>& signal)
{
    BadSamples result;
    for (float x : signal) {
        if (std::isnan(x))
            ++result.nans;
        else if (std::isinf(x))
            ++result.infinities;
        else if (x != 0.0f && std::fabs(x) < std::numeric_limits<float>::min())
            ++result.denormals;
    }
    return result;
}

std::vector<float> sine(double hz, double sampleRate, std::size_t frames, double amplitude)
{
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(i) / sampleRate));
    return out;
}

} // namespace measure
