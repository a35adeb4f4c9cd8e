// Cost of the oscillator's per-sample kernel: one sub-voice reading a zone
// table with warp and linear interpolation, in ns per sample.
// Usage: bench_oscillator [seconds of audio]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/generators/OscKernel.h"
#include "engine/generators/WaveSet.h"

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const float rate = 44100.0f;
    std::vector<float> set(waveset::kSetFloats);
    waveset::buildWaveSet(set.data(), rate);
    // The sawtooth's zone tables as a wave source mixes them (with the copy
    // of sample 0 at the end).
    std::vector<float> tables(waveset::kZoneCount * waveset::kReadTableSize);
    for (int z = 0; z < waveset::kZoneCount; ++z) {
        const float* saw = set.data() + z * waveset::kFloatsPerZone + 2 * waveset::kTableSize;
        waveset::mixZone(tables.data() + z * waveset::kReadTableSize, saw, 1.0f, saw, 0.0f, 1);
    }
    osc::ZoneFinder zones;
    zones.setSampleRate(rate);

    const int frames = static_cast<int>(seconds * rate);
    float out[64] = {};
    double phase = 0.0;
    double sink = 0.0;
    osc::Tick tick;
    tick.amp = 0.5f;
    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < frames; done += 64) {
        for (int f = 0; f < 64; f += osc::kTickFrames) {
            tick.inc = osc::tickIncrement(0.1f, 10.2f, 1.0f);
            tick.table = tables.data() + zones.zoneFor(tick.inc) * waveset::kReadTableSize;
            osc::setWarp(tick, 0.8f, 0.05f);
            osc::renderSpan(phase, tick, out + f, osc::kTickFrames);
        }
        sink += out[done % 64];
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    std::printf("oscillator kernel: %.2f ns per sample (%d samples, check %g)\n", ns / frames, frames, sink);
    return 0;
}
