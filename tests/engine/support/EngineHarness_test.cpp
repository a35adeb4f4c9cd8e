/*
 * Checks the support harness. renderMono and renderStereo call a callback once per block against a
 * TestBus and collect what it writes, while EqualTuning and FakeModuleHost return fixed, checkable
 * answers.
 */
#include "engine/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/FloatMode.h"

namespace enginetest {
namespace {

TEST(EngineHarness, RendersBlockByBlockWithFlushToZero)
{
    TestBus bus(1);
    std::vector<int> blocks;
    int written = 0;
    bool ftz = true;
    const std::vector<float> out = renderMono(bus, 150, [&](int n) {
        blocks.push_back(n);
        // Every block must run with flush-to-zero on. A single block without it leaves ftz false
        // for the rest of the test.
        ftz = ftz && isFlushToZeroSet();
        std::vector<float> data(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            data[static_cast<std::size_t>(i)] = static_cast<float>(written + i + 1);
        bus.writeMono(data.data(), n);
        written += n;
    });
    // 150 frames give two full blocks of 64 and the remaining 150 - 128 = 22.
    EXPECT_EQ(blocks, (std::vector<int>{64, 64, 22}));
    EXPECT_TRUE(ftz);
    ASSERT_EQ(out.size(), 150u);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<float>(i + 1)) << i;
}

TEST(EngineHarness, StereoRenderSpreadsMonoContent)
{
    TestBus bus(2);
    const StereoSignal out = renderStereo(bus, 100, [&](int n) {
        const std::vector<float> data(static_cast<std::size_t>(n), 0.5f);
        bus.writeMono(data.data(), n);
    });
    ASSERT_EQ(out.left.size(), 100u);
    EXPECT_EQ(out.left[99], 0.5f);
    EXPECT_EQ(out.right[99], 0.5f);
}

TEST(EngineHarness, EqualTuningAndFakeHost)
{
    EqualTuning tuning;
    EXPECT_FLOAT_EQ(tuning.getFrequency(69.0f), 440.0f);
    // Twelve notes above 69 doubles the frequency, from 440 to 880.
    EXPECT_FLOAT_EQ(tuning.getFrequency(81.0f), 880.0f);
    FakeModuleHost host;
    host.notifyParaChange(1, 0, nullptr, 3);
    EXPECT_EQ(host.paraChanges, 1);
    EXPECT_EQ(host.lastPara, 3);
}

} // namespace
} // namespace enginetest
