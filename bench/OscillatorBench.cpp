// Cost of the oscillator's per-sample kernel: one sub-voice reading a zone
// table with warp and linear interpolation, in ns per sample, tick by tick
// and in whole pieces of ticks alike (a held note); then three
// detuned copies one by one and side by side, in ns per copy-sample.
// Usage: bench_oscillator [seconds of audio] [sse2|avx2]
// (the last: the quads' instruction set; the widest that runs unless given).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/generators/OscKernel.h"
#include "engine/generators/WaveSet.h"

namespace {

// Chooses the quads' set by name; false for a name it does not know or a
// set that does not run here.
bool chooseQuadSet(const std::string& name)
{
    if (name == "sse2")
        return osc::chooseQuadSet(osc::QuadSet::sse2);
    return name == "avx2" && osc::chooseQuadSet(osc::QuadSet::avx2);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    if (argc > 2 && !chooseQuadSet(argv[2])) {
        std::fprintf(stderr, "quad set %s: unknown or not run by this processor\n", argv[2]);
        return 1;
    }
    std::printf("oscillator quads: %s\n", osc::quadSet() == osc::QuadSet::avx2 ? "AVX2" : "SSE2");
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

    // A held note: a piece's ticks all alike, one span of 64 frames.
    {
        double held = 0.0, heldSink = 0.0;
        const auto from = std::chrono::steady_clock::now();
        for (int done = 0; done < frames; done += 64) {
            osc::renderSpan(held, tick, out, 64);
            heldSink += out[done % 64];
        }
        const double spent = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - from).count();
        std::printf("whole pieces (64 frames): %.2f ns per sample (check %g)\n", spent / frames, heldSink);
    }

    // Three detuned copies (spread 10 cent), tick by tick: copy after copy
    // through renderSpan, and side by side through renderCopies.
    const float detune[3] = {1.0f, 1.0f + 0.0011f * 10.0f, 1.0f - 0.00117f * 10.0f};
    for (const bool together : {false, true}) {
        double phases[3] = {0.0, 0.0, 0.0};
        double copySink = 0.0;
        std::fill(std::begin(out), std::end(out), 0.0f);
        const auto from = std::chrono::steady_clock::now();
        for (int done = 0; done < frames; done += 64) {
            for (int f = 0; f < 64; f += osc::kTickFrames) {
                osc::setWarp(tick, 0.8f, 0.05f);
                osc::CopyTick copies[3];
                for (int j = 0; j < 3; ++j) {
                    copies[j].inc = osc::tickIncrement(0.1f, 10.2f * detune[j], 1.0f);
                    copies[j].table = tables.data() + zones.zoneFor(copies[j].inc) * waveset::kReadTableSize;
                }
                if (together) {
                    osc::renderCopies(phases, tick, copies, 3, out + f, osc::kTickFrames);
                    continue;
                }
                for (int j = 0; j < 3; ++j) {
                    osc::Tick t = tick;
                    t.inc = copies[j].inc;
                    t.table = copies[j].table;
                    osc::renderSpan(phases[j], t, out + f, osc::kTickFrames);
                }
            }
            copySink += out[done % 64];
        }
        const double spent = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - from).count();
        // Equal checks: the same output bits.
        std::printf("three copies %s: %.2f ns per copy-sample (check %g)\n", together ? "side by side" : "one by one  ",
                    spent / frames / 3, copySink);
    }
    return 0;
}
