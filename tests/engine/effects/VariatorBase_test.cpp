// The effect bases: the tail after the input falls silent, bypass, the
// voice-effect note-on and the panned writer.
#include "engine/effects/VariatorBase.h"

#include "engine/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using enginetest::FakeModuleHost;
using enginetest::TestBus;

// Test double that counts process calls, processed frames, activity marks and self-resets. Its
// tail length can be set per case.
class CountingEffect : public VariatorBase_c {
public:
    bool process(int frames) override
    {
        ++calls;
        processed += frames;
        return true;
    }
    void markActive() override
    {
        // The base's own markActive runs first, so the flag that isMarkedActive reads is kept as
        // the base keeps it.
        VariatorBase_c::markActive();
        ++marks;
    }
    double tailSeconds() const override { return tail; }
    void resetSelf() override { ++resets; }

    // The base's default tail gives 4410 tail frames at 44.1 kHz, as the activity test checks.
    double tail = kTailSeconds;
    int calls = 0;
    int processed = 0;
    int marks = 0;
    int resets = 0;
};

TEST(VariatorBase, TailLastsItsSecondsInWholeBlocks)
{
    struct Row {
        float rate;
        double tail;
        int block;
        int blocks; // ceil(int(tail x rate) / block)
    };
    const Row rows[] = {
        {44100.0f, 0.1, 64, 69},  // 4410 frames
        {48000.0f, 0.1, 64, 75},  // 4800 frames, exactly 75 blocks
        {44100.0f, 0.01, 64, 7},  // the chorus: 441 frames
        {96000.0f, 0.1, 32, 300}, // 9600 frames
    };
    // Example: 0.1 s at 44.1 kHz is 4410 frames, and 4410 / 64 = 68.9, so the tail lasts 69
    // blocks. 4800 frames fill exactly 75 blocks with none left over.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, " << row.tail << " s, " << row.block);
        CountingEffect effect;
        effect.tail = row.tail;
        effect.setSampleRate(row.rate);
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(effect.processWithTail(true, row.block));
        EXPECT_EQ(effect.calls, 10);
        int tailBlocks = 0;
        // Counts the silent blocks that still process. The bound stops the loop if a tail never
        // ended.
        while (effect.processWithTail(false, row.block) && tailBlocks < 100000)
            ++tailBlocks;
        EXPECT_EQ(tailBlocks, row.blocks);
        EXPECT_EQ(effect.calls, 10 + row.blocks);
        // Once the tail has run out, silent blocks return false without calling process, so the
        // call count stays put.
        for (int i = 0; i < 50; ++i)
            EXPECT_FALSE(effect.processWithTail(false, row.block));
        EXPECT_EQ(effect.calls, 10 + row.blocks);
    }
}

TEST(VariatorBase, SilentFromTheStartNeverProcesses)
{
    CountingEffect effect;
    effect.setSampleRate(44100.0f);
    // Nothing was ever active, so no tail starts and neither process nor markActive is ever
    // called.
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(effect.processWithTail(false, 64));
    EXPECT_EQ(effect.calls, 0);
    EXPECT_EQ(effect.marks, 0);
    EXPECT_FALSE(effect.isMarkedActive());
}

TEST(VariatorBase, MarkedActiveAtTheFirstActiveBlockAfterSilence)
{
    CountingEffect effect;
    effect.setSampleRate(44100.0f);
    effect.processWithTail(true, 64);
    effect.processWithTail(true, 64);
    // Two active blocks in a row mark only once: the mark comes on the step from silence to
    // activity.
    EXPECT_EQ(effect.marks, 1);
    // Back during the tail: the effect never stopped.
    effect.processWithTail(false, 64);
    effect.processWithTail(true, 64);
    EXPECT_EQ(effect.marks, 1);
    // A new silence restarts the whole tail.
    effect.processWithTail(false, 64);
    // The silence restarted the full 4410-frame tail, and this one silent block of 64 frames has
    // used some of it.
    EXPECT_EQ(effect.getTailFrames(), 4410 - 64);
    // After the tail has run out, the next active block marks again.
    while (effect.processWithTail(false, 64)) {
    }
    effect.processWithTail(true, 64);
    EXPECT_EQ(effect.marks, 2);
}

TEST(VariatorBase, ForwardsByInputContentAndBypassAddsTheInput)
{
    CountingEffect effect;
    effect.setSampleRate(44100.0f);
    TestBus in(1), out(2);
    effect.setInput(&in);
    effect.setOutputs(&out, 0);
    // An empty input bus counts as nothing to process.
    effect.forwardToTarget(64);
    EXPECT_EQ(effect.calls, 0); // the input holds nothing

    std::vector<float> ramp(64);
    for (int i = 0; i < 64; ++i)
        ramp[i] = 0.01f * static_cast<float>(i);
    ASSERT_TRUE(in.writeMono(ramp.data(), 64));
    effect.forwardToTarget(64);
    EXPECT_EQ(effect.calls, 1);

    // Bypass adds the mono input to both channels of the stereo output, which held nothing before,
    // so both sides equal the ramp.
    effect.bypass(64);
    float* left = nullptr;
    float* right = nullptr;
    ASSERT_TRUE(out.getStereoRead(left, right));
    for (int i = 0; i < 64; ++i) {
        EXPECT_FLOAT_EQ(left[i], ramp[i]);
        EXPECT_FLOAT_EQ(right[i], ramp[i]);
    }
}

