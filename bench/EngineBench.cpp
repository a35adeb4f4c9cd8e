// Cost of the whole engine: held voices (16 unless a case names another
// count) rendered offline through the product's audio graph (voices,
// chorus, limiter) from MIDI to stereo, at 44.1 kHz in host blocks of 512
// frames (or as the case names).
//   typical  two oscillators, distortion, LP24, chorus, limiter
//   all      spread oscillators, noise as filter FM, ring modulator,
//            distortion, LP2+, four-head chorus, limiter, matrix routes
//   idle     no notes, tails finished
//   noteon   the 64-frame block that starts a 16-note chord of the typical
//            patch, against the block after it: warm (the chord before
//            ended a moment ago) and cold (caches flushed first, as after a
//            few seconds in which the host ran other plug-ins)
// Prints the real-time factor and ns per voice-sample (idle: per sample) of
// the best of a few runs; noteon: microseconds per block (best, median and
// worst of its rounds) against the budget of a 64-frame block.
// Usage: bench_engine [seconds of audio per run] [case|""] [sse2|avx2]
// case: typical, all, idle or noteon; typical and all may name a voice
// count and a host block, e.g. typical:1 (one voice) or typical:16:32
// (16 voices in 32-frame blocks). The last argument: the instruction set of
// the filter group kernels and of the oscillator quads; the widest that
// runs unless given.
// Instruction counts per voice-sample: bench/callgrind_engine.sh.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/effects/FilterKernels.h"
#include "engine/generators/OscKernel.h"
#include "engine/voice/EngineFixture.h"

namespace {

using enginetest::EngineFixture;
using T = MorvaTone_c;

constexpr float kRate = 44100.0f;
constexpr int kBlock = 512;
constexpr int kRuns = 3;
constexpr int kVoices = 16;

void typicalPatch(EngineFixture& e)
{
    e.setGlobal(MorvaGlo_c::kFilType, 1); // LP24
    e.setModule(T::kFilter, FilterSV3_c::kCutoff, 3000);
    e.setModule(T::kFilter, FilterSV3_c::kResonance, 30);
    e.setModule(T::kDist, DistSimp2_c::kIntense, 40);
}

void everyModule(EngineFixture& e)
{
    e.setGlobal(MorvaGlo_c::kFilType, 2); // LP2+
    e.setModule(T::kFilter, FilterSV3_c::kCutoff, 3000);
    e.setModule(T::kFilter, FilterSV3_c::kResonance, 30);
    e.setModule(T::kDist, DistSimp2_c::kIntense, 40);
    e.setGlobal(MorvaGlo_c::kSpread, 1000);
    e.setGlobal(MorvaGlo_c::kRingModOol, 1);
    e.setGlobal(MorvaGlo_c::kRingmodMix, 50);
    e.setGlobal(MorvaGlo_c::kFilterFmSource, 2);
    e.setGlobal(MorvaGlo_c::kFilterFmDepth, 50);
    e.setGlobal(MorvaGlo_c::kEnvDepth, 50);
    e.setChorus(Chorus1_c::kMode, 1);
    e.setMatrixRow(1, T::kSrcLfo1, 0.01f, T::kDstOsc1Pitch);
    e.setMatrixRow(2, T::kSrcFilEnv, 0.2f, T::kDstCutoff);
    e.setMatrixRow(3, T::kSrcModWheel, 0.5f, T::kDstDepth1);
}

// Seconds of wall time to render `frames` frames.
double timeRender(EngineFixture& e, int frames, int block)
{
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < frames; done += block)
        e.renderBlock(left.data(), right.data(), std::min(block, frames - done));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void runCase(const char* name, const std::function<void(EngineFixture&)>& patch, int voices, int block, double seconds)
{
    const int frames = static_cast<int>(seconds * kRate);
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        EngineFixture e(kRate);
        patch(e);
        for (int i = 0; i < voices; ++i)
            e.midi(0, 0x90, 36 + 3 * i, 100);
        timeRender(e, kBlock * 8, block); // attack over, voices settled
        best = std::min(best, timeRender(e, frames, block));
    }
    const double perSample = best * 1e9 / frames / std::max(voices, 1);
    std::printf("%-8s %2d voices, %3d-frame blocks: %8.1fx real time, %7.2f ns per %s\n", name, voices, block,
                seconds / best, perSample, voices > 0 ? "voice-sample" : "sample");
}

// ---- Note starts ----

constexpr int kHostBlock = 64;
constexpr int kChordRounds = 40;
constexpr std::size_t kFlushBytes = 64u << 20; // well beyond the last-level cache

