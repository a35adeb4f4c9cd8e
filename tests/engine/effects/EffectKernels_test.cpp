// Distortion curve, ring modulator mix and the panned writer.
#include "engine/effects/EffectKernels.h"

#include "engine/effects/FilterKernels.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The shaper from its formula, in double precision.
double shaped(double x, double k)
{
    // Reference shaper at gain k: k = 0 gives (0 + 1) x, the identity. k = 1 and x = 0.0001 give
    // 0.4 / 0.0011 x, about 364 x. k = 0.8 and x = 1 give 0.32 / 1.201 + 0.2, about 0.466.
    return ((k * 0.4) / (std::fabs(x) + (1.001 - k)) + (1.0 - k)) * x;
}

// Evenly spaced inputs from -1.5 to 1.5 inclusive, so the curve is also checked beyond ±1. frames
// must be at least 2, since the step divides by frames - 1. For 64 frames the step is 3/63.
std::vector<float> ramp(int frames)
{
    std::vector<float> x(frames);
    for (int i = 0; i < frames; ++i)
        x[i] = -1.5f + 3.0f * static_cast<float>(i) / static_cast<float>(frames - 1);
    return x;
}

TEST(Distortion, DriveZeroLeavesEverySampleBitIdentical)
{
    std::vector<float> in = measure::sine(440.0, 44100.0, 256, 0.9);
    // memcmp below compares bits, so negative zero, the denormal and the out-of-range 7.5 must
    // each come back with exactly their own bits, not just an equal value.
    in[3] = -0.0f;
    in[5] = 1e-38f; // a denormal passes untouched too
    in[7] = 7.5f;
    for (const float drive : {0.0f, -0.5f}) {
        SCOPED_TRACE(drive);
        // One drive value per eight frames, so 32 values cover the 256 frames. Both zero and the
        // negative drive must act as the identity.
        const std::vector<float> drives(32, drive);
        std::vector<float> inPlace = in;
        distortBlock(inPlace.data(), inPlace.data(), drives.data(), 256);
        EXPECT_EQ(std::memcmp(inPlace.data(), in.data(), in.size() * sizeof(float)), 0);
        std::vector<float> added(in.size(), 0.0f);
        // With distinct buffers the kernel adds into the output instead of overwriting it, so a
        // zeroed output must end as 0 plus the input.
        distortBlock(in.data(), added.data(), drives.data(), 256);
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(added[i], 0.0f + in[i]) << i;
    }
}

TEST(Distortion, AmountOfADrive)
{
    struct Row {
        float drive;
        double k; // 1 / (1 + e^2), e = 1 - drive, above 0.0025; else the drive
    };
    // Worked rows: drive 0.5 gives e = 0.5 and k = 1 / 1.25 = 0.8. Drive 0.003 gives e = 0.997 and
    // k of about 0.5015. Drives 1.7 and -1.0 are expected to act as 1 and 0.
    const Row rows[] = {
        {0.0f, 0.0}, {0.001f, 0.001}, {0.0025f, 0.0025}, {0.003f, 1.0 / (1.0 + 0.997 * 0.997)},
        {0.5f, 0.8}, {1.0f, 1.0},     {1.7f, 1.0},       {-1.0f, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.drive);
        // The 2e-6 tolerance absorbs the float rounding of the kernel's amount against this
        // double-precision table.
        EXPECT_NEAR(distortionAmount(row.drive), row.k, 2e-6);
    }
    // The curve jumps from k = 0.0025 to about one half just above it.
    EXPECT_GT(distortionAmount(0.0026f), 0.5f);
}

