// vsthost params and vsthost events: what a careful host finds out about a
// plug-in's parameters and its MIDI handling.
//
//   params  round trips of every parameter, the parameters setParameter does
//           not move, the longest texts against the usual caps (names 32,
//           labels and displays 23, program names 27), and for each of
//           --indices a,b,... the texts, the value and how many parameters a
//           set there changed
//   events  a note-on in mid-block (--onset-frame, default 256 of a 512-frame
//           block), the silence after a note-off and after a velocity-0
//           note-on (--silence-within seconds), the parameters each of
//           --cc a,b,... moves on channel 1, the controller events a set of
//           --midi-out-param sends, and event lists a careless host might send
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "HostCallback.h"
#include "HostEvents.h"
#include "PluginInstance.h"

using namespace vst;

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
// The lengths reportCaps holds the longest texts against; a text of exactly the cap counts as
// within.
constexpr std::size_t kNameCap = 32;
constexpr std::size_t kTextCap = 23;
constexpr std::size_t kProgramNameCap = vst::kVstMaxProgNameLen;
constexpr float kRoundTripValues[] = {0.0f, 0.31f, 0.77f, 1.0f};
constexpr double kSilence = 1e-5; // -100 dBFS
// Size of the reusable hostile list; a larger claimed count still fills only this many slots.
constexpr int kMaxListEvents = 4096;

// Splits on commas and skips empty items; strtol reads only a leading number, so "3x" gives 3 and
// "x" gives 0.
std::vector<long> numberList(const std::string& text)
{
    std::vector<long> numbers;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty())
            numbers.push_back(std::strtol(item.c_str(), nullptr, 10));
    return numbers;
}

const char* yesNo(bool value)
{
    return value ? "yes" : "no";
}

// A started plug-in with a stereo pair of buffers and the output it made.
struct Probe {
    std::unique_ptr<PluginInstance> plugin;
    // Scratch output for one block, overwritten by each processReplacing, while left and right
    // collect every frame across blocks.
    std::vector<float> outL = std::vector<float>(kBlock);
    std::vector<float> outR = std::vector<float>(kBlock);
    std::vector<float> left;
    std::vector<float> right;
    // Frames where either channel was NaN or infinite, counted over the whole probe.
    long nonFinite = 0;

    // Direct calls through the effect rather than through dispatch, so they are never logged.
    float get(VstInt32 i) { return plugin->effect->getParameter(plugin->effect, i); }
    void set(VstInt32 i, float v) { plugin->effect->setParameter(plugin->effect, i, v); }

    // Events go in before processReplacing, with null inputs, and each block ends with effIdle;
    // frames must not exceed kBlock, the size of outL and outR.
    void block(const std::vector<VstMidiEvent>& events, int frames = kBlock)
    {
        plugin->processEvents(events);
        float* outputs[2] = {outL.data(), outR.data()};
        plugin->processReplacing(nullptr, outputs, frames);
        for (int i = 0; i < frames; ++i) {
            nonFinite += std::isfinite(outL[i]) && std::isfinite(outR[i]) ? 0 : 1;
            left.push_back(outL[i]);
            right.push_back(outR[i]);
        }
        plugin->dispatch(effIdle);
    }
    void silence(double seconds)
    {
        // Renders empty blocks until lround(seconds*44100) frames are covered in whole blocks: 0.1
        // s is 4410 frames, which takes 9 blocks or 4608 frames.
        for (long done = 0; done < std::lround(seconds * kRate); done += kBlock)
            block({});
    }
};

bool startProbe(const Arguments& args, PluginLibrary& library, Probe& probe)
{
    if (!loadPluginLibrary(args, library))
        return false;
    AEffect* effect = PluginInstance::create(library.preferredEntry());
    // Probe always hands processReplacing two output buffers, so a plug-in with fewer outputs is
    // refused.
    if (effect == nullptr || effect->numOutputs < 2) {
        std::printf("plugin: refused to start\n");
        return false;
    }
    probe.plugin = std::make_unique<PluginInstance>(effect);
    // Transport is set to 44.1 kHz, 120 BPM and 4/4 before start sends the first opcode.
    HostCallback::instance().setTransport(kRate, 120.0, 4, 4);
    probe.plugin->start(kRate, kBlock);
    return true;
}

