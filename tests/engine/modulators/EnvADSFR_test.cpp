/*
 * Checks the attack, decay, sustain, fade, release and quick-stop stages of EnvADSFR_c through the
 * Env harness. Env binds the envelope to a fake host, defines one instance of its parameters and
 * sets the sample rate, and a TickDriver then advances it tick by tick while recording the value,
 * step and count cells the envelope writes. One tick is 8 samples, so 44.1 kHz gives 5512.5 ticks
 * per second, and the expected tick counts below are those seconds truncated. The tests check
 * stage lengths, cell contents at stage changes, the number of segments in curved stages, tempo
 * sync, key and velocity scaling, and the parameter names and displays.
 */
#include "engine/modulators/EnvADSFR.h"

#include "engine/modulators/TickDriver.h"
#include "engine/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using enginetest::FakeModuleHost;
using modtest::TickDriver;
using P = EnvADSFR_c;

// An envelope bound to a fake host and to cells owned by the test.
struct Env {
    // Binding, parameters and sample rate are all needed before a note gives stage times.
    // NoTimesYetMeansNoHugeSteps shows what happens when one of them is missing.
    explicit Env(float fs = 44100.0f)
    {
        env.bind(&host, nullptr);
        env.defineParas(classSet, 1);
        env.setSampleRate(fs);
    }
    // Stored parameter value: seconds x 1000, levels x 1000, "F Time" and
    // sync values x 100.
    void set(int para, int value) { env.setValue(0, para, value); }
    // The defaults are key 60 and velocity 100, so a test that does not pass them gets key and
    // velocity scaling at that reference note.
    void noteOn(int key = 60, int velocity = 100, bool takenOver = false, bool legato = false)
    {
        env.noteEvent(0, Note_c(key, velocity), takenOver, legato);
    }
    // The note-off always names key 60 with velocity 0, whichever key was played.
    void noteOff() { env.noteOff(0, Note_c(60, 0)); }
    // Counts ticks until the envelope reports the given stage, stopping after limit ticks if it
    // never does.
    int ticksToStage(int stage, int limit = 10000000)
    {
        return drive.ticksUntil([&] { return env.getStage() == stage; }, limit);
    }
    int ticksToEnd(int limit = 10000000)
    {
        return drive.ticksUntil([&] { return env.isFinished(); }, limit);
    }

    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    EnvADSFR_c env;
    // This member is declared after env because members are built in declaration order and the
    // driver takes env by reference.
    TickDriver drive{env};
};

TEST(EnvADSFR, ShortestAttackTakesFiveTicks)
{
    Env e;
    e.noteOn();
    EXPECT_EQ(e.env.getStage(), P::kAttack);
    // A Time defaults to 0.001 s, and int(0.001 x 5512.5) = 5 ticks.
    EXPECT_EQ(e.drive.cells.count, 5); // int(0.001 x 44100 / 8)
    EXPECT_EQ(e.ticksToStage(P::kDecay), 5);
}

// With LogDecay 0 the attack is a straight line. A Time 10 is 0.01 s, so int(55.125) = 55 ticks,
// and values[54] is the value after the 55th tick.
TEST(EnvADSFR, LinearAttackReachesOneAtTick55)
{
    Env e;
    e.set(P::kLogDecay, 0);
    e.set(P::kATime, 10);
    e.set(P::kSLevel, 500);
    e.noteOn();
    const std::vector<float> values = e.drive.run(56);
    EXPECT_LT(values[53], 0.99f);
    EXPECT_NEAR(values[54], 1.0f, 1e-5); // tick 55
    EXPECT_EQ(e.env.getStage(), P::kDecay);
    EXPECT_LT(values[55], values[54]);
}

TEST(EnvADSFR, ZeroFadeTimeHoldsTheSustainLevel)
{
    struct Row {
        float fs;
        long long ticks; // of the holding fade: 99999 s
    };
    // The fade is 99999 s long, so at 44.1 kHz int(99999 x 5512.5) = 551244487 ticks, and at 96
    // kHz 99999 x 12000 = 1199988000 ticks. At 176.4 kHz the count would be 2204977950, above the
    // 32-bit maximum of 2147483647, so the envelope writes kNoFurtherSegment instead.
    const Row rows[] = {
        {44100.0f, 551244487LL},
        {96000.0f, 1199988000LL},
        {176400.0f, kNoFurtherSegment}, // 2.2e9 would overflow 32 bits
        {192000.0f, kNoFurtherSegment},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fs);
        Env e(row.fs);
        e.set(P::kSLevel, 600);
        e.noteOn();
        ASSERT_GT(e.ticksToStage(P::kSustain, 1000), 0);
        EXPECT_EQ(e.drive.cells.count, row.ticks);
        EXPECT_GT(e.drive.cells.count, 0);
        // 20000 ticks at the sustain level must neither drift nor leave the stage.
        const std::vector<float> held = e.drive.run(20000);
        EXPECT_NEAR(held.front(), 0.6f, 1e-5);
        EXPECT_NEAR(held.back(), 0.6f, 1e-5);
        EXPECT_EQ(e.env.getStage(), P::kSustain);
    }
}

