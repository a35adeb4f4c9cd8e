/*
 * Tests LFO_c and the plainer LFOSimp_c. A Rig binds each to a fake host, defines one parameter
 * instance, sets the sample rate and switches the note value off, so the Frequency parameter sets
 * the rate. A TickDriver advances the LFO one 8-sample tick at a time and records the cell values.
 * Rising zero crossings, found by risingCrossings or by measure::zeroCrossingFrequency, give the
 * period or frequency. The tests cover rates in hertz and in note values, waveform shapes and
 * ranges, the delay, attack and decay of the gain, phase, rate modulation, note handling, the rate
 * reported to shared LFOs, displays and freedom from allocation.
 */
#include "engine/modulators/LFO.h"

#include "engine/modulators/NoteLength.h"
#include "engine/modulators/TickDriver.h"
#include "engine/support/EngineHarness.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using enginetest::FakeModuleHost;
using modtest::TickDriver;
using L = LFO_c;

// A voice LFO or a plain one, bound to a fake host and to cells owned by the
// test. Tempo sync is off unless a test sets it.
template <typename Lfo> struct Rig {
    explicit Rig(float fs = 44100.0f) : fs(fs)
    {
        lfo.bind(&host, nullptr);
        lfo.defineParas(classSet, 1);
        lfo.setSampleRate(fs);
        set(L::kNoteValue, kNoteLengthOff);
    }
    void set(int para, int value) { lfo.setValue(0, para, value); }
    void noteOn(bool takenOver = false, bool legato = false) { lfo.noteEvent(0, Note_c(60, 100), takenOver, legato); }
    // Seconds become ticks as seconds x fs / 8, truncated. For example, 12 s at 44.1 kHz is 66150
    // ticks.
    std::vector<float> run(double seconds) { return drive.run(static_cast<int>(seconds * fs / 8.0)); }
    // Frequency of the control signal from its rising zero crossings.
    double frequency(double seconds) { return measure::zeroCrossingFrequency(modtest::toFrames(run(seconds)), fs); }

    float fs;
    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    Lfo lfo;
    // The driver is declared after lfo so that the LFO exists when the driver takes its reference.
    TickDriver drive{lfo};
};

// Ticks at which the signal crosses zero upwards (from below 0 to 0 or above).
std::vector<int> risingCrossings(const std::vector<float>& values)
{
    std::vector<int> ticks;
    for (std::size_t i = 1; i < values.size(); ++i)
        if (values[i - 1] < 0.0f && values[i] >= 0.0f)
            ticks.push_back(static_cast<int>(i));
    return ticks;
}

TEST(LFO, TenCyclesOfOneHertz)
{
    Rig<LFO_c> r;
    r.noteOn();
    const std::vector<int> crossings = risingCrossings(r.run(12.0));
    ASSERT_GE(crossings.size(), 11u);
    // Ten cycles of 1 Hz are 441000 samples, and the tick difference times 8 must match to within
    // one tick.
    EXPECT_NEAR((crossings[10] - crossings[0]) * 8.0, 441000.0, 8.0);
}

TEST(LFO, PlainLfoKeepsTheSameRate)
{
    Rig<LFOSimp_c> r; // driven by process() alone, as in the chorus
    r.noteOn();
    const std::vector<int> crossings = risingCrossings(r.run(12.0));
    ASSERT_GE(crossings.size(), 11u);
    EXPECT_NEAR((crossings[10] - crossings[0]) * 8.0, 441000.0, 8.0);
}

TEST(LFO, RatesInHertzAndNoteValues)
{
    struct Row {
        int noteValue;
        int frequency; // hundredths of a hertz
        double tempo;
        double hz;
    };
    // Note value 7 is a quarter note, so at 120 bpm it gives 2 Hz. Note value 10 is an eighth
    // note, 3 Hz at 90 bpm. Note value 1 is a whole note, 0.5 Hz at 120 bpm. Below 6 bpm the
    // Frequency parameter applies instead.
    const Row rows[] = {
        {7, 100, 120.0, 2.0}, // " 1/4 " at 120 bpm
        {10, 100, 90.0, 3.0}, // " 1/8 " at 90 bpm
        {1, 100, 120.0, 0.5}, // " 1/1 "
        {kNoteLengthOff, 350, 120.0, 3.5},
        {7, 350, 5.0, 3.5}, // below 6 bpm: back to hertz
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        Rig<LFO_c> r;
        r.host.tempo = row.tempo;
        r.set(L::kNoteValue, row.noteValue);
        r.set(L::kFrequency, row.frequency);
        r.noteOn();
        EXPECT_NEAR(r.frequency(20.0), row.hz, row.hz * 0.0005);
    }
}

