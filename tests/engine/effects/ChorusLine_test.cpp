// The chorus delay line: its length per rate, where its taps sit, that no
// head reads outside the line or ahead of the input, rebasing, and the
// kernels of every instruction set against the frame-by-frame one, bit for
// bit.
#include "engine/effects/ChorusLine.h"

#include "engine/support/FilterSets.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Out {
    std::vector<float> left;
    std::vector<float> right;
};

// Runs the kernel over a mono input in blocks of `block` frames with the
// same three LFO values at every control step.
Out run(ChorusLine& line, bool fourHeads, const ChorusGains& gains, const ChorusDelays& delays,
        const std::vector<float>& in, const float lfo[3], int block = 64)
{
    Out out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    float steps[8][3];
    for (auto& step : steps)
        std::memcpy(step, lfo, sizeof step);
    const ChorusKernel kernel = chorusKernel(false, fourHeads);
    for (std::size_t at = 0; at < in.size(); at += block) {
        const int n = static_cast<int>(std::min<std::size_t>(block, in.size() - at));
        const ChorusIo io{in.data() + at, nullptr, out.left.data() + at, out.right.data() + at};
        kernel(line, gains, delays, steps, io, n);
    }
    return out;
}

TEST(ChorusLine, LengthHoldsTwelveMillisecondsAndTheFurthestHead)
{
    // The furthest head target: head 3 at (1 + 0.75) D2, D2 = (1 + 0.9 x 1.23) D,
    // D = 6 ms; plus the chase's 8 frames and the interpolation. Below 11025 Hz
    // the line is made for 11025 Hz.
    struct Row {
        float rate;
        int length;
    };
    const Row rows[] = {{8000.0f, 256},   {11025.0f, 256},  {22050.0f, 512},  {44100.0f, 1024},
                        {48000.0f, 2048}, {88200.0f, 2048}, {96000.0f, 4096}, {192000.0f, 8192}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        EXPECT_EQ(ChorusLine::lengthFor(row.rate), row.length);
        const double fs = std::max(row.rate, 11025.0f);
        EXPECT_GE(row.length, 0.012 * fs);
        EXPECT_GE(row.length, 0.006 * fs * 1.75 * (1.0 + 0.9 * 1.23) + 10.0);
        ChorusLine line;
        ASSERT_TRUE(line.allocate(row.rate));
        EXPECT_EQ(line.length(), row.length);
        EXPECT_GE(line.maxDelay(), 0.006f * static_cast<float>(fs));
    }
}