// The most negative F Time fades the sustain to zero in 55 ticks, both with and without LogDecay.
// After that the stage is Ended, the value is exactly 0 and no segment follows.
TEST(EnvADSFR, FullNegativeFadeEndsAfter55Ticks)
{
    for (int logDecay : {0, 1}) {
        SCOPED_TRACE(logDecay);
        Env e;
        e.set(P::kLogDecay, logDecay);
        e.set(P::kFTime, -1000);
        e.noteOn();
        ASSERT_GT(e.ticksToStage(P::kSustain, 1000), 0);
        EXPECT_EQ(e.ticksToEnd(1000), 55);
        EXPECT_EQ(e.env.getStage(), P::kEnded);
        EXPECT_EQ(e.drive.cells.value, 0.0f);
        EXPECT_EQ(e.drive.cells.count, kNoFurtherSegment);
    }
}

// A positive fade rises to 1 and then holds there with a zero step and no further segment. It does
// not end the envelope.
TEST(EnvADSFR, PositiveFadeRisesToOneAndHolds)
{
    Env e;
    e.set(P::kLogDecay, 0);
    e.set(P::kSLevel, 200);
    e.set(P::kFTime, 1000); // 0.01 s up to 1
    e.noteOn();
    ASSERT_GT(e.ticksToStage(P::kSustain, 1000), 0);
    e.drive.run(55);
    EXPECT_NEAR(e.drive.cells.value, 1.0f, 1e-5);
    EXPECT_EQ(e.drive.cells.step, 0.0f);
    EXPECT_EQ(e.drive.cells.count, kNoFurtherSegment);
    EXPECT_FALSE(e.env.isFinished());
}

// A sustain level of 0 ends the envelope without any note-off.
TEST(EnvADSFR, SilentSustainEndsTheEnvelope)
{
    Env e;
    e.set(P::kSLevel, 0);
    e.noteOn();
    EXPECT_GT(e.ticksToEnd(1000), 0);
    EXPECT_EQ(e.env.getStage(), P::kEnded);
}

