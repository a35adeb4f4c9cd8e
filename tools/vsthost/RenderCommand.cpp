// vsthost render: plays timed MIDI through a plug-in block by block, as a
// host's audio thread would, and writes the output to a WAV file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "Commands.h"
#include "HostCallback.h"
#include "MidiSequence.h"
#include "PluginInstance.h"
#include "WavFile.h"

using namespace vst;

namespace {

constexpr double kDefaultRate = 44100.0;
constexpr double kDefaultBlock = 512.0;
constexpr double kDefaultTail = 1.0;
constexpr int kMaxBlock = 1 << 16;
constexpr float kDenormalLimit = std::numeric_limits<float>::min();

struct OutputCheck {
    double peak = 0.0;
    long nans = 0;
    long infinities = 0;
    long denormals = 0;

    void add(float sample)
    {
        if (std::isnan(sample))
            ++nans;
        else if (std::isinf(sample))
            ++infinities;
        else if (sample != 0.0f && std::fabs(sample) < kDenormalLimit)
            ++denormals;
        else
            peak = std::max(peak, static_cast<double>(std::fabs(sample)));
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

std::vector<VstMidiEvent> eventsInBlock(const MidiSequence& sequence, std::size_t& next, long blockStart,
                                        int frames, double rate)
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

}  // namespace

int runRender(const Arguments& args)
{
    const std::string outPath = args.option("out");
    const double rate = args.number("rate", kDefaultRate);
    const int block = static_cast<int>(args.number("block", kDefaultBlock));
    if (outPath.empty() || rate <= 0 || block < 1 || block > kMaxBlock) {
        std::fprintf(stderr, "vsthost: render needs --out, a positive --rate and --block 1..%d\n", kMaxBlock);
        return 2;
    }
    MidiSequence sequence;
    if (!loadSequence(args, sequence))
        return 1;
    const double seconds = args.number("seconds", sequence.endSeconds + args.number("tail", kDefaultTail));
    const long totalFrames = std::max(0L, std::lround(seconds * rate));

    PluginLibrary library;
    if (!loadPluginLibrary(args, library))
        return 1;
    HostCallback& host = HostCallback::instance();
    host.setTransport(rate, args.number("tempo", sequence.firstTempo), 4, 4);
    host.setPosition(0.0, false);
    AEffect* effect = PluginInstance::create(library.preferredEntry());
    if (effect == nullptr) {
        std::fprintf(stderr, "vsthost: plug-in refused to start\n");
        return 1;
    }
    PluginInstance plugin(effect);
    plugin.start(rate, block);
    host.setProcessLevel(2);

    const int inputCount = std::max(0, effect->numInputs);
    const int outputCount = std::max(0, effect->numOutputs);
    std::vector<std::vector<float>> inputs(inputCount, std::vector<float>(block, 0.0f));
    std::vector<std::vector<float>> outputs(outputCount, std::vector<float>(block));
    std::vector<float*> inputPointers, outputPointers;
    for (auto& channel : inputs)
        inputPointers.push_back(channel.data());
    for (auto& channel : outputs)
        outputPointers.push_back(channel.data());
    std::vector<std::vector<float>> recorded(outputCount);
    OutputCheck check;

    std::size_t nextEvent = 0;
    for (long position = 0; position < totalFrames; position += block) {
        const int frames = static_cast<int>(std::min<long>(block, totalFrames - position));
        host.setPosition(static_cast<double>(position), true);
        plugin.processEvents(eventsInBlock(sequence, nextEvent, position, frames, rate));
        // Poison the outputs: every frame the plug-in does not write shows as NaN.
        for (auto& channel : outputs)
            std::fill(channel.begin(), channel.end(), std::numeric_limits<float>::quiet_NaN());
        plugin.processReplacing(inputPointers.data(), outputPointers.data(), frames);
        for (int c = 0; c < outputCount; ++c) {
            for (int i = 0; i < frames; ++i)
                check.add(outputs[c][i]);
            recorded[c].insert(recorded[c].end(), outputs[c].begin(), outputs[c].begin() + frames);
        }
    }
    host.setProcessLevel(1);
    plugin.close();

    if (!recorded.empty() && !writeWavFile(outPath, recorded, static_cast<int>(rate), args.flag("pcm16"))) {
        std::fprintf(stderr, "vsthost: cannot write %s\n", outPath.c_str());
        return 1;
    }
    const double peakDb = check.peak > 0 ? 20.0 * std::log10(check.peak) : -std::numeric_limits<double>::infinity();
    std::printf("rendered %ld frames at %.0f Hz in blocks of %d to %s\n", totalFrames, rate, block, outPath.c_str());
    std::printf("peak %.6f (%.1f dBFS) nan %ld inf %ld denormal %ld midi-out %d\n", check.peak, peakDb, check.nans,
                check.infinities, check.denormals, host.midiEventsOut.load());
    return check.nans == 0 && check.infinities == 0 ? 0 : 3;
}
