// The voice filter as heard: a harmonic-rich note through the filter, each
// harmonic's amplitude read against the same note through the fully open
// filter, gives the filter's response at the harmonics. Expected responses
// come from the filter's own formulas: the cutoff position 1 + log256(C /
// 20000), the cubic that turns it into the coefficient F = Pc^4 / 32 and
// b = (2 - F) F, the damping from "Filter Resonance", and the state-variable
// equations of each type (high = u - low - q band; band += b high; low += b
// band) evaluated as a transfer function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "ProductParameters.h"
#include "ProductPatches.h"
#include "SoundMeasures.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr int kKey = 33;      // a low note: harmonics close together
constexpr double kFrom = 0.2; // seconds: the filter's coefficient has settled
constexpr double kTo = 1.0;
constexpr double kHighestHarmonic = 12000.0; // Hz
constexpr double kAround = 4.0;              // the curve is compared from a quarter to four times a row's frequency
constexpr int kOpenCutoff = 20000;
constexpr double kDbSlack = 0.5; // at every harmonic near the cutoff
constexpr double kFrequencyShare = 0.03;

using Complex = std::complex<double>;

// ---- The filter's formulas ----

// The coefficient b for a "Filter Cutoff" in Hz, settled: F = Pc^4 / 32 x (44100 / fs).
double coefficient(int cutoffHz)
{
    const double position = 1.0 + std::log(cutoffHz / 20000.0) / std::log(256.0);
    const double d = 10.0 * std::clamp(position, 0.0, 1.0) - 5.0;
    const double pc = ((0.00082312050791077 * d + 0.0157739370387826) * d + 0.174502948013078) * d + 1.0;
    const double f = std::pow(pc, 4.0) * 0.03125 * (44100.0 / kRate);
    return (2.0 - f) * f;
}

// Damping from "Filter Resonance" R: r = 0.9 R / 100, q = 1 - (2 - r) r.
double damping(int resonance)
{
    const double r = std::clamp(0.009 * resonance, 0.0, 0.9);
    return 1.0 - (2.0 - r) * r;
}

enum class Output { Low, Band, High };

// One state-variable stage at frequency hz: input u, high scaled by g before
// band and low follow (g = 1 except in the high-pass types).
Complex stage(double b, double q, double g, Output output, double hz)
{
    const Complex z1 = std::polar(1.0, -2.0 * kPi * hz / kRate); // one sample's delay
    const Complex d = 1.0 - z1;
    const Complex denominator = d * d + g * b * b * z1 + g * q * b * z1 * d;
    switch (output) {
    case Output::Low:
        return g * b * b / denominator;
    case Output::Band:
        return g * b * d / denominator;
    default:
        return g * d * d / denominator;
    }
}

// The response of each "Filter Type" (mono kernels).
double response(int type, int cutoff, int resonance, double hz)
{
    const double b = coefficient(cutoff);
    const double q = damping(resonance);
    switch (type) {
    case host::kFilterLp12: // low of one stage
        return std::abs(stage(b, q, 1.0, Output::Low, hz));
    case host::kFilterBp12: // 1.42 x band of one stage fed 0.7 x
        return 1.42 * 0.7 * std::abs(stage(b, q, 1.0, Output::Band, hz));
    case host::kFilterHp12: // 1.42 x high of one stage fed 0.7 x, high scaled by 1 - b / 2
        return 1.42 * 0.7 * std::abs(stage(b, q, 1.0 - 0.5 * b, Output::High, hz));
    default:
        return 0.0;
    }
}

// ---- Responses and what is read from them ----

struct Response {
    std::vector<double> hz;
    std::vector<double> gain;
};

// The frequency where a falling response first drops 3 dB below `reference`,
// interpolated in dB over log frequency.
double minus3dB(const Response& r, double reference)
{
    const double level = reference / std::sqrt(2.0);
    for (std::size_t i = 1; i < r.hz.size(); ++i) {
        if (r.gain[i - 1] >= level && r.gain[i] < level) {
            const double a = sound::decibels(r.gain[i - 1] / level), c = sound::decibels(r.gain[i] / level);
            return r.hz[i - 1] * std::pow(r.hz[i] / r.hz[i - 1], a / (a - c));
        }
    }
    return -1.0;
}

std::size_t peakIndex(const Response& r)
{
    return static_cast<std::size_t>(std::max_element(r.gain.begin(), r.gain.end()) - r.gain.begin());
}

// Every hertz up to the highest harmonic read.
std::vector<double> everyHertz()
{
    std::vector<double> grid;
    for (double hz = 1.0; hz < kHighestHarmonic; hz += 1.0)
        grid.push_back(hz);
    return grid;
}

// The harmonics read for a row: a little beyond the compared span.
double readUpTo(double around)
{
    return std::min(kHighestHarmonic, 1.05 * kAround * around);
}

// The formula's response at the same frequencies.
Response expectedAt(const std::vector<double>& hz, int type, int cutoff, int resonance)
{
    Response r{hz, {}};
    for (double f : hz)
        r.gain.push_back(response(type, cutoff, resonance, f));
    return r;
}

