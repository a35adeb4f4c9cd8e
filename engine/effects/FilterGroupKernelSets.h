// The group kernels of the wider instruction sets, each from a source of
// its own compiled for its set. Call them only where the set runs
// (filterInstructionSetRuns); FilterGroupKernels.cpp chooses.
#pragma once

#include "engine/effects/FilterKernels.h"

namespace filterlanes {

// AVX2, four lanes (FilterGroupKernelsAvx2.cpp); null for a type outside 1..9.
FilterGroupKernel avx2GroupKernel(int type, FilterLayout layout);

} // namespace filterlanes