// A tempo change reaches the LFO at its next segment.
TEST(LFO, NoteValuesFollowATempoChange)
{
    Rig<LFO_c> r;
    r.set(L::kNoteValue, 7);
    r.noteOn();
    r.run(2.0);
    r.host.tempo = 60.0;
    r.run(1.0);
    // A quarter note at 60 bpm is 1 Hz, measured after the change has had a second to take effect.
    EXPECT_NEAR(r.frequency(10.0), 1.0, 0.001);
}

TEST(LFO, DefaultIsAQuarterNoteAtFullGain)
{
    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    LFO_c lfo;
    TickDriver drive(lfo);
    lfo.bind(&host, nullptr);
    lfo.defineParas(classSet, 1);
    lfo.setSampleRate(44100.0f);
    // With no parameters changed and the host's default tempo, the rate measures 2 Hz, one quarter
    // note.
    lfo.noteEvent(0, Note_c(60, 100), false, false);
    // Delay and attack 0 are skipped, the decay is infinite.
    EXPECT_EQ(lfo.getGainState().gain, 1.0f);
    EXPECT_EQ(lfo.getGainState().ticksLeft, kNoFurtherSegment);
    // The driver runs 5513 x 10 ticks, about 10 s at 44.1 kHz.
    const std::vector<float> values = drive.run(5513 * 10);
    EXPECT_NEAR(measure::zeroCrossingFrequency(modtest::toFrames(values), 44100.0), 2.0, 0.001);
    EXPECT_NEAR(*std::max_element(values.begin(), values.end()), 1.0f, 1e-3);
}

TEST(LFO, SymmetryQuarterGivesAQuarterCycleAbove)
{
    Rig<LFO_c> r;
    r.set(L::kSymmetry, 25);
    r.noteOn();
    const std::vector<float> values = r.run(3.0);
    // Zero crossings in fractional ticks, interpolated between ticks.
    std::vector<double> rising, falling;
    for (std::size_t i = 1; i < values.size(); ++i) {
        // Linear interpolation of the crossing gives the fractional tick where the line between
        // the two values meets zero, v0 / (v0 - v1) past tick i - 1.
        const double at = i - 1 + values[i - 1] / (values[i - 1] - values[i]);
        if (values[i - 1] < 0.0f && values[i] >= 0.0f)
            rising.push_back(at);
        else if (values[i - 1] > 0.0f && values[i] <= 0.0f)
            falling.push_back(at);
    }
    ASSERT_GE(rising.size(), 2u);
    ASSERT_GE(falling.size(), 2u);
    for (std::size_t c = 0; c + 1 < rising.size(); ++c) {
        SCOPED_TRACE(c);
        const double cycle = rising[c + 1] - rising[c];
        // The first falling crossing after each rising one ends the part of the cycle above zero.
        const double above = *std::upper_bound(falling.begin(), falling.end(), rising[c]) - rising[c];
        EXPECT_NEAR(cycle, 5512.5, 1.0);
        // A 1 Hz cycle is 5512.5 ticks, so Symmetry 25 keeps about 1378 ticks above zero.
        EXPECT_NEAR(above, 5512.5 * 0.25, 1.0);
    }
}