// ---- params ----

void reportRoundTrips(Probe& probe)
{
    // For each parameter and each of the four values: set, read back, set the value read and read
    // again; a second reading that differs from the first counts as one mismatch.
    int mismatches = 0;
    for (VstInt32 i = 0; i < probe.plugin->effect->numParams; ++i) {
        for (float wanted : kRoundTripValues) {
            probe.set(i, wanted);
            const float value = probe.get(i);
            probe.set(i, value);
            mismatches += probe.get(i) == value ? 0 : 1;
        }
    }
    std::printf("roundtrip mismatches: %d\n", mismatches);
}

// A parameter counts as ignored only when neither a set to 0 nor a set to 1 changes its reading,
// so one already at 0 still shows as moved by the set to 1; every parameter is left at 1.
void reportIgnored(Probe& probe)
{
    std::string ignored;
    for (VstInt32 i = 0; i < probe.plugin->effect->numParams; ++i) {
        const float before = probe.get(i);
        probe.set(i, 0.0f);
        const bool down = probe.get(i) != before;
        probe.set(i, 1.0f);
        const bool up = probe.get(i) != before;
        if (!down && !up)
            ignored += " " + std::to_string(i);
    }
    std::printf("ignored by setParameter:%s\n", ignored.c_str());
}

void reportCaps(Probe& probe)
{
    std::size_t name = 0;
    std::size_t label = 0;
    std::size_t display = 0;
    std::size_t program = 0;
    const VstInt32 params = probe.plugin->effect->numParams;
    // Indices -1 through 2*numParams include out-of-range ones; with 8 parameters that is 18
    // queries of each text kind.
    for (VstInt32 i = -1; i <= 2 * params; ++i) {
        name = std::max(name, probe.plugin->text(effGetParamName, i).size());
        label = std::max(label, probe.plugin->text(effGetParamLabel, i).size());
        display = std::max(display, probe.plugin->text(effGetParamDisplay, i).size());
    }
    for (VstInt32 p = 0; p < probe.plugin->effect->numPrograms; ++p)
        program = std::max(program, probe.plugin->text(effGetProgramNameIndexed, p, -1).size());
    std::printf("longest name %zu label %zu display %zu program name %zu\n", name, label, display, program);
    // Each cap is inclusive; the program name cap is kVstMaxProgNameLen from the ABI header.
    const bool within = name <= kNameCap && label <= kTextCap && display <= kTextCap && program <= kProgramNameCap;
    std::printf("texts within caps: %s\n", yesNo(within));
}

void reportIndex(Probe& probe, long index)
{
    // Clamped to the VstInt32 range only, so negative and out-of-range indices from the list reach
    // the plug-in unchecked.
    const auto i = static_cast<VstInt32>(std::clamp<long>(index, INT_MIN, INT_MAX));
    std::vector<float> before;
    for (VstInt32 p = 0; p < probe.plugin->effect->numParams; ++p)
        before.push_back(probe.get(p));
    probe.set(i, 0.123f);
    int changed = 0;
    // Counts every parameter whose reading differs after this one set, index i included: 1 means
    // only that parameter moved, 0 means the set had no visible effect.
    for (VstInt32 p = 0; p < probe.plugin->effect->numParams; ++p)
        changed += probe.get(p) != before[static_cast<std::size_t>(p)] ? 1 : 0;
    std::printf("index %ld: name \"%s\" label \"%s\" display \"%s\" value %.6f changed %d\n", index,
                probe.plugin->text(effGetParamName, i).c_str(), probe.plugin->text(effGetParamLabel, i).c_str(),
                probe.plugin->text(effGetParamDisplay, i).c_str(), static_cast<double>(probe.get(i)), changed);
}

// ---- events ----

