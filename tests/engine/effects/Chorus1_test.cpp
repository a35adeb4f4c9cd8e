// The chorus as a module: parameters, its line per rate, its LFOs, where
// its taps sit, its tail and rebasing over a long run.
#include "engine/effects/Chorus1.h"

#include "engine/support/EngineHarness.h"
#include "framework/ParaSet.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using enginetest::FakeModuleHost;
using enginetest::StereoSignal;
using enginetest::TestBus;

constexpr float kRate = 44100.0f;

// A chorus on mono-in, stereo-out buses of `frames` frames, started.
struct ChorusRig {
    explicit ChorusRig(int frames = enginetest::kBlockFrames) : in(2, frames), out(2, frames)
    {
        chorus.bind(&host, nullptr);
        chorus.defineParas(classSet, 1);
        chorus.setInput(&in);
        chorus.setOutputs(&out, 0);
        chorus.setSampleRate(kRate);
        chorus.start();
    }

    void set(int para, int value)
    {
        chorus.setValue(0, para, value);
        chorus.update(Part_c::kUpdateParaChanged, 0, para);
    }

    // A mono signal through the chorus in blocks of blockFrames; blockStart
    // (if given) is where each block starts as it renders.
    StereoSignal play(const std::vector<float>& signal, int blockFrames = enginetest::kBlockFrames,
                      int* blockStart = nullptr)
    {
        std::size_t at = 0;
        return enginetest::renderStereo(
            out, static_cast<int>(signal.size()),
            [&](int n) {
                if (blockStart != nullptr)
                    *blockStart = static_cast<int>(at);
                in.beginBlock(n);
                in.writeMono(signal.data() + at, n);
                chorus.process(n);
                at += static_cast<std::size_t>(n);
            },
            blockFrames);
    }

    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    TestBus in, out;
    Chorus1_c chorus;
};

class ChorusModule : public testing::Test, protected ChorusRig {};

TEST_F(ChorusModule, ParametersAndTypeId)
{
    EXPECT_EQ(chorus.getTypeId(), 0x56434830);
    ASSERT_EQ(classSet->getParaCount(), Chorus1_c::kParaCount);
    struct Row {
        const char* name;
        int def;
    };
    const Row rows[] = {{"Version", 200},          {"OffOn", 1},           {"Chorus Time", 200},
                        {"Chorus TimeSpread", 30}, {"Chorus Speed", 500},  {"Chorus SpeedSpread", 30},
                        {"Chorus Wet", 60},        {"Chorus Mode", 0},     {"Invert Signal", 0},
                        {"Chorus Dry", 100},       {"Chorus Stereo", 100}, {"Chorus Pan", 0}};
    for (int i = 0; i < Chorus1_c::kParaCount; ++i) {
        char name[64];
        chorus.getName(0, i, name, sizeof name);
        EXPECT_STREQ(name, rows[i].name);
        EXPECT_EQ(chorus.getValue(0, i), rows[i].def) << rows[i].name;
    }
    EXPECT_FLOAT_EQ(chorus.getFloat(0, Chorus1_c::kTime), 2.0f);
    EXPECT_FLOAT_EQ(chorus.getFloat(0, Chorus1_c::kSpeed), 0.5f);
}

TEST_F(ChorusModule, LineLengthPerSampleRate)
{
    struct Row {
        float rate;
        int length;
        bool ready;
    };
    for (const Row row :
         {Row{8000.0f, 256, false}, Row{44100.0f, 1024, true}, Row{48000.0f, 2048, true}, Row{96000.0f, 4096, true}}) {
        SCOPED_TRACE(row.rate);
        chorus.setSampleRate(row.rate);
        EXPECT_EQ(chorus.getLine().length(), row.length);
        EXPECT_EQ(chorus.isReady(), row.ready);
        EXPECT_EQ(chorus.getLine().heads.write, 100);
    }
    chorus.setSampleRate(8000.0f);
    EXPECT_EQ(chorus.getSampleRate(), 11025.0f);
}