TEST(LFO, WaveformsStayWithinOneAndReachIt)
{
    struct Row {
        int wave;
        bool reachesPeaks;
        float within; // the saw's peak follows a jump: one step below 1
    };
    // The saw falls by about 1/2756 per tick, so its highest sampled value after the jump is one
    // step below 1, inside 1.2e-3. Noise and sample-and-hold only have to move by more than 0.5.
    const Row rows[] = {{kLfoSine, true, 1e-4f},   {kLfoTriangle, true, 1e-4f}, {kLfoSaw, true, 1.2e-3f},
                        {kLfoSquare, true, 1e-4f}, {kLfoNoise, false, 0.0f},    {kLfoSampleHold, false, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wave);
        Rig<LFO_c> r;
        r.set(L::kWaveform, row.wave);
        r.set(L::kFrequency, 300);
        r.noteOn();
        const std::vector<float> values = r.run(10.0);
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        EXPECT_GE(*low, -1.0f - 1e-5f);
        EXPECT_LE(*high, 1.0f + 1e-5f);
        if (row.reachesPeaks) {
            EXPECT_NEAR(*high, 1.0f, row.within);
            EXPECT_NEAR(*low, -1.0f, row.within);
        } else {
            EXPECT_GT(*high - *low, 0.5f); // it moves
        }
    }
}

TEST(LFO, SquareAndSawJumpWithoutASegment)
{
    Rig<LFO_c> square;
    square.set(L::kWaveform, kLfoSquare);
    square.noteOn();
    for (float v : square.run(2.0))
        EXPECT_EQ(std::fabs(v), 1.0f);
    Rig<LFO_c> saw;
    saw.set(L::kWaveform, kLfoSaw);
    saw.noteOn();
    const std::vector<float> values = saw.run(1.5);
    // After one tick the saw has fallen one step from 1, its full 2-unit fall spread over 5512
    // ticks.
    EXPECT_EQ(values.front(), 1.0f - 1.0f / 2756.0f);
    int jumps = 0;
    for (std::size_t i = 1; i < values.size(); ++i)
        jumps += values[i] - values[i - 1] > 1.9f;
    EXPECT_EQ(jumps, 1); // from -1 straight back to 1 at the cycle's end
}

TEST(LFO, SampleAndHoldHoldsEightValuesPerCycle)
{
    Rig<LFO_c> r;
    r.set(L::kWaveform, kLfoSampleHold);
    r.noteOn();
    const std::vector<float> values = r.run(4.0);
    int changes = 0;
    for (std::size_t i = 1; i < values.size(); ++i)
        changes += values[i] != values[i - 1];
    // One cycle at 1 Hz gives 8 held values, so 4 s gives about 32 changes. A held value that
    // repeats its predecessor lowers the count, hence the floor of 28.
    EXPECT_NEAR(changes, 32, 1); // 8 values per cycle at 1 Hz for 4 s (some may repeat)
    EXPECT_GE(changes, 28);
}

TEST(LFO, DecayTakesTheGainToZeroAndKeepsItThere)
{
    Rig<LFO_c> r;
    r.set(L::kWaveform, kLfoSquare);
    r.set(L::kDecay, 2000);
    r.noteOn();
    const std::vector<float> values = r.drive.run(20000);
    // The square's magnitude equals the gain, so it shows the decay directly. The gain falls in a
    // straight line and is at 0.5 half way through.
    const int decayTicks = 11025; // int(2.0 x 5512.5)
    EXPECT_NEAR(std::fabs(values[decayTicks / 2 - 1]), 0.5f, 1e-3);
    EXPECT_GT(std::fabs(values[decayTicks - 2]), 0.0f);
    EXPECT_NEAR(values[decayTicks - 1], 0.0f, 1e-4);
    for (int i = decayTicks; i < 20000; ++i)
        ASSERT_EQ(values[i], 0.0f) << i;
    // The next note starts the envelope again.
    r.noteOn();
    // A new note-on restores the full gain at once.
    EXPECT_NEAR(std::fabs(r.drive.run(1).back()), 1.0f, 1e-3);
}

