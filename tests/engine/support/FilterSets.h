// The instruction sets of the filter group kernels as test parameters: a
// test runs once per set, skipped (with a message) where the processor does
// not run it, and may make the engine use that set for its scope.
#pragma once

#include "engine/effects/FilterKernels.h"

#include <gtest/gtest.h>

#include <string>

namespace enginetest {

inline const FilterInstructionSet kFilterSets[] = {FilterInstructionSet::sse2, FilterInstructionSet::avx2};

inline std::string filterSetName(const testing::TestParamInfo<FilterInstructionSet>& info)
{
    return info.param == FilterInstructionSet::avx2 ? "Avx2" : "Sse2";
}

// Makes filterGroupKernel use a set for the scope, then the widest again.
class ScopedFilterSet {
public:
    explicit ScopedFilterSet(FilterInstructionSet set) : chosen(chooseFilterInstructionSet(set)) {}
    ~ScopedFilterSet() { chooseWidestFilterInstructionSet(); }
    ScopedFilterSet(const ScopedFilterSet&) = delete;
    ScopedFilterSet& operator=(const ScopedFilterSet&) = delete;
    // False where the set does not run here (and the set in use is unchanged).
    bool isChosen() const { return chosen; }

private:
    bool chosen;
};

// Every field of a voice's filter state, bit for bit.
inline void expectSameState(const FilterState& got, const FilterState& want)
{
    for (int side = 0; side < 2; ++side) {
        for (const auto stage : {&SvfChannel::s1, &SvfChannel::s2}) {
            EXPECT_EQ((got.channel[side].*stage).low, (want.channel[side].*stage).low) << side;
            EXPECT_EQ((got.channel[side].*stage).band, (want.channel[side].*stage).band) << side;
        }
    }
    for (const auto value : {&FilterState::F, &FilterState::q, &FilterState::fm, &FilterState::rate,
                             &FilterState::level, &FilterState::pan, &FilterState::levelStep, &FilterState::panStep})
        EXPECT_EQ(got.*value, want.*value);
}

// A test over the sets, skipped where the processor does not run its set.
class FilterSetTest : public testing::TestWithParam<FilterInstructionSet> {
protected:
    void SetUp() override
    {
        if (!filterInstructionSetRuns(GetParam()))
            GTEST_SKIP() << "this processor or system does not run AVX2; the SSE2 kernels are checked alone";
    }
};

} // namespace enginetest
