/*
 * Checks the LFO shape helpers: the drawn waveform tables, lfoStartSegment stepping through a
 * cycle, lfoFindPhase and lfoRandomPhase placing a state inside one, lfoNextRandom, lfoRescale for
 * rate changes, the gain envelope stages, and lfoEmit, which joins a wave segment and a gain stage
 * into one ModCells piece. The cycle() helper replays a caller. It starts segment 0, moves the
 * level by slope over the segment's ticks, and starts the next index until the index stops rising,
 * which marks the wrap into a new cycle. Table levels stay within ±50 and durations sum to 100,
 * while the states built from them carry levels from -1 to 1.
 */
#include "engine/modulators/LfoShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One recorded segment: the level it starts from, the level it aims at, and how long it lasts.
struct Piece {
    float from;   // level at the segment's start
    float target; // level at its end
    // Length in control ticks, copied from ticksLeft when the segment starts.
    int ticks;
};

// One cycle of a drawn waveform, segment by segment, as LFOSimp_c walks it.
std::vector<Piece> cycle(int wave, const LfoClock& clock)
{
    LfoWaveState w;
    w.wave = wave;
    std::vector<Piece> pieces;
    lfoStartSegment(w, clock, 0);
    // -1 makes the first segment, at index 0, count as a rise.
    int previous = -1;
    // A wrap shows as an index no higher than the last one; the cap of 100 pieces ends the loop if
    // the index kept rising.
    while (w.index > previous && pieces.size() < 100) {
        pieces.push_back({w.level, w.target, w.ticksLeft});
        // Carries the level to the segment's end the way per-tick stepping would, so the next
        // start sees the level the walker left behind.
        w.level += w.slope * w.ticksLeft;
        previous = w.index;
        lfoStartSegment(w, clock, w.index + 1);
    }
    return pieces;
}

// Every table's durations add up to 100, the points of half 0 add up to 50 for all but the random
// waves, and no level exceeds 50 in magnitude.
TEST(LfoWaveforms, DurationsMakeOneCycle)
{
    for (int wave = 0; wave < kLfoWaveCount; ++wave) {
        SCOPED_TRACE(wave);
        const LfoWaveform& form = kLfoWaveforms[wave];
        ASSERT_GE(form.count, 2);
        ASSERT_LE(form.count, LfoWaveform::kMaxPoints);
        int total = 0, firstHalf = 0;
        for (int i = 0; i < form.count; ++i) {
            total += form.points[i].duration;
            // Points with half 0 make up the first half, which symmetry later stretches against
            // the second.
            firstHalf += form.points[i].half == 0 ? form.points[i].duration : 0;
            EXPECT_LE(std::abs(form.points[i].level), 50);
        }
        EXPECT_EQ(total, 100);
        if (!isRandomWave(wave)) {
            EXPECT_EQ(firstHalf, 50);
        }
    }
}