// Seconds of wall time of one host block.
double timeBlock(EngineFixture& e, float* left, float* right)
{
    const auto start = std::chrono::steady_clock::now();
    e.renderBlock(left, right, kHostBlock);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same for the block with the chord's note-ons at frame 0; a function of
// its own, which callgrind_engine.sh counts by name.
[[gnu::noinline]] double timeChordBlock(EngineFixture& e, float* left, float* right)
{
    return timeBlock(e, left, right);
}

// Writes and reads a buffer larger than the caches, so the engine's data
// must come from memory again.
void flushCaches(std::vector<std::uint8_t>& junk)
{
    for (std::size_t i = 0; i < junk.size(); i += 64)
        junk[i] = static_cast<std::uint8_t>(junk[i] + 1);
    volatile std::uint8_t sink = 0;
    for (std::size_t i = 0; i < junk.size(); i += 64)
        sink = static_cast<std::uint8_t>(sink + junk[i]);
}

struct BlockTimes {
    std::vector<double> chord, next;
};

// Rounds of: every voice released and finished, (cold: caches flushed), a
// 16-note chord in one block, and the block after it.
BlockTimes chordRounds(bool cold)
{
    EngineFixture e(kRate);
    typicalPatch(e);
    std::vector<float> left(kBlock), right(kBlock);
    std::vector<std::uint8_t> junk(cold ? kFlushBytes : 0);
    BlockTimes t;
    for (int round = 0; round < kChordRounds; ++round) {
        for (int i = 0; i < kVoices; ++i)
            e.midi(0, 0x80, 36 + 3 * i + round % 2, 0);
        for (int done = 0; done < kRate / 2; done += kBlock) // release tails end
            e.renderBlock(left.data(), right.data(), kBlock);
        if (cold)
            flushCaches(junk);
        for (int i = 0; i < kVoices; ++i)
            e.midi(0, 0x90, 36 + 3 * i + (round + 1) % 2, 100);
        t.chord.push_back(timeChordBlock(e, left.data(), right.data()));
        t.next.push_back(timeBlock(e, left.data(), right.data()));
    }
    return t;
}

void printMicroseconds(const char* what, std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    std::printf("  %-22s best %7.1f  median %7.1f  worst %7.1f us\n", what, seconds.front() * 1e6,
                seconds[seconds.size() / 2] * 1e6, seconds.back() * 1e6);
}

void noteOnCase()
{
    std::printf("noteon   16-note chord in a %d-frame block (budget %.0f us), %d rounds:\n", kHostBlock,
                kHostBlock / kRate * 1e6, kChordRounds);
    for (const bool cold : {false, true}) {
        const BlockTimes t = chordRounds(cold);
        printMicroseconds(cold ? "cold: chord block" : "warm: chord block", t.chord);
        printMicroseconds(cold ? "cold: block after it" : "warm: block after it", t.next);
    }
    std::printf("chord blocks %d\n", 2 * kChordRounds);
}

// Chooses the filter kernels' and the oscillator quads' set by name; false
// for a name it does not know or a set that does not run here.
bool chooseKernelSet(const std::string& name)
{
    if (name == "sse2")
        return chooseFilterInstructionSet(FilterInstructionSet::sse2) && osc::chooseQuadSet(osc::QuadSet::sse2);
    if (name == "avx2")
        return chooseFilterInstructionSet(FilterInstructionSet::avx2) && osc::chooseQuadSet(osc::QuadSet::avx2);
    return false;
}

// A case as named on the command line: its name, then optionally the
// voice count and the host block, separated by colons.
struct CaseChoice {
    std::string name;
    int voices = kVoices;
    int block = kBlock;
};

CaseChoice parseCase(const std::string& text)
{
    CaseChoice c;
    const std::size_t first = text.find(':');
    c.name = text.substr(0, first);
    if (first == std::string::npos)
        return c;
    const std::size_t second = text.find(':', first + 1);
    c.voices = std::clamp(std::atoi(text.substr(first + 1, second - first - 1).c_str()), 1, kVoices);
    if (second != std::string::npos)
        c.block = std::clamp(std::atoi(text.substr(second + 1).c_str()), 1, EngineFixture::kMaxBlock);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(std::atof(argv[1]), 0.01) : 10.0;
    const CaseChoice only = parseCase(argc > 2 ? argv[2] : "");
    if (argc > 3 && !chooseKernelSet(argv[3])) {
        std::fprintf(stderr, "kernel set %s: unknown or not run by this processor\n", argv[3]);
        return 1;
    }
    std::printf("filter kernels: %s\n", filterInstructionSet() == FilterInstructionSet::avx2 ? "AVX2" : "SSE2");
    std::printf("oscillator quads: %s\n", osc::quadSet() == osc::QuadSet::avx2 ? "AVX2" : "SSE2");
    const bool all = only.name.empty();
    if (all) {
        for (const int voices : {1, 4})
            runCase("typical", typicalPatch, voices, kBlock, seconds);
    }
    if (all || only.name == "typical")
        runCase("typical", typicalPatch, only.voices, only.block, seconds);
    if (all || only.name == "all")
        runCase("all", everyModule, only.voices, only.block, seconds);
    if (all || only.name == "idle")
        runCase(
            "idle", [](EngineFixture&) {}, 0, only.block, seconds * 10.0);
    if (all || only.name == "noteon")
        noteOnCase();
    return 0;
}
