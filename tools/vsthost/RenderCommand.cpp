// vsthost render: plays timed MIDI through a plug-in block by block, as a
// host's audio thread would, idles it between blocks as its user-interface
// thread would, and writes the output to a WAV file.
//   --instances n      n instances side by side in one process (the first one
//                      is recorded; each one's output is checked)
//   --skip-open        no effOpen: the first mains-on has to open the plug-in
//   --mains-cycles n   mains off and on again n times, evenly spaced
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "Commands.h"
#include "HostCallback.h"
#include "MidiSequence.h"
#include "PluginInstance.h"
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

// Plays the sequence through every target block by block, mains cycled at
// even spacing, the user-interface thread's idle between blocks; returns the
// first target's output.
Recording play(std::vector<RenderTarget>& targets, const MidiSequence& sequence, const RenderOptions& options,
               long totalFrames)
{
    HostCallback& host = HostCallback::instance();
    RenderTarget& first = targets.front();
    Recording recorded(first.outputs.size());
    const long cycleSpacing = totalFrames / (options.mainsCycles + 1);
    long nextCycle = options.mainsCycles > 0 ? cycleSpacing : totalFrames;
    for (long position = 0; position < totalFrames; position += options.block) {
        const int frames = static_cast<int>(std::min<long>(options.block, totalFrames - position));
        if (position >= nextCycle) {
            for (RenderTarget& target : targets)
                target.plugin->cycleMains();
            nextCycle += cycleSpacing;
        }
        host.setPosition(static_cast<double>(position), true);
        for (RenderTarget& target : targets)
            target.renderBlock(eventsInBlock(sequence, target.nextEvent, position, frames, options.rate), frames);
        for (std::size_t c = 0; c < recorded.size(); ++c)
            recorded[c].insert(recorded[c].end(), first.outputs[c].begin(), first.outputs[c].begin() + frames);
        for (RenderTarget& target : targets)
            target.plugin->dispatch(effIdle);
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
    closeInstances(targets);

    if (!recorded.empty() && !writeWavFile(options.outPath, recorded, static_cast<int>(options.rate), options.pcm16)) {
        std::fprintf(stderr, "vsthost: cannot write %s\n", options.outPath.c_str());
        return 1;
    }
    return report(targets, options, totalFrames);
}