TEST_F(ChorusModule, InnerLfosRunAsTrianglesAtTheSpreadSpeeds)
{
    const float v = 0.5f, s = 0.3f;
    const int want[3] = {static_cast<int>(v * 100.0f), static_cast<int>((1.0f - s) * v * 100.0f),
                         static_cast<int>((1.0f + s) * v * 100.0f)};
    for (int k = 0; k < Chorus1_c::kLfoCount; ++k) {
        SCOPED_TRACE(k);
        LFOSimp_c& lfo = chorus.getLfo(k);
        EXPECT_EQ(lfo.getValue(0, LFOSimp_c::kWaveform), 1); // "Triang"
        EXPECT_EQ(lfo.getValue(0, LFOSimp_c::kFrequency), want[k]);
        EXPECT_EQ(lfo.getValue(0, LFOSimp_c::kNoteValue), -13);
        EXPECT_NE(lfo.getParaSet(), nullptr);
    }
    EXPECT_NE(chorus.getLfo(0).getParaSet(), chorus.getLfo(1).getParaSet());
    set(Chorus1_c::kSpeed, 2000);
    EXPECT_EQ(chorus.getLfo(0).getValue(0, LFOSimp_c::kFrequency), 200);
    // Running: LFO 1 has moved after half a second (a quarter cycle at 0.5 Hz).
    set(Chorus1_c::kSpeed, 500);
    play(std::vector<float>(22050, 0.1f));
    EXPECT_GT(std::fabs(chorus.getLfo(0).getWaveState().level), 0.5f);
}

TEST_F(ChorusModule, WetZeroGivesExactlyTheDryInputTimesDry)
{
    set(Chorus1_c::kWet, 0);
    set(Chorus1_c::kDry, 63);
    set(Chorus1_c::kPan, 70);
    const std::vector<float> signal = measure::sine(330.0, kRate, 4096, 0.8);
    const StereoSignal result = play(signal);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        ASSERT_EQ(result.left[i], signal[i] * 0.63f) << i;
        ASSERT_EQ(result.right[i], signal[i] * 0.63f) << i;
    }
}

TEST_F(ChorusModule, ImpulseLandsWithinTheModulatedReachOfTheTaps)
{
    // Two heads around D = 2 ms with LFO 1 (|m| up to 0.66666): the impulse
    // arrives between (1 - 0.66666) D + 8 and (1 + 0.66666) D + 9 samples later.
    set(Chorus1_c::kDry, 0);
    set(Chorus1_c::kWet, 100);
    const double D = 2.0 * 44.1;
    for (const int at : {5000, 12000, 30000}) {
        SCOPED_TRACE(at);
        std::vector<float> signal(at + 600, 0.0f);
        signal[static_cast<std::size_t>(at)] = 1.0f;
        chorus.resetSelf();
        const StereoSignal result = play(signal);
        for (const std::vector<float>* side : {&result.left, &result.right}) {
            double inside = 0.0, outside = 0.0;
            for (int i = 0; i < 600; ++i) {
                const double e = std::fabs((*side)[static_cast<std::size_t>(at + i)]);
                (i >= (1.0 - 0.66666) * D + 8 - 1 && i <= (1.0 + 0.66666) * D + 9 ? inside : outside) += e;
            }
            EXPECT_GT(inside, 0.5 * chorus.getGains().tapA);
            EXPECT_EQ(outside, 0.0);
        }
    }
}

TEST_F(ChorusModule, FourHeadModeStartsItsExtraHeadsAtHeadOne)
{
    play(std::vector<float>(4096, 0.2f));
    set(Chorus1_c::kMode, 1);
    EXPECT_EQ(chorus.getChorusMode(), 1);
    EXPECT_EQ(chorus.getLine().heads.read[2], chorus.getLine().heads.read[0]);
    EXPECT_EQ(chorus.getLine().heads.read[3], chorus.getLine().heads.read[0]);

    // A program change that turns four-head mode on without naming the
    // parameter does the same.
    set(Chorus1_c::kMode, 0);
    play(std::vector<float>(4096, 0.2f));
    chorus.setValue(0, Chorus1_c::kMode, 1);
    chorus.update(Part_c::kUpdateParaChanged, 0, -1);
    EXPECT_EQ(chorus.getLine().heads.read[2], chorus.getLine().heads.read[0]);
    const StereoSignal result = play(measure::sine(200.0, kRate, 8192, 0.5));
    EXPECT_FALSE(measure::badSamples(result.left).any());
    EXPECT_LT(measure::peak(result.left), 1.5);
}

TEST_F(ChorusModule, TailEndsTenMillisecondsAfterTheInput)
{
    int blocks = 0;
    in.beginBlock(64);
    out.beginBlock(64);
    EXPECT_TRUE(chorus.processWithTail(true, 64));
    while (chorus.processWithTail(false, 64) && blocks < 1000)
        ++blocks;
    EXPECT_EQ(blocks, 7); // int(0.01 x 44100) = 441 frames
}

