// The limiter's level handling and offset removal, and its block kernel
// against the per-frame formula, bit for bit.
#include "engine/effects/LimiterKernel.h"

#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr float kRate = 44100.0f;

LimiterState stateAt(float rate)
{
    LimiterState s;
    s.release = limiterRelease(rate);
    s.offsetCoef = limiterOffsetCoef(rate);
    return s;
}

struct Out {
    std::vector<float> left;
    std::vector<float> right;
};

Out limit(LimiterState& s, const std::vector<float>& left, const std::vector<float>& right)
{
    Out out{std::vector<float>(left.size(), 123.0f), std::vector<float>(left.size(), -123.0f)};
    for (std::size_t at = 0; at < left.size(); at += 64) {
        const int n = static_cast<int>(std::min<std::size_t>(64, left.size() - at));
        limitBlock(s, left.data() + at, right.data() + at, out.left.data() + at, out.right.data() + at, n);
    }
    return out;
}

// Release per sample: 60 dB in 0.1 s.
double release(double rate)
{
    return std::pow(10.0, -3.0 / (0.1 * rate));
}

TEST(LimiterKernel, CoefficientsFromTheSampleRate)
{
    for (const float rate : {22050.0f, 44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        EXPECT_NEAR(limiterRelease(rate), release(rate), 1e-12);
        EXPECT_NEAR(std::pow(limiterRelease(rate), 0.1 * rate), 0.001, 1e-9);
        EXPECT_FLOAT_EQ(limiterOffsetCoef(rate), 60.0f / rate);
    }
    EXPECT_NEAR(limiterRelease(44100.0f), 0.998435, 1e-6);
}

TEST(LimiterKernel, SineWithinThresholdPassesUnchanged)
{
    LimiterState s = stateAt(kRate);
    const std::vector<float> in = measure::sine(1000.0, kRate, 44100, 0.9);
    const Out out = limit(s, in, in);
    for (const std::vector<float>* side : {&out.left, &out.right}) {
        const double level = measure::amplitudeAt(*side, 1000.0, kRate, 22050);
        EXPECT_NEAR(measure::toDb(level / 0.9), 0.0, 0.01);
        // Sample by sample too, apart from the high-pass's tiny phase lead.
        for (std::size_t i = 22050; i < in.size(); ++i)
            ASSERT_NEAR((*side)[i], in[i], 0.01) << i;
    }
}

TEST(LimiterKernel, SingleLoudSampleFollowsTheFormula)
{
    // The envelope jumps to 4 and falls at once by the release factor;
    // r = 1 / envelope, gain (2 - r) r: about 0.438 at 44.1 kHz.
    LimiterState s = stateAt(kRate);
    std::vector<float> in(2048, 0.0f);
    in[10] = 4.0f;
    const Out out = limit(s, in, std::vector<float>(in.size(), 0.0f));
    const double envelope = 4.0 * release(kRate);
    const double r = 1.0 / envelope;
    const double gain = (2.0 - r) * r;
    EXPECT_NEAR(gain, 0.4377, 0.001);
    EXPECT_NEAR(out.left[10], 4.0 * gain, 1e-5);
    EXPECT_EQ(out.right[10], 0.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out.left[i], 0.0f);
}

TEST(LimiterKernel, EnvelopeFallsByTheReleaseWhileAboveThreshold)
{
    // After a peak of 4 the envelope falls by the release factor per sample
    // until it reaches 1, then stays where it is.
    LimiterState s = stateAt(kRate);
    const float one[1] = {4.0f}, zero[1] = {0.0f};
    float outL[1], outR[1];
    limitBlock(s, one, zero, outL, outR, 1);
    const double rel = release(kRate);
    int k = 1;
    for (; 4.0 * std::pow(rel, k) > 1.0; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NEAR(s.envelope, 4.0 * std::pow(rel, k), 1e-9);
        limitBlock(s, zero, zero, outL, outR, 1);
    }
    // k = 886 at 44.1 kHz: ln 4 / -ln(release) = 885.0 samples, about 20 ms.
    EXPECT_EQ(k, 886);
    EXPECT_NEAR(s.envelope, 4.0 * std::pow(rel, k), 1e-9);
    const double settled = s.envelope;
    EXPECT_LE(settled, 1.0);
    std::vector<float> quiet = measure::sine(500.0, kRate, 4410, 0.5);
    limit(s, quiet, quiet);
    EXPECT_EQ(s.envelope, settled);

    // Measured: a probe of +-0.3 right after the peak comes out at the gain
    // of the falling envelope.
    LimiterState p = stateAt(kRate);
    std::vector<float> probe(600);
    probe[0] = 4.0f;
    for (std::size_t i = 1; i < probe.size(); ++i)
        probe[i] = i % 2 ? 0.3f : -0.3f;
    const Out out = limit(p, probe, std::vector<float>(probe.size(), 0.0f));
    for (const int i : {1, 100, 300, 599}) {
        SCOPED_TRACE(i);
        const double r = 1.0 / (4.0 * std::pow(rel, i + 1));
        EXPECT_NEAR(std::fabs(out.left[i]) / 0.3, (2.0 - r) * r, 0.03);
    }
}

TEST(LimiterKernel, ConstantOffsetIsRemoved)
{
    LimiterState s = stateAt(kRate);
    const std::vector<float> dc(8820, 0.5f);
    const Out out = limit(s, dc, dc);
    EXPECT_FLOAT_EQ(out.left[0], 0.5f);
    // y = 0.5 (1 - 60/fs)^n: 0.5 e^-3 after 50 ms. The single-precision
    // state stops moving once k y is below half its last bit (y about
    // 2e-5, -100 dB): the offset is gone for every purpose.
    EXPECT_NEAR(out.left[2205], 0.5 * std::pow(1.0 - 60.0 / kRate, 2205), 1e-5);
    EXPECT_LT(std::fabs(out.left.back()), 2.5e-5);
    EXPECT_LT(std::fabs(out.right.back()), 2.5e-5);

    LimiterState t = stateAt(kRate);
    std::vector<float> offsetSine = measure::sine(200.0, kRate, 88200, 0.4);
    for (float& x : offsetSine)
        x += 0.3f;
    const Out shifted = limit(t, offsetSine, offsetSine);
    EXPECT_NEAR(measure::mean(shifted.left, 44100), 0.0, 1e-4);
    EXPECT_NEAR(measure::amplitudeAt(shifted.left, 200.0, kRate, 44100), 0.4, 0.002);
}

TEST(LimiterKernel, OutputsAreWrittenAndPeakIsReported)
{
    LimiterState s = stateAt(kRate);
    const std::vector<float> in(64, 0.0f);
    std::vector<float> outL(64, 7.0f), outR(64, 7.0f);
    limitBlock(s, in.data(), in.data(), outL.data(), outR.data(), 64);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(outL[i], 0.0f);
        EXPECT_EQ(outR[i], 0.0f);
    }
    EXPECT_EQ(s.blockPeak, 0.0f);
    std::vector<float> loud(64, 0.0f);
    loud[5] = -0.75f;
    limitBlock(s, in.data(), loud.data(), outL.data(), outR.data(), 64);
    EXPECT_FLOAT_EQ(s.blockPeak, 0.75f);
}