TEST(Distortion, CurveValuesAtDrive0003AndDrive1)
{
    const std::vector<float> x = ramp(64);
    for (const float drive : {0.003f, 1.0f}) {
        SCOPED_TRACE(drive);
        // Drive 0.003 has an amount of about 0.5015, and drive 1 has an amount of exactly 1.
        const double k = drive == 1.0f ? 1.0 : 1.0 / (1.0 + 0.997 * 0.997);
        const std::vector<float> drives(8, drive);
        std::vector<float> y(64, 0.0f);
        // Eight drive values, all equal, cover the 64 frames.
        distortBlock(x.data(), y.data(), drives.data(), 64);
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR(y[i], shaped(x[i], k), 1e-5 * std::max(1.0, std::fabs(shaped(x[i], k)))) << x[i];
    }
    // Drive 1: small inputs gain 400, large ones approach 0.4.
    EXPECT_NEAR(distortionCurve(0.0001f, 1.0f) / (0.0001 * 0.4 / 0.0011), 1.0, 1e-4);
    // At k = 1 and x = -10 the curve gives -0.4 · 10 / 10.001, about -0.39996, just short of -0.4.
    EXPECT_NEAR(distortionCurve(-10.0f, 1.0f) / (-0.4 * 10.0 / 10.001), 1.0, 1e-4);
}

TEST(Distortion, OneDriveValuePerEightFramesInPlaceOrAdded)
{
    const std::vector<float> x = ramp(20);
    // Frames 0-7 take drive 1 (k = 1), frames 8-15 take drive 0 (the identity), and frames 16-19
    // take drive 0.5 (k = 0.8). The last group is a partial run of four frames.
    const std::vector<float> drives = {1.0f, 0.0f, 0.5f};
    std::vector<float> inPlace = x;
    distortBlock(inPlace.data(), inPlace.data(), drives.data(), 20);
    // A nonzero starting output shows that the distinct-buffer form adds to what is already there:
    // 0.25 + shaped.
    std::vector<float> added(20, 0.25f);
    distortBlock(x.data(), added.data(), drives.data(), 20);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const double want = shaped(x[i], i < 8 ? 1.0 : (i < 16 ? 0.0 : 0.8));
        EXPECT_NEAR(inPlace[i], want, 1e-5);
        EXPECT_NEAR(added[i], 0.25 + want, 1e-5);
    }
}

// expected gives the steady output once the level and mix ramps have finished, from the constant
// carrier a, the sample b and the level.
struct RingCase {
    const char* name;
    float mix;
    float a;
    float level;
    double (*expected)(double a, double b, double level);
};

// The exact-equality tests run in each instruction set of the effects that
// runs here.
class EffectKernelSets : public testing::TestWithParam<FilterInstructionSet> {
protected:
    // Tests for a set this processor cannot run are skipped rather than failed.
    void SetUp() override
    {
        if (!chooseFilterInstructionSet(GetParam()))
            GTEST_SKIP() << "this processor does not run the set";
    }
    // Puts back the widest set, so later tests do not inherit the one chosen here.
    void TearDown() override { chooseWidestFilterInstructionSet(); }
};

TEST_P(EffectKernelSets, DistortionBlocksMatchTheCurveSampleBySample)
{
    // The drive moves, repeats and stops between steps; pieces of odd
    // lengths (runs of eight, four and single frames). Every sample is the
    // curve at its step's amount, bit for bit.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.5f, 1.5f);
    // Frame i uses driveSteps[i / 8]. With 61 frames the last step covers only frames 56-60, and
    // with 17 frames step 2 covers frame 16 alone.
    const float driveSteps[] = {0.6f, 0.6f, 0.0f, 0.003f, 1.0f, 1.0f, 0.2f, 0.0025f};
    for (const int frames : {64, 61, 5, 17}) {
        SCOPED_TRACE(frames);
        std::vector<float> x(frames), inPlace(frames), added(frames, 0.25f);
        for (float& v : x)
            v = uniform(random);
        inPlace = x;
        distortBlock(inPlace.data(), inPlace.data(), driveSteps, frames);
        distortBlock(x.data(), added.data(), driveSteps, frames);
        for (int i = 0; i < frames; ++i) {
            // Exact equality: the block kernel must reproduce the scalar curve at the same float
            // amount in every instruction set.
            const float y = distortionCurve(x[i], distortionAmount(driveSteps[i / 8]));
            EXPECT_EQ(inPlace[i], y) << i;
            EXPECT_EQ(added[i], 0.25f + y) << i;
        }
    }
}