void reportOnset(Probe& probe, int frame)
{
    // 0.1 s of silence first; start then marks where the note's block begins in the recorded
    // channels.
    probe.silence(0.1);
    const std::size_t start = probe.left.size();
    probe.block({makeMidiEvent(0x90, 60, 100, frame)});
    bool silentBefore = true;
    // Every frame before the event's offset must be exactly zero on both channels.
    for (std::size_t i = start; i < start + static_cast<std::size_t>(frame); ++i)
        silentBefore = silentBefore && probe.left[i] == 0.0f && probe.right[i] == 0.0f;
    // Offset within the note's block of the first non-zero sample at or after the event frame, or
    // -1 when the block holds none.
    auto first = [&](const std::vector<float>& channel) {
        for (std::size_t i = start + static_cast<std::size_t>(frame); i < channel.size(); ++i)
            if (channel[i] != 0.0f)
                return static_cast<long>(i - start);
        return -1L;
    };
    const long l = first(probe.left);
    const long r = first(probe.right);
    std::printf("onset: silent before frame %d: %s; first sound left %ld right %ld\n", frame, yesNo(silentBefore), l,
                r);
    // Both channels must sound within 64 frames of the event; at frame 256, first sound at 256
    // through 319 passes.
    std::printf("onset: both channels within 64 frames: %s\n",
                yesNo(l >= frame && r >= frame && l < frame + 64 && r < frame + 64));
    // Note-off, then a second of silence before the release tests.
    probe.block({makeMidiEvent(0x80, 60, 0)});
    probe.silence(1.0);
}

void reportRelease(Probe& probe, const char* what, const VstMidiEvent& off, double limit)
{
    // Holds a note for 0.5 s, then renders limit plus one second after the block that carries off,
    // so a release that ends late still falls inside the scan.
    probe.block({makeMidiEvent(0x90, 60, 100)});
    probe.silence(0.5);
    const std::size_t from = probe.left.size();
    probe.block({off});
    probe.silence(limit + 1.0);
    // last stays at from when no sample exceeds kSilence, which reports 0 s.
    std::size_t last = from;
    for (std::size_t i = from; i < probe.left.size(); ++i)
        if (std::fabs(probe.left[i]) > kSilence || std::fabs(probe.right[i]) > kSilence)
            last = i;
    // Whole-frame resolution: a last loud frame 22050 frames after from reads as 0.500 s.
    const double seconds = static_cast<double>(last - from) / kRate;
    std::printf("%s: below -100 dBFS after %.3f s, within %.3f s: %s\n", what, seconds, limit, yesNo(seconds <= limit));
}

void reportController(Probe& probe, long controller)
{
    // Clamped to 0..127 so the controller number fits a MIDI data byte.
    const auto number = static_cast<int>(std::clamp<long>(controller, 0, 127));
    probe.block({makeMidiEvent(0xB0, number, 0)});
    std::vector<float> low;
    for (VstInt32 p = 0; p < probe.plugin->effect->numParams; ++p)
        low.push_back(probe.get(p));
    // A parameter counts as moved when its reading after value 127 differs from its reading after
    // value 0.
    probe.block({makeMidiEvent(0xB0, number, 127)});
    std::string moved;
    for (VstInt32 p = 0; p < probe.plugin->effect->numParams; ++p)
        if (probe.get(p) != low[static_cast<std::size_t>(p)])
            moved += " " + std::to_string(p);
    std::printf("cc %d moves:%s\n", number, moved.c_str());
}

void reportMidiOut(Probe& probe, long param)
{
    HostCallback& host = HostCallback::instance();
    // One empty block before the count is taken, so only events sent in the block after the set
    // are counted.
    probe.block({});
    const int before = host.midiEventsOut.load();
    const auto i = static_cast<VstInt32>(param);
    // Moves the parameter to the far side of 0.5 so the set is a real change.
    probe.set(i, probe.get(i) < 0.5f ? 1.0f : 0.0f);
    probe.block({});
    // Three MIDI bytes packed lowest first, unpacked for printing below.
    const std::uint32_t bytes = host.lastMidiOutBytes.load();
    std::printf("midi out after a set of parameter %ld: %d event(s), size %d, bytes %02X %02X %02X\n", param,
                host.midiEventsOut.load() - before, host.lastMidiOutSize.load(), bytes & 0xFF, (bytes >> 8) & 0xFF,
                (bytes >> 16) & 0xFF);
}

