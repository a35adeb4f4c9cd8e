// The voice filter as a module: parameters, base values for the voice, type
// selection, note starts and its buses.
#include "engine/effects/FilterSV3.h"

#include "engine/support/EngineHarness.h"
#include "framework/ParaSet.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using enginetest::ControlStream;
using enginetest::FakeModuleHost;
using enginetest::StereoSignal;
using enginetest::TestBus;

constexpr float kRate = 44100.0f;

// Pc^4 / 32 of a cutoff position.
double cutoffTarget(double c)
{
    // Maps a cutoff position c to d = 10c - 5, so 0..1 becomes -5..5, then evaluates the cubic Pc
    // in d and returns Pc^4 / 32. For c = 0.5, d = 0 and Pc = 1, giving 1/32 = 0.03125. The
    // fresh-note test expects the filter's F to land exactly here at 44.1 kHz.
    const double d = c * 10.0 - 5.0;
    const double pc = ((0.00082312050791077 * d + 0.0157739370387826) * d + 0.174502948013078) * d + 1.0;
    return std::pow(pc, 4) / 32.0;
}

class FilterModule : public testing::Test {
protected:
    // Wires the module in a fixed order: host, parameter set (which fills classSet), input,
    // output, control streams, sample rate. It ends with a fresh note so the base values the voice
    // reads exist before any test runs.
    void SetUp() override
    {
        filter.bind(&host, nullptr);
        filter.defineParas(classSet, 16);
        filter.setInput(&in);
        filter.setOutputs(&out, 0);
        filter.setStreams(cutoff.data(), resonance.data(), level.data(), pan.data(), ControlStream::kTicks);
        filter.setSampleRate(kRate);
        filter.noteOn(0, Note_c(60, 100), false);
    }

    // Sets a parameter of row 0 as the host would and lets the module see it.
    void set(int para, int value)
    {
        // Writing the value alone does not refresh what the module derives from it. The later
        // refresh check shows that only kUpdateParaChanged makes the module recompute.
        filter.setValue(0, para, value);
        filter.update(Part_c::kUpdateParaChanged, 0, para);
    }

    StereoSignal play(const std::vector<float>& signal)
    {
        // `at` advances by each block's length, so every render block feeds the next slice of the
        // signal into the mono input before processing.
        std::size_t at = 0;
        return enginetest::renderStereo(out, static_cast<int>(signal.size()), [&](int n) {
            in.beginBlock(n);
            in.writeMono(signal.data() + at, n);
            filter.process(n);
            at += static_cast<std::size_t>(n);
        });
    }

    // Gain in dB of a steady sine at hz through the module (left side).
    double gainDb(double hz)
    {
        // Dividing by the input amplitude of 0.1 makes 0 dB mean the sine passed unchanged on the
        // left output.
        const std::vector<float> signal = measure::sine(hz, kRate, 22050, 0.1);
        const StereoSignal result = play(signal);
        return measure::toDb(measure::amplitudeAt(result.left, hz, kRate, 11025) / 0.1);
    }

    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    TestBus in{1};
    TestBus out{2};
    // The streams hold one constant value each: cutoff at the middle position, no resonance, full
    // level and centred pan.
    ControlStream cutoff{0.5f};
    ControlStream resonance{0.0f};
    ControlStream level{1.0f};
    ControlStream pan{0.0f};
    FilterSV3_c filter;
};

