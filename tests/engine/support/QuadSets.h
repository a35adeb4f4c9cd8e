// The instruction sets of the oscillator's quad kernels for tests that run
// once per set: each runs where the processor and the system run it.
#pragma once

#include "engine/generators/OscKernel.h"

namespace enginetest {

inline const osc::QuadSet kQuadSets[] = {osc::QuadSet::sse2, osc::QuadSet::avx2};

inline const char* quadSetName(osc::QuadSet set)
{
    return set == osc::QuadSet::avx2 ? "AVX2 quads" : "SSE2 quads";
}

// Makes the oscillators use a set for the scope, then the widest again.
class ScopedQuadSet {
public:
    explicit ScopedQuadSet(osc::QuadSet set) : chosen(osc::chooseQuadSet(set)) {}
    ~ScopedQuadSet() { osc::chooseWidestQuadSet(); }
    ScopedQuadSet(const ScopedQuadSet&) = delete;
    ScopedQuadSet& operator=(const ScopedQuadSet&) = delete;
    // False where the set does not run here (and the set in use is unchanged).
    bool isChosen() const { return chosen; }

private:
    bool chosen;
};

} // namespace enginetest