// The same note through the filter and through the open low-pass; each
// harmonic's amplitude ratio, times the open filter's own response.
Response measuredResponse(int type, int cutoff, int resonance, double highest)
{
    HostedProduct open(kRate), shaped(kRate);
    for (HostedProduct* product : {&open, &shaped})
        product->set(host::kChorusWet, 0);
    shaped.set(host::kFilterType, type);
    shaped.set(host::kFilterCutoff, cutoff);
    shaped.set(host::kFilterResonance, resonance);
    const Stereo a = patch::holdNote(open, kKey, kTo, kTo);
    const Stereo b = patch::holdNote(shaped, kKey, kTo, kTo);
    const double f0 = sound::frequency(a.left, kRate, kFrom, kTo);
    const std::vector<double> reference = sound::harmonicAmplitudes(a.left, f0, highest, kRate, kFrom, kTo);
    const std::vector<double> filtered = sound::harmonicAmplitudes(b.left, f0, highest, kRate, kFrom, kTo);
    Response r;
    for (std::size_t n = 0; n < reference.size() && n < filtered.size(); ++n) {
        const double hz = static_cast<double>(n + 1) * f0;
        r.hz.push_back(hz);
        r.gain.push_back(filtered[n] / reference[n] * response(host::kFilterLp12, kOpenCutoff, 0, hz));
    }
    return r;
}

// Harmonics from a quarter of the characteristic frequency to four times it
// agree with the formula.
void expectCurveNear(const Response& measured, const Response& expected, double around)
{
    for (std::size_t i = 0; i < measured.hz.size(); ++i) {
        if (measured.hz[i] < around / kAround || measured.hz[i] > around * kAround)
            continue;
        EXPECT_NEAR(sound::decibels(measured.gain[i]), sound::decibels(expected.gain[i]), kDbSlack)
            << "at " << measured.hz[i] << " Hz";
    }
}

std::string rowName(const char* type, int cutoff, int resonance)
{
    return std::string(type) + ", Filter Cutoff " + std::to_string(cutoff) + ", Resonance " + std::to_string(resonance);
}

// ---- Rows ----

struct CutoffRow {
    int cutoff;
};

constexpr CutoffRow kLowPassRows[] = {{500}, {2000}, {8000}};

TEST(ProductFilter, LowPassFallsThreeDecibelsWhereItsFormulaDoes)
{
    for (const CutoffRow& row : kLowPassRows) {
        SCOPED_TRACE(rowName("LP12", row.cutoff, 0));
        // The formula's -3 dB point below its unit gain at 0 Hz.
        const double expected = minus3dB(expectedAt(everyHertz(), host::kFilterLp12, row.cutoff, 0), 1.0);
        const Response measured = measuredResponse(host::kFilterLp12, row.cutoff, 0, readUpTo(expected));
        ASSERT_FALSE(measured.hz.empty());
        const double heard = minus3dB(measured, 1.0);
        EXPECT_NEAR(heard, expected, kFrequencyShare * expected) << "-3 dB at " << heard << " Hz";
        expectCurveNear(measured, expectedAt(measured.hz, host::kFilterLp12, row.cutoff, 0), expected);
    }
}

struct ShapeRow {
    const char* name;
    int type;
    int cutoff;
    int resonance;
};

constexpr ShapeRow kPeakRows[] = {
    {"LP12", host::kFilterLp12, 2000, 60},
    {"BP12", host::kFilterBp12, 2000, 30},
};

TEST(ProductFilter, ResonantAndBandPassPeaksStandWhereTheirFormulaPutsThem)
{
    for (const ShapeRow& row : kPeakRows) {
        SCOPED_TRACE(rowName(row.name, row.cutoff, row.resonance));
        const Response dense = expectedAt(everyHertz(), row.type, row.cutoff, row.resonance);
        const Response measured =
            measuredResponse(row.type, row.cutoff, row.resonance, readUpTo(dense.hz[peakIndex(dense)]));
        ASSERT_FALSE(measured.hz.empty());
        const Response expected = expectedAt(measured.hz, row.type, row.cutoff, row.resonance);
        const std::size_t heardPeak = peakIndex(measured);
        const std::size_t formulaPeak = peakIndex(expected);
        // The loudest harmonic is the one the formula makes loudest, at its gain.
        EXPECT_EQ(measured.hz[heardPeak], expected.hz[formulaPeak]);
        EXPECT_NEAR(sound::decibels(measured.gain[heardPeak]), sound::decibels(expected.gain[formulaPeak]), kDbSlack);
        expectCurveNear(measured, expected, expected.hz[formulaPeak]);
    }
}

TEST(ProductFilter, HighPassRemovesTheLowHarmonicsAsItsFormulaDoes)
{
    constexpr int kCutoff = 2000;
    SCOPED_TRACE(rowName("HP12", kCutoff, 0));
    // The -3 dB point below the formula's gain at half the sample rate,
    // found from the top down.
    const double passband = response(host::kFilterHp12, kCutoff, 0, kRate / 2.0);
    auto fromTheTop = [](Response r) {
        std::reverse(r.hz.begin(), r.hz.end());
        std::reverse(r.gain.begin(), r.gain.end());
        return r;
    };
    const double formulaPoint = minus3dB(fromTheTop(expectedAt(everyHertz(), host::kFilterHp12, kCutoff, 0)), passband);
    const Response measured = measuredResponse(host::kFilterHp12, kCutoff, 0, readUpTo(formulaPoint));
    ASSERT_FALSE(measured.hz.empty());
    const Response expected = expectedAt(measured.hz, host::kFilterHp12, kCutoff, 0);
    const double heard = minus3dB(fromTheTop(measured), passband);
    EXPECT_NEAR(heard, formulaPoint, kFrequencyShare * formulaPoint) << "-3 dB at " << heard << " Hz";
    expectCurveNear(measured, expected, formulaPoint);
}

} // namespace