TEST(VariatorBase, ModeResetAndRouting)
{
    FakeModuleHost host;
    CountingEffect effect;
    effect.bind(&host, nullptr);
    effect.setMode(1);
    EXPECT_EQ(effect.getMode(), 1);
    // resetEffect reaches the subclass's resetSelf exactly once.
    effect.resetEffect();
    EXPECT_EQ(effect.resets, 1);
    // Unconnected outputs are routed at the first note.
    effect.noteOn(3, Note_c(60, 100), false);
    EXPECT_EQ(host.routeEvents, 1);
}

TEST(VariatorBase, RenderingScopeRaisesTheFlagAndPutsBackWhatItWas)
{
    // Up inside the scope, afterwards what it was before, also when the
    // work inside lowered it (a failed render).
    struct Case {
        bool before;
        bool lowerInside;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << c.before << ", lowered inside " << c.lowerInside);
        CountingEffect effect;
        effect.setRendering(c.before);
        {
            // The scope raises the flag on entry and, on leaving, puts back the value from before
            // the scope, even if the flag was lowered inside.
            RenderingScope scope(effect);
            EXPECT_TRUE(effect.isRendering());
            if (c.lowerInside)
                effect.setRendering(false);
        }
        EXPECT_EQ(effect.isRendering(), c.before);
    }
}

TEST(VariatorInst, InputSlotsHaveNoCapacity)
{
    VariatorInst_c effect;
    const float stream[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Slot indices -1 to 9 are all tried; none is stored, so the used-input count stays zero.
    for (int i = -1; i < 10; ++i)
        effect.setInput(i, stream);
    effect.resetHistory();
    effect.smoothInputs();
    effect.advanceRamps();
    EXPECT_EQ(effect.getUsedInputs(), 0);
    float out[2] = {1.0f, 1.0f};
    float* p = out;
    effect.addSampleSum(p, 0.25f, 0.5f);
    effect.writeSampleSum(p, 2.0f, -0.5f);
    EXPECT_FLOAT_EQ(out[0], 1.75f);
    EXPECT_FLOAT_EQ(out[1], 1.5f);
}

class RecordingTone : public VariatorTone_c {
public:
    // Records every update call in order so the test can check its code, set and para.
    void update(int code, int set, int para) override { codes.push_back({code, set, para}); }
    struct Call {
        int code, set, para;
    };
    std::vector<Call> codes;
};

TEST(VariatorTone, NoteEventsUpdateWithTheNoteOnCode)
{
    FakeModuleHost host;
    RecordingTone tone;
    tone.bind(&host, nullptr);
    // A note event sends one update with the note-on code, the instance as the set and -1 as the
    // para.
    tone.noteEvent(5, Note_c(64, 90), false, false);
    ASSERT_EQ(tone.codes.size(), 1u);
    EXPECT_EQ(tone.codes[0].code, Part_c::kUpdateNoteOn);
    EXPECT_EQ(tone.codes[0].set, 5);
    EXPECT_EQ(tone.codes[0].para, -1);
    // A taken-over note-on also sends an update, with instance 7 as the set.
    tone.noteOn(7, Note_c(64, 90), true);
    ASSERT_EQ(tone.codes.size(), 2u);
    EXPECT_EQ(tone.codes[1].set, 7);
}

TEST(VariatorTone, WritePannedSplitsTheInput)
{
    VariatorTone_c tone;
    TestBus in(1), out(2);
    const std::vector<float> ones(64, 0.5f);
    ASSERT_TRUE(in.writeMono(ones.data(), 64));
    tone.setInput(&in);
    tone.setOutputs(&out, 0);
    enginetest::ControlStream level(1.0f), pan(0.6f);
    // Both smoothing states start at 1.0, so the pan climbs from 1 toward 1.6 (the pan stream plus
    // one).
    float levelState = 1.0f, panState = 1.0f;
    ASSERT_TRUE(tone.writePanned(64, level.data(), pan.data(), levelState, panState));
    // Each step: pan = (0.6 + 1) / 4 + 0.75 pan, at once; left (2 - pan) 0.5, right pan 0.5.
    float* left = nullptr;
    float* right = nullptr;
    ASSERT_TRUE(out.getStereoRead(left, right));
    double expectedPan = 1.0;
    for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE(step);
        // Worked through: 0.4 + 0.75 * 1 = 1.15 for the first eight frames, giving left (2 - 1.15)
        // * 0.5 = 0.425 and right 0.575. Next comes 0.4 + 0.75 * 1.15 = 1.2625, and so on over
        // eight steps of eight frames.
        expectedPan = 0.4 + 0.75 * expectedPan;
        for (int i = 8 * step; i < 8 * step + 8; ++i) {
            EXPECT_NEAR(left[i], (2.0 - expectedPan) * 0.5, 1e-6);
            EXPECT_NEAR(right[i], expectedPan * 0.5, 1e-6);
        }
    }
    // The pan state leaves the call holding the last step's value, so the next block continues
    // from it.
    EXPECT_NEAR(panState, expectedPan, 1e-6);
}

TEST(VariatorTone, WritePannedWithoutBusesWritesNothing)
{
    VariatorTone_c tone;
    enginetest::ControlStream level(1.0f), pan(0.0f);
    float levelState = 0.0f, panState = 1.0f;
    tone.setRendering(true);
    // With no input or output bus nothing is written. The call fails, lowers the rendering flag
    // and leaves the level state unchanged.
    EXPECT_FALSE(tone.writePanned(64, level.data(), pan.data(), levelState, panState));
    EXPECT_FALSE(tone.isRendering());
    EXPECT_EQ(levelState, 0.0f);
}

} // namespace
