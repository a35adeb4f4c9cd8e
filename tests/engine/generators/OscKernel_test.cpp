#include "engine/generators/OscKernel.h"

#include "OscReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A cycle and, as every table the oscillator reads, a copy of sample 0.
std::vector<float> rampTable()
{
    std::vector<float> t(osc::kReadTableSize);
    for (int i = 0; i < osc::kTableSize; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<float>(i);
    t[osc::kTableSize] = t[0];
    return t;
}

// A table with a sharp edge, so that a misplaced read shows.
std::vector<float> edgeTable()
{
    std::vector<float> table(osc::kReadTableSize);
    for (int i = 0; i < osc::kTableSize; ++i)
        table[static_cast<std::size_t>(i)] = std::sin(0.37f * static_cast<float>(i)) + (i < 300 ? 0.5f : -0.5f);
    table[osc::kTableSize] = table[0];
    return table;
}

// The span tests run in each instruction set of the quad kernels that runs here.
class OscKernelSets : public testing::TestWithParam<osc::QuadSet> {
protected:
    void SetUp() override
    {
        if (!osc::chooseQuadSet(GetParam()))
            GTEST_SKIP() << "this processor does not run the set";
    }
    void TearDown() override { osc::chooseWidestQuadSet(); }
    // The baseline the wider sets give bit for bit.
    void renderSpanWithSse2(double& phase, const osc::Tick& t, float* out, int n) const
    {
        osc::chooseQuadSet(osc::QuadSet::sse2);
        osc::renderSpan(phase, t, out, n);
        osc::chooseQuadSet(GetParam());
    }
};

std::string quadSetName(const testing::TestParamInfo<osc::QuadSet>& info)
{
    return info.param == osc::QuadSet::avx2 ? "Avx2" : "Sse2";
}

TEST(OscKernel, WarpBreakpointsFromSymmetryAndPulseWidth)
{
    osc::Tick t;
    osc::setWarp(t, 0.0f, 2.0f * 0.5f - 0.95f); // PW 0.50, symmetry 0: w = 0.05
    EXPECT_NEAR(t.breakpoint, 25.6, 1e-5);
    osc::setWarp(t, 1.0f, 2.0f * 0.5f - 0.95f); // w = 1: unwarped
    EXPECT_NEAR(t.breakpoint, 512.0, 1e-4);
    EXPECT_NEAR(t.slopeLow, 1.0, 1e-6);
    osc::setWarp(t, 5.0f, 0.0f); // clamped to 1.95
    EXPECT_NEAR(t.breakpoint, 998.4, 1e-3);
}

TEST(OscKernel, PhaseOnTheTableEndReadsTheStart)
{
    const std::vector<float> table = rampTable();
    osc::Tick t;
    t.table = table.data();
    t.amp = 1.0f;
    t.inc = 0.0f;
    osc::setWarp(t, 1.0f, 0.05f);
    double phase = 1024.0; // not above 1024, so not wrapped
    float out[2] = {};
    osc::renderSpan(phase, t, out, 2);
    EXPECT_EQ(out[0], 0.0f);
    phase = 511.5;
    float mid[1] = {};
    osc::renderSpan(phase, t, mid, 1);
    EXPECT_FLOAT_EQ(mid[0], 511.5f);
}

TEST_P(OscKernelSets, SpansFollowTheStraightLoop)
{
    // A table with a sharp edge (so a misplaced read shows), increments
    // from standstill through one wrap per span to several, warps on both
    // sides of unwarped, start phases on and past the table end, whole and
    // partial spans, each continued from the phase the last one left. Near
    // the straight loop, and the SSE2 quads' bits exactly.
    const std::vector<float> table = edgeTable();
    const float incs[] = {0.0f, 0.001f, 13.3f, 97.25f, 150.0f, 700.0f, 1024.0f};
    const float symmetries[] = {1.0f, 0.0f, 0.6f, 1.5f, 5.0f};
    const double starts[] = {0.0, 511.5, 1000.3, 1024.0, 1030.25, 2047.0};
    for (const float inc : incs) {
        for (const float sym : symmetries) {
            for (const double start : starts) {
                SCOPED_TRACE(testing::Message() << "inc " << inc << " symmetry " << sym << " start " << start);
                osc::Tick t;
                t.table = table.data();
                t.amp = 0.7f;
                t.inc = inc;
                osc::setWarp(t, sym, 0.05f);
                double got = start, want = start, sse2 = start;
                for (const int n : {8, 8, 5, 8, 1, 3, 8, 7, 8}) {
                    float gotOut[8] = {}, wantOut[8] = {}, sse2Out[8] = {};
                    osc::renderSpan(got, t, gotOut, n);
                    want = osctest::plainSpan(want, t, wantOut, n);
                    renderSpanWithSse2(sse2, t, sse2Out, n);
                    for (int f = 0; f < n; ++f) {
                        ASSERT_NEAR(gotOut[f], wantOut[f], 1e-6f) << f;
                        ASSERT_EQ(gotOut[f], sse2Out[f]) << f;
                    }
                    ASSERT_NEAR(got, want, 1e-9);
                    ASSERT_EQ(got, sse2);
                }
            }
        }
    }
}

TEST_P(OscKernelSets, LongSpansGiveTheStraightLoopExactly)
{
    // Ticks in a row that share every value render as one span of up to 64
    // frames: with AVX2 up to 128 table samples per frame wrapping as it
    // goes, else in pieces that wrap at most once. The same positions, reads
    // and sums as the straight loop, so the same bits, on both sides of 128
    // and from starts past one and two cycles; a span set up once and kept
    // over all the spans (its kernel and lanes chosen then) the same.
    const std::vector<float> table = edgeTable();
    const float incs[] = {0.0f,   0.37f,  10.2f,  16.0f,  33.3f,  97.25f, 127.99f,
                          128.0f, 128.5f, 255.0f, 341.0f, 342.0f, 700.0f};
    const double starts[] = {0.0, 0.3699999, 511.5, 1023.99, 1024.0, 1030.25, 2047.75, 2048.5};
    for (const float inc : incs) {
        for (const float sym : {1.0f, 0.3f, 1.7f}) {
            for (const double start : starts) {
                SCOPED_TRACE(testing::Message() << "inc " << inc << " symmetry " << sym << " start " << start);
                osc::Tick t;
                t.table = table.data();
                t.amp = 0.6f;
                t.inc = inc;
                osc::setWarp(t, sym, 0.05f);
                const osc::KeptSpan kept = osc::keptSpan(t);
                double got = start, want = start, fromKept = start;
                for (const int n : {64, 61, 16, 24, 3, 64, 40, 12}) {
                    float gotOut[64] = {}, wantOut[64] = {}, keptOut[64] = {};
                    osc::renderSpan(got, t, gotOut, n);
                    want = osctest::plainSpan(want, t, wantOut, n);
                    osc::renderSpan(fromKept, kept, keptOut, n);
                    for (int f = 0; f < n; ++f) {
                        ASSERT_EQ(gotOut[f], wantOut[f]) << f;
                        ASSERT_EQ(keptOut[f], wantOut[f]) << "kept, frame " << f;
                    }
                    ASSERT_EQ(got, want);
                    ASSERT_EQ(fromKept, want);
                }
            }
        }
    }
}

TEST(OscKernel, QuadSetsThatDoNotRunAreNotChosen)
{
    EXPECT_TRUE(osc::quadSetRuns(osc::QuadSet::sse2));
    EXPECT_FALSE(osc::quadSetRuns(osc::QuadSet::count));
    EXPECT_FALSE(osc::chooseQuadSet(osc::QuadSet::count));
}

TEST(OscKernel, IncrementsFoldDownByOctaves)
{
    EXPECT_FLOAT_EQ(osc::tickIncrement(0.0f, 3000.0f, 1.0f), 750.0f);
    EXPECT_FLOAT_EQ(osc::tickIncrement(0.0f, 1024.0f, 1.0f), 1024.0f);
    EXPECT_NEAR(osc::tickIncrement(1.0f, 10.0f, 1.0f), 10.0 * osc::pitchFactor(1.0f), 1e-3);
    // The stream reaches four octaves up (the curve's 16, a little above 1)
    // and 48.1 semitones down (the curve at -1), no further.
    EXPECT_NEAR(osc::tickIncrement(3.0f, 10.0f, 0.5f), 10.0 * 0.5 * 16.0, 1e-4);
    EXPECT_FLOAT_EQ(osc::tickIncrement(-3.0f, 10.0f, 0.5f), osc::tickIncrement(-1.0f, 10.0f, 0.5f));
}

TEST(OscKernel, FmInputThatIsNotANumberStopsThePhase)
{
    const std::vector<float> table = rampTable();
    osc::Tick t;
    t.table = table.data();
    t.amp = 1.0f;
    osc::setWarp(t, 1.0f, 0.05f);
    const float in[3] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.5f};
    double phase = 10.0;
    float out[3] = {};
    osc::renderSpanFm(phase, t, 100.0f, in, out, 3);
    // NaN and infinity count as 0; -0.5 x 100 takes the phase below 0, where it wraps.
    EXPECT_EQ(phase, 10.0 - 50.0 + 1024.0);
}

