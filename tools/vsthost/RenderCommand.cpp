// vsthost render: plays timed MIDI through a plug-in block by block, as a
// host's audio thread would, idles it between blocks as its user-interface
// thread would, and writes the output to a WAV file.
//   --instances n      n instances side by side in one process (the first one
//                      is recorded; each one's output is checked)
//   --skip-open        no effOpen: the first mains-on has to open the plug-in
//   --mains-cycles n   mains off and on again n times, evenly spaced
//   --no-idle          no idle call at all (as Linux hosts may do)
//   --realtime         each block waits for its time on the clock
//   --host-program t:n[,t:n...]  effSetProgram n at t seconds
//   --midi-program t:n[,t:n...]  a MIDI program change to n at t seconds
//   --within ms        how soon a program change must be in force (100)
// With program changes, each one's delay until effGetProgram answers it is
// printed, and the parameters at the end are compared with those of a fresh
// instance given the last program with idle calls; exit code 4 when a change
// came late or the sound differs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "Commands.h"
#include "HostCallback.h"
#include "MidiSequence.h"
#include "PluginInstance.h"
#include "ProgramChanges.h"
#include "SampleCheck.h"
#include "WavFile.h"

using namespace vst;

namespace {

constexpr double kDefaultRate = 44100.0;
constexpr double kDefaultBlock = 512.0;
constexpr double kDefaultTail = 1.0;
constexpr int kMaxBlock = 1 << 16;
constexpr int kMaxInstances = 16;
constexpr float kOnsetLevel = 1e-6f;
constexpr double kDefaultWithinMs = 100.0;
constexpr int kLateChangeExit = 4;

struct OutputCheck {
    double peak = 0.0;
    long nans = 0;
    long infinities = 0;
    long denormals = 0;
    long onset = -1; // first frame above kOnsetLevel

    void add(float sample, long frame)
    {
        if (std::fabs(sample) > kOnsetLevel && (onset < 0 || frame < onset))
            onset = frame;
        switch (classifySample(sample)) {
        case SampleKind::NotANumber:
            ++nans;
            break;
        case SampleKind::Infinite:
            ++infinities;
            break;
        case SampleKind::Denormal:
            ++denormals;
            break;
        default:
            peak = std::max(peak, static_cast<double>(std::fabs(sample)));
        }
    }

    // Takes in another instance's check: the higher peak, the sums, the earlier onset.
    void merge(const OutputCheck& other)
    {
        peak = std::max(peak, other.peak);
        nans += other.nans;
        infinities += other.infinities;
        denormals += other.denormals;
        if (other.onset >= 0 && (onset < 0 || other.onset < onset))
            onset = other.onset;
    }
};

bool loadSequence(const Arguments& args, MidiSequence& sequence)
{
    std::string error;
    bool ok = true;
    if (args.flag("midi"))
        ok = sequence.readFile(args.option("midi"), error);
    else if (args.flag("notes"))
        ok = sequence.parseNoteList(args.option("notes"), error);
    if (!ok)
        std::fprintf(stderr, "vsthost: %s\n", error.c_str());
    return ok;
}

std::vector<VstMidiEvent> eventsInBlock(const MidiSequence& sequence, std::size_t& next, long blockStart, int frames,
                                        double rate)
{
    std::vector<VstMidiEvent> events;
    while (next < sequence.events.size()) {
        const TimedMidi& midi = sequence.events[next];
        const long frame = std::lround(midi.seconds * rate);
        if (frame >= blockStart + frames)
            break;
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = static_cast<VstInt32>(std::max(0L, frame - blockStart));
        for (int i = 0; i < 3; ++i)
            event.midiData[i] = static_cast<char>(midi.bytes[i]);
        events.push_back(event);
        ++next;
    }
    return events;
}

// One plug-in instance of the render with its buffers and its output check.
struct RenderTarget {
    std::unique_ptr<PluginInstance> plugin;
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    OutputCheck check;
    long renderedFrames = 0;
    std::size_t nextEvent = 0;

    void allocate(int block)
    {
        const AEffect* effect = plugin->effect;
        inputs.assign(static_cast<std::size_t>(std::max(0, effect->numInputs)), std::vector<float>(block, 0.0f));
        outputs.assign(static_cast<std::size_t>(std::max(0, effect->numOutputs)), std::vector<float>(block));
        for (auto& channel : inputs)
            inputPointers.push_back(channel.data());
        for (auto& channel : outputs)
            outputPointers.push_back(channel.data());
    }

