// Cost of a set of a wave source's parameter, as a host's automation makes
// it on the audio thread:
//   unchanged  the value it already has (builds nothing)
//   changed    a new wave each time (builds one mix)
//   contended  a new wave each time while another thread changes the other
//              wave of the same source as fast as it can (never waits; the
//              slowest call shows it)
// Prints us per set of each case: median, 99th percentile and slowest (on
// a shared machine the slowest call mostly shows the scheduler).
// Usage: bench_wavemix [sets per case]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/generators/WaveROM3C.h"
#include "framework/ModuleHost.h"

namespace {

constexpr float kRate = 44100.0f;

class QuietHost : public ModuleHost_i {
public:
    void routeEvent(Part_c*, int) override {}
    void notifyParaChange(int, int, Part_c*, int) override {}
    void redrawModulePara(Part_c*, int, int) override {}
    double getTempo() const override { return 120.0; }
};

struct Source {
    QuietHost host;
    ParaSet_c* set = nullptr;
    WaveROM3C_c rom;

    Source()
    {
        rom.bind(&host, nullptr);
        rom.defineParas(set, 1);
        rom.buildNoteTables();
        rom.setSampleRate(kRate);
    }
};

struct Figures {
    double median;
    double p99;
    double slowest;
};

// Nanoseconds per call of set(i), i = 0..count-1.
template <class Set> Figures timeSets(int count, Set set)
{
    std::vector<double> ns;
    ns.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        set(i);
        const auto end = std::chrono::steady_clock::now();
        ns.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    std::sort(ns.begin(), ns.end());
    return {ns[ns.size() / 2], ns[ns.size() * 99 / 100], ns.back()};
}

void print(const char* name, const Figures& f)
{
    std::printf("%-10s median %8.3f us, 99%% %8.3f us, slowest %9.1f us\n", name, f.median / 1000.0, f.p99 / 1000.0,
                f.slowest / 1000.0);
}

int alternateWave(int i)
{
    return i % 2 == 0 ? 9 : 26;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20000;
    Source s;
    std::printf("wave-source parameter sets, %d per case, %.0f Hz\n", count, kRate);

    const int kept = s.rom.getValue(0, WaveROM3C_c::kWave1);
    const Figures unchanged = timeSets(count, [&](int) { s.rom.setValue(0, WaveROM3C_c::kWave1, kept); });
    print("unchanged", unchanged);

    const Figures changed = timeSets(count, [&](int i) { s.rom.setValue(0, WaveROM3C_c::kWave1, alternateWave(i)); });
    print("changed", changed);

    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; !done.load(); ++i)
            s.rom.setValue(0, WaveROM3C_c::kWave2, alternateWave(i));
    });
    const int builds = s.rom.getMixBuildCount();
    const Figures contended = timeSets(count, [&](int i) {
        s.rom.setValue(0, WaveROM3C_c::kWave1, alternateWave(i));
        s.rom.publishPendingMixes(); // the next block
    });
    done.store(true);
    editor.join();
    print("contended", contended);
    std::printf("           (%d mixes built by both threads)\n", s.rom.getMixBuildCount() - builds);
    return 0;
}
