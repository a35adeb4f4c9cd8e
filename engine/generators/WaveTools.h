// In-place tools over sample buffers, used to shape single-cycle waves.
#pragma once

namespace wavetools {

// Sums the samples and removes their offset with removeDcAndSlope.
void sumSamples(float* values, int n);
// Subtracts the offset d = sum / (n - c), faded in over the first c samples
// and out over the last c (c = n x r rounded, r = 0.25 / 0.2 / 0.1 / 0.05 for
// n up to 127 / 255 / 1023 / above), then scales by 1 / (|d| + 1). Buffers
// of 40 samples or fewer stay as they are.
void removeDcAndSlope(float* values, int n, float sum);
// Running sum in place; returns the last sum.
float integrate(float* values, int n);
// Each sample becomes its difference from the previous input sample; the
// first stays.
void differentiate(float* values, int n);
// Scales to a peak of 1 and returns the factor (1e6 for a peak of at most
// 1e-6). A factor within 1..1.01 leaves the buffer alone and returns 1.
float normalise(float* values, int n);
// Scales both channels by the smaller of 1 / max and -1 / min over both
// (1000 where the max is not above 0 or the min not below 0); returns it.
float normaliseStereo(float* left, float* right, int n);

} // namespace wavetools
