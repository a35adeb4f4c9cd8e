#include "engine/generators/WaveSet.h"

#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace waveset;

constexpr double kPi = 3.14159265358979323846;
constexpr int kOrgan1 = 6, kOrgan2 = 7, kOrgan3 = 8;

double taper(int h)
{
    const double c = std::cos((h - 1) * kPi / 768.0);
    return c * c;
}

TEST(WaveSet, ZonesAndHarmonicLimits)
{
    struct Zone {
        int note;
        int zone;
    };
    // Above note 113 the zones go on in steps of 3 up to note 128; the top
    // one serves everything above it.
    const Zone zones[] = {{0, 0},    {12, 0},   {41, 0},   {42, 1},   {44, 1},   {45, 2},
                          {62, 7},   {110, 23}, {111, 24}, {113, 24}, {114, 25}, {116, 25},
                          {117, 26}, {124, 28}, {127, 29}, {128, 29}, {200, 29}};
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.note);
        EXPECT_EQ(zoneOfNote(z.note), z.zone);
    }
    struct Limit {
        double rate;
        int zone;
        int limit;
    };
    // f(note) = 8.1757989 x 2^(note / 12), x = rate / f x 0.475. Zones 0..24:
    // L = floor(x). The top zones 25..29 (notes 116..128) keep every harmonic
    // up to x: L = floor(x) + 1, at most the zone below's, at most 2 (the
    // fundamental alone) in zone 29. At 44.1 kHz x is 3.152, 2.651, 2.229,
    // 1.874 and 1.576 there; at 96 kHz 6.862, 5.771, 4.852, 4.080 and 3.431;
    // at 22.05 kHz zone 24's x is 1.874 (nothing below 1) and zone 29's 0.788.
    const Limit limits[] = {{44100, 0, 239}, {44100, 7, 71}, {44100, 24, 3}, {96000, 24, 8}, {48000, 0, 261},
                            {44100, 25, 3},  {44100, 26, 3}, {44100, 27, 3}, {44100, 28, 2}, {44100, 29, 2},
                            {96000, 25, 7},  {96000, 26, 6}, {96000, 27, 5}, {96000, 28, 5}, {96000, 29, 2},
                            {22050, 24, 1},  {22050, 29, 1}};
    for (const Limit& l : limits) {
        SCOPED_TRACE(testing::Message() << l.rate << " Hz, zone " << l.zone);
        EXPECT_EQ(harmonicLimit(l.rate, l.zone), l.limit);
    }
}

class BuiltSet : public ::testing::TestWithParam<double> {
protected:
    static std::vector<float> table(const std::vector<float>& set, int zone, int wave)
    {
        const auto* p =
            set.data() + static_cast<std::size_t>(zone) * kFloatsPerZone + static_cast<std::size_t>(wave) * kTableSize;
        return std::vector<float>(p, p + kTableSize);
    }
};

