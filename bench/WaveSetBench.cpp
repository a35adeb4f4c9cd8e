// Build time of the band-limited wave set (target: under 50 ms at 44.1 kHz).
// Usage: bench_waveset [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/generators/WaveSet.h"

// Times buildWaveSet at four sample rates and prints the median and best build time of each.
int main(int argc, char** argv)
{
    // There is always at least one round, so the median and front lookups below are never on an
    // empty vector. A missing or non-numeric argument makes atoi give 0, which becomes 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::vector<float> set(waveset::kSetFloats);
    std::printf("wave set build (%d waves x %d zones x %d samples), %d rounds\n", waveset::kWaveCount,
                waveset::kZoneCount, waveset::kTableSize, rounds);
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r) {
            const auto start = std::chrono::steady_clock::now();
            waveset::buildWaveSet(set.data(), rate);
            const auto end = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        // After sorting, index size/2 is the median: with 9 rounds it is element 4, the fifth
        // fastest.
        std::sort(ms.begin(), ms.end());
        std::printf("%8.0f Hz: median %6.2f ms, best %6.2f ms\n", rate, ms[ms.size() / 2], ms.front());
    }
    return 0;
}