TEST(LFO, DelayThenAttack)
{
    Rig<LFO_c> r;
    r.set(L::kWaveform, kLfoSquare);
    // During the first 550 ticks of the 551-tick delay the value is exactly 0. The 1102-tick
    // attack then reaches half gain after 551 ticks and full gain after 1102.
    r.set(L::kDelay, 100);  // 551 ticks
    r.set(L::kAttack, 200); // 1102 ticks
    r.noteOn();
    const std::vector<float> values = r.drive.run(3000);
    for (int i = 0; i < 550; ++i)
        ASSERT_EQ(values[i], 0.0f) << i;
    EXPECT_NEAR(std::fabs(values[550 + 551]), 0.5f, 2e-3);
    EXPECT_NEAR(std::fabs(values[550 + 1102]), 1.0f, 1e-3);
    EXPECT_NEAR(std::fabs(values[2999]), 1.0f, 1e-3);
}

TEST(LFO, RateModulationOfHalfDoublesTheRate)
{
    // The test expects a rate modulation of 0.5 to double the rate and -0.5 to halve it, whether
    // it is set at the start or part way through a segment.
    for (int at : {0, 700}) { // at the start, or in the middle of a segment
        SCOPED_TRACE(at);
        Rig<LFO_c> r;
        r.noteOn();
        r.drive.run(at);
        r.lfo.setRateMod(0.5f);
        EXPECT_NEAR(r.frequency(10.0), 2.0, 0.002);
        r.lfo.setRateMod(-0.5f);
        EXPECT_NEAR(r.frequency(10.0), 0.5, 0.001);
    }
}

TEST(LFO, RateChangeMidSegmentKeepsTheValueContinuous)
{
    Rig<LFO_c> r;
    r.set(L::kWaveform, kLfoSine);
    r.noteOn();
    r.drive.run(333);
    const float before = r.drive.cells.value;
    r.lfo.setRateMod(0.8f);
    // Changing the rate mid-segment recomputes the step from the current value, so the value does
    // not jump.
    EXPECT_NEAR(r.drive.cells.value, before, 1e-4);
}

TEST(LFO, PhaseStartsPartWayThroughTheCycle)
{
    struct Row {
        int phase; // hundredths
        float first;
    };
    const Row rows[] = {{0, 0.0f}, {25, 1.0f}, {50, 0.0f}, {75, -1.0f}, {99, -0.04f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.phase);
        Rig<LFO_c> r;
        r.set(L::kPhase, row.phase);
        r.noteOn();
        EXPECT_NEAR(r.drive.cells.value, row.first, 1e-3);
        // "Phase" 0.99: the cycle ends 1 % (55 ticks) later.
        if (row.phase == 99) {
            const std::vector<int> crossings = risingCrossings(r.run(1.0));
            ASSERT_FALSE(crossings.empty());
            EXPECT_NEAR(crossings[0], 55, 1);
        }
    }
}

TEST(LFO, SetPhaseAlignsAtFullGain)
{
    Rig<LFO_c> r;
    r.set(L::kDelay, 1000);
    r.noteOn();
    EXPECT_EQ(r.drive.cells.value, 0.0f);
    // setPhase moves the value to that point of the cycle and sets the gain to 1, even while the
    // delay is still running.
    r.lfo.setPhase(0.25f);
    EXPECT_NEAR(r.drive.cells.value, 1.0f, 1e-4);
    EXPECT_EQ(r.lfo.getGainState().gain, 1.0f);
}

TEST(LFO, TakenOverAndLegatoNotes)
{
    Rig<LFO_c> r;
    r.set(L::kWaveform, kLfoSine);
    r.set(L::kPhase, 25);
    r.noteOn();
    EXPECT_NEAR(r.drive.cells.value, 1.0f, 1e-4); // a fresh note starts at the phase
    r.drive.run(1000);
    const ModCells before = r.drive.cells;
    // A legato note on a taken-over voice leaves value, step and count untouched.
    r.noteOn(true, true); // legato on a taken-over voice: everything goes on
    EXPECT_EQ(r.drive.cells.value, before.value);
    EXPECT_EQ(r.drive.cells.step, before.step);
    EXPECT_EQ(r.drive.cells.count, before.count);
    // Without legato, a taken-over voice restarts the cycle at 0 rising, ignoring Phase, and keeps
    // its gain of 1.
    r.noteOn(true, false); // taken over: the cycle restarts, without the phase, at the gain it has
    EXPECT_EQ(r.drive.cells.value, 0.0f);
    EXPECT_GT(r.drive.cells.step, 0.0f);
    EXPECT_EQ(r.lfo.getGainState().gain, 1.0f);
}