// A Time 20 is 110 ticks, so after 55 ticks the straight attack is at 0.5. The release keeps the
// slope of a full release from 1 over 551 ticks, -1/551, so from 0.5 it needs int(0.5 x 551) = 275
// ticks.
TEST(EnvADSFR, EarlyNoteOffReleasesWithTheSlopeFromOne)
{
    Env e;
    e.set(P::kLogDecay, 0);
    e.set(P::kATime, 20);  // 110 ticks
    e.set(P::kRTime, 100); // 551 ticks
    e.noteOn();
    e.drive.run(55);
    ASSERT_NEAR(e.drive.cells.value, 0.5f, 1e-4);
    e.noteOff();
    EXPECT_EQ(e.env.getStage(), P::kRelease);
    EXPECT_NEAR(e.drive.cells.value, 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(e.drive.cells.step, -1.0f / 551.0f);
    EXPECT_EQ(e.drive.cells.count, 275); // half the release ticks
    EXPECT_EQ(e.ticksToEnd(1000), 275);
}

// On a curved release the note-off picks up at the level the attack had reached, not at 1. It
// therefore finishes in fewer ticks than the full 2756-tick release.
TEST(EnvADSFR, EarlyNoteOffOnACurveContinuesFromTheLevel)
{
    Env e;
    e.set(P::kATime, 200); // 1102 ticks
    e.set(P::kRTime, 500); // 2756 ticks, drawn as 32 segments
    e.noteOn();
    e.drive.run(300);
    const float level = e.drive.cells.value;
    ASSERT_GT(level, 0.1f);
    ASSERT_LT(level, 0.9f);
    e.noteOff();
    EXPECT_NEAR(e.drive.cells.value, level, 1e-6);
    EXPECT_LT(e.drive.cells.step, 0.0f);
    const int ticks = e.ticksToEnd(5000);
    EXPECT_GT(ticks, 1);
    EXPECT_LT(ticks, 2756);
}

// From a sustain of 0.5, R Time 100 (0.1 s) takes the full 551 ticks.
TEST(EnvADSFR, ReleaseFromSustain)
{
    Env e;
    e.set(P::kSLevel, 500);
    e.set(P::kRTime, 100);
    e.noteOn();
    ASSERT_GT(e.ticksToStage(P::kSustain, 1000), 0);
    e.drive.run(100);
    e.noteOff();
    EXPECT_EQ(e.ticksToEnd(1000), 551);
    // A note-off after the end only makes sure nothing follows.
    e.drive.cells.count = 3;
    e.noteOff();
    EXPECT_EQ(e.drive.cells.count, kNoFurtherSegment);
}

// The quick stop takes 55 ticks (about 0.01 s), and a note-off during it leaves it running.
// values[54] is exactly 0 after the 55th tick.
TEST(EnvADSFR, QuickStopReachesZeroIn55Ticks)
{
    Env e;
    e.set(P::kSLevel, 800);
    e.noteOn();
    ASSERT_GT(e.ticksToStage(P::kSustain, 1000), 0);
    e.env.update(); // the group's per-block slot is the quick stop
    EXPECT_EQ(e.env.getStage(), P::kQuickStop);
    EXPECT_EQ(e.drive.cells.count, 55);
    // A note-off does not turn the quick stop into a slow release.
    e.noteOff();
    EXPECT_EQ(e.env.getStage(), P::kQuickStop);
    const std::vector<float> values = e.drive.run(55);
    EXPECT_GT(values[53], 0.0f);
    EXPECT_NEAR(values[54], 0.0f, 1e-6);
    EXPECT_TRUE(e.env.isFinished());
}

// The driver calls process once for each segment, so the difference in processCalls between
// entering the decay and reaching the sustain is the decay's segment count. For example, 50 ms is
// 275 ticks, and 275 / 68 = 4.04 gives 4 segments.
TEST(EnvADSFR, CurveSegmentCounts)
{
    struct Row {
        int dTime; // ms
        int sLevel;
        int segments;
    };
    const Row rows[] = {
        {1, 0, 1},      // 5 ticks: shorter than 12.5 ms
        {50, 0, 4},     // 275 ticks: 4.04 lengths of 12.5 ms
        {100, 0, 8},    // 551 ticks: 8.1
        {1000, 0, 32},  // 5512 ticks: at most 32
        {1000, 990, 1}, // moves by 0.01: straight
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dTime);
        Env e;
        e.set(P::kDTime, row.dTime);
        e.set(P::kSLevel, row.sLevel);
        e.set(P::kFTime, 100); // not ending at a silent sustain
        e.noteOn();
        ASSERT_GT(e.ticksToStage(P::kDecay, 100), 0);
        const int before = e.drive.processCalls;
        ASSERT_GT(e.ticksToStage(P::kSustain, 100000), 0);
        EXPECT_EQ(e.drive.processCalls - before, row.segments);
        // Within what adding tiny steps to a float near 1 loses over a second.
        EXPECT_NEAR(e.drive.cells.value, row.sLevel / 1000.0f, 1e-3);
    }
}

// Stage lengths in seconds do not depend on the sample rate (within a tick).
TEST(EnvADSFR, StageTimesAtEverySampleRate)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
    for (float fs : rates) {
        SCOPED_TRACE(fs);
        Env e(fs);
        e.set(P::kATime, 500);
        e.set(P::kDTime, 300);
        e.set(P::kSLevel, 500);
        e.set(P::kRTime, 200);
        e.noteOn();
        // One tick lasts 8 / fs seconds, and that is the tolerance for every stage length.
        const double tick = 8.0 / fs;
        EXPECT_NEAR(e.ticksToStage(P::kDecay) * tick, 0.5, tick);
        EXPECT_NEAR(e.ticksToStage(P::kSustain) * tick, 0.3, tick);
        e.drive.run(100);
        e.noteOff();
        EXPECT_NEAR(e.ticksToEnd() * tick, 0.2, tick);
    }
}

