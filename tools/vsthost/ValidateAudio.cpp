// vsthost validate, lifecycle and audio: the call orders hosts use around
// rendering, and rendering itself at every usual sample rate and block
// length, with the odd calls hosts make (zero frames, missing buffers, no or
// strange time information).
#include <algorithm>
#include <cmath>
#include <limits>

#include "HostCallback.h"
#include "SampleCheck.h"
#include "Validator.h"

using namespace vst;

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr double kMainRates[] = {44100.0, 48000.0, 96000.0};
constexpr double kExtraRates[] = {22050.0, 192000.0};
// Covers single frames and lengths just below, at and above powers of two.
constexpr int kBlockSizes[] = {1, 2, 3, 16, 63, 64, 65, 128, 511, 512, 1024, 4096};
constexpr int kVaryingMaxBlock = 4096;
constexpr int kNoteKey = 60;
constexpr int kVelocity = 100;
constexpr double kNoteInterval = 0.1; // seconds between note starts
constexpr double kNoteLength = 0.07;  // seconds a note is held
// A floor so that even the longest blocks get eight calls; 8 × 4096 / 44100 is about 0.74 s.
constexpr int kMinBlocksPerCase = 8;
// In quick runs each case is capped near this many blocks.
constexpr int kQuickMaxBlocks = 600;

// Notes now and then: one starts every kNoteInterval and ends kNoteLength
// later, at exact frames wherever the blocks fall.
class NotePattern {
public:
    NotePattern(double rate, std::mt19937& random) : rate(rate), random(random) {}

    // Takes blockStart relative to the start of the case and returns events whose deltas are
    // offsets within the block. Each pass either starts the next note, ends the held one, or skips
    // a start that was missed; every pass changes the state, so the loop ends. At 44100 Hz with
    // 512-frame blocks, note 0 ends at frame 3087, which is delta 15 in the block at 3072. Note 1
    // starts at 4410, which is delta 314 in the block at 4096.
    std::vector<VstMidiEvent> eventsIn(long long blockStart, int frames)
    {
        std::vector<VstMidiEvent> events;
        const long long end = blockStart + frames;
        while (true) {
            const long long on = frameOf(noteIndex * kNoteInterval);
            const long long off = frameOf(noteIndex * kNoteInterval + kNoteLength);
            if (!noteHeld && on < end && on >= blockStart) {
                // Keys 36 to 83 come from the shared generator, so the keys depend on whatever
                // used that generator before.
                key = 36 + static_cast<int>(random() % 48);
                events.push_back(makeMidiEvent(0x90, key, kVelocity, static_cast<int>(on - blockStart)));
                noteHeld = true;
                continue;
            }
            if (noteHeld && off < end) {
                // An off that falls in this block is sent here, clamped so that its delta is never
                // negative.
                events.push_back(makeMidiEvent(0x80, key, 64, static_cast<int>(std::max(0LL, off - blockStart))));
                noteHeld = false;
                ++noteIndex;
                continue;
            }
            // A missed start is dropped rather than sent late, so no negative delta is ever
            // produced.
            if (!noteHeld && on < blockStart) { // a start that fell before this block
                ++noteIndex;
                continue;
            }
            return events;
        }
    }

private:
    long long frameOf(double seconds) const { return std::llround(seconds * rate); }

    double rate;
    // A reference, so the pattern must not outlive the generator it was given.
    std::mt19937& random;
    long noteIndex = 0;
    bool noteHeld = false;
    int key = kNoteKey;
};

// Renders about `seconds` with notes in blocks from nextBlock(); every block
// is judged. Fails when a sample was bad or no note sounded.
std::string renderCase(ValidatedInstance& instance, Validator& v, double seconds, const std::function<int()>& nextBlock)
{
    NotePattern notes(instance.rate(), v.random);
    OutputStats stats;
    // The target in frames; for example, 1 s at 48000 Hz gives 48000. The last block may overshoot
    // it.
    const long long total = std::llround(seconds * instance.rate());
    const long long start = instance.position;
    // The loop ends only as instance.position grows. It also stops as soon as one block leaves the
    // stats unclean, so the first fault ends the case.
    while (instance.position - start < total && stats.clean()) {
        const int frames = nextBlock();
        instance.render(frames, notes.eventsIn(instance.position - start, frames), stats);
    }
    // Controller 123 (All Notes Off) followed by a short block, so the release tail is judged too.
    instance.render(64, {makeMidiEvent(0xB0, 123, 0)}, stats);
    if (!stats.fault().empty())
        return stats.fault();
    if (stats.peak <= 0.0)
        return "no sound from the notes played";
    return "";
}