TEST_P(EffectKernelSets, OneAmountGivesTheSamplesOfASteadyDrive)
{
    // Runs of eight, four and single frames; drive 0 (the identity), the
    // small drives that are their own amount and the large ones. In place,
    // added, and shaped into another buffer as the in-place run would leave
    // it (the input kept, nothing written past the frames). A bank's pieces
    // are whole registers (16, 64), shaped with no tail.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-1.5f, 1.5f);
    for (const float drive : {0.6f, 0.0f, 0.0025f, 0.003f, 1.0f}) {
        for (const int frames : {64, 61, 5, 17, 16, 12}) {
            SCOPED_TRACE(testing::Message() << "drive " << drive << ", " << frames << " frames");
            const std::vector<float> steps(8, drive);
            std::vector<float> x(frames), viaSteps(frames), atAmount(frames);
            for (float& v : x)
                v = uniform(random);
            for (const bool inPlace : {true, false}) {
                // Both buffers start identical: from the input for the in-place run, or filled
                // with 0.25 for the adding run.
                viaSteps = atAmount = inPlace ? x : std::vector<float>(frames, 0.25f);
                distortBlock(inPlace ? viaSteps.data() : x.data(), viaSteps.data(), steps.data(), frames);
                distortBlockAtAmount(inPlace ? atAmount.data() : x.data(), atAmount.data(), distortionAmount(drive),
                                     frames);
                EXPECT_EQ(std::memcmp(atAmount.data(), viaSteps.data(), sizeof(float) * frames), 0) << inPlace;
            }
            const std::vector<float> input = x;
            // Eight sentinel floats past the frames catch any store beyond the requested length.
            constexpr int kPast = 8;
            std::vector<float> copied(frames + kPast, 0.25f);
            distortCopyKernel()(x.data(), copied.data(), distortionAmount(drive), frames);
            viaSteps = x;
            distortBlock(viaSteps.data(), viaSteps.data(), steps.data(), frames);
            EXPECT_EQ(std::memcmp(copied.data(), viaSteps.data(), sizeof(float) * frames), 0) << "copied";
            // All eight sentinels still at 0.25 means the copy kernel wrote nothing past the
            // frames.
            EXPECT_EQ(std::count(copied.begin() + frames, copied.end(), 0.25f), kPast) << "past the frames";
            EXPECT_EQ(std::memcmp(x.data(), input.data(), sizeof(float) * frames), 0) << "input kept";
        }
    }
}

TEST(RingModulator, MixBetweenCarrierAndProduct)
{
    // With mix 0.5 and A = -1, the factor 1 - 0.5 + 0.5 · (-1) is 0. A mix of 3 is clamped to 1.
    const RingCase cases[] = {
        {"mix 0 passes B at the level", 0.0f, 0.7f, 0.8f, [](double, double b, double l) { return b * l; }},
        {"mix 1 gives A x B", 1.0f, 0.7f, 0.8f, [](double a, double b, double l) { return a * b * l; }},
        {"mix above 1 is 1", 3.0f, -0.3f, 1.0f, [](double a, double b, double l) { return a * b * l; }},
        {"mix 0.5 with A = -1 gives 0", 0.5f, -1.0f, 1.0f, [](double, double, double) { return 0.0; }},
    };
    constexpr int frames = 64;
    const std::vector<float> b = measure::sine(300.0, 44100.0, frames, 0.9);
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(channels);
            // Eight level and mix values, one per eight frames, cover the 64 frames.
            const std::vector<float> a(frames, c.a), level(8, c.level), mix(8, c.mix);
            std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
            // Both channel slots are filled, but with one channel only the first is used, which is
            // why the right output must stay zero.
            const float* as[2] = {a.data(), a.data()};
            const float* bs[2] = {b.data(), b.data()};
            float* outs[2] = {left.data(), right.data()};
            RingModState state;
            ringModBlock(state, channels, as, bs, outs, level.data(), mix.data(), frames);
            // Level and mix ramp in over the first 8 frames.
            for (int i = 8; i < frames; ++i) {
                EXPECT_NEAR(left[i], c.expected(c.a, b[i], c.level), 1e-6) << i;
                EXPECT_NEAR(right[i], channels == 2 ? c.expected(c.a, b[i], c.level) : 0.0, 1e-6) << i;
            }
        }
    }
}