// At 120 bpm a sixteenth note is 0.125 s. ASync 4.00 is 0.5 s, or int(2756.25) = 2756 ticks, and
// DSync 2.00 is 0.25 s, or 1378 ticks. The tempo is changed before the note-off, and the release
// uses the new tempo: one sixteenth at 60 bpm is 0.25 s, again 1378 ticks.
TEST(EnvADSFR, SyncedStagesFollowTheTempo)
{
    Env e;
    e.host.tempo = 120.0;
    e.set(P::kSync, 1);
    e.set(P::kASync, 400); // four sixteenths: 0.5 s at 120 bpm
    e.set(P::kDSync, 200);
    e.set(P::kSLevel, 500);
    e.noteOn();
    EXPECT_EQ(e.ticksToStage(P::kDecay), 2756); // int(0.5 x 5512.5)
    EXPECT_EQ(e.ticksToStage(P::kSustain), 1378);
    e.host.tempo = 60.0;
    e.set(P::kRSync, 100); // one sixteenth at 60 bpm: 0.25 s
    e.noteOff();
    EXPECT_EQ(e.ticksToEnd(), 1378);
}

TEST(EnvADSFR, KeyAndVelocityScaleTheTimes)
{
    struct Row {
        int pitchScal, velocScal, key, velocity, velocityAttack;
        double attackFactor, decayFactor;
    };
    const double g127 = 4.024; // velocity gain at 127
    // The key rows are relative to key 60. Key 72 with PitchScal 100 is one octave up, giving half
    // the time. Key 84 with PitchScal -50 is two octaves up scaled by -0.5, giving 2^1. In the
    // velocity rows, velocity 127 divides the attack by g127. With VelocityAttack 0 it also
    // multiplies the decay by g127.
    const Row rows[] = {
        {0, 0, 96, 127, 1, 1.0, 1.0},           {100, 0, 72, 100, 1, 0.5, 0.5}, // an octave up: half the time
        {100, 0, 48, 100, 1, 2.0, 2.0},         {-50, 0, 84, 100, 1, std::exp2(1.0), std::exp2(1.0)},
        {0, 100, 60, 127, 1, 1.0 / g127, 1.0}, // velocity shortens the attack only
        {0, 100, 60, 127, 0, 1.0 / g127, g127},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        Env e;
        e.set(P::kPitchScal, row.pitchScal);
        e.set(P::kVelocScal, row.velocScal);
        e.set(P::kVelocityAttack, row.velocityAttack);
        e.set(P::kATime, 1000);
        e.set(P::kDTime, 1000);
        e.set(P::kSLevel, 500);
        e.noteOn(row.key, row.velocity);
        // The tolerance is 0.2 % of the expected ticks plus one tick.
        EXPECT_NEAR(e.ticksToStage(P::kDecay), 5512.5 * row.attackFactor, 5512.5 * row.attackFactor * 0.002 + 1);
        EXPECT_NEAR(e.ticksToStage(P::kSustain), 5512.5 * row.decayFactor, 5512.5 * row.decayFactor * 0.002 + 1);
    }
}

// The voice's modulation state shapes stage times: state 2 scales the
// release by about 2^(-4 x 0.5 x state).
TEST(EnvADSFR, ModulationStateShapesTheRelease)
{
    // The subclass only exposes modState so the test can set a modulation state on the voice.
    struct Shaped : EnvADSFR_c {
        void setModulation(int i, float v) { modState[i] = v; }
    };
    const float states[] = {-1.0f, 0.0f, 0.5f, 1.0f, 4.0f};
    for (float state : states) {
        SCOPED_TRACE(state);
        FakeModuleHost host;
        ParaSet_c* classSet = nullptr;
        Shaped env;
        env.bind(&host, nullptr);
        env.defineParas(classSet, 1);
        env.setSampleRate(44100.0f);
        TickDriver drive(env);
        env.setValue(0, P::kRTime, 1000);
        env.setValue(0, P::kSLevel, 500);
        env.noteEvent(0, Note_c(60, 100), false, false);
        drive.ticksUntil([&] { return env.getStage() == P::kSustain; }, 1000);
        env.setModulation(2, state);
        env.noteOff(0, Note_c(60, 0));
        // State 4 clamps to m = 1, so the 1 s release shrinks to 2^-4 s, about 345 ticks.
        const double m = std::clamp(0.5 * state, -1.0, 1.0);
        const int ticks = drive.ticksUntil([&] { return env.isFinished(); }, 100000);
        // The 1.2 % tolerance matches the accuracy that Shape.FactorApproximatesPowersOfTwo allows
        // shapeFactor.
        EXPECT_NEAR(ticks / 5512.5, std::exp2(-4.0 * m), std::exp2(-4.0 * m) * 0.012 + 0.001);
    }
}