TEST(LfoWaveforms, CyclesOfTheDrawnWaves)
{
    LfoClock clock;
    // At 400 ticks per cycle each table duration unit lasts 4 ticks, so the triangle's quarters
    // get 100 ticks each.
    clock.cycleTicks = 400.0;
    struct Row {
        int wave;
        std::vector<Piece> pieces;
    };
    const Row rows[] = {
        {kLfoTriangle, {{0, 1, 100}, {1, 0, 100}, {0, -1, 100}, {-1, 0, 100}}},
        // The saw and the square jump through their zero-length points.
        {kLfoSaw, {{1, 0, 200}, {0, -1, 200}}},
        {kLfoSquare, {{1, 1, 200}, {-1, -1, 200}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wave);
        const std::vector<Piece> pieces = cycle(row.wave, clock);
        ASSERT_EQ(pieces.size(), row.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            SCOPED_TRACE(i);
            // Start levels get a looser tolerance than targets because they come from summed slope
            // steps, while targets are read from the table.
            EXPECT_NEAR(pieces[i].from, row.pieces[i].from, 1e-5);
            EXPECT_NEAR(pieces[i].target, row.pieces[i].target, 1e-6);
            EXPECT_EQ(pieces[i].ticks, row.pieces[i].ticks);
        }
    }
}

TEST(LfoWaveforms, SineReachesBothPeaks)
{
    LfoClock clock;
    clock.cycleTicks = 1000.0;
    // Both start at 0, so a sine that stayed on one side of zero fails one of the checks.
    float high = 0.0f, low = 0.0f;
    int ticks = 0;
    for (const Piece& p : cycle(kLfoSine, clock)) {
        high = std::max(high, p.target);
        low = std::min(low, p.target);
        ticks += p.ticks;
    }
    EXPECT_EQ(high, 1.0f);
    EXPECT_EQ(low, -1.0f);
    EXPECT_EQ(ticks, 1000);
}

TEST(LfoWaveforms, SymmetrySplitsTheHalves)
{
    LfoClock clock;
    clock.cycleTicks = 1000.0;
    struct Row {
        float symmetry;
        int firstHalf;
    };
    // 0.5005 must still give a 500-tick first half; 0.04 checks a very short first half of 40
    // ticks.
    const Row rows[] = {{0.25f, 250}, {0.5f, 500}, {0.5005f, 500}, {0.9f, 900}, {0.04f, 40}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.symmetry);
        clock.symmetry = row.symmetry;
        const std::vector<Piece> pieces = cycle(kLfoTriangle, clock);
        // The triangle keeps four segments whatever the symmetry.
        ASSERT_EQ(pieces.size(), 4u);
        // Within a tick: the symmetry is a float and fractions carry on.
        EXPECT_NEAR(pieces[0].ticks + pieces[1].ticks, row.firstHalf, 1);
        EXPECT_NEAR(pieces[2].ticks + pieces[3].ticks, 1000 - row.firstHalf, 1);
    }
}

// Fractional ticks are carried on, so cycles keep their length on average.
TEST(LfoWaveforms, CarryKeepsTheCycleLength)
{
    LfoClock clock;
    // The tick rate is 44100 / 8; a cycle of 1837.5 ticks leaves half a tick per cycle that only
    // the carry keeps.
    clock.cycleTicks = 44100.0 / 8.0 / 3.0; // 3 Hz at 44.1 kHz: 1837.5 ticks
    LfoWaveState w;
    w.wave = kLfoSine;
    long long ticks = 0;
    lfoStartSegment(w, clock, 0);
    // 14 × 10 segments are ten sine cycles, so the sum should be 10 × 1837.5 = 18375 within one
    // tick.
    for (int segments = 0; segments < 14 * 10; ++segments) {
        ticks += w.ticksLeft;
        lfoStartSegment(w, clock, w.index + 1);
    }
    EXPECT_NEAR(static_cast<double>(ticks), 18375.0, 1.0);
}

TEST(LfoWaveforms, RateModulationScalesTheTicks)
{
    LfoClock clock;
    clock.cycleTicks = 1000.0;
    LfoWaveState w;
    w.rateMod = 0.5f; // twice the rate
    // 125 and 500 are half and twice the same 250-tick segment: a positive rateMod shortens the
    // segment, a negative one lengthens it.
    EXPECT_EQ(lfoSegmentTicks(w, clock, 0), 125);
    w.rateMod = -0.5f;
    EXPECT_EQ(lfoSegmentTicks(w, clock, 0), 500);
}