TEST(RingModulator, RampsMoveOverEightFrames)
{
    // From level 0 and mix 0 toward level 1, mix 1: frame i (0-based) has
    // level = mix = (i + 1) / 8, so out = (1 - m + m a) b m.
    const std::vector<float> a(8, 0.5f), b(8, 1.0f), level(1, 1.0f), mix(1, 1.0f);
    std::vector<float> out(8, 0.0f);
    const float* as[2] = {a.data(), a.data()};
    const float* bs[2] = {b.data(), b.data()};
    float* outs[2] = {out.data(), out.data()};
    RingModState state;
    // One level and one mix value cover the eight frames. At frame 0, m = 0.125 gives 0.9375 ·
    // 0.125 = 0.1171875. At frame 7, m = 1 gives 0.5.
    ringModBlock(state, 1, as, bs, outs, level.data(), mix.data(), 8);
    for (int i = 0; i < 8; ++i) {
        const double m = (i + 1) / 8.0;
        EXPECT_NEAR(out[i], (1.0 - m + m * 0.5) * m, 1e-6) << i;
    }
    // The state ends on the targets, so the next block ramps from them.
    EXPECT_FLOAT_EQ(state.level, 1.0f);
    EXPECT_FLOAT_EQ(state.mix, 1.0f);
}

TEST_P(EffectKernelSets, RingModulatorBlocksFollowTheFrameByFrameFormBitForBit)
{
    // Level and mix move every step (the mix beyond 0..1 too); pieces of odd
    // lengths; one and two channels. The kernel ramps and multiplies four
    // frames at a time: every sample is the frame-by-frame form's.
    std::mt19937 random(9);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (const int channels : {1, 2}) {
        for (const int frames : {64, 61, 13, 5, 3}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << frames << " frames");
            std::vector<float> a[2], b[2], got[2], want[2];
            for (int c = 0; c < 2; ++c) {
                for (auto* v : {&a[c], &b[c]}) {
                    v->resize(frames);
                    for (float& x : *v)
                        x = uniform(random);
                }
                got[c].assign(frames, 0.25f);
                want[c] = got[c];
            }
            std::vector<float> level(8), mix(8);
            for (int k = 0; k < 8; ++k) {
                // Levels cycle 0.3, 0.39, 0.48, 0.57, 0.66. The mix alternates between -0.2, which
                // clamps to 0, and 0.61.
                level[k] = 0.3f + 0.09f * static_cast<float>(k % 5);
                mix[k] = -0.2f + 0.27f * static_cast<float>((k * 3) % 6);
            }
            // Starting from a nonzero state checks that the first ramp starts from the state, not
            // from zero. straight keeps that start for the reference loop.
            RingModState state{0.4f, 0.6f}, straight = state;
            const float* as[2] = {a[0].data(), a[1].data()};
            const float* bs[2] = {b[0].data(), b[1].data()};
            float* outs[2] = {got[0].data(), got[1].data()};
            ringModBlock(state, channels, as, bs, outs, level.data(), mix.data(), frames);
            // Reference: at each eighth frame the step is (target - current) / 8, and the mix
            // moves before the level every frame. Example: frame 0 gives levelStep = (0.3 - 0.4) /
            // 8 = -0.0125, so lv = 0.3875, and mixStep = (0 - 0.6) / 8 = -0.075, so mx = 0.525.
            float lv = straight.level, mx = straight.mix, levelStep = 0.0f, mixStep = 0.0f;
            for (int i = 0; i < frames; ++i) {
                if (i % 8 == 0) {
                    levelStep = (level[i / 8] - lv) * 0.125f;
                    mixStep = (std::clamp(mix[i / 8], 0.0f, 1.0f) - mx) * 0.125f;
                }
                mx += mixStep;
                lv += levelStep;
                for (int c = 0; c < channels; ++c)
                    want[c][i] += (1.0f - mx + mx * a[c][i]) * b[c][i] * lv;
            }
            // Exact comparison of each sample after adding into 0.25, for each channel actually
            // rendered.
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < frames; ++i)
                    ASSERT_EQ(got[c][i], want[c][i]) << "channel " << c << " frame " << i;
            // With lengths such as 61 or 13 the last ramp stops partway, and the kernel's state
            // must hold exactly that partial value.
            EXPECT_EQ(state.level, lv);
            EXPECT_EQ(state.mix, mx);
        }
    }
}

