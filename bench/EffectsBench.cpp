// Cost of the effect kernels in ns per sample (per frame for the stereo
// ones): every filter type in its mono, stereo and FM layouts, the filter
// group kernels of each instruction set for groups of 1 to 4 and 16 voices
// (ns per voice-sample), the distortion, the ring modulator, the chorus and
// the limiter, each run in 64-frame blocks over noise as the plug-in would.
// Usage: bench_effects [seconds of audio per case] [filters|groups|voice|instrument]
// (the last: only that part).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/effects/ChorusLine.h"
#include "engine/effects/EffectKernels.h"
#include "engine/effects/FilterKernels.h"
#include "engine/effects/LimiterKernel.h"
#include "foundation/FloatMode.h"

namespace {

// Frames per kernel call in every case; the noise buffers must be longer than this, since
// timeBlocks takes offsets modulo their length minus kBlock.
constexpr int kBlock = 64;
constexpr float kRate = 44100.0f;

// Shared by all cases: a and b are the noise inputs, outL and outR hold one block of output, and
// sink sums one output sample per block so that the kernels' results are used and printed at the
// end.
struct Signals {
    std::vector<float> a, b;
    std::vector<float> outL = std::vector<float>(kBlock), outR = std::vector<float>(kBlock);
    double sink = 0.0;
};

// Runs block(offset) over `frames` frames of the signals, five times; the
// fastest run in ns per frame (the machine may be busy with other work).
double timeBlocks(int frames, Signals& s, const std::function<void(int)>& block)
{
    // Best of five runs; frames left over after the last whole block are not run, though the time
    // is still divided by all of frames.
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int done = 0; done + kBlock <= frames; done += kBlock) {
            // Offsets walk through the noise and wrap so that at + kBlock never passes the end;
            // with 65536 samples, done = 65472 gives offset 0 again.
            block(done % static_cast<int>(s.a.size() - kBlock));
            s.sink += s.outL[done % kBlock];
        }
        const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ns / frames);
    }
    return best;
}

