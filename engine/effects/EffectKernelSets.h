// The voice effects' kernels of the wider instruction sets, each from a
// source of its own compiled for its set. Call them only where the set runs
// (filterInstructionSetRuns); EffectKernels.cpp chooses, with the filter
// groups' set.
#pragma once

#include "engine/effects/EffectKernels.h"

namespace effectkernels::avx2 {

// distortBlock with the shaper eight frames to a register.
void distortBlock(const float* in, float* out, const float* drive, int frames);
void distortBlockAtAmount(const float* in, float* out, float k, int frames);
void distortCopyAtAmount(const float* in, float* out, float k, int frames);
// ringModBlock with a whole control step to a register.
void ringModBlock(RingModState& state, int channels, const float* const a[2], const float* const b[2],
                  float* const out[2], const float* levelStream, const float* mixStream, int frames);

} // namespace effectkernels::avx2
