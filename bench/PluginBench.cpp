// Cost of the plug-in as a host sees it: the plug-in library loaded as a host
// loads it, its patch set through host parameters, held voices (16, or as
// the case says, or none) rendered through processReplacing at 44.1 kHz.
//   typical  two oscillators, distortion, LP24, chorus, limiter: 16 voices in
//            512-, 64-, 32- and 16-frame blocks; 4 voices and one (a mono
//            bass or lead) in 512- and 64-frame blocks
//   all      spread oscillators, distortion, LP2+, filter envelope, chorus,
//            limiter: the engine bench's every-module patch as far as host
//            parameters reach it (the ring modulator, noise as filter FM
//            and the matrix routes are program settings that no host
//            parameter reaches)
//   idle     no notes, tails finished
// Prints the real-time factor and ns per voice-sample (idle: per sample) of
// the best of a few runs, for each case and block size.
// Usage: bench_plugin [seconds of audio per run] [typical|all|idle] [block frames] [plug-in library] [voices]
// (voices: only the rows of that voice count).
// Instruction counts per voice-sample: bench/callgrind_plugin.sh.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HostCallback.h"
#include "HostEvents.h"
#include "PluginInstance.h"
#include "PluginLibrary.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int kRuns = 3;
constexpr int kVoices = 16;
constexpr int kWarmFrames = 8 * 512; // attack over, voices settled, tails gone
constexpr int kValueSteps = 2000;    // resolution of the host-parameter search

// A host parameter by name, set to the value whose display is `text` (a list
// entry) or nearest to `number`.
struct Setting {
    const char* name;
    const char* text;
    double number;
};

const Setting kTypical[] = {
    {"Filter Type", "LP24", 0},
    {"Filter Cutoff", "3.0", 0},
    {"Filter Resonance", nullptr, 30},
    {"Drive", nullptr, 40},
};

const Setting kEveryModule[] = {
    {"Filter Type", "LP2+", 0}, {"Filter Cutoff", "3.0", 0}, {"Filter Resonance", nullptr, 30},
    {"Drive", nullptr, 40},     {"Osc Spread", nullptr, 10}, {"Filter Env-Depth", nullptr, 50},
};

struct Case {
    const char* name;
    const Setting* settings;
    int settingCount;
    int voices;
    int blocks[4];
};

const Case kCases[] = {
    {"typical", kTypical, std::size(kTypical), kVoices, {512, 64, 32, 16}},
    {"typical", kTypical, std::size(kTypical), 4, {512, 64, 0, 0}},
    {"typical", kTypical, std::size(kTypical), 1, {512, 64, 0, 0}},
    {"all", kEveryModule, std::size(kEveryModule), kVoices, {512, 64, 0, 0}},
    {"idle", nullptr, 0, 0, {32, 64, 512, 0}},
};

int findParameter(PluginInstance& plugin, const char* name)
{
    for (int i = 0; i < plugin.effect->numParams; ++i) {
        if (plugin.text(vst::effGetParamName, i) == name)
            return i;
    }
    return -1;
}

bool apply(PluginInstance& plugin, const Setting& setting)
{
    const int index = findParameter(plugin, setting.name);
    if (index < 0)
        return false;
    float best = -1.0f;
    double bestDistance = 1e30;
    for (int step = 0; step <= kValueSteps; ++step) {
        const float value = static_cast<float>(step) / kValueSteps;
        plugin.effect->setParameter(plugin.effect, index, value);
        const std::string shown = plugin.text(vst::effGetParamDisplay, index);
        const double distance = setting.text != nullptr ? (shown.find(setting.text) == 0 ? 0.0 : 1e30)
                                                        : std::fabs(std::atof(shown.c_str()) - setting.number);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = value;
        }
    }
    if (best < 0.0f)
        return false;
    plugin.effect->setParameter(plugin.effect, index, best);
    return true;
}

// Seconds of wall time to render `frames` frames in blocks of `block`.
double timeRender(PluginInstance& plugin, int block, int frames)
{
    std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
    float* outputs[2] = {left.data(), right.data()};
    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < frames; done += block)
        plugin.processReplacing(nullptr, outputs, std::min(block, frames - done));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of a few runs, each on a new instance; a negative time when the
// plug-in could not be set up.
double bestRun(PluginLibrary& library, const Case& c, int block, int frames)
{
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        PluginInstance plugin(PluginInstance::create(library.preferredEntry()));
        if (plugin.effect == nullptr)
            return -1.0;
        plugin.start(kRate, block);
        for (int i = 0; i < c.settingCount; ++i) {
            if (!apply(plugin, c.settings[i])) {
                std::fprintf(stderr, "host parameter \"%s\" missing or out of reach\n", c.settings[i].name);
                return -1.0;
            }
        }
        std::vector<vst::VstMidiEvent> notes;
        for (int i = 0; i < c.voices; ++i)
            notes.push_back(makeMidiEvent(0x90, 36 + 3 * i, 100));
        plugin.processEvents(notes);
        timeRender(plugin, block, kWarmFrames);
        best = std::min(best, timeRender(plugin, block, frames));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(std::atof(argv[1]), 0.01) : 10.0;
    const std::string only = argc > 2 ? argv[2] : "";
    const int onlyBlock = argc > 3 ? std::atoi(argv[3]) : 0;
    const std::string path = argc > 4 && argv[4][0] != '\0' ? argv[4] : MORVA_PLUGIN_FILE;
    const int onlyVoices = argc > 5 ? std::atoi(argv[5]) : -1;
    PluginLibrary library;
    if (!library.load(path) || library.preferredEntry() == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), library.error().c_str());
        return 1;
    }
    HostCallback::instance().setTransport(kRate, 120.0, 4, 4);
    for (const Case& c : kCases) {
        if ((!only.empty() && only != c.name) || (onlyVoices >= 0 && onlyVoices != c.voices))
            continue;
        // Idle blocks cost little: ten times the audio for a steady figure.
        const double caseSeconds = c.voices > 0 ? seconds : 10.0 * seconds;
        const int frames = static_cast<int>(caseSeconds * kRate);
        for (int block : c.blocks) {
            if (block == 0 || (onlyBlock > 0 && block != onlyBlock))
                continue;
            const double best = bestRun(library, c, block, frames);
            if (best < 0.0)
                return 1;
            const double perSample = best * 1e9 / frames / std::max(c.voices, 1);
            std::printf("%-8s %2d voices, %3d-frame blocks: %9.1fx real time, %7.2f ns per %s\n", c.name, c.voices,
                        block, caseSeconds / best, perSample, c.voices > 0 ? "voice-sample" : "sample");
        }
    }
    return 0;
}