TEST(LfoWaveforms, AWaveWithoutLengthHolds)
{
    // Sample rate or rate unknown: every point is a jump. The LFO holds
    // instead of looping, also with an index left from a longer waveform.
    LfoClock clock;
    // A negative cycle length gives every point zero ticks.
    clock.cycleTicks = -0.125;
    // Index 13 lies past the triangle's four points, so the start has to bring it back into 0..3.
    for (int startIndex : {0, 2, 13}) {
        SCOPED_TRACE(startIndex);
        LfoWaveState w;
        w.wave = kLfoTriangle;
        w.index = startIndex;
        lfoStartSegment(w, clock, startIndex + 1);
        EXPECT_EQ(w.slope, 0.0f);
        // The state settles into a flat hold of 8 ticks instead of passing through zero-length
        // points without end.
        EXPECT_EQ(w.ticksLeft, 8);
        EXPECT_GE(w.index, 0);
        EXPECT_LT(w.index, 4);
    }
}

// Restarting at index 0 from any old index must set the saw's and square's starting level of 1,
// dropping the stale -0.7, with the full 200-tick first segment.
TEST(LfoWaveforms, RestartAfterAnyIndexBeginsTheCycle)
{
    LfoClock clock;
    clock.cycleTicks = 400.0;
    for (int wave : {kLfoSaw, kLfoSquare}) {
        for (int oldIndex = 0; oldIndex < 4; ++oldIndex) {
            SCOPED_TRACE(wave * 10 + oldIndex);
            LfoWaveState w;
            w.wave = wave;
            w.index = oldIndex;
            w.level = -0.7f;
            lfoStartSegment(w, clock, 0);
            EXPECT_EQ(w.level, 1.0f);
            EXPECT_EQ(w.ticksLeft, 200);
        }
    }
}

// lfoFindPhase places a state at a phase from 0 to 1: the index of the segment that holds it, the
// level there, and the ticks left to that segment's end.
TEST(LfoPhase, FindsThePointAndLevel)
{
    LfoClock clock;
    clock.cycleTicks = 1000.0;
    struct Row {
        int wave;
        float phase;
        int index;
        float level;
        int ticks;
    };
    // Triangle at 0.1 is 100 ticks into the 250-tick rise, so the level is 100 / 250 = 0.4 with
    // 150 ticks left; phase 1.0 falls in the last segment with one tick to go.
    const Row rows[] = {
        {kLfoTriangle, 0.0f, 0, 0.0f, 250}, {kLfoTriangle, 0.1f, 0, 0.4f, 150},
        {kLfoTriangle, 0.5f, 2, 0.0f, 250}, {kLfoTriangle, 0.99f, 3, -0.04f, 10}, // 1 % before the cycle's end
        {kLfoSquare, 0.2f, 1, 1.0f, 300},   {kLfoSquare, 0.7f, 3, -1.0f, 300},
        {kLfoSaw, 0.25f, 1, 0.5f, 250},     {kLfoTriangle, 1.0f, 3, 0.0f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.phase);
        LfoWaveState w;
        w.wave = row.wave;
        lfoFindPhase(w, clock, row.phase);
        EXPECT_EQ(w.index, row.index);
        EXPECT_NEAR(w.level, row.level, 1e-5);
        EXPECT_NEAR(w.ticksLeft, row.ticks, 1);
        // Whatever the phase, the slope must carry the level onto the target exactly at the
        // segment's end.
        EXPECT_NEAR(w.level + w.slope * w.ticksLeft, w.target, 1e-5);
    }
}

TEST(LfoPhase, SymmetryMovesThePoints)
{
    LfoClock clock;
    clock.cycleTicks = 1000.0;
    // Each quarter of the first half then takes 125 ticks: phase 0.25 starts segment 2, and 0.0625
    // is 62.5 ticks into the rise, half way to 1.
    clock.symmetry = 0.25f; // first half in the first quarter
    LfoWaveState w;
    w.wave = kLfoTriangle;
    lfoFindPhase(w, clock, 0.25f);
    EXPECT_EQ(w.index, 2);
    EXPECT_NEAR(w.level, 0.0f, 1e-6);
    lfoFindPhase(w, clock, 0.0625f);
    EXPECT_EQ(w.index, 0);
    EXPECT_NEAR(w.level, 0.5f, 1e-6);
}

