// The effects as heard: the chorus's dry and wet gains, the limiter's soft
// curve above its threshold, the distortion's curve, and the noise, which is
// heard only through the filter's FM input, in its colour. Levels are read against
// a render of the same note with the effect neutral (no wet signal, a level
// the limiter passes, no drive), so only the effect's own gain is measured.
// Expected values come from the effects' formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "ProductParameters.h"
#include "ProductPatches.h"
#include "SoundMeasures.h"
#include "support/SignalAnalysis.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int kKey = 45;
constexpr double kFrom = 0.2; // seconds: the chorus's read heads have caught up
constexpr double kTo = 0.5;

// A note on the sine patch after `adjust` has set the row's settings.
template <typename Adjust> Stereo sineNote(Adjust adjust, double seconds = kTo)
{
    HostedProduct product(kRate);
    patch::sines(product);
    adjust(product);
    return patch::holdNote(product, kKey, seconds, seconds);
}

// ---- Chorus ----

// The chorus's gain for the dry signal at "Chorus Wet" w, "Chorus Stereo" 1 and "Chorus Dry" 1:
// g = 1 - 0.43 w - 0.19 w.
double dryGain(double wet)
{
    return 1.0 - 0.43 * wet - 0.19 * wet;
}

constexpr int kChorusWets[] = {30, 60, 100};

TEST(ProductEffects, ChorusOnsetCarriesTheDrySignalAtItsDryGain)
{
    // The shortest tap delay is a quarter of the third tap's base delay,
    // 0.25 x (1 - 0.3 x 1.44) x 2 ms, about 12.5 frames: before it only the dry signal sounds.
    constexpr double kDryOnly = 10.0 / kRate;
    for (int wet : kChorusWets) {
        SCOPED_TRACE("Chorus Wet " + std::to_string(wet) + " %");
        const Stereo dry = sineNote([](HostedProduct&) {}, kDryOnly);
        const Stereo mixed = sineNote([wet](HostedProduct& p) { p.set(host::kChorusWet, wet); }, kDryOnly);
        double sumDry = 0.0, sumMixed = 0.0;
        for (std::size_t i = 0; i < dry.left.size(); ++i) {
            sumDry += std::fabs(dry.left[i]);
            sumMixed += std::fabs(mixed.left[i]);
        }
        ASSERT_GT(sumDry, 0.0);
        EXPECT_NEAR(sumMixed / sumDry, dryGain(wet / 100.0), 1e-3);
    }
}

TEST(ProductEffects, ChorusTapsAtTheirShortestTimeAddToTheDrySignal)
{
    // "Chorus Time" 0.01 ms: every tap lies within a frame or so of the dry
    // signal, in phase with it at this pitch; each side hears two taps at
    // gain g w ("Chorus Stereo" 1), so the level is g (1 + 2 w).
    constexpr int kShortestTime = 1;
    constexpr double kDbSlack = 0.05;
    const Stereo dry = sineNote([](HostedProduct&) {});
    const double dryLevel = sound::meanLevel(sound::levelTrack(dry.left, kRate, 0.01), kFrom, kTo);
    for (int wet : kChorusWets) {
        SCOPED_TRACE("Chorus Wet " + std::to_string(wet) + " %, Chorus Time 0.01 ms");
        const Stereo mixed = sineNote([wet](HostedProduct& p) {
            p.set(host::kChorusWet, wet);
            p.set(host::kChorusTime, kShortestTime);
        });
        const double w = wet / 100.0;
        const double expected = dryGain(w) * (1.0 + 2.0 * w);
        for (const std::vector<float>* side : {&mixed.left, &mixed.right}) {
            const double level = sound::meanLevel(sound::levelTrack(*side, kRate, 0.01), kFrom, kTo);
            EXPECT_NEAR(sound::decibels(level / dryLevel), sound::decibels(expected), kDbSlack);
        }
    }
}

// ---- Limiter ----

// The limiter's gain for a peak p above its threshold 1: the envelope takes
// the peak and falls by 0.001^(1 / (0.1 fs)) at once, r = 1 / envelope,
// g = (2 - r) r; a peak of twice the threshold comes out at about 1.5.
double limitedPeak(double p)
{
    const double release = std::pow(0.001, 1.0 / (0.1 * kRate));
    const double r = 1.0 / (p * release);
    return p * (2.0 - r) * r;
}

