// The ring modulator as a module on its buses.
#include "engine/effects/RingMod.h"

#include "engine/support/EngineHarness.h"
#include "framework/ParaSet.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using enginetest::ControlStream;
using enginetest::FakeModuleHost;
using enginetest::TestBus;

constexpr float kRate = 44100.0f;

// Each test starts from this rig: the ring modulator sits on a fake host with input A, second
// input B and one output, all single-channel buses. Its level and mix streams are constant control
// streams, and a fresh note is already playing.
class RingModModule : public testing::Test {
protected:
    void SetUp() override
    {
        ring.bind(&host, nullptr);
        ring.defineParas(classSet, 16);
        ring.setInput(&a);
        ring.setInput2(&b);
        ring.setOutputs(&out, 0);
        // Level starts at 0.8 and mix at 0.0; tests refill these two streams, and the module ramps
        // toward the new values.
        ring.setStreams(level.data(), mix.data(), ControlStream::kTicks);
        ring.setSampleRate(kRate);
        // A note that is not taken over starts the module's level and mix state at zero, so output
        // ramps in from silence.
        ring.noteOn(0, Note_c(60, 100), false);
    }

    // n frames of the two inputs through the module; the output's mono mix.
    std::vector<float> play(const std::vector<float>& sa, const std::vector<float>& sb)
    {
        // Captured by reference, so each block the harness asks for reads the next n samples of
        // both inputs. sb must be at least as long as sa.
        std::size_t at = 0;
        return enginetest::renderMono(out, static_cast<int>(sa.size()), [&](int n) {
            a.beginBlock(n);
            b.beginBlock(n);
            a.writeMono(sa.data() + at, n);
            b.writeMono(sb.data() + at, n);
            ring.process(n);
            at += static_cast<std::size_t>(n);
        });
    }

    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    TestBus a{1}, b{1}, out{1};
    ControlStream level{0.8f}, mix{0.0f};
    RingMod_c ring;
};

TEST_F(RingModModule, MixBetweenTheCarrierAndTheProduct)
{
    EXPECT_EQ(ring.getTypeId(), 0x56524D31);
    EXPECT_EQ(classSet->getParaCount(), 1);
    const std::vector<float> sb = measure::sine(300.0, kRate, 512, 0.9);
    const std::vector<float> sa = measure::sine(77.0, kRate, 512, 0.6);
    struct Row {
        float mix;
        float level;
    };
    for (const Row row : {Row{0.0f, 0.8f}, Row{1.0f, 0.8f}, Row{0.3f, 0.5f}}) {
        SCOPED_TRACE(row.mix);
        mix.fill(row.mix);
        level.fill(row.level);
        // The ramp state from the previous row or the fresh note has to reach the new stream
        // values first, so this render is thrown away.
        play(sa, sb); // let the ramps arrive
        const std::vector<float> y = play(sa, sb);
        // Expected value is (1 - mix + mix * A) * B * level. Mix 0 gives the carrier B times the
        // level, and mix 1 gives the plain product A * B times the level. The third row gives (0.7
        // + 0.3 A) * B * 0.5.
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], (1.0 - row.mix + row.mix * sa[i]) * sb[i] * row.level, 1e-6) << i;
    }
    // Mix 0.5 with A = -1 is silence once the mix has ramped in from a fresh note.
    ring.noteOn(0, Note_c(60, 100), false);
    mix.fill(0.5f);
    level.fill(1.0f);
    const std::vector<float> y = play(std::vector<float>(512, -1.0f), sb);
    // The first eight frames are skipped while the ramps from the fresh note's zero state are
    // still on their way.
    for (std::size_t i = 8; i < y.size(); ++i)
        ASSERT_EQ(y[i], 0.0f) << i;
}

TEST_F(RingModModule, FreshNoteStartsSilentTakenOverKeepsItsRamps)
{
    mix.fill(1.0f);
    level.fill(1.0f);
    const std::vector<float> ones(64, 1.0f);
    play(ones, ones);
    EXPECT_FLOAT_EQ(ring.getState().level, 1.0f);
    // A taken-over note keeps the ramp values it had. The fresh note after it drops both to zero.
    ring.noteOn(0, Note_c(62, 100), true);
    EXPECT_FLOAT_EQ(ring.getState().level, 1.0f);
    EXPECT_FLOAT_EQ(ring.getState().mix, 1.0f);
    ring.noteOn(0, Note_c(64, 100), false);
    EXPECT_EQ(ring.getState().level, 0.0f);
    EXPECT_EQ(ring.getState().mix, 0.0f);
}

TEST_F(RingModModule, StereoInputGivesTheStereoForm)
{
    TestBus wideA(2), wideOut(2);
    ring.setInput(&wideA);
    ring.setOutputs(&wideOut, 0);
    mix.fill(1.0f);
    level.fill(1.0f);
    const std::vector<float> left(64, 0.5f), right(64, -0.25f), carrier(64, 0.8f);
    enginetest::StereoSignal result;
    // Only the second pass is kept, after the ramps from the fresh note have reached level 1 and
    // mix 1.
    for (int pass = 0; pass < 2; ++pass) {
        result = enginetest::renderStereo(wideOut, 64, [&](int n) {
            wideA.beginBlock(n);
            b.beginBlock(n);
            wideA.writeStereo(left.data(), right.data(), n);
            b.writeMono(carrier.data(), n);
            ring.process(n);
        });
    }
    // With mix 1 and level 1 each side is its own input times the mono carrier: 0.5 * 0.8 left and
    // -0.25 * 0.8 right.
    EXPECT_FLOAT_EQ(result.left[10], 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(result.right[10], -0.25f * 0.8f);
}

TEST_F(RingModModule, NotReadyWithoutStreams)
{
    // Without a level stream the module is not ready. Processing then writes nothing to the output
    // and leaves the rendering flag lowered.
    ring.setStreams(nullptr, mix.data(), ControlStream::kTicks);
    EXPECT_FALSE(ring.isReady());
    const std::vector<float> ones(64, 1.0f);
    EXPECT_EQ(measure::peak(play(ones, ones)), 0.0);
    EXPECT_FALSE(ring.isRendering());
}

} // namespace