// A fixed, repeatable byte table for the random waves, so expected levels can be read from it.
struct RandomTable {
    std::uint8_t bytes[256];
    RandomTable()
    {
        for (int i = 0; i < 256; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
};

// At 800 ticks per cycle, eight values per cycle give 100 ticks each. lfoNextRandom advances
// randomPos by one and takes that byte as the target; with hold the level jumps to it, otherwise
// it ramps from the current level.
TEST(LfoRandom, EightValuesPerCycle)
{
    const RandomTable table;
    LfoClock clock;
    clock.cycleTicks = 800.0;
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold);
        LfoWaveState w;
        w.randomPos = 4;
        w.level = 0.0f;
        lfoNextRandom(w, clock, table.bytes, hold);
        EXPECT_EQ(w.randomPos, 5);
        // A byte b maps to b / 255 × 2 - 1.
        EXPECT_FLOAT_EQ(w.target, table.bytes[5] / 255.0f * 2.0f - 1.0f);
        EXPECT_EQ(w.ticksLeft, 100);
        if (hold) {
            EXPECT_EQ(w.level, w.target);
            EXPECT_EQ(w.slope, 0.0f);
        } else {
            EXPECT_EQ(w.level, 0.0f);
            EXPECT_FLOAT_EQ(w.slope, w.target / 100.0f);
        }
    }
}

TEST(LfoRandom, LevelsSpanMinusOneToOne)
{
    // Byte 0 gives exactly -1; byte 255 gives 1 within float rounding.
    EXPECT_FLOAT_EQ(lfoRandomLevel(0), -1.0f);
    EXPECT_NEAR(lfoRandomLevel(255), 1.0f, 1e-6);
}

TEST(LfoRandom, PhaseBetweenTwoValues)
{
    const RandomTable table;
    LfoClock clock;
    clock.cycleTicks = 800.0;
    // x falls half way through the value at position 100.
    const float x = 100.5f / 255.999999999744f; // halfway from byte 100 to 101
    const float a = lfoRandomLevel(table.bytes[100]), b = lfoRandomLevel(table.bytes[101]);
    LfoWaveState noise;
    // The last argument is true for the ramping variant here, the opposite sense of
    // lfoNextRandom's hold flag; the ramp starts midway and has 50 of its 100 ticks left.
    lfoRandomPhase(noise, clock, table.bytes, x, true);
    EXPECT_NEAR(noise.level, (a + b) / 2.0f, 1e-4);
    EXPECT_EQ(noise.target, b);
    EXPECT_EQ(noise.ticksLeft, 50);
    EXPECT_NEAR(noise.level + noise.slope * noise.ticksLeft, b, 1e-4);
    EXPECT_EQ(noise.randomPos, 101);
    LfoWaveState hold;
    lfoRandomPhase(hold, clock, table.bytes, x, false);
    EXPECT_EQ(hold.level, b);
    EXPECT_EQ(hold.slope, 0.0f);
    // The ends of the phase range stay inside the table.
    lfoRandomPhase(hold, clock, table.bytes, 1.0f, false);
    // Phase 1.0 lands on position 0, as phase 0 would.
    EXPECT_EQ(hold.randomPos, 0);
}

// lfoRescale rescales ticksLeft and slope against the rateMod already stored, then stores the new
// one. Going from 0 to 0.5 halves 100 ticks to 50 and doubles the slope; going back to 0 restores
// 100.
TEST(LfoRescale, KeepsTheEndLevel)
{
    LfoWaveState w;
    w.level = 0.0f;
    w.target = 1.0f;
    w.ticksLeft = 100;
    w.slope = 0.01f;
    lfoRescale(w, 0.5f); // twice the rate: half the ticks
    EXPECT_EQ(w.ticksLeft, 50);
    EXPECT_FLOAT_EQ(w.slope, 0.02f);
    EXPECT_EQ(w.rateMod, 0.5f);
    lfoRescale(w, 0.0f);
    EXPECT_EQ(w.ticksLeft, 100);
    // A used-up segment still gets at least one tick after rescaling, so the caller's count never
    // starts at zero.
    w.ticksLeft = 0;
    lfoRescale(w, 1.0f);
    EXPECT_EQ(w.ticksLeft, 1);
}