void benchFilters(int frames, Signals& s)
{
    // Indexed by type - 1, so this order must follow the filter type numbering that starts at
    // kFilterLp12.
    const char* names[] = {"LP12", "LP24", "HP12", "HP24", "BP12", "BP24", "BR12", "BR24", "LP2+"};
    const char* layouts[] = {"mono", "stereo", "fm"};
    // Eight entries per parameter, with cutoffs rising by 0.02 from 0.5, equal resonance, unit
    // level and centred pan.
    const float cutoff[8] = {0.5f, 0.52f, 0.54f, 0.56f, 0.58f, 0.6f, 0.62f, 0.64f};
    const float resonance[8] = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
    const float level[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const float pan[8] = {};
    for (int layout = 0; layout < kFilterLayoutCount; ++layout) {
        for (int type = kFilterLp12; type < kFilterTypeEnd; ++type) {
            // A fresh state for each type and layout; it then carries over from block to block and
            // run to run, as a held voice's state would.
            FilterState state;
            const FilterKernel kernel = filterKernel(type, static_cast<FilterLayout>(layout));
            const double ns = timeBlocks(frames, s, [&](int at) {
                const FilterIo io{s.a.data() + at, s.b.data() + at, s.outL.data(), s.outR.data()};
                kernel(state, {cutoff, resonance, level, pan}, io, kBlock);
            });
            std::printf("filter %s %-6s %6.2f ns per sample\n", names[type - 1], layouts[layout], ns);
        }
    }
}

void benchFilterGroups(int frames, Signals& s)
{
    const float cutoff[8] = {0.5f, 0.52f, 0.54f, 0.56f, 0.58f, 0.6f, 0.62f, 0.64f};
    const float resonance[8] = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
    const float level[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const float pan[8] = {};
    struct Kind {
        const char* name;
        int type;
        FilterLayout layout;
    };
    const Kind kinds[] = {{"LP24 mono  ", kFilterLp24, FilterLayout::mono},
                          {"LP24 stereo", kFilterLp24, FilterLayout::stereo},
                          {"LP12 mono  ", kFilterLp12, FilterLayout::mono},
                          {"LP2+ fm    ", kFilterLp2Plus, FilterLayout::fm}};
    for (const FilterInstructionSet set : {FilterInstructionSet::sse2, FilterInstructionSet::avx2}) {
        if (!filterInstructionSetRuns(set))
            continue;
        const char* setName = set == FilterInstructionSet::avx2 ? "AVX2" : "SSE2";
        for (const Kind& kind : kinds) {
            const FilterGroupKernel kernel = filterGroupKernel(kind.type, kind.layout, set);
            for (const int voices : {1, 2, 3, 4, 16}) {
                std::vector<FilterState> states(static_cast<std::size_t>(voices));
                // Each voice gets frames / voices frames, so every count renders about the same
                // number of voice-samples; dividing the per-frame time by voices gives ns per
                // voice-sample (16 voices over 220500 frames: 13781 frames of 16 voices each).
                const double ns = timeBlocks(frames / voices, s, [&](int at) {
                    // Sixteen slots cover the largest count tried; every voice reads the same
                    // inputs and writes the same outputs, each with its own state.
                    FilterGroupVoice group[16];
                    for (int v = 0; v < voices; ++v)
                        group[v] = {&states[static_cast<std::size_t>(v)],
                                    {cutoff, resonance, level, pan},
                                    {s.a.data() + at, s.b.data() + at, s.outL.data(), s.outR.data()}};
                    kernel(group, voices, kBlock, nullptr);
                });
                std::printf("filter group %s %s %2d voices %6.2f ns per voice-sample\n", setName, kind.name, voices,
                            ns / voices);
            }
        }
    }
}

void benchVoiceEffects(int frames, Signals& s)
{
    for (const float drive : {0.0f, 0.6f}) {
        const float drives[8] = {drive, drive, drive, drive, drive, drive, drive, drive};
        // One block of noise processed in place again and again, so the offset is ignored and each
        // run's output is the next run's input.
        std::vector<float> work(s.a.begin(), s.a.begin() + kBlock);
        const double ns = timeBlocks(frames, s, [&](int) { distortBlock(work.data(), work.data(), drives, kBlock); });
        std::printf("distortion drive %.1f   %6.2f ns per sample\n", drive, ns);
    }
    RingModState ring;
    const float levels[8] = {1, 1, 1, 1, 1, 1, 1, 1}, mixes[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    const double ringNs = timeBlocks(frames, s, [&](int at) {
        // One channel, so only the first entry of each pointer pair is set.
        const float* as[2] = {s.a.data() + at, nullptr};
        const float* bs[2] = {s.b.data() + at, nullptr};
        float* outs[2] = {s.outL.data(), nullptr};
        ringModBlock(ring, 1, as, bs, outs, levels, mixes, kBlock);
    });
    std::printf("ring modulator mono    %6.2f ns per sample\n", ringNs);
}

void benchInstrumentEffects(int frames, Signals& s)
{
    struct Variant {
        const char* name;
        bool frameByFrame;
        FilterInstructionSet set;
    };
    const Variant variants[] = {{"SSE2", false, FilterInstructionSet::sse2},
                                {"AVX2", false, FilterInstructionSet::avx2},
                                {"frame by frame", true, FilterInstructionSet::sse2}};
    for (const bool four : {false, true}) {
        for (const Variant& v : variants) {
            const ChorusKernel kernel =
                v.frameByFrame ? chorusFrameKernel(true, four) : chorusKernel(true, four, v.set);
            // A null kernel means that variant is not offered here, and the case is skipped
            // without a line of output.
            if (kernel == nullptr)
                continue;
            // A new delay line for each variant, so no variant starts with another's buffered
            // audio.
            ChorusLine line;
            line.allocate(kRate);
            const ChorusDelays delays = chorusDelays(2.0f, 0.3f, kRate, line.maxDelay());
            const ChorusGains gains = chorusGains(0.6f, false, 1.0f, 1.0f, 0.0f);
            float lfo[8][3];
            for (int k = 0; k < 8; ++k)
                lfo[k][0] = lfo[k][1] = lfo[k][2] = 0.1f * static_cast<float>(k) - 0.4f;
            const double ns = timeBlocks(frames, s, [&](int at) {
                const ChorusIo io{s.a.data() + at, s.b.data() + at, s.outL.data(), s.outR.data()};
                kernel(line, gains, delays, lfo, io, kBlock);
            });
            std::printf("chorus %s heads stereo, %-14s %6.2f ns per frame\n", four ? "four" : "two ", v.name, ns);
        }
    }
    LimiterState limiter;
    // Release and offset coefficient are derived from the sample rate before the limiter first
    // runs.
    limiter.release = limiterRelease(kRate);
    limiter.offsetCoef = limiterOffsetCoef(kRate);
    const double ns = timeBlocks(frames, s, [&](int at) {
        limitBlock(limiter, s.a.data() + at, s.b.data() + at, s.outL.data(), s.outR.data(), kBlock);
    });
    std::printf("limiter stereo         %6.2f ns per frame\n", ns);
}

} // namespace

int main(int argc, char** argv)
{
    // Five seconds by default, 220500 frames per case at 44.1 kHz.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int frames = static_cast<int>(seconds * kRate);
    // Set once, before any case, so every kernel runs in the same float mode.
    setFlushToZero();
    Signals s;
    // Fixed seed, so each run of the program times the same 65536 samples per channel, uniform in
    // -0.7 to 0.7.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.7f, 0.7f);
    for (int i = 0; i < 1 << 16; ++i) {
        s.a.push_back(uniform(random));
        s.b.push_back(uniform(random));
    }
    // An empty part name runs all four parts; a name that matches none runs nothing but the final
    // line.
    const std::string only = argc > 2 ? argv[2] : "";
    if (only.empty() || only == "filters")
        benchFilters(frames, s);
    if (only.empty() || only == "groups")
        benchFilterGroups(frames, s);
    if (only.empty() || only == "voice")
        benchVoiceEffects(frames, s);
    if (only.empty() || only == "instrument")
        benchInstrumentEffects(frames, s);
    // Printing the summed outputs keeps the timed work from being dropped as unused.
    std::printf("(%d samples per case, check %g)\n", frames, s.sink);
    return 0;
}