TEST_F(FilterModule, ParametersAndTypeId)
{
    EXPECT_EQ(filter.getTypeId(), 0x56465330);
    ASSERT_NE(classSet, nullptr);
    ASSERT_EQ(classSet->getParaCount(), FilterSV3_c::kParaCount);
    // "Type " keeps its trailing space, and getName must return it exactly that way.
    const char* names[] = {"Version", "OffOn", "Type ", "Cutoff", "Resonance", "RoutBal", "Cut KeyF"};
    for (int i = 0; i < FilterSV3_c::kParaCount; ++i) {
        char name[64];
        filter.getName(0, i, name, sizeof name);
        EXPECT_STREQ(name, names[i]) << i;
    }
    struct Default {
        int para, value;
    };
    // The cutoff defaults to 20000 Hz, which is position 1.0 in the next test.
    for (const Default d : {Default{0, 200}, Default{1, 1}, Default{2, 1}, Default{3, 20000}, Default{4, 0},
                            Default{5, 0}, Default{6, 0}}) {
        EXPECT_EQ(filter.getValue(0, d.para), d.value) << d.para;
    }
    const char* types[] = {"LP12", "LP24", "HP12", "HP24", "BP12", "BP24", "BR12", "BR24", "LP2+"};
    // Type values run from 1 to 9, so the display name is taken from index t - 1.
    for (int t = 1; t <= 9; ++t) {
        filter.setValue(0, FilterSV3_c::kType, t);
        std::string shown;
        filter.getDisplay(0, FilterSV3_c::kType, shown);
        EXPECT_EQ(shown, types[t - 1]);
    }
}

TEST_F(FilterModule, BaseValuesThatTheVoiceReads)
{
    struct Row {
        int hz, keyTrack, key;
        double position; // 1 + log256(Hz x 2^(track x (key - 60) / 12) / 20000)
    };
    const double log256 = std::log(256.0);
    // Worked rows: 40 Hz gives log256(40/20000) = ln(1/500)/ln 256, and 0.18033688 is 1/ln 256. At
    // 1000 Hz with track 100 and key 72, the key scales Hz by 2^(12/12), giving 2000 Hz and a
    // ratio of 0.1. Track 50 at key 84 scales by 2^(0.5 x 24/12) = 2, so it reaches the same 0.1.
    // With track 0, key 84 changes nothing.
    const Row rows[] = {
        {20000, 0, 60, 1.0},
        {40, 0, 60, 1.0 - std::log(500.0) * 0.18033688},
        {1000, 0, 84, 1.0 + std::log(0.05) / log256},
        {1000, 100, 72, 1.0 + std::log(0.1) / log256},
        {1000, 50, 84, 1.0 + std::log(0.1) / log256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.hz << " Hz, track " << row.keyTrack << ", key " << row.key);
        filter.setValue(0, FilterSV3_c::kCutoff, row.hz);
        filter.setValue(0, FilterSV3_c::kCutKeyF, row.keyTrack);
        // These rows call setValue without update. The note start itself computes the position
        // from the current cutoff and key-track values.
        filter.noteOn(0, Note_c(row.key, 100), false);
        EXPECT_NEAR(filter.getOutputValue(FilterSV3_c::kOutputCutoffPosition), row.position, 1e-5);
    }
    set(FilterSV3_c::kResonance, 37);
    // Resonance is read as a hundredth of the parameter: 37 becomes 0.37.
    EXPECT_FLOAT_EQ(filter.getOutputValue(FilterSV3_c::kOutputResonance), 0.37f);
    EXPECT_EQ(filter.getOutputValue(2), 0.0f);
    // A refresh recomputes nothing.
    filter.setValue(0, FilterSV3_c::kResonance, 80);
    filter.update(Part_c::kUpdateRefresh, 0, FilterSV3_c::kResonance);
    EXPECT_FLOAT_EQ(filter.getOutputValue(FilterSV3_c::kOutputResonance), 0.37f);
}

