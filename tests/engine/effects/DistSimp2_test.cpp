// The distortion as a module: in place on the filter bus or added elsewhere.
#include "engine/effects/DistSimp2.h"

#include "engine/support/EngineHarness.h"
#include "framework/ParaSet.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using enginetest::ControlStream;
using enginetest::FakeModuleHost;
using enginetest::TestBus;

constexpr float kRate = 44100.0f;

class DistortionModule : public testing::Test {
protected:
    // Binds the module to a fake host and points both its input and its output at the same
    // one-channel bus, so by default it renders in place on that bus; tests that add into another
    // bus re-point the output afterwards.
    void SetUp() override
    {
        dist.bind(&host, nullptr);
        dist.defineParas(classSet, 16);
        dist.setInput(&bus);
        dist.setOutputs(&bus, 0);
        dist.setDriveStream(drive.data(), ControlStream::kTicks);
        dist.setSampleRate(kRate);
        dist.noteOn(0, Note_c(60, 100), false);
    }

    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    TestBus bus{1};
    // The drive stream starts at 0; each test sets it with fill before rendering, and render reads
    // the drive from it.
    ControlStream drive{0.0f};
    DistSimp2_c dist;
};

TEST_F(DistortionModule, ParametersAndIntense)
{
    EXPECT_EQ(dist.getTypeId(), 0x56443031);
    const char* names[] = {"Version", "S0 On/Off", "Intense", "Type "};
    for (int i = 0; i < DistSimp2_c::kParaCount; ++i) {
        char name[64];
        dist.getName(0, i, name, sizeof name);
        EXPECT_STREQ(name, names[i]) << i;
    }
    // The shown names are compared exactly, trailing spaces included, so each is padded to six
    // characters.
    const char* types[] = {"Hard  ", "Soft  ", "Modula"};
    for (int t = 0; t < 3; ++t) {
        dist.setValue(0, DistSimp2_c::kType, t);
        std::string shown;
        dist.getDisplay(0, DistSimp2_c::kType, shown);
        EXPECT_EQ(shown, types[t]);
    }
    // The test expects an Intense value of 35 to read back as 0.35 on output 0, with output 1 left
    // at 0.
    dist.setValue(0, DistSimp2_c::kIntense, 35);
    EXPECT_FLOAT_EQ(dist.getOutputValue(0), 0.35f);
    EXPECT_EQ(dist.getOutputValue(1), 0.0f);
}

TEST_F(DistortionModule, InPlaceOnTheBus)
{
    const std::vector<float> signal = measure::sine(220.0, kRate, 64, 0.7);
    // Drive 0: bit-identical.
    bus.beginBlock(64);
    bus.writeMono(signal.data(), 64);
    ASSERT_TRUE(dist.render(64));
    float* data = nullptr;
    ASSERT_TRUE(bus.getMonoRead(data, false));
    // memcmp rather than a tolerance: at drive 0 the bus must come back bit for bit unchanged.
    EXPECT_EQ(std::memcmp(data, signal.data(), sizeof(float) * 64), 0);
    // Drive 1: the shaper's values replace the samples.
    drive.fill(1.0f);
    bus.beginBlock(64);
    bus.writeMono(signal.data(), 64);
    ASSERT_TRUE(dist.render(64));
    ASSERT_TRUE(bus.getMonoRead(data, false));
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(data[i], 0.4 * signal[i] / (std::fabs(signal[i]) + 0.001), 1e-4) << i;
}

TEST_F(DistortionModule, AddsIntoAnotherBusAndNeedsItsParts)
{
    TestBus out(1);
    dist.setOutputs(&out, 0);
    drive.fill(0.5f);
    const std::vector<float> signal(64, 0.5f);
    bus.beginBlock(64);
    bus.writeMono(signal.data(), 64);
    const std::vector<float> y = enginetest::renderMono(out, 64, [&](int n) { dist.render(n); });
    // With drive 0.5, k = 1 / 1.25 = 0.8, and for the input 0.5 the expected sample is (0.32 /
    // 0.701 + 0.2) × 0.5 ≈ 0.3283.
    const double k = 1.0 / (1.0 + 0.25);
    EXPECT_NEAR(y[3], ((0.4 * k) / (0.5 + 1.001 - k) + 1.0 - k) * 0.5, 1e-6);

    // With no drive stream, render must fail and clear the rendering flag that was set just
    // before.
    dist.setDriveStream(nullptr, 0);
    dist.setRendering(true);
    EXPECT_FALSE(dist.render(64));
    EXPECT_FALSE(dist.isRendering());
}