// ---- lifecycle ----

std::string playsNote(ValidatedInstance& instance)
{
    OutputStats stats;
    // The peak covers all three blocks: note on, a block with no events, note off.
    instance.render(kBlock, {makeMidiEvent(0x90, kNoteKey, kVelocity)}, stats);
    instance.render(kBlock, std::vector<VstMidiEvent>{}, stats);
    instance.render(kBlock, {makeMidiEvent(0x80, kNoteKey, 0)}, stats);
    if (!stats.fault().empty())
        return stats.fault();
    return std::string(stats.peak > 0.0 ? "" : "a note played no sound");
}

void addCreateCloseChecks(Validator& v)
{
    v.run("lifecycle/create-close", [&v] {
        AEffect* effect = PluginInstance::create(v.library.preferredEntry());
        if (effect == nullptr)
            return std::string("the plug-in refused to start");
        PluginInstance plugin(effect);
        plugin.close(); // no open before
        return std::string();
    });
    v.run("lifecycle/open-close", [&v] {
        AEffect* effect = PluginInstance::create(v.library.preferredEntry());
        if (effect == nullptr)
            return std::string("the plug-in refused to start");
        PluginInstance plugin(effect);
        // The plug-in is opened and configured but never resumed before it is closed.
        plugin.dispatch(effOpen);
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
        plugin.dispatch(effSetBlockSize, 0, kBlock);
        plugin.close(); // never resumed
        return std::string();
    });
    v.run("lifecycle/mains-on-without-open", [&v] {
        AEffect* effect = PluginInstance::create(v.library.preferredEntry());
        if (effect == nullptr)
            return std::string("the plug-in refused to start");
        auto plugin = std::make_unique<PluginInstance>(effect);
        plugin->start(kRate, kBlock, false);
        plugin->close();
        return std::string();
    });
}

void addRenderOrderChecks(Validator& v)
{
    // Renders two blocks while suspended. Here only faults are judged and silence is accepted;
    // after resuming, the plug-in must still sound a note.
    v.runOnInstance("lifecycle/render-before-mains-on", kRate, kBlock, [](ValidatedInstance& instance) {
        instance.instance().dispatch(effStopProcess);
        instance.instance().dispatch(effMainsChanged, 0, 0);
        OutputStats stats;
        instance.render(kBlock, {makeMidiEvent(0x90, kNoteKey, kVelocity)}, stats);
        instance.render(kBlock, std::vector<VstMidiEvent>{}, stats);
        if (!stats.fault().empty())
            return "suspended: " + stats.fault();
        instance.instance().dispatch(effMainsChanged, 0, 1);
        instance.instance().dispatch(effStartProcess);
        return playsNote(instance);
    });
    v.runOnInstance("lifecycle/mains-cycles", kRate, kBlock, [&v](ValidatedInstance& instance) {
        PluginInstance& plugin = instance.instance();
        // Each cycle uses another key, kNoteKey + i, so the keys run from 60 to 75 in a full run.
        const int cycles = v.options.quick ? 4 : 16;
        for (int i = 0; i < cycles; ++i) {
            OutputStats stats;
            instance.render(kBlock, {makeMidiEvent(0x90, kNoteKey + i, kVelocity)}, stats);
            if (!stats.fault().empty())
                return formatText("cycle %d: %s", i, stats.fault().c_str());
            plugin.dispatch(effStopProcess);
            plugin.dispatch(effMainsChanged, 0, 0);
            if (i % 2 == 1) // hosts repeat themselves
                plugin.dispatch(effMainsChanged, 0, 0);
            plugin.dispatch(effMainsChanged, 0, 1);
            if (i % 2 == 1)
                plugin.dispatch(effMainsChanged, 0, 1);
            plugin.dispatch(effStartProcess);
        }
        return playsNote(instance);
    });
    v.runOnInstance("lifecycle/changes-while-resumed", kRate, kBlock, [](ValidatedInstance& instance) {
        PluginInstance& plugin = instance.instance();
        OutputStats stats;
        instance.render(kBlock, {makeMidiEvent(0x90, kNoteKey, kVelocity)}, stats);
        // Hosts that skip the mains cycle: a new block size, then a new rate,
        // with a note held.
        HostCallback::instance().setBlockSize(2 * kBlock);
        plugin.dispatch(effSetBlockSize, 0, 2 * kBlock);
        instance.render(2 * kBlock, std::vector<VstMidiEvent>{}, stats);
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        // The block size and rate change twice while a note is held and without a mains cycle.
        // reconfigure then restores 44100 Hz and 512 frames before the final note.
        plugin.dispatch(effSetBlockSizeAndSampleRate, 0, kBlock, nullptr, 96000.0f);
        instance.render(kBlock, {makeMidiEvent(0x90, kNoteKey + 7, kVelocity)}, stats);
        instance.render(kBlock, {makeMidiEvent(0xB0, 123, 0)}, stats);
        if (!stats.fault().empty())
            return stats.fault();
        instance.reconfigure(kRate, kBlock);
        return playsNote(instance);
    });
    v.runOnInstance("lifecycle/close-while-running", kRate, kBlock, [](ValidatedInstance& instance) {
        OutputStats stats;
        instance.render(kBlock, {makeMidiEvent(0x90, kNoteKey, kVelocity)}, stats);
        PluginInstance& plugin = instance.instance();
        plugin.dispatch(effClose); // no stop, no mains off
        // Cleared after effClose, so the instance holds no pointer to the closed effect.
        plugin.effect = nullptr;
        return stats.fault();
    });
}