// Each kernel test runs once per set, named Sse2 or Avx2. A set the processor lacks is skipped in
// SetUp.
INSTANTIATE_TEST_SUITE_P(InstructionSets, EffectKernelSets,
                         testing::Values(FilterInstructionSet::sse2, FilterInstructionSet::avx2),
                         [](const testing::TestParamInfo<FilterInstructionSet>& info) {
                             return info.param == FilterInstructionSet::avx2 ? "Avx2" : "Sse2";
                         });

TEST(PannedWriter, PanAppliesAtOnceAndLevelRamps)
{
    // Pan value v from pan 1: pan = (v + 1) / 4 + 0.75 at the step (clamped
    // to 0..2); left gets (2 - pan) level x, right pan level x.
    struct Row {
        float value;
        float pan;
    };
    // Value 9 gives 10 / 4 + 0.75 = 3.25, clamped to 2. Value -1 gives 0 + 0.75 = 0.75.
    for (const Row row : {Row{0.0f, 1.0f}, Row{1.0f, 1.25f}, Row{-1.0f, 0.75f}, Row{9.0f, 2.0f}}) {
        SCOPED_TRACE(row.value);
        // Level and level state are both 1, so there is no level ramp and frame 0 already shows
        // the pan. Only eight frames run, so just the first pan value is used.
        const std::vector<float> in(16, 0.5f), level(2, 1.0f), panValues(2, row.value);
        std::vector<float> left(16, 0.0f), right(16, 0.0f);
        float levelState = 1.0f, panState = 1.0f;
        writePannedBlock(levelState, panState, in.data(), left.data(), right.data(), level.data(), panValues.data(), 8);
        EXPECT_FLOAT_EQ(panState, row.pan);
        EXPECT_FLOAT_EQ(left[0], (2.0f - row.pan) * 0.5f);
        EXPECT_FLOAT_EQ(right[0], row.pan * 0.5f);
    }
    // Pan value 0 gives pan 1, so left is (2 - 1) · level · 1 = level. The level ramps from 0 to
    // 0.8 by 0.1 per frame, which gives 0.1, 0.2, up to 0.8.
    const std::vector<float> in(8, 1.0f), level(1, 0.8f), pan(1, 0.0f);
    std::vector<float> left(8, 0.0f), right(8, 0.0f);
    float levelState = 0.0f, panState = 1.0f;
    writePannedBlock(levelState, panState, in.data(), left.data(), right.data(), level.data(), pan.data(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(left[i], 0.1 * (i + 1), 1e-6) << i;
    EXPECT_NEAR(levelState, 0.8f, 1e-6f);
}

} // namespace
