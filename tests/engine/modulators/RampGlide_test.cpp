/*
 * Tests the glide modulator with a fake host and a TickDriver, which owns the cells the glide
 * writes and steps them per tick. Glide sets up one instance in mode on at a chosen sample rate
 * with a progress cell, and play() calls setRange, noteEvent and startRamp in the voice's order.
 * The output is a pitch offset that starts at the previous key's distance and reaches 0 when the
 * glide ends, which turns the stage to 1 and the count to kNoFurtherSegment.
 */
#include "engine/modulators/RampGlide.h"

#include "engine/modulators/TickDriver.h"
#include "engine/support/EngineHarness.h"
#include "support/PitchCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using enginetest::FakeModuleHost;
using modtest::TickDriver;
using G = RampGlide_c;

struct Glide {
    explicit Glide(float fs = 44100.0f)
    {
        glide.bind(&host, nullptr);
        glide.defineParas(classSet, 1);
        glide.setSampleRate(fs);
        // The glide writes its progress into this float while it runs.
        glide.setProgressCell(&progress);
        glide.setValue(0, G::kGlideMode, G::kModeOn);
    }
    void set(int para, int value) { glide.setValue(0, para, value); }
    // The voice's order: range, note event, ramp.
    void play(int previousKey, int key, bool previousHeld = true)
    {
        glide.setRange(previousKey, previousHeld);
        glide.noteEvent(0, Note_c(key, 100), false, false);
        glide.startRamp();
    }
    int ticksToEnd(int limit = 100000000)
    {
        // Returns the ticks taken until stage 1, or -1 past the limit.
        return drive.ticksUntil([&] { return glide.getStage() == 1; }, limit);
    }

    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    RampGlide_c glide;
    // Declared after glide, so the glide exists when the driver hands it the cells in its
    // constructor.
    TickDriver drive{glide};
    float progress = 0.0f;
};

TEST(RampGlide, DefaultTimeGlidesIn165Ticks)
{
    Glide g;
    // Key 72 above the new key 60 is an octave, so the glide starts at the offset of ratio 2.
    g.play(72, 60);
    EXPECT_NEAR(g.drive.cells.value, pitchcurve::offsetOf(2.0), 1e-6); // an octave on the pitch curve
    EXPECT_TRUE(g.glide.isGliding());
    EXPECT_FLOAT_EQ(g.glide.getGlideTime(), 0.030f);
    EXPECT_EQ(g.drive.cells.count, 165); // int(0.030 x 5512.5 + 0.5)
    // Progress starts at -1 / 165 and reads 0 once the glide has ended.
    EXPECT_FLOAT_EQ(g.progress, -1.0f / 165.0f);
    const std::vector<float> values = g.drive.run(165);
    // The tick before last still carries an offset; only the 165th reaches 0, so the ramp does not
    // end early.
    EXPECT_GT(values[163], 0.001f);
    EXPECT_NEAR(values[164], 0.0f, 1e-6);
    EXPECT_EQ(g.drive.cells.value, 0.0f);
    EXPECT_EQ(g.glide.getStage(), 1);
    EXPECT_FALSE(g.glide.isGliding());
    EXPECT_EQ(g.progress, 0.0f);
    EXPECT_EQ(g.drive.cells.count, kNoFurtherSegment);
}