void addOddRateCheck(Validator& v)
{
    v.runOnInstance("lifecycle/odd-sample-rates", kRate, kBlock, [](ValidatedInstance& instance) {
        // Zero, tiny, negative, NaN, infinite and huge rates. Each is set between mains off and
        // on, the way a host changes rate, and only a fault fails here. A sound is required only
        // after the rate is back at 44100 Hz.
        const float odd[] = {
            0.0f,  500.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
            1.0e7f};
        for (float rate : odd) {
            PluginInstance& plugin = instance.instance();
            plugin.dispatch(effMainsChanged, 0, 0);
            plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
            plugin.dispatch(effMainsChanged, 0, 1);
            OutputStats stats;
            instance.render(kBlock, {makeMidiEvent(0x90, kNoteKey, kVelocity)}, stats);
            instance.render(kBlock, {makeMidiEvent(0x80, kNoteKey, 0)}, stats);
            if (!stats.fault().empty())
                return formatText("at %g Hz: %s", static_cast<double>(rate), stats.fault().c_str());
        }
        instance.reconfigure(kRate, kBlock);
        const std::string after = playsNote(instance);
        return after.empty() ? after : "back at 44100 Hz: " + after;
    });
}

// ---- audio ----

void addRateChecks(Validator& v, ValidatedInstance& instance, double rate)
{
    const double seconds = v.seconds(1.0, 0.2);
    const std::string prefix = formatText("audio/%.0f/", rate);
    for (int block : kBlockSizes) {
        v.run(prefix + "block-" + std::to_string(block), [&, block] {
            instance.reconfigure(rate, block);
            // Quick runs cap the count of calls, which cost most with tiny blocks.
            const double quickCap = v.options.quick ? kQuickMaxBlocks * block / rate : seconds;
            const double span = std::max(std::min(seconds, quickCap), kMinBlocksPerCase * block / rate);
            return renderCase(instance, v, span, [block] { return block; });
        });
    }
    v.run(prefix + "block-varying", [&] {
        // Announces the largest length the generator can draw, so no block exceeds the announced
        // size.
        instance.reconfigure(rate, kVaryingMaxBlock);
        std::uniform_int_distribution<int> length(1, kVaryingMaxBlock);
        std::uniform_int_distribution<int> shortLength(1, 70);
        // Mostly short blocks, now and then a long one, as hosts with
        // automation or loop points send them.
        return renderCase(instance, v, std::max(seconds, 0.5),
                          [&] { return v.random() % 4 == 0 ? length(v.random) : shortLength(v.random); });
    });
}

