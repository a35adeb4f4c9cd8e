// The limiter as the instrument's last stage: from the chorus bus to the
// output bus.
#include "engine/effects/LimiterA.h"

#include "engine/support/EngineHarness.h"
#include "framework/ParaSet.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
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
    EXPECT_NEAR(limiter.getState().release, std::pow(0.001, 1.0 / 4410.0), 1e-12);
    EXPECT_FLOAT_EQ(limiter.getState().offsetCoef, 60.0f / kRate);
    EXPECT_EQ(limiter.getState().threshold, 1.0);
    EXPECT_EQ(limiter.getState().envelope, 0.1);
}

TEST_F(LimiterModule, SineWithinThresholdPassesAndOutputIsWritten)
{
    const std::vector<float> sine = measure::sine(1000.0, kRate, 22050, 0.9);
    const StereoSignal result = play(sine, sine);
    for (const std::vector<float>* side : {&result.left, &result.right})
        EXPECT_NEAR(measure::toDb(measure::amplitudeAt(*side, 1000.0, kRate, 11025) / 0.9), 0.0, 0.01);

    // Whatever the output bus held is replaced.
    const std::vector<float> junk(64, 5.0f), quiet(64, 0.0f);
    in.beginBlock(64);
    out.beginBlock(64);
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
    const double r = 1.0 / (4.0 * std::pow(0.001, 1.0 / 4410.0));
    EXPECT_NEAR(result.left[100], 4.0 * (2.0 - r) * r, 1e-5);
    EXPECT_LT(limiter.getLevel(), 1e-4f);
    EXPECT_LT(limiter.getState().envelope, 1.0 + 1e-9);

    const std::vector<float> loud = measure::sine(1000.0, kRate, 4410, 0.5);
    play(loud, loud);
    EXPECT_NEAR(limiter.getLevel(), 0.5f, 0.01f);
}

TEST_F(LimiterModule, NoteOnResetsTheEnvelope)
{
    const std::vector<float> loud(256, 3.0f);
    play(loud, loud);
    EXPECT_GT(limiter.getState().envelope, 1.0);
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
    EXPECT_EQ(out.getContent(), InBuffer2_c::Content::none);
}

TEST_F(LimiterModule, ProcessingAllocatesNothing)
{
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
