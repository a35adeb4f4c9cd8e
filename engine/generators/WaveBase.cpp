/*
 * Forwards each buffer tool to its wavetools function after a null check. A null buffer leaves
 * everything unchanged; integrate then returns 0 and both normalise calls return 1.
 */
#include "engine/generators/WaveBase.h"

#include "engine/generators/WaveTools.h"

void WaveBase_c::removeDcAndSlope(float* values, int n, float sum)
{
    if (values != nullptr)
        wavetools::removeDcAndSlope(values, n, sum);
}

void WaveBase_c::sumSamples(float* values, int n)
{
    if (values != nullptr)
        wavetools::sumSamples(values, n);
}

float WaveBase_c::integrate(float* values, int n)
{
    return values != nullptr ? wavetools::integrate(values, n) : 0.0f;
}

void WaveBase_c::differentiate(float* values, int n)
{
    if (values != nullptr)
        wavetools::differentiate(values, n);
}

float WaveBase_c::normaliseStereo(float* left, float* right, int n)
{
    // The call needs both channels; a single null pointer skips the work and returns 1.
    return left != nullptr && right != nullptr ? wavetools::normaliseStereo(left, right, n) : 1.0f;
}

float WaveBase_c::normalise(float* values, int n)
{
    return values != nullptr ? wavetools::normalise(values, n) : 1.0f;
}