    // Poisoned outputs: every frame the plug-in does not write shows as NaN.
    void renderBlock(const std::vector<VstMidiEvent>& events, int frames)
    {
        plugin->processEvents(events);
        for (auto& channel : outputs)
            std::fill(channel.begin(), channel.end(), std::numeric_limits<float>::quiet_NaN());
        plugin->processReplacing(inputPointers.data(), outputPointers.data(), frames);
        for (const auto& channel : outputs) {
            for (int i = 0; i < frames; ++i)
                check.add(channel[static_cast<std::size_t>(i)], renderedFrames + i);
        }
        renderedFrames += frames;
    }
};

double decibels(double peak)
{
    return peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

// What the command line asks of the render, checked before anything is loaded.
struct RenderOptions {
    std::string outPath;
    double rate = kDefaultRate;
    int block = static_cast<int>(kDefaultBlock);
    int instanceCount = 1;
    int mainsCycles = 0;
    bool withOpen = true;
    bool pcm16 = false;
    bool idle = true;
    bool realtime = false;
    std::uint32_t withinMs = static_cast<std::uint32_t>(kDefaultWithinMs);
    ProgramChanges changes;
};

// False, with the usage line printed, when an option is missing or out of range.
bool readOptions(const Arguments& args, RenderOptions& options)
{
    options.outPath = args.option("out");
    options.rate = args.number("rate", kDefaultRate);
    options.block = static_cast<int>(args.number("block", kDefaultBlock));
    options.instanceCount = static_cast<int>(args.number("instances", 1));
    options.mainsCycles = std::max(0, static_cast<int>(args.number("mains-cycles", 0)));
    options.withOpen = !args.flag("skip-open");
    options.pcm16 = args.flag("pcm16");
    options.idle = !args.flag("no-idle");
    options.realtime = args.flag("realtime");
    options.withinMs = static_cast<std::uint32_t>(std::max(0.0, args.number("within", kDefaultWithinMs)));
    std::string error;
    for (const auto& [name, viaMidi] : {std::pair<const char*, bool>{"host-program", false}, {"midi-program", true}}) {
        if (args.flag(name) && !options.changes.parse(args.option(name), viaMidi, error)) {
            std::fprintf(stderr, "vsthost: %s\n", error.c_str());
            return false;
        }
    }
    if (options.outPath.empty() || options.rate <= 0 || options.block < 1 || options.block > kMaxBlock ||
        options.instanceCount < 1 || options.instanceCount > kMaxInstances) {
        std::fprintf(stderr, "vsthost: render needs --out, a positive --rate, --block 1..%d and --instances 1..%d\n",
                     kMaxBlock, kMaxInstances);
        return false;
    }
    return true;
}

// The given --seconds, else the sequence and a tail.
long renderLength(const Arguments& args, const MidiSequence& sequence, double rate)
{
    const double seconds = args.number("seconds", sequence.endSeconds + args.number("tail", kDefaultTail));
    return std::max(0L, std::lround(seconds * rate));
}

// Creates and starts one plug-in instance per target; false, with the reason
// printed, when the plug-in refuses (the instances started so far stay).
bool startInstances(const PluginLibrary& library, const RenderOptions& options, std::vector<RenderTarget>& targets)
{
    for (RenderTarget& target : targets) {
        AEffect* effect = PluginInstance::create(library.preferredEntry());
        if (effect == nullptr) {
            std::fprintf(stderr, "vsthost: plug-in refused to start\n");
            return false;
        }
        target.plugin = std::make_unique<PluginInstance>(effect);
        target.plugin->start(options.rate, options.block, options.withOpen);
        target.allocate(options.block);
    }
    return true;
}

using Recording = std::vector<std::vector<float>>; // per channel

// With --realtime: waits until the block starting at position is due on the clock.
void waitForBlockTime(const RenderOptions& options, std::chrono::steady_clock::time_point start, long position)
{
    if (options.realtime)
        std::this_thread::sleep_until(start +
                                      std::chrono::duration<double>(static_cast<double>(position) / options.rate));
}

// Plays the sequence through every target block by block, mains cycled at
// even spacing, program changes made on the way, the user-interface thread's
// idle between blocks (unless --no-idle); returns the first target's output.
Recording play(std::vector<RenderTarget>& targets, const MidiSequence& sequence, RenderOptions& options,
               long totalFrames)
{
    HostCallback& host = HostCallback::instance();
    RenderTarget& first = targets.front();
    std::vector<PluginInstance*> plugins;
    for (RenderTarget& target : targets)
        plugins.push_back(target.plugin.get());
    Recording recorded(first.outputs.size());
    const long cycleSpacing = totalFrames / (options.mainsCycles + 1);
    long nextCycle = options.mainsCycles > 0 ? cycleSpacing : totalFrames;
    const auto start = std::chrono::steady_clock::now();
    for (long position = 0; position < totalFrames; position += options.block) {
        const int frames = static_cast<int>(std::min<long>(options.block, totalFrames - position));
        waitForBlockTime(options, start, position);
        if (position >= nextCycle) {
            for (RenderTarget& target : targets)
                target.plugin->cycleMains();
            nextCycle += cycleSpacing;
        }
        options.changes.beforeBlock(plugins, position, frames, options.rate);
        host.setPosition(static_cast<double>(position), true);
        for (RenderTarget& target : targets)
            target.renderBlock(eventsInBlock(sequence, target.nextEvent, position, frames, options.rate), frames);
        for (std::size_t c = 0; c < recorded.size(); ++c)
            recorded[c].insert(recorded[c].end(), first.outputs[c].begin(), first.outputs[c].begin() + frames);
        options.changes.afterBlock(*first.plugin);
        for (RenderTarget& target : targets) {
            if (options.idle)
                target.plugin->dispatch(effIdle);
        }
    }
    return recorded;
}

// Closed out of creation order: odd instances first, then even ones.
void closeInstances(std::vector<RenderTarget>& targets)
{
    for (int parity : {1, 0}) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (static_cast<int>(i % 2) == parity)
                targets[i].plugin->close();
        }
    }
}