TEST(ProductEffects, LimiterBendsPeaksAboveItsThresholdSoftly)
{
    // "Main Volume" steps of 0.2 dB are gains of 2^(1/30) each.
    constexpr int kSteps[] = {75, 90}; // about 2 and 2.8 times the threshold from a peak of 0.35
    constexpr double kShareSlack = 0.01;
    const Stereo quiet = sineNote([](HostedProduct&) {});
    const double quietPeak = sound::peak(quiet.left, kRate, kFrom, kTo);
    ASSERT_LT(quietPeak, 0.5);
    for (int steps : kSteps) {
        SCOPED_TRACE("Main Volume +" + std::to_string(steps / 5.0) + " dB");
        const Stereo loud = sineNote([steps](HostedProduct& p) { p.set(host::kMainVolume, steps); });
        const double input = quietPeak * std::exp2(steps / 30.0);
        const double expected = limitedPeak(input);
        EXPECT_NEAR(sound::peak(loud.left, kRate, kFrom, kTo), expected, kShareSlack * expected)
            << "a peak of " << input << " into the limiter";
    }
}

// ---- Distortion ----

// The shaper at drive c: k = 1 / (1 + (1 - c)^2) above c = 0.0025;
// y = (0.4 k / (|x| + 1.001 - k) + 1 - k) x.
double shaped(double x, double drive)
{
    const double e = 1.0 - drive;
    const double k = drive > 0.0025 ? 1.0 / (1.0 + e * e) : drive;
    return (0.4 * k / (std::fabs(x) + 1.001 - k) + 1.0 - k) * x;
}

// The fundamental's amplitude of a shaped sine of peak a, by Fourier's sum over one cycle.
double shapedFundamental(double a, double drive)
{
    constexpr int kPoints = 4096;
    constexpr double kTwoPi = 6.283185307179586;
    double sum = 0.0;
    for (int i = 0; i < kPoints; ++i) {
        const double phase = kTwoPi * i / kPoints;
        sum += shaped(a * std::sin(phase), drive) * std::sin(phase);
    }
    return 2.0 * sum / kPoints;
}

TEST(ProductEffects, DistortionShapesTheToneByItsCurve)
{
    // Each oscillator's level is 0.7 x 0.5 x 0.5 at "Osc Balance" 0.5: two
    // sines in phase reach the distortion with a peak of 0.35. The
    // fundamental is read: the filter after the distortion leaves it alone.
    constexpr double kInputPeak = 0.35;
    constexpr int kDrives[] = {30, 60, 100};
    constexpr double kDbSlack = 0.05;
    const Stereo clean = sineNote([](HostedProduct&) {});
    const double f0 = sound::frequency(clean.left, kRate, kFrom, kTo);
    const double cleanLevel = sound::amplitude(clean.left, f0, kRate, kFrom, kTo);
    for (int drive : kDrives) {
        SCOPED_TRACE("Drive " + std::to_string(drive) + " %");
        const Stereo driven = sineNote([drive](HostedProduct& p) { p.set(host::kDrive, drive); });
        const double expected = shapedFundamental(kInputPeak, drive / 100.0) / kInputPeak;
        const double heard = sound::amplitude(driven.left, f0, kRate, kFrom, kTo) / cleanLevel;
        EXPECT_NEAR(sound::decibels(heard), sound::decibels(expected), kDbSlack)
            << "fundamental " << heard << " of the clean one, expected " << expected;
    }
}

// ---- Noise through the filter's FM input ----

// The default controller map reaches the filter's FM source (controller 31;
// 127 is its last entry, "Noise"), its FM depth (73) and "Noise Level" (72).
constexpr int kFmSourceCc = 31;
constexpr int kFmDepthCc = 73;
constexpr int kNoiseLevelCc = 72;
constexpr int kNoiseKey = 69;
constexpr std::size_t kSpectrumSize = 32768;
constexpr double kNoiseSeconds = 2.0;
constexpr double kToneWidth = 15.0; // Hz around the tone left out of the noise

Stereo noiseNote(const char* colour, int fmDepth, int noiseLevel)
{
    HostedProduct product(kRate);
    patch::sines(product);
    product.set(host::kFilterCutoff, 8000);
    patch::setInChunk(product, patch::Chunk::Program, host::kNoiseColour, colour);
    return product.play({midi::controller(0, kFmSourceCc, 127), midi::controller(0, kFmDepthCc, fmDepth),
                         midi::controller(0, kNoiseLevelCc, noiseLevel), midi::noteOn(0.01, kNoiseKey)},
                        kNoiseSeconds);
}

