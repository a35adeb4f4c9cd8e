// vsthost clicks: how far the output jumps where a note starts, with few
// voices so that new notes steal sounding ones.
//
// For each of --programs random programs (seeded by --seed; every host
// parameter drawn at random, then "Voices" and "Glide Mode" set, the chorus
// dry) and each voice count of --voices a,b,... a fresh instance plays a
// seeded phrase of overlapping held notes in chords and quick runs, once with
// glide " ON " and once "HELD". At every note start the largest
// sample-to-sample step of its first kClickFrames frames is compared with the
// steady signal's largest step in the kSteadyWindow seconds before and after
// them (leaving out every note start's own first frames). A voice cut to
// silence steps by its whole momentary value, far above the signal's own
// steps; a fade or a fresh attack stays near them.
//
// Prints per voice count the note starts, the largest ratio and where it
// was, and how many exceed --limit (default 4); exits 1 when any does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

constexpr int kBlock = 512;
constexpr long kClickFrames = 16;      // frames from a note start in which a cut shows
constexpr double kSteadyWindow = 0.03; // seconds of steady signal on each side
constexpr double kQuietStep = 5e-4;    // steady steps below this count as this (-66 dBFS)
constexpr double kPhraseStart = 0.05;  // seconds of silence before the first note
constexpr double kPhraseTail = 0.1;
constexpr int kParamVoices = 68;
constexpr int kParamGlideMode = 55;
constexpr int kParamChorusWet = 69;
constexpr int kDisplayScanSteps = 100; // list parameters have far fewer entries

// A small generator of our own: the same numbers in every build.
class Random {
public:
    explicit Random(std::uint32_t seed) : state(seed * 2654435761u + 1u) {}
    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double unit() { return static_cast<double>(next() >> 8) / static_cast<double>(1u << 24); }
    int range(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1)); }

private:
    std::uint32_t state;
};

struct PhraseNote {
    long start;
    long length;
    int key;
    int velocity;
};

