// The group kernels in the instruction sets they are built for, and the
// choice between them: SSE2 here, on every processor; AVX2 in
// FilterGroupKernelsAvx2.cpp, compiled for it alone and run only where the
// processor and the system have it. Both come from one pack template
// (FilterGroupPack.h) and give the same bits.
#include "engine/effects/FilterGroupKernelSets.h"
#include "engine/effects/FilterGroupPack.h"

#include "foundation/Processor.h"

#include <atomic>

namespace {

using SetIndex = int;
constexpr SetIndex kWidest = -1;

// The set filterGroupKernel uses; kWidest: the widest that runs here.
std::atomic<SetIndex> chosenSet{kWidest};

// Read when the library loads, so that the audio thread neither asks the
// processor nor waits on a first-use guard.
const FilterInstructionSet kWidestSet = processorRunsAvx2() ? FilterInstructionSet::avx2 : FilterInstructionSet::sse2;

FilterInstructionSet widestSet()
{
    return kWidestSet;
}

} // namespace

bool filterInstructionSetRuns(FilterInstructionSet set)
{
    switch (set) {
    case FilterInstructionSet::sse2:
        return true;
    case FilterInstructionSet::avx2:
        return widestSet() == FilterInstructionSet::avx2;
    default:
        return false;
    }
}

FilterInstructionSet filterInstructionSet()
{
    const SetIndex chosen = chosenSet.load(std::memory_order_relaxed);
    return chosen == kWidest ? widestSet() : static_cast<FilterInstructionSet>(chosen);
}

bool chooseFilterInstructionSet(FilterInstructionSet set)
{
    if (!filterInstructionSetRuns(set))
        return false;
    chosenSet.store(static_cast<SetIndex>(set), std::memory_order_relaxed);
    return true;
}

void chooseWidestFilterInstructionSet()
{
    chosenSet.store(kWidest, std::memory_order_relaxed);
}

FilterGroupKernel filterGroupKernel(int type, FilterLayout layout)
{
    return filterGroupKernel(type, layout, filterInstructionSet());
}

FilterGroupKernel filterGroupKernel(int type, FilterLayout layout, FilterInstructionSet set)
{
    if (!filterInstructionSetRuns(set))
        return nullptr;
    if (set == FilterInstructionSet::avx2)
        return filterlanes::avx2GroupKernel(type, layout);
    return filterlanes::GroupKernels<filterlanes::Sse2>::of(type, layout);
}

void filterlanes::scatterPackLanes(const FilterPackLanes& from)
{
    for (int lane = 0; lane < FilterPackLanes::kLanes; ++lane) {
        FilterState* const s = from.state[lane];
        if (s == nullptr)
            continue;
        SvfChannel& c = s->channel[from.side[lane]];
        c.s1.low = from.chain[0][lane];
        c.s1.band = from.chain[1][lane];
        c.s2.low = from.chain[2][lane];
        c.s2.band = from.chain[3][lane];
        float* const values[FilterPackLanes::kValues] = {&s->F,     &s->q,   &s->fm,        &s->rate,
                                                         &s->level, &s->pan, &s->levelStep, &s->panStep};
        for (int v = 0; v < FilterPackLanes::kValues; ++v)
            *values[v] = from.values[v][lane];
    }
}

void storeFilterGroupLanes(FilterGroupLanes& lanes)
{
    if (lanes.returnLanes != nullptr)
        lanes.returnLanes(lanes);
    lanes.keeper = nullptr;
    lanes.returnLanes = nullptr;
    lanes.voiceCount = 0;
}