TEST(ChorusLine, NoHeadLeavesTheLineOrPassesTheInput)
{
    // Worst settings (6 ms, spread 0.9, four heads) with the LFOs jumping
    // between their extremes. Checked at every control step: within a step a
    // head moves linearly, so its distance to the newest input at the step's
    // first and last read bounds every read. The newest sample at a read is
    // W - 1, the oldest W - length.
    for (const float rate : {11025.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        SCOPED_TRACE(rate);
        ChorusLine line;
        ASSERT_TRUE(line.allocate(rate));
        const ChorusDelays delays = chorusDelays(6.0f, 0.9f, rate, line.maxDelay());
        ASSERT_GT(delays.d, 0.0059f * rate);
        const ChorusKernel kernel = chorusKernel(false, true);
        const std::vector<float> in(8, 0.5f);
        std::vector<float> left(8), right(8);
        std::mt19937 random(3);
        float lfo[3] = {1.0f, -1.0f, 1.0f};
        const int steps = static_cast<int>(rate); // 8 seconds
        for (int step = 0; step < steps; ++step) {
            if (random() % 200 == 0) {
                for (float& v : lfo)
                    v = random() % 2 ? 1.0f : -1.0f;
            }
            const ChorusHeads before = line.heads;
            const ChorusIo io{in.data(), nullptr, left.data(), right.data()};
            kernel(line, {}, delays, &lfo, io, 8);
            for (int k = 0; k < 4; ++k) {
                const double first = before.write + 1 - before.read[k];
                const double last = line.heads.write - line.heads.read[k] + line.heads.step[k];
                ASSERT_GE(std::min(first, last), 1.0) << "head " << k << " at step " << step;
                ASSERT_LE(std::max(first, last), line.length() - 1.0) << "head " << k << " at step " << step;
            }
        }
    }
}

TEST(ChorusLine, ImpulseTapsSitAtTheirDelaysPlusTheChase)
{
    // A head settles where its speed is 1: 8 frames behind its target
    // W - (1 +- m) D, so a tap delays by its target delay + 8 samples, split
    // between two samples by linear interpolation.
    const float rate = 44100.0f;
    struct Row {
        const char* name;
        bool fourHeads;
        float lfo1;
        std::vector<double> leftDelays;  // heads 1 (and 3)
        std::vector<double> rightDelays; // heads 2 (and 4)
    };
    const double D = 2.0 * 44.1;              // 2 ms
    const double D2 = (0.3 * 1.23 + 1.0) * D; // spread 0.3
    const double D3 = (1.0 - 0.3 * 1.44) * D;
    const double m1 = 0.5 * 0.66666;
    const Row rows[] = {
        {"two heads at rest", false, 0.0f, {D + 8}, {D + 8}},
        {"two heads apart", false, 0.5f, {(1 + m1) * D + 8}, {(1 - m1) * D + 8}},
        {"four heads", true, 0.0f, {D + 8, D2 + 8}, {D + 8, D3 + 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChorusLine line;
        ASSERT_TRUE(line.allocate(rate));
        const ChorusDelays delays = chorusDelays(2.0f, 0.3f, rate, line.maxDelay());
        // Stereo 1: head sums go to their own side only; wet 1, no dry.
        const ChorusGains gains = chorusGains(1.0f, false, 1.0f, 0.0f, 0.0f);
        const float lfo[3] = {row.lfo1, 0.0f, 0.0f};
        const std::size_t at = 44100 + 3;
        std::vector<float> in(at + 512, 0.0f);
        in[at] = 1.0f;
        const Out out = run(line, row.fourHeads, gains, delays, in, lfo);
        for (const auto& [signal, delaysOfSide] :
             {std::pair{&out.left, &row.leftDelays}, std::pair{&out.right, &row.rightDelays}}) {
            std::vector<double> want(512, 0.0);
            for (const double delay : *delaysOfSide) {
                const int whole = static_cast<int>(std::floor(delay));
                want[whole] += gains.tapA * (1.0 - (delay - whole));
                want[whole + 1] += gains.tapA * (delay - whole);
            }
            for (int i = 0; i < 512; ++i)
                EXPECT_NEAR((*signal)[at + i], want[i], 1e-4) << "delay " << i;
        }
    }
}

TEST(ChorusLine, WetZeroIsExactlyTheDryInputTimesDry)
{
    for (const float pan : {0.0f, -0.7f, 1.0f}) {
        SCOPED_TRACE(pan);
        ChorusLine line;
        ASSERT_TRUE(line.allocate(44100.0f));
        const ChorusGains gains = chorusGains(0.0f, true, 0.4f, 0.63f, pan);
        const float lfo[3] = {0.3f, -0.2f, 0.9f};
        const std::vector<float> in = measure::sine(220.0, 44100.0, 4000, 0.8);
        const Out out = run(line, true, gains, chorusDelays(3.0f, 0.5f, 44100.0f, line.maxDelay()), in, lfo, 37);
        for (std::size_t i = 0; i < in.size(); ++i) {
            ASSERT_EQ(out.left[i], in[i] * 0.63f) << i;
            ASSERT_EQ(out.right[i], in[i] * 0.63f) << i;
        }
    }
}

TEST(ChorusLine, GainsFromWetStereoInvertDryAndPan)
{
    struct Row {
        float wet;
        bool invert;
        float stereo, dry, pan;
    };
    const Row rows[] = {
        {0.6f, false, 1.0f, 1.0f, 0.0f},  {0.6f, true, 1.0f, 1.0f, 0.0f},  {1.0f, false, 0.0f, 0.5f, 0.3f},
        {0.0f, false, 0.7f, 0.8f, -1.0f}, {0.25f, true, 0.5f, 0.0f, 1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.wet << " " << r.invert << " " << r.stereo);
        const double w = r.invert ? -r.wet : r.wet;
        const double g = 1.0 - std::fabs(w) * 0.43 - std::fabs(w) * r.stereo * 0.19;
        const ChorusGains gains = chorusGains(r.wet, r.invert, r.stereo, r.dry, r.pan);
        EXPECT_NEAR(gains.dry, g * r.dry, 1e-6);
        EXPECT_NEAR(gains.tapA, (0.5 + r.stereo / 2) * g * w, 1e-6);
        EXPECT_NEAR(gains.tapB, (0.5 - r.stereo / 2) * g * w, 1e-6);
        EXPECT_NEAR(gains.leftScale, 1.0 - r.pan, 1e-6);
        EXPECT_NEAR(gains.rightScale, 1.0 + r.pan, 1e-6);
    }
    // Stereo 1: tap gain B is 0. Invert negates both tap gains only.
    EXPECT_EQ(chorusGains(0.6f, false, 1.0f, 1.0f, 0.0f).tapB, 0.0f);
    const ChorusGains plain = chorusGains(0.6f, false, 0.3f, 0.9f, 0.0f);
    const ChorusGains inverted = chorusGains(0.6f, true, 0.3f, 0.9f, 0.0f);
    EXPECT_EQ(inverted.tapA, -plain.tapA);
    EXPECT_EQ(inverted.tapB, -plain.tapB);
    EXPECT_EQ(inverted.dry, plain.dry);
}

TEST(ChorusLine, DelaysFromTimeAndSpread)
{
    const ChorusDelays d = chorusDelays(2.0f, 0.3f, 44100.0f, 1000.0f);
    EXPECT_NEAR(d.d, 88.2, 1e-4);
    EXPECT_NEAR(d.d2, (0.3 * 1.23 + 1.0) * 88.2, 1e-3);
    EXPECT_NEAR(d.d3, (1.0 - 0.3 * 1.44) * 88.2, 1e-3);
    // Above a spread of 1/1.44 the third delay would lie ahead of the input.
    const ChorusDelays wide = chorusDelays(2.0f, 0.9f, 44100.0f, 1000.0f);
    EXPECT_EQ(wide.d3, 0.0f);
    EXPECT_NEAR(wide.d2, (0.9 * 1.23 + 1.0) * 88.2, 1e-3);
}

TEST(ChorusLine, RebasingMakesNoStep)
{
    // Two lines with the same content, one with its positions a whole number
    // of lengths further on, just short of the rebase point: their outputs
    // stay the same across the rebase.
    const float rate = 44100.0f;
    ChorusLine near, fresh;
    ASSERT_TRUE(near.allocate(rate));
    ASSERT_TRUE(fresh.allocate(rate));
    const ChorusDelays delays = chorusDelays(3.0f, 0.4f, rate, fresh.maxDelay());
    const ChorusGains gains = chorusGains(0.7f, false, 0.6f, 1.0f, 0.2f);
    const float lfo[3] = {0.4f, -0.6f, 0.8f};
    const std::vector<float> warmUp = measure::sine(330.0, rate, 8192, 0.7);
    run(fresh, true, gains, delays, warmUp, lfo);

    std::memcpy(near.samples(), fresh.samples(), fresh.length() * sizeof(float));
    const int lengths = (ChorusLine::kRebaseAt - 300) / fresh.length() - fresh.heads.write / fresh.length();
    const double shift = static_cast<double>(lengths) * fresh.length();
    near.heads = fresh.heads;
    near.heads.write += static_cast<int>(shift);
    for (double& r : near.heads.read)
        r += shift;
    ASSERT_LT(near.heads.write, ChorusLine::kRebaseAt);

    const std::vector<float> in = measure::sine(330.0, rate, 4096, 0.7);
    const Out a = run(near, true, gains, delays, in, lfo);
    const Out b = run(fresh, true, gains, delays, in, lfo);
    EXPECT_LT(near.heads.write, 2 * near.length() + static_cast<int>(in.size()));
    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_NEAR(a.left[i], b.left[i], 1e-5) << i;
        ASSERT_NEAR(a.right[i], b.right[i], 1e-5) << i;
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(near.heads.write - near.heads.read[k], fresh.heads.write - fresh.heads.read[k], 1e-6) << k;
}

TEST(ChorusLine, RebaseKeepsDistancesAndLiftsNegativeExtraHeads)
{
    ChorusLine line;
    ASSERT_TRUE(line.allocate(44100.0f));
    const int L = line.length();
    const int W = 1000005;
    const int rebased = L + W % L;

    line.heads.write = W;
    line.heads.read[0] = W - 100.5;
    line.heads.read[1] = W - 200.25;
    line.heads.read[2] = 0.0; // never used: stays where it is
    line.heads.read[3] = 0.0;
    line.rebase();
    EXPECT_EQ(line.heads.write, rebased);
    EXPECT_DOUBLE_EQ(line.heads.read[0], rebased - 100.5);
    EXPECT_DOUBLE_EQ(line.heads.read[1], rebased - 200.25);
    EXPECT_EQ(line.heads.read[2], 0.0);
    EXPECT_EQ(line.heads.read[3], 0.0);

    // Stale extra heads far behind: shifted, then raised by whole lengths.
    line.heads.write = W;
    line.heads.read[2] = 5000.25;
    line.heads.read[3] = 7000.5;
    line.rebase();
    for (int k = 2; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(line.heads.read[k], 0.0);
        EXPECT_LT(line.heads.read[k], L);
        const double moved = (k == 2 ? 5000.25 : 7000.5) - line.heads.read[k];
        EXPECT_DOUBLE_EQ(std::fmod(moved, L), 0.0);
    }

    // Below the rebase point nothing moves.
    line.heads.write = ChorusLine::kRebaseAt;
    line.heads.read[0] = 12.0;
    line.rebase();
    EXPECT_EQ(line.heads.write, ChorusLine::kRebaseAt);
    EXPECT_EQ(line.heads.read[0], 12.0);
}

TEST(ChorusLine, StereoInputFeedsTheMeanAndKeepsEachDrySide)
{
    ChorusLine line;
    ASSERT_TRUE(line.allocate(44100.0f));
    const ChorusGains gains = chorusGains(1.0f, false, 1.0f, 1.0f, 0.0f);
    const ChorusDelays delays = chorusDelays(1.0f, 0.0f, 44100.0f, line.maxDelay());
    const float lfo[3][3] = {};
    std::vector<float> inL(44100, 0.0f), inR(44100, 0.0f), outL(44100), outR(44100);
    inL[40000] = 1.0f;
    inR[40000] = 0.5f;
    const ChorusKernel kernel = chorusKernel(true, false);
    for (int at = 0; at < 44100; at += 8) {
        const ChorusIo io{inL.data() + at, inR.data() + at, outL.data() + at, outR.data() + at};
        kernel(line, gains, delays, lfo, io, std::min(8, 44100 - at));
    }
    const double g = gains.dry;
    EXPECT_NEAR(outL[40000], 1.0 * g, 1e-6);
    EXPECT_NEAR(outR[40000], 0.5 * g, 1e-6);
    // The line holds (1 + 0.5) / 2 = 0.75: the taps sum to 0.75 A on each side.
    double tapsL = 0.0, tapsR = 0.0;
    for (int i = 40001; i < 40200; ++i) {
        tapsL += outL[i];
        tapsR += outR[i];
    }
    EXPECT_NEAR(tapsL, 0.75 * gains.tapA, 1e-5);
    EXPECT_NEAR(tapsR, 0.75 * gains.tapA, 1e-5);
}

// Where a case starts its heads: where the line left them, or placed
// relative to the write position (in samples; a lap is the line's length).
enum class Start { asReset, justBehind, aheadOfInput, almostALapBehind, belowZero, onWholeSamples, nearRebase };

struct KernelCase {
    const char* name;
    bool stereo, fourHeads;
    float timeMs, spread;
    Start start;
};

// Bits of a float, so that a -0 against a +0 (or one NaN against another)
// counts as a difference.
std::vector<std::uint32_t> bitsOf(const std::vector<float>& v)
{
    std::vector<std::uint32_t> bits(v.size());
    std::memcpy(bits.data(), v.data(), v.size() * sizeof(float));
    return bits;
}

// Also fills the line (but as reset), so that every read finds a sample.
void placeHeads(ChorusLine& line, Start start)
{
    if (start == Start::asReset)
        return;
    for (int i = 0; i < line.length(); ++i)
        line.samples()[i] = std::sin(0.37f * static_cast<float>(i)) * 1.3f;
    ChorusHeads& h = line.heads;
    const double lap = line.length();
    switch (start) {
    case Start::asReset:
        return;
    case Start::justBehind: // reading the newest sample, so the steps run frame by frame at first
        h.write = 5000;
        h.read[0] = h.read[2] = h.write - 0.75;
        h.read[1] = h.read[3] = h.write - 0.25;
        return;
    case Start::aheadOfInput: // reading samples a lap old that the step then writes
        h.write = 5000;
        h.read[0] = h.read[2] = h.write + 3.5;
        h.read[1] = h.read[3] = h.write + 0.5;
        return;
    case Start::almostALapBehind: // reading where the step writes, a lap earlier
        h.write = 5000;
        h.read[0] = h.read[2] = h.write - lap + 1.5;
        h.read[1] = h.read[3] = h.write - lap + 6.25;
        return;
    case Start::belowZero: // negative reads, whose floor lies below their truncation
        h.write = 300;
        for (double& r : h.read)
            r = h.write - 800.25;
        return;
    case Start::onWholeSamples: // with the delay a whole 40 and the LFOs at 0: speed 1
        h.write = 5000;
        for (double& r : h.read)
            r = h.write - 48.0;
        return;
    case Start::nearRebase:
        h.write = ChorusLine::kRebaseAt - 100;
        for (double& r : h.read)
            r = h.write - 40.5;
        return;
    }
}

using ChorusKernels = enginetest::FilterSetTest;

TEST_P(ChorusKernels, EverySetGivesTheFrameByFrameBits)
{
    // Both kernels from the same line and heads over the same loud noise
    // (with stretches of +0 and -0), in pieces of many lengths (whole steps
    // and broken ones) with the LFOs jumping at every step, added onto the
    // same outputs. Outputs, heads and the line must agree bit for bit.
    const float rate = 44100.0f;
    const KernelCase cases[] = {
        {"mono, two heads", false, false, 3.0f, 0.4f, Start::asReset},
        {"stereo, two heads", true, false, 2.0f, 0.3f, Start::asReset},
        {"stereo, four heads", true, true, 6.0f, 0.9f, Start::asReset},
        {"mono, four heads, shortest time", false, true, 0.01f, 0.9f, Start::asReset},
        {"heads just behind the input", true, true, 0.01f, 0.0f, Start::justBehind},
        {"heads ahead of the input", true, true, 0.01f, 0.0f, Start::aheadOfInput},
        {"heads almost a lap behind", false, true, 6.0f, 0.9f, Start::almostALapBehind},
        {"reads below zero", true, true, 6.0f, 0.5f, Start::belowZero},
        {"reads on whole samples", false, true, 0.0f, 0.0f, Start::onWholeSamples},
        {"across the rebase", true, true, 1.0f, 0.5f, Start::nearRebase},
    };
    const int pieces[] = {64, 8, 13, 64, 1, 40, 7, 64, 16, 24, 3, 64, 32, 64, 9, 64};
    int total = 0, stepsPerRound = 0;
    for (const int n : pieces) {
        total += n;
        stepsPerRound += (n + 7) / 8; // a broken step too has its LFO values
    }
    const int rounds = 30;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> loud(-1.5f, 1.5f);
    std::vector<float> inL, inR, outStart;
    for (int i = 0; i < rounds * total; ++i) {
        const bool silent = (i / 50) % 7 == 3;
        inL.push_back(silent ? (i % 2 ? -0.0f : 0.0f) : loud(random));
        inR.push_back(silent ? -0.0f : loud(random));
        outStart.push_back(i % 5 == 0 ? -0.0f : loud(random));
    }
    std::vector<float> lfo(static_cast<std::size_t>(rounds * stepsPerRound) * 3);
    for (std::size_t i = 0; i < lfo.size(); ++i)
        lfo[i] = i % 11 == 0 ? 1.5f : loud(random);
    // On whole samples a tap's weights are 1 and 0: an infinity beside the
    // read sample tells 1 a + 0 b from 0 a' + 1 b (a NaN).
    const std::vector<float> still(lfo.size(), 0.0f);
    std::vector<float> withInfinities = inL;
    for (std::size_t i = 0; i < withInfinities.size(); i += 301)
        withInfinities[i] = std::numeric_limits<float>::infinity();

    for (const KernelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ChorusKernel wide = chorusKernel(c.stereo, c.fourHeads, GetParam());
        const ChorusKernel frames = chorusFrameKernel(c.stereo, c.fourHeads);
        ASSERT_NE(wide, nullptr);
        ChorusLine got, want;
        ASSERT_TRUE(got.allocate(rate));
        ASSERT_TRUE(want.allocate(rate));
        placeHeads(got, c.start);
        placeHeads(want, c.start);
        const bool whole = c.start == Start::onWholeSamples;
        const ChorusDelays delays =
            whole ? ChorusDelays{40.0f, 40.0f, 40.0f} : chorusDelays(c.timeMs, c.spread, rate, got.maxDelay());
        const std::vector<float>& left = whole ? withInfinities : inL;
        const std::vector<float>& lfos = whole ? still : lfo;
        const ChorusGains gains = chorusGains(0.7f, false, 0.6f, 0.9f, 0.2f);
        std::vector<float> gotL = outStart, gotR = outStart, wantL = outStart, wantR = outStart;
        int at = 0, step = 0;
        for (int round = 0; round < rounds; ++round) {
            for (const int n : pieces) {
                const auto steps = reinterpret_cast<const float(*)[3]>(&lfos[static_cast<std::size_t>(step) * 3]);
                const float* right = c.stereo ? &inR[at] : nullptr;
                wide(got, gains, delays, steps, {&left[at], right, &gotL[at], &gotR[at]}, n);
                frames(want, gains, delays, steps, {&left[at], right, &wantL[at], &wantR[at]}, n);
                at += n;
                step += (n + 7) / 8;
            }
        }
        ASSERT_EQ(bitsOf(gotL), bitsOf(wantL));
        ASSERT_EQ(bitsOf(gotR), bitsOf(wantR));
        EXPECT_EQ(got.heads.write, want.heads.write);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(got.heads.read[k], want.heads.read[k]) << k;
            EXPECT_EQ(got.heads.step[k], want.heads.step[k]) << k;
        }
        const std::vector<float> gotLine(got.samples(), got.samples() + got.length());
        const std::vector<float> wantLine(want.samples(), want.samples() + want.length());
        EXPECT_EQ(bitsOf(gotLine), bitsOf(wantLine));
    }
}

TEST_P(ChorusKernels, TheSetInUseIsTheChosenOne)
{
    const enginetest::ScopedFilterSet chosen(GetParam());
    ASSERT_TRUE(chosen.isChosen());
    for (const bool stereo : {false, true})
        for (const bool four : {false, true})
            EXPECT_EQ(chorusKernel(stereo, four), chorusKernel(stereo, four, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Sets, ChorusKernels, testing::ValuesIn(enginetest::kFilterSets), enginetest::filterSetName);

TEST(ChorusKernelSets, SetsThatDoNotRunHaveNoKernel)
{
    for (const FilterInstructionSet set : enginetest::kFilterSets) {
        if (!filterInstructionSetRuns(set)) {
            EXPECT_EQ(chorusKernel(false, false, set), nullptr);
        }
    }
    EXPECT_EQ(chorusKernel(false, false, FilterInstructionSet::count), nullptr);
}

} // namespace