// Overlapping held notes in groups: a chord or a quick run of two to eight
// notes (0 to 4 ms apart), the next group 50 to 250 ms later while some notes
// still sound. A group of more notes than the voice count finds the voices it
// choked still fading, so the slot table frees sounding ones outright.
std::vector<PhraseNote> makePhrase(Random& random, int notes, double rate)
{
    constexpr int kMaxGroup = 8;
    std::vector<PhraseNote> phrase;
    double at = kPhraseStart;
    while (static_cast<int>(phrase.size()) < notes) {
        const int group = random.range(2, kMaxGroup);
        for (int n = 0; n < group && static_cast<int>(phrase.size()) < notes; ++n) {
            const double length = 0.08 + 0.4 * random.unit();
            phrase.push_back(
                {std::lround(at * rate), std::lround(length * rate), random.range(36, 84), random.range(40, 127)});
            at += 0.001 * random.range(0, 4);
        }
        at += 0.05 + 0.2 * random.unit();
    }
    return phrase;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Sets a list parameter to the entry whose display reads `entry`; false when none does.
bool setByDisplay(PluginInstance& plugin, VstInt32 index, const std::string& entry)
{
    for (int i = 0; i <= kDisplayScanSteps; ++i) {
        const float value = static_cast<float>(i) / kDisplayScanSteps;
        plugin.effect->setParameter(plugin.effect, index, value);
        if (trimmed(plugin.text(effGetParamDisplay, index)) == entry)
            return true;
    }
    return false;
}

std::vector<float> renderPhrase(PluginInstance& plugin, const std::vector<PhraseNote>& phrase, long frames)
{
    struct Timed {
        long frame;
        VstMidiEvent event;
    };
    std::vector<Timed> timed;
    for (const PhraseNote& n : phrase) {
        timed.push_back({n.start, makeMidiEvent(0x90, n.key, n.velocity)});
        timed.push_back({n.start + n.length, makeMidiEvent(0x80, n.key, 64)});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
    std::vector<float> left(kBlock), right(kBlock), mono;
    std::size_t next = 0;
    for (long block = 0; block < frames; block += kBlock) {
        std::vector<VstMidiEvent> events;
        for (; next < timed.size() && timed[next].frame < block + kBlock; ++next) {
            events.push_back(timed[next].event);
            events.back().deltaFrames = static_cast<VstInt32>(timed[next].frame - block);
        }
        plugin.processEvents(events);
        float* outputs[2] = {left.data(), right.data()};
        plugin.processReplacing(nullptr, outputs, kBlock);
        // Left and right side by side: a step is measured within a channel.
        for (int i = 0; i < kBlock; ++i) {
            mono.push_back(left[static_cast<std::size_t>(i)]);
            mono.push_back(right[static_cast<std::size_t>(i)]);
        }
    }
    return mono;
}

// The steps of the interleaved stereo signal, one per frame (the larger of
// the two channels; frame 0 has none).
std::vector<double> frameSteps(const std::vector<float>& stereo)
{
    std::vector<double> steps(stereo.size() / 2, 0.0);
    for (std::size_t i = 1; i < steps.size(); ++i)
        for (std::size_t c = 0; c < 2; ++c)
            steps[i] = std::max(steps[i], std::fabs(static_cast<double>(stereo[2 * i + c]) - stereo[2 * (i - 1) + c]));
    return steps;
}

// Largest step within frames [from, to), skipping the frames `excluded` marks.
double largestStep(const std::vector<double>& steps, const std::vector<bool>& excluded, long from, long to)
{
    const long frames = static_cast<long>(steps.size());
    from = std::clamp(from, 1L, frames);
    to = std::clamp(to, from, frames);
    double step = 0.0;
    for (long i = from; i < to; ++i)
        if (!excluded[static_cast<std::size_t>(i)])
            step = std::max(step, steps[static_cast<std::size_t>(i)]);
    return step;
}

struct Worst {
    double ratio = 0.0;
    int program = -1;
    long frame = -1;
    double step = 0.0;
    double steady = 0.0;
};

struct Tally {
    int starts = 0;
    int over = 0;
    Worst worst;
};

// At each note start: the largest step of its first kClickFrames frames
// against the largest step of the steady signal kSteadyWindow seconds before
// and after them, leaving out every note start's own first frames.
void measure(const std::vector<float>& stereo, const std::vector<PhraseNote>& phrase, double rate, double limit,
             int program, Tally& tally)
{
    const std::vector<double> steps = frameSteps(stereo);
    std::vector<bool> starts(steps.size(), false);
    for (const PhraseNote& n : phrase)
        for (long i = n.start; i < n.start + kClickFrames && i < static_cast<long>(starts.size()); ++i)
            starts[static_cast<std::size_t>(i)] = true;
    const std::vector<bool> none(steps.size(), false);
    const long steady = std::lround(kSteadyWindow * rate);
    long previous = -1;
    for (const PhraseNote& n : phrase) {
        if (n.start == previous)
            continue; // notes started together: one start
        previous = n.start;
        const long end = n.start + kClickFrames;
        const double step = largestStep(steps, none, n.start, end);
        const double around = std::max({largestStep(steps, starts, n.start - steady, n.start),
                                        largestStep(steps, starts, end, end + steady), kQuietStep});
        const double ratio = step / around;
        ++tally.starts;
        tally.over += ratio > limit ? 1 : 0;
        if (ratio > tally.worst.ratio)
            tally.worst = {ratio, program, n.start, step, around};
    }
}

std::vector<std::string> textList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

// One program with one voice count: a fresh instance, random parameters,
// the phrase. False when the plug-in cannot be started or set.
bool playProgram(const PluginLibrary& library, const std::string& voices, int program, std::uint32_t seed, int notes,
                 double rate, double limit, const std::string& glide, Tally& tally)
{
    AEffect* effect = PluginInstance::create(library.preferredEntry());
    if (effect == nullptr || effect->numOutputs < 2)
        return false;
    PluginInstance plugin(effect);
    plugin.start(rate, kBlock);
    Random random(seed + static_cast<std::uint32_t>(program) * 7919u);
    for (VstInt32 i = 0; i < effect->numParams; ++i)
        effect->setParameter(effect, i, static_cast<float>(random.unit()));
    // The chorus repeats a step later and smeared: the dry signal shows it at its frame.
    effect->setParameter(effect, kParamChorusWet, 0.0f);
    if (!setByDisplay(plugin, kParamVoices, voices) || !setByDisplay(plugin, kParamGlideMode, glide))
        return false;
    const std::vector<PhraseNote> phrase = makePhrase(random, notes, rate);
    long frames = 0;
    for (const PhraseNote& n : phrase)
        frames = std::max(frames, n.start + n.length);
    frames += std::lround(kPhraseTail * rate);
    measure(renderPhrase(plugin, phrase, frames), phrase, rate, limit, program, tally);
    plugin.close();
    return true;
}

} // namespace

int runClicks(const Arguments& args)
{
    PluginLibrary library;
    if (!loadPluginLibrary(args, library))
        return 1;
    const int programs = std::max(1, static_cast<int>(args.number("programs", 10)));
    const int notes = std::max(1, static_cast<int>(args.number("notes", 24)));
    const auto seed = static_cast<std::uint32_t>(args.number("seed", 4));
    const double rate = args.number("rate", 44100.0);
    const double limit = args.number("limit", 4.0);
    const std::vector<std::string> voiceCounts = textList(args.option("voices", "2,3"));
    HostCallback::instance().setTransport(rate, 120.0, 4, 4);
    int over = 0;
    for (const std::string& voices : voiceCounts) {
        Tally tally;
        for (int p = 0; p < programs; ++p) {
            for (const char* glide : {"ON", "HELD"}) {
                if (!playProgram(library, voices, p, seed, notes, rate, limit, glide, tally)) {
                    std::printf("plugin: refused to start or to take voices %s, glide %s\n", voices.c_str(), glide);
                    return 1;
                }
            }
        }
        const Worst& w = tally.worst;
        std::printf("clicks voices %s: %d note starts, largest step ratio %.2f (program %d, frame %ld, step %.6f, "
                    "steady %.6f), over %.1f: %d\n",
                    voices.c_str(), tally.starts, w.ratio, w.program, w.frame, w.step, w.steady, limit, tally.over);
        over += tally.over;
    }
    std::printf("clicks over the limit: %d\n", over);
    return over == 0 ? 0 : 1;
}