TEST_F(FilterModule, TypeParameterPicksTheResponse)
{
    // At position 0.5 (about 432 Hz): where each type passes and where it cuts.
    struct Row {
        int type;
        double passHz, passAtLeastDb;
        double cutHz, cutBelowDb;
    };
    const Row rows[] = {
        {1, 100, -1.0, 5000, -30}, {2, 100, -1.0, 3000, -40}, {3, 5000, -1.0, 100, -20},
        {4, 5000, -1.5, 100, -40}, {5, 432, -1.0, 50, -15},   {6, 432, -1.0, 50, -30},
        {7, 100, -1.0, 432, -20},  {8, 100, -1.5, 432, -40},  {9, 100, -1.0, 5000, -30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        set(FilterSV3_c::kType, row.type);
        EXPECT_EQ(filter.getFilterType(), row.type);
        EXPECT_GT(gainDb(row.passHz), row.passAtLeastDb);
        EXPECT_LT(gainDb(row.cutHz), row.cutBelowDb);
    }
    set(FilterSV3_c::kType, 1);
    // At 1000 Hz, LP12 at position 0.5 sits about 13.6 dB down. The FM test reuses this figure to
    // show that FM mode has been turned off again.
    EXPECT_NEAR(gainDb(1000.0), -13.6, 0.2);
}

// A change between pieces that nothing reads first is heard in the next
// piece: the filter's own piece takes the stale base values.
TEST_F(FilterModule, TypeChangeBetweenPiecesIsHeardInTheNextPiece)
{
    const struct {
        int from, to;
        double hz;
        bool passes; // after the change
    } rows[] = {{1, 3, 100.0, false}, {3, 1, 100.0, true}, {1, 3, 5000.0, true}, {3, 1, 5000.0, false}};
    for (const auto& row : rows) {
        // The trace reads, for example, 13 for a change from type 1 to type 3.
        SCOPED_TRACE(row.from * 10 + row.to);
        set(FilterSV3_c::kType, row.from);
        EXPECT_EQ(filter.getFilterType(), row.from);
        // This piece plays with the old type and its result is dropped. It only makes the change
        // happen between two pieces.
        gainDb(row.hz);
        set(FilterSV3_c::kType, row.to);
        const double db = gainDb(row.hz);
        if (row.passes)
            EXPECT_GT(db, -1.5);
        else
            EXPECT_LT(db, -20.0);
    }
}

TEST_F(FilterModule, FreshNoteClearsAndStartsFromTheCutoffStream)
{
    // At a cutoff of 1.0 and after 4096 frames, the level has ramped up to 1 and F is high. This
    // gives the later note starts a clearly non-zero state to keep or clear.
    cutoff.fill(1.0f);
    play(measure::sine(300.0, kRate, 4096, 0.5));
    EXPECT_NEAR(filter.getState().level, 1.0f, 1e-6f);
    EXPECT_GT(filter.getState().F, 0.9f);

    // Taken over: everything stays.
    const FilterState before = filter.getState();
    // A taken-over note (last argument true) leaves level and filter memory exactly as they were.
    filter.noteOn(0, Note_c(62, 100), true);
    EXPECT_EQ(filter.getState().level, before.level);
    EXPECT_EQ(filter.getState().channel[0].s1.low, before.channel[0].s1.low);

    // Fresh: silent, centred, cleared; the first block starts F at the
    // stream's value instead of sweeping down from the old one.
    filter.noteOn(0, Note_c(64, 100), false);
    EXPECT_EQ(filter.getState().level, 0.0f);
    EXPECT_EQ(filter.getState().pan, 1.0f);
    EXPECT_EQ(filter.getState().fm, 1.0f);
    EXPECT_EQ(filter.getState().channel[0].s1.low, 0.0);
    cutoff.fill(0.2f);
    // Both buses begin an 8-frame block but no input is written. The check concerns only how F and
    // the level start.
    in.beginBlock(8);
    out.beginBlock(8);
    filter.process(8);
    // F equals the stream's target at once, rather than moving toward it from the high value the
    // previous note left behind.
    EXPECT_NEAR(filter.getState().F, cutoffTarget(0.2), 1e-6);
    EXPECT_NEAR(filter.getState().level, 1.0f, 1e-6f); // ramped in over 8 frames
}

TEST_F(FilterModule, FirstBlockCutoffIsInHertzAtEveryRate)
{
    // At 96 kHz F settles at Pc^4/32 x 44100/96000; a fresh note starts there.
    filter.setSampleRate(96000.0f);
    filter.noteOn(0, Note_c(60, 100), false);
    cutoff.fill(0.6f);
    in.beginBlock(8);
    out.beginBlock(8);
    filter.process(8);
    EXPECT_NEAR(filter.getState().F, cutoffTarget(0.6) * 44100.0 / 96000.0, 1e-6);
}

TEST_F(FilterModule, StereoInputKeepsItsSides)
{
    // Left carries 150 Hz and right carries 2 kHz. Each side is then checked for its own tone and
    // for none of the other side's.
    TestBus stereoIn(2);
    filter.setInput(&stereoIn);
    const std::vector<float> low = measure::sine(150.0, kRate, 22050, 0.1);
    const std::vector<float> high = measure::sine(2000.0, kRate, 22050, 0.1);
    std::size_t at = 0;
    const StereoSignal result = enginetest::renderStereo(out, 22050, [&](int n) {
        stereoIn.beginBlock(n);
        stereoIn.writeStereo(low.data() + at, high.data() + at, n);
        filter.process(n);
        at += static_cast<std::size_t>(n);
    });
    EXPECT_GT(measure::amplitudeAt(result.left, 150.0, kRate, 11025), 0.1); // LP12 lifts 150 Hz a little
    EXPECT_LT(measure::amplitudeAt(result.left, 2000.0, kRate, 11025), 1e-6);
    EXPECT_LT(measure::amplitudeAt(result.right, 150.0, kRate, 11025), 1e-6);
    // LP12 at 2 kHz, more than two octaves above the corner: -20 to -30 dB.
    const double right2k = measure::toDb(measure::amplitudeAt(result.right, 2000.0, kRate, 11025) / 0.1);
    EXPECT_LT(right2k, -20.0);
    EXPECT_GT(right2k, -30.0);
}

TEST_F(FilterModule, FmModeTakesTheSecondInput)
{
    TestBus fmBus(1);
    filter.setInput2(&fmBus);
    filter.setMode(FilterSV3_c::kModeFm);
    const std::vector<float> signal = measure::sine(1000.0, kRate, 22050, 0.1);
    // lift holds only 64 samples and is reread from its start in every block, so the callback
    // relies on blocks of at most 64 frames.
    const std::vector<float> lift(64, 1.0f);
    std::size_t at = 0;
    const StereoSignal result = enginetest::renderStereo(out, 22050, [&](int n) {
        in.beginBlock(n);
        in.writeMono(signal.data() + at, n);
        fmBus.beginBlock(n);
        fmBus.writeMono(lift.data(), n);
        filter.process(n);
        at += static_cast<std::size_t>(n);
    });
    // A steady FM input of 1 raises the corner 1.819^3 = 6 times: 1 kHz passes.
    EXPECT_GT(measure::toDb(measure::amplitudeAt(result.left, 1000.0, kRate, 11025) / 0.1), -1.0);
    // Mode 0 is the normal mode. The gain returns to the LP12 figure measured without FM.
    filter.setMode(0);
    EXPECT_NEAR(gainDb(1000.0), -13.6, 0.2);
}

TEST_F(FilterModule, NotReadyAtLowRatesOrWithoutStreams)
{
    // 22000 Hz counts as too low while 22050 Hz is accepted. A module that is not ready writes
    // silence.
    filter.setSampleRate(22000.0f);
    EXPECT_FALSE(filter.isReady());
    const StereoSignal result = play(measure::sine(300.0, 22000.0, 1024, 0.5));
    EXPECT_EQ(measure::peak(result.left), 0.0);
    filter.setSampleRate(22050.0f);
    EXPECT_TRUE(filter.isReady());
    // A missing cutoff stream alone is enough to make the module not ready.
    filter.setStreams(nullptr, resonance.data(), level.data(), pan.data(), ControlStream::kTicks);
    EXPECT_FALSE(filter.isReady());
}

TEST_F(FilterModule, MissingOutputClearsTheRenderingFlag)
{
    // With no output bus, process returns false and clears the rendering flag that was set just
    // before.
    filter.setOutputs(nullptr, 0);
    filter.setRendering(true);
    in.beginBlock(64);
    EXPECT_FALSE(filter.process(64));
    EXPECT_FALSE(filter.isRendering());
}

TEST_F(FilterModule, ProcessingAllocatesNothing)
{
    const std::vector<float> signal = measure::sine(300.0, kRate, 64, 0.5);
    set(FilterSV3_c::kType, 9);
    AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        in.beginBlock(64);
        out.beginBlock(64);
        in.writeMono(signal.data(), 64);
        filter.process(64);
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