TEST_F(ChorusModule, RebasingOverALongRunMakesNoStep)
{
    // 1.1 million frames of a slow sine: the write position passes 1000000
    // and is rebased. A head that moved by even a fraction of a sample would
    // put a spike into the output's second difference, which for the sine
    // (and the slowly moving heads) stays tiny.
    set(Chorus1_c::kMode, 1);
    const int frames = 1100000;
    const std::vector<float> cycle = measure::sine(100.0, kRate, 441, 0.5);
    std::vector<float> signal(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        signal[static_cast<std::size_t>(i)] = cycle[static_cast<std::size_t>(i % 441)];
    const StereoSignal result = play(signal);
    EXPECT_LT(chorus.getLine().heads.write, ChorusLine::kRebaseAt / 2);
    // The write position starts at 100: it passes 1000000 at this frame.
    const int rebaseFrame = ChorusLine::kRebaseAt - 100;
    for (const std::vector<float>* side : {&result.left, &result.right}) {
        double steady = 0.0, nearRebase = 0.0;
        for (int i = 100000; i < frames; ++i) {
            const double bend = std::fabs((*side)[i] - 2.0 * (*side)[i - 1] + (*side)[i - 2]);
            double& largest = i >= rebaseFrame - 64 && i < rebaseFrame + 256 ? nearRebase : steady;
            largest = std::max(largest, bend);
        }
        EXPECT_GT(steady, 0.0);
        EXPECT_LE(nearRebase, steady * 1.5);
    }
}

TEST_F(ChorusModule, FollowerIsToldEachStepOnceItsOutputIsWritten)
{
    // Whole blocks, broken ones and one shorter than a step, in both modes:
    // the follower hears the end of every control step in order, and by
    // then every frame before it holds its final value.
    struct Heard {
        std::vector<int> ends;
        std::vector<std::vector<float>> written; // left frames 0..end-1 when told
        InBuffer2_c* bus = nullptr;
    };
    Heard heard;
    heard.bus = &out;
    const ChorusFollower follower{[](void* context, int end) {
                                      Heard& h = *static_cast<Heard*>(context);
                                      float* left = nullptr;
                                      float* right = nullptr;
                                      h.bus->getStereoRead(left, right);
                                      h.ends.push_back(end);
                                      h.written.emplace_back(left, left + end);
                                  },
                                  &heard};
    chorus.setFollower(&follower);
    const std::vector<float> signal = measure::sine(330.0, kRate, 64, 0.8);
    for (const int mode : {0, 1}) {
        set(Chorus1_c::kMode, mode);
        for (const int n : {64, 61, 5}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << n << " frames");
            heard.ends.clear();
            heard.written.clear();
            in.beginBlock(n);
            out.beginBlock(n);
            in.writeMono(signal.data(), n);
            ASSERT_TRUE(chorus.process(n));
            std::vector<int> want;
            for (int end = 8; end < n + 8; end += 8)
                want.push_back(std::min(end, n));
            EXPECT_EQ(heard.ends, want);
            float* left = nullptr;
            float* right = nullptr;
            ASSERT_TRUE(out.getStereoRead(left, right));
            for (std::size_t k = 0; k < heard.written.size(); ++k)
                EXPECT_EQ(heard.written[k], std::vector<float>(left, left + heard.ends[k])) << heard.ends[k];
        }
    }
    // Without a follower nothing is told.
    chorus.setFollower(nullptr);
    heard.ends.clear();
    in.beginBlock(64);
    out.beginBlock(64);
    in.writeMono(signal.data(), 64);
    chorus.process(64);
    EXPECT_TRUE(heard.ends.empty());
}