// The buses' samples after one piece of `frames` frames through render (or
// renderSteady): the input bus holds the signal (on both sides when wide),
// a separate output bus 0.25.
std::vector<float> renderPiece(DistSimp2_c& dist, InBuffer2_c& in, InBuffer2_c& out, const std::vector<float>& signal,
                               int frames, bool steady)
{
    // The quarter is both the right side of a stereo input and the prior contents of a separate
    // output bus, so the added path has a nonzero base to add onto.
    const std::vector<float> quarter(frames, 0.25f);
    in.beginBlock(frames);
    if (in.getChannels() == 2)
        in.writeStereo(signal.data(), quarter.data(), frames);
    else
        in.writeMono(signal.data(), frames);
    // When rendering in place the output is the input bus; writing the quarter here would
    // overwrite the signal just written.
    if (&out != &in) {
        out.beginBlock(frames);
        out.writeMono(quarter.data(), frames);
    }
    EXPECT_TRUE(steady ? dist.renderSteady(frames) : dist.render(frames));
    float* left = nullptr;
    float* right = nullptr;
    // The stereo read is expected to succeed on a mono bus too; the returned vector holds all left
    // frames, then all right frames.
    EXPECT_TRUE(out.getStereoRead(left, right));
    std::vector<float> samples(left, left + frames);
    samples.insert(samples.end(), right, right + frames);
    return samples;
}

TEST_F(DistortionModule, SteadyDriveGivesTheStreamsSamplesWhileTheDriveMoves)
{
    // The drive holds over each piece and moves, returns, stops and is not
    // a number between pieces; whole and partial steps; in place on a mono
    // and on a stereo bus, and added to another bus. The steady path keeps
    // its amount between pieces and must give the stream path's bits.
    struct Layout {
        const char* name;
        int channels;
        bool inPlace;
    };
    const Layout layouts[] = {{"in place, mono", 1, true}, {"in place, stereo", 2, true}, {"added", 1, false}};
    // Repeats, 0, a tiny value, NaN, 1, a negative value and a held 0.9 all go through both paths,
    // so every kind of drive change between pieces is checked.
    const float drives[] = {0.5f, 0.5f, 0.9f, 0.0f, 0.5f, 0.002f, std::nanf(""), 1.0f, -0.3f, 0.9f, 0.9f};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TestBus in(layout.channels);
        TestBus other(1);
        // The cast gives both branches of the conditional the base type.
        InBuffer2_c& out = layout.inPlace ? static_cast<InBuffer2_c&>(in) : other;
        dist.setInput(&in);
        dist.setOutputs(&out, 0);
        for (const int frames : {16, 13}) {
            const std::vector<float> signal = measure::sine(220.0, kRate, frames, 0.9);
            for (const float d : drives) {
                SCOPED_TRACE(testing::Message() << frames << " frames, drive " << d);
                drive.fill(d);
                // The stream path runs first and the steady path second on the same signal;
                // renderPiece refills the buses each time, so both start from the same samples.
                const std::vector<float> want = renderPiece(dist, in, out, signal, frames, false);
                const std::vector<float> got = renderPiece(dist, in, out, signal, frames, true);
                EXPECT_EQ(std::memcmp(got.data(), want.data(), sizeof(float) * want.size()), 0);
            }
        }
    }
}

TEST_F(DistortionModule, RenderingAllocatesNothing)
{
    drive.fill(0.7f);
    const std::vector<float> signal = measure::sine(220.0, kRate, 64, 0.7);
    // The counter is made after the signal is built, so only allocations inside the loop are
    // counted.
    AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        bus.beginBlock(64);
        bus.writeMono(signal.data(), 64);
        dist.render(64);
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