void addProcessEdgeChecks(Validator& v)
{
    v.runOnInstance("audio/zero-frames", kRate, kBlock, [](ValidatedInstance& instance) {
        OutputStats stats;
        instance.render(kBlock, {makeMidiEvent(0x90, kNoteKey, kVelocity)}, stats);
        // One-frame buffers are preset to 0.5. Calls with 0, -1 and -512 frames, with no inputs,
        // must leave them untouched. Each count is then repeated with no output list at all.
        float left[1];
        float right[1];
        float* outputs[2] = {left, right};
        for (VstInt32 frames : {0, -1, -512}) {
            left[0] = right[0] = 0.5f;
            instance.instance().processReplacing(nullptr, outputs, frames);
            if (left[0] != 0.5f || right[0] != 0.5f)
                return formatText("a call with %d frames wrote to the buffers", frames);
            instance.instance().processReplacing(nullptr, nullptr, frames);
        }
        instance.render(kBlock, std::vector<VstMidiEvent>{}, stats);
        return stats.fault().empty() ? playsNote(instance) : stats.fault();
    });
    v.runOnInstance("audio/missing-buffers", kRate, kBlock, [](ValidatedInstance& instance) {
        OutputStats stats;
        instance.render(kBlock, {makeMidiEvent(0x90, kNoteKey, kVelocity)}, stats);
        std::vector<float> left(kBlock);
        std::vector<float> right(kBlock);
        float* onlyLeft[2] = {left.data(), nullptr};
        float* onlyRight[2] = {nullptr, right.data()};
        float* none[2] = {nullptr, nullptr};
        // No list, left only, right only, then neither. Only the left-only call can write left,
        // and left starts zeroed.
        float** lists[] = {nullptr, onlyLeft, onlyRight, none};
        for (float** outputs : lists) {
            instance.instance().processReplacing(nullptr, outputs, kBlock);
            instance.idle();
        }
        // Only NaN and infinity fail here; denormals and any finite value are accepted.
        for (const float sample : left)
            if (classifySample(sample) == SampleKind::NotANumber || classifySample(sample) == SampleKind::Infinite)
                return std::string("a block with one buffer missing wrote non-finite samples");
        instance.render(kBlock, std::vector<VstMidiEvent>{}, stats);
        if (!stats.fault().empty())
            return "after blocks with missing buffers: " + stats.fault();
        return playsNote(instance);
    });
    v.runOnInstance("audio/longer-block-than-announced", kRate, 64, [](ValidatedInstance& instance) {
        OutputStats stats;
        // The instance was announced with 64-frame blocks, but these blocks have 2048 frames, with
        // the note starting at delta 1536.
        instance.render(4 * kBlock, {makeMidiEvent(0x90, kNoteKey, kVelocity, 3 * kBlock)}, stats);
        instance.render(4 * kBlock, {makeMidiEvent(0x80, kNoteKey, 0)}, stats);
        if (!stats.fault().empty())
            return stats.fault();
        return std::string(stats.peak > 0.0 ? "" : "a note played no sound");
    });
}

void addTimeInfoCheck(Validator& v)
{
    v.runOnInstance("audio/odd-time-info", kRate, kBlock, [](ValidatedInstance& instance) {
        HostCallback& host = HostCallback::instance();
        struct Case {
            bool available;
            double tempo;
            long long position;
        };
        const Case cases[] = {
            {false, 120.0, 0},
            {true, 0.0, 0},
            {true, std::numeric_limits<double>::quiet_NaN(), 1000},
            {true, std::numeric_limits<double>::infinity(), 2000},
            {true, -120.0, -100000},
            {true, 1.0e9, 1LL << 40},
            {true, 0.001, 5000},
        };
        std::string result;
        // The first failing case ends the loop with its tempo and position in the message. Time
        // info and tempo are then restored even when a case fails.
        for (const Case& c : cases) {
            host.timeInfoAvailable = c.available;
            instance.setTempo(c.tempo);
            instance.position = c.position;
            result = playsNote(instance);
            if (!result.empty()) {
                result = formatText("tempo %g at frame %lld%s: %s", c.tempo, c.position,
                                    c.available ? "" : " (no time info)", result.c_str());
                break;
            }
        }
        host.timeInfoAvailable = true;
        instance.setTempo(120.0);
        return result;
    });
}

} // namespace

void addLifecycleChecks(Validator& v)
{
    addCreateCloseChecks(v);
    addRenderOrderChecks(v);
    addOddRateCheck(v);
}

void addAudioChecks(Validator& v)
{
    std::string why;
    // One instance serves every rate check, and each check reconfigures it. If it cannot be made,
    // a single "audio/start" check reports why and nothing else in this group runs.
    auto instance = v.makeInstance(kMainRates[0], kBlock, why);
    if (!instance) {
        v.run("audio/start", [why] { return why; });
        return;
    }
    for (double rate : kMainRates)
        addRateChecks(v, *instance, rate);
    if (!v.options.quick) {
        for (double rate : kExtraRates)
            addRateChecks(v, *instance, rate);
    }
    // The edge and time-info checks that follow each use their own instance through runOnInstance.
    instance->close();
    addProcessEdgeChecks(v);
    addTimeInfoCheck(v);
}