TEST(LimiterKernel, ResetRestartsTheEnvelope)
{
    LimiterState s = stateAt(kRate);
    const std::vector<float> in(64, 3.0f);
    limit(s, in, in);
    EXPECT_GT(s.envelope, 1.0);
    EXPECT_NE(s.offsetL, 0.0f);
    limiterReset(s);
    EXPECT_EQ(s.envelope, 0.1);
    EXPECT_EQ(s.offsetL, 0.0f);
    EXPECT_EQ(s.offsetR, 0.0f);
}

// The header's per-frame formula, frame after frame.
void limitFrameByFrame(LimiterState& s, const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i) {
        const float yl = inL[i] - s.offsetL;
        const float yr = inR[i] - s.offsetR;
        s.offsetL += s.offsetCoef * yl;
        s.offsetR += s.offsetCoef * yr;
        const float p = std::max(std::fabs(yl), std::fabs(yr));
        peak = std::max(peak, p);
        if (p > s.envelope)
            s.envelope = p;
        if (s.envelope <= s.threshold) {
            outL[i] = yl;
            outR[i] = yr;
            continue;
        }
        s.envelope *= s.release;
        const float r = static_cast<float>(s.threshold / s.envelope);
        outL[i] = (2.0f - r) * r * yl;
        outR[i] = (2.0f - r) * r * yr;
    }
    s.blockPeak = peak;
}