TEST_P(BuiltSet, EveryTablePeaksAtOneAndStaysBelowItsZoneLimit)
{
    const double rate = GetParam();
    std::vector<float> set(kSetFloats, 0.0f);
    ASSERT_TRUE(buildWaveSet(set.data(), rate));
    for (int z = 0; z < kZoneCount; ++z) {
        const int limit = harmonicLimit(rate, z);
        for (int w = 0; w < kWaveCount; ++w) {
            SCOPED_TRACE(testing::Message() << kWaveNames[w] << ", zone " << z);
            const std::vector<float> t = table(set, z, w);
            const double peak = measure::peak(t);
            // The organ waves start at harmonic 2: a zone that holds the
            // fundamental alone leaves them silent.
            const bool organ = w == kOrgan1 || w == kOrgan2 || w == kOrgan3;
            if (organ && limit <= 2) {
                ASSERT_EQ(peak, 0.0);
                continue;
            }
            ASSERT_GE(peak, 0.99);
            ASSERT_LE(peak, 1.0 + 1e-6);
            const std::vector<double> h = measure::harmonicAmplitudes(t);
            double strongest = 0.0;
            for (double a : h)
                strongest = std::max(strongest, a);
            for (int k = limit; k < kTableSize / 2; ++k)
                ASSERT_LT(measure::toDb(h[static_cast<std::size_t>(k)] / strongest), -120.0) << "harmonic " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, BuiltSet, ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0));

// Harmonic ratios to the fundamental in zone 0 (which keeps harmonics up to
// 238 at 44.1 kHz): the recipe's amplitude x the taper, from the recipes as
// written, not from the code's tables.
TEST(WaveSetRecipes, HarmonicRatiosFollowTheRecipes)
{
    std::vector<float> set(kSetFloats, 0.0f);
    ASSERT_TRUE(buildWaveSet(set.data(), 44100.0));
    struct Case {
        int wave;
        int harmonic;
        double ratio; // |a(h)| / |a(1)| before the taper
    };
    const Case cases[] = {
        {0, 2, 0.0}, // Sine
        {1, 3, 1.0 / 9.0},
        {1, 2, 0.0}, // Triangle
        {2, 2, 0.5},
        {2, 100, 0.01}, // Sawtooth
        {3, 3, 1.0 / 3.0},
        {3, 2, 0.0},
        {3, 100, 0.0}, // Square1: no even harmonics
        {4, 4, 1.0 / 3.0},
        {4, 2, 0.0},
        {4, 5, 0.2},       // Square2
        {5, 9, 1.0 / 3.0}, // Square3
        {6, 1, 0.0},
        {6, 4, std::sqrt(2.0) / 2.0}, // Organ1 (to harmonic 2)
        {7, 6, 4.0 / 36.0},           // Organ2 (to harmonic 2)
        {10, 6, 1.1 / 0.5},
        {10, 7, 1.1 / (7 * 1.1)}, // RichSaw2
        {12, 40, 0.25},
        {12, 31, 1.0 / 31.0}, // RichSaw4
        {14, 3, 1.0 / 3.0},
        {14, 5, 0.7 / (1.4 * 5)}, // SawSpec2 (its fundamental is 1/0.7 too)
        {15, 4, 1.0 / 16.0},
        {15, 5, 0.2},               // VintSaw1
        {16, 16, 1.0 / (16 * 2.0)}, // VintSaw2: n^-1.25
        {20, 2, 1.0 / 8.0},         // SawBass3
        {21, 9, 1.0 / 9.0},
        {21, 10, 0.01}, // SawBass4
        {23, 8, 1.0 / 8.0},
        {23, 9, 0.0}, // SawBass6
        {26, 3, 1.0 / 0.3},
        {26, 4, 0.25}, // Spectra1
        {27, 7, 1.0 / 17.5},
        {27, 2, 1.0}, // Spectra2
        {29, 2, 0.2},
        {29, 4, 1.0 / 6.0},
        {29, 5, 0.2}, // Spectra4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kWaveNames[c.wave] << " harmonic " << c.harmonic);
        const auto* p = set.data() + static_cast<std::size_t>(c.wave) * kTableSize;
        const std::vector<double> h = measure::harmonicAmplitudes(std::vector<float>(p, p + kTableSize));
        const int reference = c.wave == 6 || c.wave == 7 ? 2 : 1; // the organ waves lack a fundamental
        const double expected = c.ratio * taper(c.harmonic) / taper(reference);
        EXPECT_NEAR(h[static_cast<std::size_t>(c.harmonic)] / h[static_cast<std::size_t>(reference)], expected,
                    1e-4 * std::max(expected, 1.0));
    }
}

TEST(WaveSet, NoBuildAtOrBelowTenKilohertz)
{
    std::vector<float> set(kSetFloats, 0.5f);
    EXPECT_FALSE(buildWaveSet(set.data(), 10000.0));
    EXPECT_EQ(set[1000], 0.5f);
}

TEST(WaveSet, MixReadsTheUpperWaveMTimesPerCycle)
{
    std::vector<float> lower(kTableSize), upper(kTableSize), out(kReadTableSize);
    for (int i = 0; i < kTableSize; ++i) {
        lower[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2 * kPi * i / kTableSize));
        upper[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2 * kPi * 3 * i / kTableSize));
    }
    mixZone(out.data(), lower.data(), 0.25f, upper.data(), 0.75f, 8);
    const std::vector<double> h =
        measure::harmonicAmplitudes(std::vector<float>(out.begin(), out.begin() + kTableSize));
    EXPECT_NEAR(h[1], 0.25, 1e-6);
    EXPECT_NEAR(h[24], 0.75, 1e-6);
    EXPECT_LT(h[3], 1e-6);
    EXPECT_EQ(out[kTableSize], out[0]); // the copy of sample 0 the oscillator reads
}

} // namespace
