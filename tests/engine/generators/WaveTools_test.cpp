/*
 * Exercises the in-place buffer helpers in wavetools: normalise scales a buffer to a peak of 1 and
 * returns the factor, sumSamples takes out the offset and slope of buffers longer than 40 samples,
 * integrate and differentiate undo each other, and normaliseStereo scales both channels by one
 * shared factor.
 */
#include "engine/generators/WaveTools.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WaveTools, NormaliseScalesToUnitPeakUnlessAlmostThere)
{
    struct Case {
        float peak;
        float factor;
    };
    // The peak is measured by magnitude, so -4 gives 0.25. A peak of 0.995 is near enough to 1 to
    // be left alone. A silent buffer reports a factor of 1e6, and its zeros stay zero.
    const Case cases[] = {{0.5f, 2.0f}, {-4.0f, 0.25f}, {0.995f, 1.0f}, {1.0f, 1.0f}, {0.0f, 1e6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        std::vector<float> v = {0.1f * c.peak, c.peak, -0.5f * c.peak};
        const std::vector<float> before = v;
        EXPECT_FLOAT_EQ(wavetools::normalise(v.data(), 3), c.factor);
        // Each sample must be the original times the returned factor, and a factor of 1 means the
        // buffer is untouched.
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_FLOAT_EQ(v[i], before[i] * (c.factor == 1.0f ? 1.0f : c.factor));
    }
}

TEST(WaveTools, RemoveDcAndSlopeFadesTheOffsetInAndOut)
{
    std::vector<float> shortBuffer(40, 1.0f);
    wavetools::sumSamples(shortBuffer.data(), 40);
    // The middle sample of a 40-sample buffer keeps its value of 1.
    EXPECT_EQ(shortBuffer[20], 1.0f); // 40 samples or fewer stay

    // n = 100: ramp c = 25, d = 100 / 75, g = 1 / (d + 1).
    std::vector<float> v(100, 1.0f);
    wavetools::sumSamples(v.data(), 100);
    const double d = 100.0 / 75.0;
    const double g = 1.0 / (d + 1.0);
    struct Case {
        int i;
        double expected;
    };
    // The offset fades in over indices 0 to 24, is fully taken off from 24 to 75, and fades out
    // again by 99. At index 12 the ramp is half way, so half of d is subtracted.
    const Case cases[] = {
        {0, 1.0 * g},        {12, (1.0 - 12.0 / 24.0 * d) * g},         {24, (1.0 - d) * g}, {50, (1.0 - d) * g},
        {75, (1.0 - d) * g}, {87, (1.0 - (1.0 - 12.0 / 24.0) * d) * g}, {99, 1.0 * g}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_NEAR(v[static_cast<std::size_t>(c.i)], c.expected, 1e-6);
    }
}

TEST(WaveTools, IntegrateAndDifferentiateAreInverse)
{
    std::vector<float> v = {1.0f, -2.0f, 0.5f, 3.0f};
    // Running sum: 1, 1 - 2 = -1, -1 + 0.5 = -0.5, -0.5 + 3 = 2.5. The last sum is also the return
    // value.
    EXPECT_FLOAT_EQ(wavetools::integrate(v.data(), 4), 2.5f);
    EXPECT_EQ(v, (std::vector<float>{1.0f, -1.0f, -0.5f, 2.5f}));
    wavetools::differentiate(v.data(), 4);
    EXPECT_EQ(v, (std::vector<float>{1.0f, -2.0f, 0.5f, 3.0f}));
}

TEST(WaveTools, NormaliseStereoTakesTheTighterSide)
{
    std::vector<float> l = {0.5f, -0.2f}, r = {0.1f, -0.25f};
    EXPECT_FLOAT_EQ(wavetools::normaliseStereo(l.data(), r.data(), 2), 2.0f); // 1/0.5 < 1/0.25
    EXPECT_FLOAT_EQ(l[0], 1.0f);
    EXPECT_FLOAT_EQ(r[1], -0.5f);
    std::vector<float> up = {0.5f}, up2 = {0.25f};
    EXPECT_FLOAT_EQ(wavetools::normaliseStereo(up.data(), up2.data(), 1), 2.0f); // no minimum: 1000 loses
}

} // namespace