TEST(ChorusBlocks, BlocksOfOneChunkMatchLongBlocksBitForBit)
{
    // The same signal in 64-frame blocks (one chunk each) and in 256-frame
    // blocks (four chunks each), in both modes, without a follower and with
    // followers that count from 0 or from a base of their own (which the
    // chunks replace): the outputs are equal bit for bit and the followers
    // hear the same ends.
    constexpr int kLong = 256;
    struct Heard {
        int blockStart = 0;
        std::vector<int> ends;
    };
    auto tell = [](void* context, int end) {
        Heard& h = *static_cast<Heard*>(context);
        h.ends.push_back(h.blockStart + end);
    };
    const std::vector<float> signal = measure::sine(330.0, kRate, 4 * kLong, 0.8);
    for (const int mode : {0, 1}) {
        for (const int base : {-1, 0, 7}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", follower base " << base);
            ChorusRig oneChunk;
            ChorusRig chunks(kLong);
            oneChunk.set(Chorus1_c::kMode, mode);
            chunks.set(Chorus1_c::kMode, mode);
            Heard oneHeard, chunksHeard;
            const ChorusFollower oneFollower{tell, &oneHeard, base};
            const ChorusFollower chunksFollower{tell, &chunksHeard, base};
            chunks.chorus.setFollower(base < 0 ? nullptr : &chunksFollower);
            oneChunk.chorus.setFollower(base < 0 ? nullptr : &oneFollower);
            const StereoSignal want = chunks.play(signal, kLong, &chunksHeard.blockStart);
            const StereoSignal got = oneChunk.play(signal, enginetest::kBlockFrames, &oneHeard.blockStart);
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.right, want.right);
            EXPECT_EQ(oneHeard.ends, chunksHeard.ends);
            EXPECT_EQ(oneHeard.ends.size(), base < 0 ? 0u : signal.size() / 8);
        }
    }
    // Blocks that end within a control step: the one-chunk path against the
    // chunked one (taken for a follower with a base of its own) at the same
    // block length.
    for (const int blockFrames : {37, 61, 5}) {
        SCOPED_TRACE(testing::Message() << blockFrames << "-frame blocks");
        ChorusRig oneChunk;
        ChorusRig chunks;
        oneChunk.set(Chorus1_c::kMode, 1);
        chunks.set(Chorus1_c::kMode, 1);
        Heard oneHeard, chunksHeard;
        const ChorusFollower oneFollower{tell, &oneHeard, 0};
        const ChorusFollower chunksFollower{tell, &chunksHeard, 7};
        chunks.chorus.setFollower(&chunksFollower);
        oneChunk.chorus.setFollower(&oneFollower);
        const StereoSignal want = chunks.play(signal, blockFrames, &chunksHeard.blockStart);
        const StereoSignal got = oneChunk.play(signal, blockFrames, &oneHeard.blockStart);
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.right, want.right);
        EXPECT_EQ(oneHeard.ends, chunksHeard.ends);
    }
}

TEST(ChorusBlocks, LfoStepsPerBlockDoNotChangeTheOutput)
{
    // LFOs at their top speed for a second and a half (their segments end
    // within many blocks), stepped a few control steps per block or all eight
    // of a chunk: the steps between segment ends and those at one give the
    // same output bit for bit, in both modes.
    constexpr int kChunkFrames = 64;
    const std::vector<float> signal = measure::sine(330.0, kRate, 1024 * kChunkFrames, 0.8);
    auto setFast = [](ChorusRig& rig, int mode) {
        rig.set(Chorus1_c::kMode, mode);
        rig.set(Chorus1_c::kSpeed, 4000);
        rig.set(Chorus1_c::kSpeedSpread, 40);
    };
    for (const int mode : {0, 1}) {
        ChorusRig chunks;
        setFast(chunks, mode);
        const StereoSignal want = chunks.play(signal, kChunkFrames);
        for (const int blockFrames : {8, 24, 40}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << blockFrames << "-frame blocks");
            ChorusRig steps;
            setFast(steps, mode);
            const StereoSignal got = steps.play(signal, blockFrames);
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.right, want.right);
            for (int k = 0; k < Chorus1_c::kLfoCount; ++k)
                EXPECT_EQ(steps.chorus.getLfo(k).getWaveState().level, chunks.chorus.getLfo(k).getWaveState().level);
        }
    }
}

TEST_F(ChorusModule, NothingWithoutBusesAndNoAllocation)
{
    chorus.setOutputs(nullptr, 0);
    in.beginBlock(64);
    EXPECT_FALSE(chorus.process(64));
    chorus.setOutputs(&out, 0);
    set(Chorus1_c::kMode, 1);
    const std::vector<float> signal = measure::sine(330.0, kRate, 64, 0.8);
    AllocationCounter counter;
    for (int i = 0; i < 200; ++i) {
        in.beginBlock(64);
        out.beginBlock(64);
        in.writeMono(signal.data(), 64);
        chorus.process(64);
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
