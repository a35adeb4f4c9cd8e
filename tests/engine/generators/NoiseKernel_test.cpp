#include "engine/generators/NoiseKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// White noise as the straight loop: per frame the next table value (the
// index wrapping at the end) times the tick's amplitude, less the
// high-pass state, which then moves by k1 times the result.
void plainWhite(noise::State& st, float k1, const float* table, const float* amps, float* out, int n)
{
    for (int f = 0; f < n; ++f) {
        const float a = amps != nullptr ? amps[f / noise::kTickFrames] : 1.0f;
        float y = a * table[st.index];
        st.index = (st.index + 1) % noise::kTableSize;
        y -= st.s;
        st.s += k1 * y;
        out[f] += y;
    }
}

std::vector<float> unevenTable()
{
    std::vector<float> table(noise::kTableSize);
    for (int i = 0; i < noise::kTableSize; ++i)
        table[static_cast<std::size_t>(i)] =
            std::sin(1.7f * static_cast<float>(i) + 0.4f) * (i % 3 == 0 ? 0.9f : 0.31f);
    return table;
}

TEST(NoiseKernel, WhiteGivesTheStraightLoopExactly)
{
    // Whole ticks read in a row, ticks that cross the table's end, partial
    // ticks, amplitudes that change from tick to tick or none, each block
    // continuing from the state the last one left, added to what the
    // output holds.
    const std::vector<float> table = unevenTable();
    const noise::Coefs k = noise::coefsFor(44100.0f);
    const float amps[] = {0.8f, 0.25f, 1.0f, 0.0f, 0.6f, 0.6f, 0.95f, 0.1f};
    struct Case {
        int startIndex;
        bool withAmps;
    };
    const Case cases[] = {{0, false}, {0, true}, {505, true}, {504, false}, {511, true}, {300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.startIndex << (c.withAmps ? " with" : " without")
                                        << " amplitudes");
        noise::State got, want;
        got.index = want.index = c.startIndex;
        got.s = want.s = 0.37f;
        for (const int n : {64, 37, 8, 1, 64, 15, 64, 3, 64}) {
            std::vector<float> gotOut(64), wantOut(64);
            for (int f = 0; f < 64; ++f)
                gotOut[static_cast<std::size_t>(f)] = wantOut[static_cast<std::size_t>(f)] = 0.01f * f - 0.2f;
            const float* a = c.withAmps ? amps : nullptr;
            noise::renderWhite(got, k, table.data(), a, gotOut.data(), n);
            plainWhite(want, k.k1, table.data(), a, wantOut.data(), n);
            ASSERT_EQ(gotOut, wantOut) << n;
            ASSERT_EQ(got.index, want.index);
            ASSERT_EQ(got.s, want.s);
        }
    }
}

} // namespace