// Prints each instance's check (when there are several) and the summary;
// the exit code: 3 when any output held a NaN or an infinity.
int report(const std::vector<RenderTarget>& targets, const RenderOptions& options, long totalFrames)
{
    OutputCheck all;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const OutputCheck& check = targets[i].check;
        if (targets.size() > 1)
            std::printf("instance %zu: peak %.6f nan %ld inf %ld denormal %ld\n", i, check.peak, check.nans,
                        check.infinities, check.denormals);
        all.merge(check);
    }
    std::printf("rendered %ld frames at %.0f Hz in blocks of %d to %s\n", totalFrames, options.rate, options.block,
                options.outPath.c_str());
    std::printf("peak %.6f (%.1f dBFS) nan %ld inf %ld denormal %ld midi-out %d\n", all.peak, decibels(all.peak),
                all.nans, all.infinities, all.denormals, HostCallback::instance().midiEventsOut.load());
    std::printf("onset frame %ld\n", all.onset);
    return all.nans == 0 && all.infinities == 0 ? 0 : 3;
}

} // namespace

int runRender(const Arguments& args)
{
    RenderOptions options;
    if (!readOptions(args, options))
        return 2;
    MidiSequence sequence;
    if (!loadSequence(args, sequence))
        return 1;
    options.changes.addTo(sequence);
    const long totalFrames = renderLength(args, sequence, options.rate);

    PluginLibrary library;
    if (!loadPluginLibrary(args, library))
        return 1;
    HostCallback& host = HostCallback::instance();
    host.setTransport(options.rate, args.number("tempo", sequence.firstTempo), 4, 4);
    host.setPosition(0.0, false);
    std::vector<RenderTarget> targets(static_cast<std::size_t>(options.instanceCount));
    if (!startInstances(library, options, targets))
        return 1;
    host.setProcessLevel(2);
    const Recording recorded = play(targets, sequence, options, totalFrames);
    host.setProcessLevel(1);
    bool changesInForce = true;
    if (!options.changes.empty()) {
        changesInForce = options.changes.report(options.withinMs);
        changesInForce = reportSoundAsWithIdleCalls(*targets.front().plugin, library, options.changes.finalProgram()) &&
                         changesInForce;
    }
    closeInstances(targets);

    if (!recorded.empty() && !writeWavFile(options.outPath, recorded, static_cast<int>(options.rate), options.pcm16)) {
        std::fprintf(stderr, "vsthost: cannot write %s\n", options.outPath.c_str());
        return 1;
    }
    const int exitCode = report(targets, options, totalFrames);
    return exitCode == 0 && !changesInForce ? kLateChangeExit : exitCode;
}