// The noise of a note: power by frequency above the tone, away from the
// tone's harmonics, relative to the power of its fundamental, summed over
// half-overlapping spectra from kFrom on.
struct NoiseSpectrum {
    std::vector<double> offset;
    std::vector<double> power;

    double band(double low, double high) const
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < offset.size(); ++i)
            sum += offset[i] >= low && offset[i] < high ? power[i] : 0.0;
        return sum;
    }
};

NoiseSpectrum noiseOf(const Stereo& out)
{
    NoiseSpectrum noise;
    const double f0 = sound::frequency(out.left, kRate, kFrom, kNoiseSeconds);
    double tone = 0.0;
    for (auto start = static_cast<std::size_t>(kFrom * kRate); start + kSpectrumSize <= out.left.size() && f0 > 0.0;
         start += kSpectrumSize / 2) {
        const std::vector<double> bins = measure::spectrum(out.left, kSpectrumSize, start);
        if (noise.power.empty())
            noise.power.assign(bins.size(), 0.0);
        for (std::size_t k = 1; k < bins.size(); ++k) {
            const double hz = k * kRate / kSpectrumSize;
            const double harmonic = std::round(hz / f0);
            if (std::fabs(hz - harmonic * f0) >= kToneWidth)
                noise.power[k] += bins[k] * bins[k];
            else if (harmonic == 1.0)
                tone += bins[k] * bins[k];
        }
    }
    for (std::size_t k = 0; k < noise.power.size(); ++k) {
        noise.offset.push_back(k * kRate / kSpectrumSize - f0);
        noise.power[k] = tone > 0.0 ? noise.power[k] / tone : 0.0;
    }
    return noise;
}

TEST(ProductEffects, NoiseIsHeardOnlyThroughTheFilterFmInput)
{
    constexpr double kEverything = kRate;
    // Its own level is 0 in every block, whatever "Noise Level" says; the
    // filter takes it while "Filter FM-Depth" is above 0.
    const double quiet = noiseOf(noiseNote("White", 0, 127)).band(kToneWidth, kEverything);
    EXPECT_LT(sound::decibels(std::sqrt(quiet)), -80.0) << "noise at FM depth 0, Noise Level 100 %";
    const double heard = noiseOf(noiseNote("White", 127, 0)).band(kToneWidth, kEverything);
    EXPECT_GT(sound::decibels(std::sqrt(heard)), -60.0) << "noise at FM depth 100 %";
}

// Brown noise: two one-pole low-passes, 150 / fs and 10000 / fs, on white noise.
double brownResponse(double hz)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.14159265358979323846 * hz / kRate);
    const double k2 = 150.0 / kRate, k3 = 10000.0 / kRate;
    return std::abs(k2 / (1.0 - (1.0 - k2) * z1)) * std::abs(k3 / (1.0 - (1.0 - k3) * z1));
}

TEST(ProductEffects, BrownNoiseModulatesLessFarFromTheToneThanWhite)
{
    // The brown/white power ratio far from the tone against the one near it
    // falls with the brown colour's filters, 37.7 dB between the bands'
    // centres. The FM path (the cubic of the smoothed FM state) mixes the
    // noise with itself, so how much of that fall shows depends on the noise
    // table, which every run fills anew (the random generator starts from the
    // clock): it varies by about 10 dB from run to run. At least half of the
    // fall must show; white in brown's place would show none.
    constexpr double kNear[] = {250.0, 700.0}, kFar[] = {6500.0, 10000.0};
    constexpr int kNotes = 3;
    double white[2] = {0.0, 0.0}, brown[2] = {0.0, 0.0};
    for (int n = 0; n < kNotes; ++n) {
        for (auto [colour, sums] : {std::pair{"White", white}, std::pair{"Brown", brown}}) {
            const NoiseSpectrum noise = noiseOf(noiseNote(colour, 127, 0));
            sums[0] += noise.band(kNear[0], kNear[1]);
            sums[1] += noise.band(kFar[0], kFar[1]);
        }
    }
    const double tilt = 10.0 * std::log10((brown[1] / white[1]) / (brown[0] / white[0]));
    const double fall =
        sound::decibels(brownResponse(std::sqrt(kFar[0] * kFar[1])) / brownResponse(std::sqrt(kNear[0] * kNear[1])));
    EXPECT_LT(tilt, fall / 2.0) << "the brown colour's filters fall " << fall << " dB";
}

} // namespace