// Lists a careless host might send: offsets outside the block, holes,
// hundreds of events, a count far beyond the list.
void reportHostileLists(Probe& probe)
{
    // 4096 alternating note-on and note-off events over keys 36..83, in one buffer that every case
    // reuses.
    std::vector<VstMidiEvent> events(kMaxListEvents);
    for (std::size_t i = 0; i < events.size(); ++i)
        events[i] = makeMidiEvent(i % 2 ? 0x80 : 0x90, 36 + static_cast<int>(i % 48), 100);
    std::vector<char> storage(offsetof(VstEvents, events) + sizeof(VstEvent*) * events.size());
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    auto** slots = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
    struct Case {
        int count;
        int delta;
        bool holes;
    };
    // Each case is {count, delta, holes}: negative offsets, an offset equal to the block size, one
    // far beyond it, null slots, 400 events, a full list, and INT_MAX claimed with only 4096 slots
    // filled.
    const Case cases[] = {{8, -5, false},   {8, kBlock, false},         {8, 100000, false}, {64, 3, true},
                          {400, 17, false}, {kMaxListEvents, 0, false}, {INT_MAX, 0, false}};
    for (const Case& c : cases) {
        const int filled = std::min(c.count, kMaxListEvents);
        for (int i = 0; i < filled; ++i) {
            // Positive deltas get 0..12 added per event, so delta 3 spreads offsets over 3..15.
            events[static_cast<std::size_t>(i)].deltaFrames = c.delta + (c.delta > 0 ? i % 13 : 0);
            // With holes, slots 1, 4, 7 and so on are null.
            slots[i] = c.holes && i % 3 == 1 ? nullptr : reinterpret_cast<VstEvent*>(&events[i]);
        }
        // numEvents takes the claimed count, which for the last case exceeds the slots that exist.
        list->numEvents = c.count;
        probe.plugin->dispatch(effProcessEvents, 0, 0, list);
        // An empty block after each list; non-finite output from any of them is added to
        // nonFinite.
        probe.block({});
    }
    // Controller 123 (All Notes Off), then half a second of silence, so notes left on by the lists
    // stop before the count is printed.
    probe.block({makeMidiEvent(0xB0, 123, 0)});
    probe.silence(0.5);
    std::printf("hostile event lists: %zu sent, output non-finite %ld\n", sizeof cases / sizeof cases[0],
                probe.nonFinite);
}

} // namespace

int runParams(const Arguments& args)
{
    PluginLibrary library;
    Probe probe;
    if (!startProbe(args, library, probe))
        return 1;
    reportRoundTrips(probe);
    reportIgnored(probe);
    reportCaps(probe);
    for (long index : numberList(args.option("indices")))
        reportIndex(probe, index);
    // Closed while library is still loaded; probe is declared after library, so it is destroyed
    // first anyway.
    probe.plugin->close();
    return 0;
}

int runEvents(const Arguments& args)
{
    PluginLibrary library;
    Probe probe;
    if (!startProbe(args, library, probe))
        return 1;
    // Clamped to 0..511 so the note-on stays inside one block.
    const int frame = std::clamp(static_cast<int>(args.number("onset-frame", 256)), 0, kBlock - 1);
    const double limit = args.number("silence-within", 1.0);
    reportOnset(probe, frame);
    reportRelease(probe, "note-off", makeMidiEvent(0x80, 60, 64), limit);
    reportRelease(probe, "velocity-0 note-on", makeMidiEvent(0x90, 60, 0), limit);
    for (long controller : numberList(args.option("cc")))
        reportController(probe, controller);
    if (args.flag("midi-out-param"))
        reportMidiOut(probe, static_cast<long>(args.number("midi-out-param", 0)));
    reportHostileLists(probe);
    probe.plugin->close();
    // 3 when any probed output was NaN or infinite.
    return probe.nonFinite == 0 ? 0 : 3;
}