// Legato keeps the running stage, value and count. A taken-over voice restarts the attack from the
// value it has. A fresh voice drops to 0.
TEST(EnvADSFR, LegatoContinuesTakenOverStartsFromItsLevel)
{
    Env e;
    e.set(P::kATime, 100);
    e.set(P::kSLevel, 500);
    e.noteOn();
    e.drive.run(200);
    const int stage = e.env.getStage();
    const float value = e.drive.cells.value;
    const ModCells before = e.drive.cells;
    e.noteOn(64, 100, true, true); // legato: the running stage goes on
    EXPECT_EQ(e.env.getStage(), stage);
    EXPECT_EQ(e.drive.cells.value, value);
    EXPECT_EQ(e.drive.cells.count, before.count);
    e.noteOn(67, 100, true, false); // taken over: a new attack from here
    EXPECT_EQ(e.env.getStage(), P::kAttack);
    EXPECT_EQ(e.drive.cells.value, value);
    e.noteOn(69, 100, false, false); // a fresh voice starts at 0
    EXPECT_EQ(e.drive.cells.value, 0.0f);
}

// Without parameters or before the sample rate is known no stage has ticks:
// the value goes straight to its target instead of stepping by 1e9.
TEST(EnvADSFR, NoTimesYetMeansNoHugeSteps)
{
    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    EnvADSFR_c env;
    TickDriver drive(env);
    env.bind(&host, nullptr);
    // Before defineParas a note-on writes nothing but the count the driver started with.
    env.noteEvent(0, Note_c(60, 100), false, false); // no parameters: nothing happens
    EXPECT_EQ(drive.cells.count, kNoFurtherSegment);
    env.defineParas(classSet, 1);
    env.noteEvent(0, Note_c(60, 100), false, false); // no sample rate
    // Without a sample rate every step stays within 1 and every value stays finite and at most 1
    // over ten ticks.
    for (int i = 0; i < 10; ++i) {
        EXPECT_LE(std::fabs(drive.cells.step), 1.0f);
        EXPECT_TRUE(std::isfinite(drive.cells.value));
        EXPECT_LE(drive.cells.value, 1.0f);
        drive.tick();
    }
    // quickStop zeroes both the value and the step.
    env.quickStop();
    EXPECT_EQ(drive.cells.value, 0.0f);
    EXPECT_EQ(drive.cells.step, 0.0f);
}

TEST(EnvADSFR, CellsMustAllBeGiven)
{
    EnvADSFR_c env;
    float value = 5.0f, step = 5.0f;
    // The count pointer is null, so the envelope stays unbound and leaves the value cell as it
    // was.
    env.setCells(&value, &step, nullptr);
    EXPECT_FALSE(env.isBound());
    EXPECT_EQ(value, 5.0f);
    env.quickStop(); // unbound: nothing to write
    int count = 7;
    // Once all three cells are given, the envelope resets them to value 0, step 0 and
    // kNoFurtherSegment.
    env.setCells(&value, &step, &count);
    EXPECT_TRUE(env.isBound());
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(step, 0.0f);
    EXPECT_EQ(count, kNoFurtherSegment);
}

TEST(EnvADSFR, Parameters)
{
    Env e;
    EXPECT_EQ(e.env.getTypeId(), 0x4D453033);
    struct Row {
        int para;
        const char* name;
        const char* display;
    };
    // Display strings are compared exactly, padding included, for example the trailing space in
    // "On ".
    const Row rows[] = {
        {P::kATime, "A Time", "0.001"}, {P::kSLevel, "S Level", "1.000"},
        {P::kFTime, "F Time", "0.00"},  {P::kVelocityAttack, "Velocity Attack", "On "},
        {P::kAc, "A c", "0.71"},        {P::kDc, "D c", "0.33"},
        {P::kFc, "F c", "0.90"},        {P::kSync, "Sync", "Off"},
        {P::kASync, "ASync", "1.00"},   {P::kFSync, "FSync", "0.00"},
        {P::kRSync, "RSync", "1.00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char name[64];
        e.env.getName(0, row.para, name, sizeof(name));
        EXPECT_STREQ(name, row.name);
        std::string display;
        e.env.getDisplay(0, row.para, display);
        EXPECT_EQ(display, row.display);
    }
}

} // namespace
