/*
 * Tests a noise generator's white, pink and brown modes by rendering mono audio and checking the
 * mean, RMS, spectral slope, internal state, readiness and heap use. NoiseRig wires one generator
 * to a fake host, one parameter row, an amplitude stream, a one-channel bus, a random function and
 * a sample rate, then starts a note so that play can render at once. The fixture refills the
 * shared noise table from randomA before every test, so a test that overwrites the table, as the
 * pink one does, leaves no trace in the next. bandPower turns rendered samples into an average
 * spectral power per band.
 */
#include "engine/generators/OscNoiseWPB.h"

#include "engine/support/EngineHarness.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace enginetest;

// Two independent 15-bit sequences (the C library's range).
std::uint32_t sSeedA = 1, sSeedB = 2;
int randomA()
{
    // The state wraps modulo 2^32 through unsigned overflow, so the sequence is fixed by the seed
    // alone.
    sSeedA = sSeedA * 1103515245u + 12345u;
    // Keeps bits 16 to 30, so results lie in 0..32767.
    return static_cast<int>((sSeedA >> 16) & 0x7FFF);
}
int randomB()
{
    sSeedB = sSeedB * 214013u + 2531011u;
    return static_cast<int>((sSeedB >> 16) & 0x7FFF);
}

class NoiseRig {
public:
    explicit NoiseRig(int mode, float rate = 44100.0f, noise::RandomFn rnd = randomA)
    {
        noise.bindGenerator(&host);
        noise.defineParas(set, 1);
        noise.setValue(0, OscNoiseWPB_c::kMode, mode);
        noise.setAmplitudeStream(amp.data(), ControlStream::kTicks);
        noise.setOutputs(&out, 0);
        noise.setRandom(rnd);
        noise.setSampleRate(rate);
        noise.noteOn(0, Note_c(60, 100), false);
    }

    std::vector<float> play(int frames)
    {
        return renderMono(out, frames, [&](int n) { noise.render(n); });
    }

    FakeModuleHost host;
    ParaSet_c* set = nullptr;
    OscNoiseWPB_c noise;
    ControlStream amp{1.0f};
    TestBus out{1};
};

class Noise : public ::testing::Test {
protected:
    void SetUp() override { OscNoiseWPB_c::fillNoiseTable(randomA); }
};

// Mean power of a signal's spectrum between two frequencies, averaged over
// consecutive 4096-frame windows.
double bandPower(const std::vector<float>& s, double rate, double lo, double hi)
{
    constexpr std::size_t kSize = 4096;
    double sum = 0.0;
    int count = 0;
    // Only whole windows count; 441000 frames give 107 windows and the last 2872 frames are
    // dropped.
    for (std::size_t from = 0; from + kSize <= s.size(); from += kSize) {
        const std::vector<double> bins = measure::spectrum(s, kSize, from);
        for (std::size_t k = 0; k < bins.size(); ++k) {
            // Bin k sits at k x rate / 4096; at 44100 Hz bin 10 is about 107.7 Hz.
            const double hz = static_cast<double>(k) * rate / kSize;
            if (hz >= lo && hz < hi) {
                sum += bins[k] * bins[k];
                ++count;
            }
        }
    }
    // A band with no bin in it yields 0 rather than dividing by zero.
    return count > 0 ? sum / count : 0.0;
}

