// The limiter as the instrument's last stage: from the chorus bus to the
// output bus.
#include "engine/effects/LimiterA.h"

#include "engine/support/EngineHarness.h"
#include "framework/ParaSet.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using enginetest::FakeModuleHost;
using enginetest::StereoSignal;
using enginetest::TestBus;

constexpr float kRate = 44100.0f;

class LimiterModule : public testing::Test {
protected:
    void SetUp() override
    {
        limiter.bind(&host, nullptr);
        limiter.defineParas(classSet, 1);
        limiter.setInput(&in);
        limiter.setOutputs(&out, 0);
        limiter.setSampleRate(kRate);
    }

    StereoSignal play(const std::vector<float>& left, const std::vector<float>& right)
    {
        std::size_t at = 0;
        return enginetest::renderStereo(out, static_cast<int>(left.size()), [&](int n) {
            in.beginBlock(n);
            in.writeStereo(left.data() + at, right.data() + at, n);
            limiter.process(n);
            at += static_cast<std::size_t>(n);
        });
    }

    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    TestBus in{2}, out{2};
    LimiterA_c limiter;
};

TEST_F(LimiterModule, TypeIdParametersAndRateCoefficients)
{
    EXPECT_EQ(limiter.getTypeId(), 0x564C3031);
    ASSERT_NE(classSet, nullptr);
    EXPECT_EQ(classSet->getParaCount(), 1);
    // The envelope is multiplied by release each sample, so after 4410 samples (0.1 s at 44.1 kHz)
    // it has fallen to 0.001 of its value. The offset coefficient is 60 divided by the rate. The
    // envelope starts at 0.1, under the threshold of 1.
    EXPECT_NEAR(limiter.getState().release, std::pow(0.001, 1.0 / 4410.0), 1e-12);
    EXPECT_FLOAT_EQ(limiter.getState().offsetCoef, 60.0f / kRate);
    EXPECT_EQ(limiter.getState().threshold, 1.0);
    EXPECT_EQ(limiter.getState().envelope, 0.1);
}

TEST_F(LimiterModule, SineWithinThresholdPassesAndOutputIsWritten)
{
    // A 0.9 peak stays under the threshold of 1, so both sides must come out within 0.01 dB of the
    // input.
    const std::vector<float> sine = measure::sine(1000.0, kRate, 22050, 0.9);
    const StereoSignal result = play(sine, sine);
    for (const std::vector<float>* side : {&result.left, &result.right})
        EXPECT_NEAR(measure::toDb(measure::amplitudeAt(*side, 1000.0, kRate, 11025) / 0.9), 0.0, 0.01);

    // Whatever the output bus held is replaced.
    const std::vector<float> junk(64, 5.0f), quiet(64, 0.0f);
    in.beginBlock(64);
    out.beginBlock(64);
    // The output bus is filled with 5.0 before processing. Near-zero samples at both ends of the
    // block show the limiter overwrote it rather than adding to it.
    out.writeStereo(junk.data(), junk.data(), 64);
    in.writeStereo(quiet.data(), quiet.data(), 64);
    ASSERT_TRUE(limiter.process(64));
    float* left = nullptr;
    float* right = nullptr;
    ASSERT_TRUE(out.getStereoRead(left, right));
    EXPECT_LT(std::fabs(left[0]), 0.01f);
    EXPECT_LT(std::fabs(right[63]), 0.01f);
}

TEST_F(LimiterModule, LoudPeakIsPulledDownAndLevelFollows)
{
    std::vector<float> left(4410, 0.0f), right(4410, 0.0f);
    left[100] = 4.0f;
    const StereoSignal result = play(left, right);
    // Worked number: release is about 0.998435, so r = 1/(4 x 0.998435) is about 0.25039. The
    // expected output of the single 4.0 peak is 4 x (2 - r) x r, about 1.752.
    const double r = 1.0 / (4.0 * std::pow(0.001, 1.0 / 4410.0));
    EXPECT_NEAR(result.left[100], 4.0 * (2.0 - r) * r, 1e-5);
    // After about 4300 silent samples the level has fallen below 1e-4. The envelope has released
    // back to no more than the threshold.
    EXPECT_LT(limiter.getLevel(), 1e-4f);
    EXPECT_LT(limiter.getState().envelope, 1.0 + 1e-9);

    const std::vector<float> loud = measure::sine(1000.0, kRate, 4410, 0.5);
    play(loud, loud);
    // For a 0.5 sine, which stays under the threshold, the level follows the signal's peak.
    EXPECT_NEAR(limiter.getLevel(), 0.5f, 0.01f);
}

TEST_F(LimiterModule, NoteOnResetsTheEnvelope)
{
    // A constant 3.0 drives the envelope above the threshold, so the reset that follows has
    // something to undo.
    const std::vector<float> loud(256, 3.0f);
    play(loud, loud);
    EXPECT_GT(limiter.getState().envelope, 1.0);
    // A note start sets the envelope back to its starting 0.1 and zeroes both offsets. reset()
    // gives the same envelope.
    limiter.noteOn(0, Note_c(60, 100), false);
    EXPECT_EQ(limiter.getState().envelope, 0.1);
    EXPECT_EQ(limiter.getState().offsetL, 0.0f);
    EXPECT_EQ(limiter.getState().offsetR, 0.0f);
    limiter.reset();
    EXPECT_EQ(limiter.getState().envelope, 0.1);
}

