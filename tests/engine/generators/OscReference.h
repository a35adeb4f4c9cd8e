// The oscillator's span as a straight loop, for comparison with the kernel:
// per frame wrap the phase once above 1024, warp it by the tick's two lines,
// read the table linearly and add the sample times the amplitude.
#pragma once

#include "engine/generators/OscKernel.h"

namespace osctest {

// Adds n frames into out; returns the phase after them.
inline double plainSpan(double phase, const osc::Tick& t, float* out, int n)
{
    const double offsetHigh = 512.0 - t.breakpoint * t.slopeHigh;
    for (int f = 0; f < n; ++f) {
        if (phase > 1024.0)
            phase -= 1024.0;
        const double pos = phase < t.breakpoint ? phase * t.slopeLow : phase * t.slopeHigh + offsetHigh;
        const int whole = static_cast<int>(pos);
        const float r = static_cast<float>(pos - whole);
        const int i = whole & 1023;
        out[f] += ((1.0f - r) * t.table[i] + r * t.table[(i + 1) & 1023]) * t.amp;
        phase += t.inc;
    }
    return phase;
}

} // namespace osctest