TEST(LFO, CyclesAtEverySampleRate)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
    for (float fs : rates) {
        SCOPED_TRACE(fs);
        Rig<LFO_c> r(fs);
        r.set(L::kFrequency, 50); // 0.5 Hz
        r.noteOn();
        const std::vector<int> crossings = risingCrossings(r.run(13.0));
        ASSERT_GE(crossings.size(), 6u);
        const double tick = 8.0 / fs;
        // At 0.5 Hz five cycles take 10 s. The 13 s run leaves room for the first crossing to come
        // late.
        EXPECT_NEAR((crossings[5] - crossings[0]) * tick, 10.0, tick);
    }
}

TEST(LFO, RateForTheSharedLfos)
{
    Rig<LFO_c> r;
    // The rate is in cycles per tick: 1 Hz times 8 / 44100.
    EXPECT_NEAR(r.lfo.getRate(0), 8.0 / 44100.0, 1e-12);
    r.set(L::kNoteValue, 7);
    EXPECT_NEAR(r.lfo.getRate(0), 2.0 * 8.0 / 44100.0, 1e-12);
    // With a note value, 3 bpm gives a quarter note of 0.05 Hz. Here the 6 bpm floor used for the
    // running rate does not apply.
    r.host.tempo = 3.0; // no lower tempo limit here
    EXPECT_NEAR(r.lfo.getRate(0), 0.05 * 8.0 / 44100.0, 1e-12);
    r.set(L::kWaveform, kLfoNoise);
    // The noise waveform reports one 32nd of the rate.
    EXPECT_NEAR(r.lfo.getRate(0), 0.05 * 8.0 / 44100.0 / 32.0, 1e-12);
    // An instance index that does not exist reports 0, and so does an LFO that was never bound.
    EXPECT_EQ(r.lfo.getRate(5), 0.0); // no such instance
    LFO_c bare;
    EXPECT_EQ(bare.getRate(0), 0.0);
}

TEST(LFO, SyncSwitchOffClearsTheNoteValue)
{
    Rig<LFO_c> r;
    // Switching Sync off clears the note value back to kNoteLengthOff.
    r.set(L::kNoteValue, 7);
    r.set(L::kSync, 0);
    EXPECT_EQ(r.lfo.getValue(0, L::kNoteValue), kNoteLengthOff);
    EXPECT_EQ(r.lfo.getValue(0, L::kSync), 1);
}

TEST(LFO, Parameters)
{
    Rig<LFO_c> r;
    EXPECT_EQ(r.lfo.getTypeId(), 0x4D4C3031);
    LFOSimp_c simple;
    EXPECT_EQ(simple.getTypeId(), 0x4D4C3032);
    struct Row {
        int para;
        int value;
        const char* display;
    };
    // Displays are compared with their padding. A Decay of 10001 shows as "oo", while 2000 shows
    // as "2.00".
    const Row rows[] = {
        {L::kWaveform, 0, "Sine  "}, {L::kWaveform, 5, "Sam&Ho"},  {L::kNoteValue, -13, " Off "},
        {L::kNoteValue, 7, " 1/4 "}, {L::kDecay, 10001, "oo"},     {L::kDecay, 2000, "2.00"},
        {L::kSymmetry, 50, "50"},    {L::kFrequency, 100, "1.00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.display);
        r.set(row.para, row.value);
        std::string display;
        r.lfo.getDisplay(0, row.para, display);
        EXPECT_EQ(display, row.display);
    }
}

TEST(LFO, DrivingAllocatesNothing)
{
    Rig<LFO_c> r;
    r.set(L::kWaveform, kLfoNoise);
    // The counter records heap allocations made while it is in scope, so note-ons, ticks and rate
    // changes must all avoid them.
    AllocationCounter counter;
    for (int note = 0; note < 20; ++note) {
        // Odd notes are taken over and even notes are fresh, so both restart paths are driven.
        r.noteOn(note % 2 == 1, false);
        for (int i = 0; i < 2000; ++i)
            r.drive.tick();
        r.lfo.setRateMod(note * 0.05f);
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
