/*
 * In-place tools on single-cycle buffers. The wave set build calls normalise on each zone table,
 * and sumSamples hands its sum to removeDcAndSlope.
 */
#include "engine/generators/WaveTools.h"

#include <algorithm>
#include <cmath>

namespace wavetools {

void sumSamples(float* values, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += values[i];
    removeDcAndSlope(values, n, sum);
}

namespace {

int rampLength(int n)
{
    // For n = 1024, r = 0.05 gives c = round(51.2) = 51; n = 100 gives 25.
    const float r = n <= 127 ? 0.25f : n <= 255 ? 0.2f : n <= 1023 ? 0.1f : 0.05f;
    return std::max(1, static_cast<int>(static_cast<float>(n) * r + 0.5f));
}

} // namespace

void removeDcAndSlope(float* values, int n, float sum)
{
    if (n <= 40)
        return;
    const int c = rampLength(n);
    const float d = sum / static_cast<float>(n - c);
    const float g = 1.0f / (std::fabs(d) + 1.0f);
    // With c = 1 the ramps would divide by c - 1 = 0; a one-sample ramp is a step.
    const float slope = c > 1 ? d / static_cast<float>(c - 1) : 0.0f;
    // The two ramps together take away c x d, so the buffer loses (n - c) x d = sum and sums to
    // zero before the gain.
    for (int i = 0; i < c; ++i)
        values[i] -= c > 1 ? static_cast<float>(i) * slope : d;
    for (int i = c; i < n - c; ++i)
        values[i] -= d;
    for (int t = 0; t < c; ++t)
        values[n - c + t] -= c > 1 ? d - static_cast<float>(t) * slope : d;
    for (int i = 0; i < n; ++i)
        values[i] *= g;
}

float integrate(float* values, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        sum += values[i];
        values[i] = sum;
    }
    return sum;
}

void differentiate(float* values, int n)
{
    if (n <= 0)
        return;
    float previous = values[0];
    for (int i = 1; i < n; ++i) {
        const float current = values[i];
        values[i] = current - previous;
        previous = current;
    }
}

float normalise(float* values, int n)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(values[i]));
    // A near-silent buffer is scaled by 1e6 instead of by its tiny peak, and an all-zero buffer
    // stays zero.
    const float factor = peak <= 1e-6f ? 1e6f : 1.0f / peak;
    // A peak between about 0.990 and 1 is left alone. A peak above 1 gives a factor below 1 and is
    // always scaled.
    if (factor >= 1.0f && factor <= 1.01f)
        return 1.0f;
    for (int i = 0; i < n; ++i)
        values[i] *= factor;
    return factor;
}

float normaliseStereo(float* left, float* right, int n)
{
    float hi = 0.0f, lo = 0.0f;
    for (int i = 0; i < n; ++i) {
        hi = std::max({hi, left[i], right[i]});
        lo = std::min({lo, left[i], right[i]});
    }
    // A buffer with no positive sample takes its factor from the negative side alone; an all-zero
    // one gets 1000 and stays zero.
    const float up = hi > 0.0f ? 1.0f / hi : 1000.0f;
    const float down = lo < 0.0f ? -1.0f / lo : 1000.0f;
    const float factor = std::min(up, down);
    for (int i = 0; i < n; ++i) {
        left[i] *= factor;
        right[i] *= factor;
    }
    return factor;
}

} // namespace wavetools