std::vector<std::uint32_t> bitsOf(const std::vector<float>& v)
{
    std::vector<std::uint32_t> bits(v.size());
    std::memcpy(bits.data(), v.data(), v.size() * sizeof(float));
    return bits;
}

TEST(LimiterKernel, BlocksGiveTheFrameByFrameBits)
{
    // Stretches of quiet signal (every block within the threshold), loud
    // ones (the envelope above it, falling back through it inside a block),
    // a peak on either side, an offset, +0 and -0, a NaN and an infinity,
    // in blocks of many lengths, some written over their inputs, some with
    // the offset removed in pieces of up to nine frames (as behind the
    // chorus) before the rest of the block.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> left, right;
    for (int i = 0; i < 40000; ++i) {
        const int stretch = (i / 1500) % 5;
        const float level = stretch == 1 ? 2.5f : (stretch == 3 ? 1.05f : 0.6f);
        left.push_back(0.2f + level * unit(random));
        right.push_back(level * unit(random));
        if (stretch == 4 && i % 97 == 0)
            right.back() = i % 2 ? 1.9f : -0.0f;
        if (stretch == 2 && i % 61 == 0)
            left.back() = -0.0f;
    }
    left[30001] = std::numeric_limits<float>::quiet_NaN();
    right[35003] = std::numeric_limits<float>::infinity();
    const int blocks[] = {64, 1, 3, 64, 17, 32, 64, 8, 5, 64};
    LimiterState got = stateAt(kRate), want = stateAt(kRate);
    std::vector<float> gotL(left.size()), gotR(left.size()), wantL(left.size()), wantR(left.size());
    gotL = left; // written over in the blocks that work in place
    gotR = right;
    int at = 0;
    for (int b = 0; at < static_cast<int>(left.size()); ++b) {
        const int n = std::min(blocks[b % std::size(blocks)], static_cast<int>(left.size()) - at);
        const bool inPlace = b % 3 == 0;
        const float* inL = inPlace ? &gotL[at] : &left[at];
        const float* inR = inPlace ? &gotR[at] : &right[at];
        if (b % 4 == 1) {
            for (int from = 0; from < n;) {
                const int to = std::min(n, from + 1 + (b + from) % 9);
                removeOffset(got, inL, inR, &gotL[at], &gotR[at], from, to);
                from = to;
            }
            limitOffsetFree(got, &gotL[at], &gotR[at], n);
        } else {
            limitBlock(got, inL, inR, &gotL[at], &gotR[at], n);
        }
        limitFrameByFrame(want, &left[at], &right[at], &wantL[at], &wantR[at], n);
        ASSERT_EQ(got.blockPeak, want.blockPeak) << "block at " << at;
        ASSERT_EQ(got.envelope, want.envelope) << "block at " << at;
        at += n;
    }
    ASSERT_EQ(bitsOf(gotL), bitsOf(wantL));
    ASSERT_EQ(bitsOf(gotR), bitsOf(wantR));
    EXPECT_EQ(bitsOf({got.offsetL, got.offsetR}), bitsOf({want.offsetL, want.offsetR})); // NaN from the NaN on
}

} // namespace