TEST(RampGlide, Modes)
{
    // "HELD" and " ON " start at the offset that sounds the interval from
    // the previous key (in equal temperament when the voice gives no
    // ratio); "BEND" at "Bend" / 48, whatever came before.
    struct Row {
        int mode;
        int previousKey;
        bool held;
        int bend;
        double start;
        bool gliding;
    };
    // Bend 24 gives 24 / 48 = 0.5 and -12 gives -0.25. A mode off with nothing held starts at 0
    // without gliding.
    const Row rows[] = {
        {G::kModeOff, 72, true, 0, 0.0, false},
        {G::kModeOn, 72, false, 0, pitchcurve::offsetOf(2.0), true},
        {G::kModeOn, 48, true, 0, pitchcurve::offsetOf(0.5), true},
        {G::kModeOn, -1, true, 0, 0.0, true}, // no previous key: no distance
        {G::kModeHeld, 72, true, 0, pitchcurve::offsetOf(2.0), true},
        {G::kModeHeld, 72, false, 0, 0.0, false}, // the previous key was released
        {G::kModeBend, 72, true, 24, 0.5, false}, // a fixed bend, whatever came before
        {G::kModeBend, -1, false, -12, -0.25, false},
        {G::kModeOn, 127, true, 0, 1.25, true}, // 67 semitones: the offset's reach ends at 1.25
        {G::kModeOn, 0, true, 0, pitchcurve::offsetOf(1.0 / 32.0), true}, // 60 down: within it
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        Glide g;
        g.set(G::kGlideMode, row.mode);
        g.set(G::kBend, row.bend);
        // No startRamp here: the rows check only where the glide starts.
        g.glide.setRange(row.previousKey, row.held);
        g.glide.noteEvent(0, Note_c(60, 100), false, false);
        EXPECT_NEAR(g.drive.cells.value, row.start, 1e-6);
        EXPECT_EQ(g.glide.isGliding(), row.gliding);
        // A start offset near zero with no glide counts as finished at once, and its glide time is
        // 0.
        const bool nothing = std::fabs(row.start) < 0.001 && !row.gliding;
        EXPECT_EQ(g.glide.isFinished(), nothing);
        EXPECT_EQ(g.glide.getGlideTime(), nothing ? 0.0f : 0.030f);
    }
}