TEST_F(Noise, NoColourCarriesAnOffset)
{
    struct Case {
        int mode;
        double maxMean;
    };
    // Brown noise gets a bound five times looser on its mean than white and pink.
    const Case cases[] = {{OscNoiseWPB_c::kWhite, 1e-3}, {OscNoiseWPB_c::kPink, 1e-3}, {OscNoiseWPB_c::kBrown, 5e-3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        NoiseRig rig(c.mode);
        const std::vector<float> s = rig.play(441000);
        EXPECT_LT(std::fabs(measure::mean(s)), c.maxMean);
        EXPECT_GT(measure::rms(s), 0.05);
        EXPECT_FALSE(measure::badSamples(s).any());
    }
}

TEST_F(Noise, BrownFallsTowardsHighFrequencies)
{
    NoiseRig rig(OscNoiseWPB_c::kBrown);
    const std::vector<float> s = rig.play(441000);
    const double low = bandPower(s, 44100.0, 100.0, 200.0);
    const double high = bandPower(s, 44100.0, 4000.0, 8000.0);
    // More than 10 dB means the 100–200 Hz band carries over ten times the power of the 4–8 kHz
    // band.
    EXPECT_GT(10.0 * std::log10(low / high), 10.0);
}

// White noise is the table read in order, less a slow high-pass state; two
// voices started together agree sample for sample until their indices are
// re-randomised (the first restart after 448 frames of 64-frame blocks).
TEST_F(Noise, WhiteReadsTheTableAndRepeatsAfterANoteOn)
{
    NoiseRig a(OscNoiseWPB_c::kWhite, 44100.0f, randomA);
    NoiseRig b(OscNoiseWPB_c::kWhite, 44100.0f, randomB);
    const std::vector<float> sa = a.play(4096);
    const std::vector<float> sb = b.play(4096);
    const float* table = OscNoiseWPB_c::noiseTable();
    for (std::size_t i = 0; i < 448; ++i) {
        ASSERT_EQ(sa[i], sb[i]) << i;
        ASSERT_NEAR(sa[i], table[i], 0.05) << i;
    }
    std::size_t differ = 0;
    for (std::size_t i = 448; i < sa.size(); ++i)
        differ += sa[i] != sb[i] ? 1 : 0;
    // Of the 3648 samples after the restart, more than 3000 must differ between the two random
    // sources.
    EXPECT_GT(differ, 3000u);

    // A note-on restarts both at index 0 with cleared filters.
    a.noise.noteOn(0, Note_c(60, 100), false);
    // A different note and velocity still give identical output, so the restart ignores both.
    b.noise.noteOn(0, Note_c(64, 90), false);
    EXPECT_EQ(a.play(256), b.play(256));
}

TEST_F(Noise, PinkWalkIsPulledBackBeyondHalf)
{
    float* table = OscNoiseWPB_c::noiseTable();
    // A constant table makes the added term c the same every sample, so the walk settles at a
    // fixed point.
    std::fill(table, table + OscNoiseWPB_c::kTableSize, 1.0f);
    NoiseRig rig(OscNoiseWPB_c::kPink);
    rig.play(44100);
    // Steady state of w += c + d with d = -0.05 (w - 0.5): w = 0.5 + c / 0.05.
    const double c = 11000.0 / 44100.0;
    EXPECT_NEAR(rig.noise.getState().w, 0.5 + c / 0.05, 0.3);
}

TEST_F(Noise, AmplitudeStreamOnlyWhenItsFlagIsOn)
{
    NoiseRig rig(OscNoiseWPB_c::kWhite);
    rig.amp.fill(0.0f);
    EXPECT_GT(measure::rms(rig.play(4096)), 0.1); // flag off: amplitude 1
    rig.noise.setAmplitudeStreamOn(true);
    // Silence in: only the high-pass state decays, by 1 - 60/fs per sample.
    const std::vector<float> tail = rig.play(4096);
    // Checked early, mid and late in the block; 1 - 60/44100 is about 0.998639.
    for (std::size_t i : {1u, 100u, 4000u})
        EXPECT_NEAR(tail[i] / tail[i - 1], 1.0 - 60.0 / 44100.0, 1e-6) << i;
}

TEST_F(Noise, NotReadyAtOrBelow22Kilohertz)
{
    // 22000 Hz must be refused, while 22050 Hz just above it is accepted.
    NoiseRig rig(OscNoiseWPB_c::kWhite, 22000.0f);
    EXPECT_FALSE(rig.noise.isReady());
    EXPECT_FALSE(rig.noise.renderWave(64, 0));
    NoiseRig fine(OscNoiseWPB_c::kBrown, 22050.0f);
    EXPECT_TRUE(fine.noise.isReady());
}

TEST_F(Noise, EveryModeRendersWithoutAllocating)
{
    for (int mode = 0; mode < OscNoiseWPB_c::kModeCount; ++mode) {
        NoiseRig rig(mode);
        for (int renderMode = 0; renderMode < 3; ++renderMode) {
            rig.noise.setRenderMode(renderMode);
            AllocationCounter counter;
            for (int block = 0; block < 50; ++block) {
                rig.out.beginBlock(64);
                rig.noise.render(64);
            }
            EXPECT_EQ(counter.count(), 0u);
            // The counter scope covers only the 50 blocks, so construction may allocate, but
            // rendering must not, and it must still make sound.
            EXPECT_FALSE(rig.out.isSilent());
        }
    }
}

} // namespace