TEST_F(LimiterModule, MissingBusesWriteNothing)
{
    limiter.setInput(nullptr);
    limiter.setRendering(true);
    out.beginBlock(64);
    EXPECT_FALSE(limiter.process(64));
    EXPECT_FALSE(limiter.isRendering());
    // Content::none means the output bus was not written at all, not even with silence.
    EXPECT_EQ(out.getContent(), InBuffer2_c::Content::none);

    // The same behind a stage that writes the input.
    limiter.setRendering(true);
    // The following path gives the same result with a null input: finishFollowing returns false
    // and the output stays untouched.
    limiter.beginFollowing(64);
    limiter.followTo(8);
    EXPECT_FALSE(limiter.finishFollowing());
    EXPECT_FALSE(limiter.isRendering());
    EXPECT_EQ(out.getContent(), InBuffer2_c::Content::none);
}

std::vector<std::uint32_t> bitsOf(const std::vector<float>& v)
{
    // Copying raw bits makes the later comparison exact. Any difference, including a sign-of-zero
    // or NaN payload, counts as a mismatch.
    std::vector<std::uint32_t> bits(v.size());
    std::memcpy(bits.data(), v.data(), v.size() * sizeof(float));
    return bits;
}

TEST_F(LimiterModule, FollowingAStageStepByStepGivesTheBlocksBits)
{
    // A second limiter follows the stage that writes its input: told the
    // frames written so far step by step, not at all, past the block's
    // end, twice at the same frame or at odd frames. Over a signal with an
    // offset, quiet stretches and peaks above the threshold, in blocks of
    // several lengths, its output and state are process()'s bit for bit;
    // also when the stage writes the input only after the following began
    // (the chorus's order: the limiter takes the buses before they hold it).
    struct Pattern {
        const char* name;
        std::vector<int> ends;
        bool inputAfterBegin = false;
    };
    const Pattern patterns[] = {
        {"each control step", {8, 16, 24, 32, 40, 48, 56, 64}},
        {"never", {}},
        {"past the end", {8, 200}},
        {"twice at a frame, odd frames", {3, 3, 13, 29, 29, 30}},
        {"each control step, input written after the begin", {8, 16, 24, 32, 40, 48, 56, 64}, true},
        {"never, input written after the begin", {}, true},
    };
    std::vector<float> left, right;
    for (int i = 0; i < 6000; ++i) {
        // Loudness switches every 700 samples: 0.4 for two stretches, then 2.6, which is above the
        // threshold of 1. The left side also gets a 0.15 offset.
        const float loud = (i / 700) % 3 == 1 ? 2.6f : 0.4f;
        left.push_back(0.15f + loud * std::sin(0.05f * static_cast<float>(i)));
        right.push_back(loud * std::cos(0.031f * static_cast<float>(i)));
    }
    // Block lengths cycle through sizes such as 13 and 1 that do not line up with the 8-frame
    // control steps.
    const int blocks[] = {64, 61, 13, 1, 64, 40};
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.name);
        LimiterA_c follower;
        ParaSet_c* followerSet = nullptr;
        TestBus followerOut{2};
        follower.bind(&host, nullptr);
        follower.defineParas(followerSet, 1);
        follower.setInput(&in);
        follower.setOutputs(&followerOut, 0);
        follower.setSampleRate(kRate);
        // The reference limiter is reset so that it starts from the same state as the freshly
        // built follower for each pattern.
        limiter.resetSelf();
        std::vector<float> want[2], got[2];
        for (int at = 0, b = 0; at < static_cast<int>(left.size()); ++b) {
            // The last block is cut to the samples that remain out of 6000.
            const int n = std::min(blocks[b % std::size(blocks)], static_cast<int>(left.size()) - at);
            in.beginBlock(n);
            out.beginBlock(n);
            followerOut.beginBlock(n);
            // When inputAfterBegin is set, following begins before the input bus holds this
            // block's samples.
            if (p.inputAfterBegin)
                follower.beginFollowing(n);
            in.writeStereo(left.data() + at, right.data() + at, n);
            // The reference limiter reads the same input bus with process(), and its output is
            // what the follower must match.
            ASSERT_TRUE(limiter.process(n));
            if (!p.inputAfterBegin)
                follower.beginFollowing(n);
            for (const int end : p.ends)
                follower.followTo(end);
            ASSERT_TRUE(follower.finishFollowing());
            // Each block's output from both buses is appended, the reference into want and the
            // follower into got.
            for (auto [bus, sides] : {std::pair{&out, want}, std::pair{&followerOut, got}}) {
                float* l = nullptr;
                float* r = nullptr;
                ASSERT_TRUE(bus->getStereoRead(l, r));
                sides[0].insert(sides[0].end(), l, l + n);
                sides[1].insert(sides[1].end(), r, r + n);
            }
            at += n;
        }
        EXPECT_EQ(bitsOf(got[0]), bitsOf(want[0]));
        EXPECT_EQ(bitsOf(got[1]), bitsOf(want[1]));
        // Beyond the output, envelope, offsets and level must all match exactly, so later blocks
        // start from the same state.
        EXPECT_EQ(follower.getState().envelope, limiter.getState().envelope);
        EXPECT_EQ(follower.getState().offsetL, limiter.getState().offsetL);
        EXPECT_EQ(follower.getState().offsetR, limiter.getState().offsetR);
        EXPECT_EQ(follower.getLevel(), limiter.getLevel());
    }
}

TEST_F(LimiterModule, ProcessingAllocatesNothing)
{
    // A 2.5 peak is above the threshold, so the counted blocks run through the limiting path.
    const std::vector<float> loud = measure::sine(200.0, kRate, 64, 2.5);
    AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        in.beginBlock(64);
        out.beginBlock(64);
        in.writeStereo(loud.data(), loud.data(), 64);
        limiter.process(64);
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