TEST(OscKernel, ZoneFromThePlayedFrequency)
{
    osc::ZoneFinder finder;
    finder.setSampleRate(44100.0f);
    auto incFor = [](double hz) { return static_cast<float>(hz * 1024.0 / 44100.0); };
    struct Case {
        double hz;
        int zone;
    };
    // Zone z serves up to note 41 + 3z: 440 Hz (note 69) plays zone 10 (note
    // 71), 6000 Hz (between notes 114 and 115) zone 25 (note 116); above
    // 13289.75 Hz (note 128) the top zone, 29.
    const Case cases[] = {{20.0, 0},    {87.3, 0},    {88.0, 1},     {440.0, 10},
                          {5587.0, 24}, {6000.0, 25}, {13289.0, 29}, {15000.0, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(finder.zoneFor(incFor(c.hz)), c.zone);
        // Searched from any zone, the answer is the same.
        for (int near = -1; near <= 30; ++near)
            EXPECT_EQ(finder.zoneFor(incFor(c.hz), near), c.zone) << near;
    }
    // Not a number: zone 0 either way.
    EXPECT_EQ(finder.zoneFor(std::nanf(""), 12), finder.zoneFor(std::nanf("")));
}

TEST_P(OscKernelSets, CopiesSideBySideGiveTheCopyByCopySumsExactly)
{
    // Detuned copies rendered together tick by tick against each copy's
    // span in turn: the same samples added in the same order, so the same
    // bits. Copies that wrap at different frames, one standing still, one
    // past the table end, increments too large for a tick side by side,
    // warped and unwarped, whole and partial ticks, each continued from the
    // phases the last one left.
    const std::vector<float> tableA = edgeTable();
    const std::vector<float> tableB = rampTable();
    struct Case {
        int count;
        float incs[osc::kMaxCopies];
        double starts[osc::kMaxCopies];
    };
    const Case cases[] = {
        {1, {10.2f}, {0.0}},
        {3, {10.2f, 10.2112f, 10.188f}, {0.0, 0.0, 0.0}},
        {3, {97.25f, 97.357f, 97.136f}, {1000.3, 511.5, 1024.0}},
        {3, {0.0f, 150.0f, 255.0f}, {1023.99, 2047.0, 0.3699999}},
        {3, {341.0f, 700.0f, 16.0f}, {1030.25, 0.0, 1023.0}},
        {5, {33.3f, 33.33f, 33.26f, 33.28f, 33.32f}, {0.0, 100.0, 1020.0, 1024.0, 600.0}},
        {5, {1024.0f, 0.001f, 13.3f, 255.0f, 342.0f}, {0.0, 1024.0, 1030.25, 511.5, 2000.0}},
    };
    for (const Case& c : cases) {
        for (const float sym : {1.0f, 0.3f, 1.7f}) {
            SCOPED_TRACE(testing::Message()
                         << "copies " << c.count << " first inc " << c.incs[0] << " symmetry " << sym);
            osc::Tick shared;
            shared.amp = 0.6f;
            osc::setWarp(shared, sym, 0.05f);
            osc::CopyTick copies[osc::kMaxCopies];
            // Today's per-copy renderer as a voice calls it: one span for a
            // run of alike ticks, or tick by tick while the streams move.
            double got[osc::kMaxCopies], inRuns[osc::kMaxCopies], inTicks[osc::kMaxCopies];
            for (int j = 0; j < c.count; ++j) {
                copies[j] = {j % 2 == 0 ? tableA.data() : tableB.data(), c.incs[j]};
                got[j] = inRuns[j] = inTicks[j] = c.starts[j];
            }
            for (const int n : {64, 8, 61, 16, 3, 64, 40, 8}) {
                float gotOut[64], runOut[64], tickOut[64];
                for (int f = 0; f < n; ++f)
                    gotOut[f] = runOut[f] = tickOut[f] = 0.25f * static_cast<float>(f % 5);
                for (int f = 0; f < n; f += osc::kTickFrames)
                    osc::renderCopies(got, shared, copies, c.count, gotOut + f, std::min(osc::kTickFrames, n - f));
                for (int j = 0; j < c.count; ++j) {
                    osc::Tick t = shared;
                    t.table = copies[j].table;
                    t.inc = copies[j].inc;
                    osc::renderSpan(inRuns[j], t, runOut, n);
                    for (int f = 0; f < n; f += osc::kTickFrames)
                        osc::renderSpan(inTicks[j], t, tickOut + f, std::min(osc::kTickFrames, n - f));
                }
                for (int f = 0; f < n; ++f) {
                    ASSERT_EQ(gotOut[f], runOut[f]) << "span " << n << " frame " << f;
                    ASSERT_EQ(gotOut[f], tickOut[f]) << "span " << n << " frame " << f;
                }
                for (int j = 0; j < c.count; ++j) {
                    ASSERT_EQ(got[j], inRuns[j]) << "copy " << j;
                    ASSERT_EQ(got[j], inTicks[j]) << "copy " << j;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(QuadSets, OscKernelSets, testing::Values(osc::QuadSet::sse2, osc::QuadSet::avx2), quadSetName);

} // namespace