TEST(LfoGainEnvelope, Stages)
{
    struct Row {
        LfoGainTimes times;
        int stage; // entered
        int expectStage;
        float gain, slope;
        int ticks;
    };
    // Stages are delay 0, attack 1, decay 2 and silence 3; a stage of zero time passes on to the
    // next. The flag keeps the decay at full gain without end. Attack slope 1 / 20 = 0.05 and
    // decay slope -1 / 40 = -0.025 each span their stage's ticks.
    const Row rows[] = {
        {{{0, 0, 0}, true}, 0, 2, 1.0f, 0.0f, kNoFurtherSegment},  // the default: full gain at once
        {{{10, 20, 30}, false}, 0, 0, 0.0f, 0.0f, 10},             // delay holds 0
        {{{10, 20, 30}, false}, 1, 1, 0.0f, 0.05f, 20},            // attack rises to 1
        {{{0, 0, 40}, false}, 0, 2, 1.0f, -0.025f, 40},            // decay falls to 0
        {{{0, 0, 0}, false}, 0, 3, 0.0f, 0.0f, kNoFurtherSegment}, // past the decay: silent
    };
    for (const Row& row : rows) {
        // The pointer difference is the row's index.
        SCOPED_TRACE(&row - rows);
        LfoGain g;
        // Gain starts at 0, so each row shows whether the stage sets it.
        g.gain = 0.0f;
        lfoSetGainStage(g, row.times, row.stage);
        EXPECT_EQ(g.stage, row.expectStage);
        EXPECT_FLOAT_EQ(g.gain, row.gain);
        EXPECT_FLOAT_EQ(g.slope, row.slope);
        EXPECT_EQ(g.ticksLeft, row.ticks);
    }
}

// lfoEmit hands the product of wave level and gain as one piece, as long as the shorter of the two
// remaining segments, and advances both states by that many ticks. Here the gain's 10 ticks end
// first: the wave moves from 0.5 to 0.6 and the gain from 1 to 0.8.
TEST(LfoEmit, HandsTheProductAsPieces)
{
    LfoWaveState w;
    w.level = 0.5f;
    w.slope = 0.01f;
    w.ticksLeft = 30;
    LfoGain g;
    g.gain = 1.0f;
    g.slope = -0.02f;
    g.ticksLeft = 10;
    const ModCells piece = lfoEmit(w, g);
    EXPECT_EQ(piece.count, 10); // up to the gain stage's end
    EXPECT_FLOAT_EQ(piece.value, 0.5f);
    // The product of two lines is not a line; the piece joins the products at its two ends in a
    // straight line.
    EXPECT_FLOAT_EQ(piece.value + piece.step * 10, 0.8f * 0.6f);
    EXPECT_EQ(w.ticksLeft, 20);
    EXPECT_EQ(g.ticksLeft, 0);
    EXPECT_FLOAT_EQ(w.level, 0.6f);
    EXPECT_FLOAT_EQ(g.gain, 0.8f);
}

// A gain holding with kNoFurtherSegment is not counted down, while the wave's 50 ticks are used up
// in full.
TEST(LfoEmit, HoldingCountsStayPut)
{
    LfoWaveState w;
    w.level = 1.0f;
    w.ticksLeft = 50;
    LfoGain g;
    g.gain = 1.0f;
    g.ticksLeft = kNoFurtherSegment;
    lfoEmit(w, g);
    EXPECT_EQ(w.ticksLeft, 0);
    EXPECT_EQ(g.ticksLeft, kNoFurtherSegment);
}

} // namespace