TEST(RampGlide, StartRatioFromTheVoiceServesOneNote)
{
    // The voice gives the previous note's sounding frequency over the new
    // one's (a tuning table's, a glide still running): " ON " starts where
    // that ratio sounds, "BEND" keeps its "Bend"; the next note without a
    // ratio glides by the keys' distance again.
    struct Row {
        int mode;
        double ratio;
        double start;
    };
    // A ratio of 64 is past the offset's reach and stops at 1.25, like key 127; BEND ignores the
    // ratio of 3 and keeps 12 / 48.
    const Row rows[] = {{G::kModeOn, std::sqrt(2.0), pitchcurve::offsetOf(std::sqrt(2.0))},
                        {G::kModeOn, 1.0 / 3.0, pitchcurve::offsetOf(1.0 / 3.0)},
                        {G::kModeOn, 1.0, 0.0},
                        {G::kModeOn, 64.0, 1.25},
                        {G::kModeBend, 3.0, 12.0 / 48.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        Glide g;
        g.set(G::kGlideMode, row.mode);
        g.set(G::kBend, 12);
        g.glide.setRange(72, true);
        g.glide.setStartRatio(row.ratio);
        g.glide.noteEvent(0, Note_c(60, 100), false, false);
        EXPECT_NEAR(g.drive.cells.value, row.start, 1e-6);
        // The ratio served the first note only; the second, without one, starts from the keys'
        // distance again.
        g.glide.setRange(72, true);
        g.glide.noteEvent(0, Note_c(60, 100), false, false);
        EXPECT_NEAR(g.drive.cells.value, row.mode == G::kModeBend ? 12.0 / 48.0 : pitchcurve::offsetOf(2.0), 1e-6);
    }
}

TEST(RampGlide, TimeRateAndSync)
{
    struct Row {
        int timeSync;
        int constRate;
        int previousKey;
        double tempo;
        float seconds;
    };
    // Time sync -13 is off. With Rate the time is per semitone: 0.030 × 12 = 0.36 for 72 to 60,
    // 0.030 × 2 = 0.06 for 58 to 60, and with 1/4 at 120 bpm 0.5 × 4 = 2.0 for 64 to 60.
    const Row rows[] = {
        {7, 0, 72, 120.0, 0.5f},                             // "1/4" at 120 bpm
        {13, 0, 72, 150.0, 0.1f},                            // "1/16" at 150 bpm
        {-13, 1, 72, 120.0, 0.36f},                          // "Rate": 0.030 s per semitone over 12
        {-13, 1, 58, 120.0, 0.06f}, {7, 1, 64, 120.0, 2.0f}, // 0.5 s per semitone over 4
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        Glide g;
        g.host.tempo = row.tempo;
        g.set(G::kTimeSync, row.timeSync);
        g.set(G::kConst, row.constRate);
        g.play(row.previousKey, 60);
        EXPECT_NEAR(g.glide.getGlideTime(), row.seconds, 1e-6);
        // Ticks are the seconds times 5512.5, within one tick of rounding.
        EXPECT_NEAR(g.drive.cells.count, row.seconds * 5512.5, 1.0);
    }
}

TEST(RampGlide, CurvedRampEndsAtZeroInTheSameTicks)
{
    const int curves[] = {10, 50, 150, 190};
    for (int curve : curves) {
        SCOPED_TRACE(curve);
        Glide g;
        g.set(G::kCurve, curve);
        // Time is in milliseconds, so 1000 is 1.000 s.
        g.set(G::kTime, 1000); // 5513 ticks
        g.play(84, 60);
        // A curved ramp is handed as several straight segments, so the first count is shorter than
        // the whole glide.
        EXPECT_LT(g.drive.cells.count, 5513); // the first of several segments
        const std::vector<float> values = g.drive.run(5513);
        EXPECT_NEAR(values[5511], 0.0f, 2e-3);
        EXPECT_NEAR(values[5512], 0.0f, 5e-5);
        EXPECT_EQ(g.drive.cells.value, 0.0f);
        EXPECT_EQ(g.glide.getStage(), 1);
        // Below 1 the offset falls fast first, above 1 slowly first.
        const float quarter = values[1378] / 0.5f;
        if (curve < 100) {
            EXPECT_LT(quarter, 0.6f);
        } else {
            EXPECT_GT(quarter, 0.85f);
        }
    }
}

TEST(RampGlide, GlideTimesAtEverySampleRate)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
    for (float fs : rates) {
        SCOPED_TRACE(fs);
        Glide g(fs);
        g.set(G::kTime, 500);
        g.play(72, 60);
        const double tick = 8.0 / fs;
        // tick is 8 frames in seconds, so the glide must last 0.5 s within one tick at every rate.
        EXPECT_NEAR(g.ticksToEnd() * tick, 0.5, tick);
    }
}

TEST(RampGlide, NoGlideEndsAtOnce)
{
    Glide g;
    g.set(G::kGlideMode, G::kModeOff);
    g.play(72, 60);
    EXPECT_EQ(g.drive.cells.value, 0.0f);
    // With mode off the glide ends at its first tick and never leaves 0.
    EXPECT_EQ(g.ticksToEnd(10), 1);
    EXPECT_EQ(g.drive.cells.value, 0.0f);
}

TEST(RampGlide, Parameters)
{
    Glide g;
    EXPECT_EQ(g.glide.getTypeId(), 0x4D524730);
    struct Row {
        int para;
        int value;
        const char* display;
    };
    // Displays are fixed width, padded with spaces: four characters for the mode, five for the
    // sync names.
    const Row rows[] = {
        {G::kGlideMode, 0, "OFF "},  {G::kGlideMode, 2, " ON "},   {G::kGlideMode, 3, "BEND"},
        {G::kConst, 1, "Rate"},      {G::kTimeSync, -13, "Off  "}, {G::kTimeSync, 7, " 1/4 "},
        {G::kTimeSync, 26, "15/16"}, {G::kTime, 30, "0.030"},      {G::kCurve, 100, "1.00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.display);
        g.set(row.para, row.value);
        std::string display;
        g.glide.getDisplay(0, row.para, display);
        EXPECT_EQ(display, row.display);
    }
}

} // namespace
