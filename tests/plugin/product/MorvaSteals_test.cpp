// Notes that take a sounding voice's place: a voice that a steal frees, or a
// mono voice taken over with another velocity, never jumps to its new level in
// one sample. Played as a host plays them, with slow sines (both waves of both
// oscillators "Sine", the chorus dry) whose own sample-to-sample steps are
// small: a voice cut off steps by its whole momentary value.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "MorvaFixture.h"
#include "support/SignalAnalysis.h"

using namespace morvatest;

namespace {

constexpr int kParamWaves[] = {0, 1, 2, 3};
constexpr int kParamRelease = 24;
constexpr int kParamVelocity = 53;
constexpr int kParamVoices = 68;
constexpr int kParamChorusWet = 69;
constexpr int kScanSteps = 1000;
constexpr double kSteadySeconds = 0.02;
constexpr int kClickFrames = 16; // a cut shows in the first frames of the note
// The largest step where a note starts, against the largest of the steady
// signal before it: a cut voice steps by up to its whole level (tens of times
// a slow sine's step), a fade or a fresh attack by about the sine's own.
constexpr double kMaxStepRatio = 4.0;

struct TimedNote {
    double on;  // seconds
    double off; // seconds; 0: held to the end
    int key;
    int velocity;
};

struct Row {
    const char* what;
    const char* voices;   // "Voices" as displayed
    double release;       // "Amp-Env Release" (normalised)
    double velocityToVol; // "Velocity" (normalised)
    std::vector<TimedNote> notes;
    std::vector<double> measuredAt; // note starts where a voice loses its place (seconds)
};

// Bursts of notes 3 ms apart: with two voices the fifth note of the first
// burst (the fourth of later ones) finds the two choked ones still fading and
// the limit twice over, so the table frees the oldest held voice outright and
// gives its slot to the new note.
std::vector<TimedNote> bursts(bool releaseBeforeSteal)
{
    std::vector<TimedNote> notes;
    const int keys[] = {40, 45, 43, 48, 47};
    for (int b = 0; b < 3; ++b) {
        const double start = 0.05 + 0.1 * b;
        const int count = b == 0 ? 5 : 4;
        for (int n = 0; n < count; ++n)
            notes.push_back({start + 0.003 * n, 0.0, keys[n] + b, 110});
        // The voice the steal takes, released just before (its release is long).
        if (releaseBeforeSteal)
            notes[notes.size() - 3].off = start + 0.003 * (count - 1) - 0.001;
    }
    return notes;
}

std::vector<double> burstSteals()
{
    return {0.05 + 0.012, 0.15 + 0.009, 0.25 + 0.009};
}

// Sixteen held notes fill the table; the seventeenth frees the oldest and
// needs its slot at once (no other voice is idle).
std::vector<TimedNote> fullTable()
{
    std::vector<TimedNote> notes;
    for (int n = 0; n < 16; ++n)
        notes.push_back({0.05 + 0.002 * n, 0.0, 36 + n, 100});
    notes.push_back({0.15, 0.0, 60, 100});
    return notes;
}

class MorvaSteals : public MorvaTest {
protected:
    // Sets a list parameter to the entry whose display reads `entry`.
    bool setByDisplay(int index, const std::string& entry)
    {
        for (int i = 0; i <= kScanSteps; ++i) {
            set(index, static_cast<float>(i) / kScanSteps);
            std::string shown = text(vst::effGetParamDisplay, index);
            shown.erase(0, shown.find_first_not_of(' '));
            shown.erase(shown.find_last_not_of(' ') + 1);
            if (shown == entry)
                return true;
        }
        return false;
    }

    // A fresh instance playing slow sines, dry, with the row's settings;
    // false when a list entry is not found.
    bool startProgram(const char* voices, double release, double velocityToVol)
    {
        TearDown();
        SetUp();
        left.clear();
        right.clear();
        bool found = setByDisplay(kParamVoices, voices);
        for (int wave : kParamWaves)
            found = setByDisplay(wave, "Sine") && found;
        set(kParamChorusWet, 0.0f);
        set(kParamRelease, static_cast<float>(release));
        set(kParamVelocity, static_cast<float>(velocityToVol));
        return found;
    }

    // Blocks of `block` frames; `pause` between blocks paces the render
    // like a host playing in real time.
    void play(const std::vector<TimedNote>& notes, double seconds, int block = kBlock,
              std::chrono::microseconds pause = std::chrono::microseconds(0))
    {
        struct Event {
            long frame;
            std::uint8_t status;
            int key;
            int velocity;
        };
        std::vector<Event> events;
        for (const TimedNote& n : notes) {
            events.push_back({frameAt(n.on), 0x90, n.key, n.velocity});
            if (n.off > 0.0)
                events.push_back({frameAt(n.off), 0x80, n.key, 64});
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.frame < b.frame; });
        std::size_t next = 0;
        for (long start = 0; start < frameAt(seconds); start += block) {
            for (; next < events.size() && events[next].frame < start + block; ++next)
                send(events[next].status, static_cast<std::uint8_t>(events[next].key),
                     static_cast<std::uint8_t>(events[next].velocity), static_cast<int>(events[next].frame - start));
            render(block);
            if (pause.count() > 0)
                std::this_thread::sleep_for(pause);
        }
    }

    double stepRatioAt(double seconds) const
    {
        const auto t = static_cast<std::size_t>(frameAt(seconds));
        const auto steady = static_cast<std::size_t>(frameAt(kSteadySeconds));
        double step = 0.0;
        double around = 0.0;
        for (const std::vector<float>* channel : {&left, &right}) {
            step = std::max(step, measure::largestStep(*channel, t, t + kClickFrames));
            around = std::max(around, measure::largestStep(*channel, t - steady, t));
        }
        return step / around;
    }

    static long frameAt(double seconds) { return std::lround(seconds * kRate); }
};

} // namespace

TEST_F(MorvaSteals, AVoiceThatLosesItsPlaceNeverStepsToItsNewLevelInOneSample)
{
    const Row rows[] = {
        {"Voices 2: the steal frees a held voice and reuses its slot", "2", 0.0, 0.5, bursts(false), burstSteals()},
        {"Voices 2: the steal frees a voice in its release", "2", 0.6, 0.5, bursts(true), burstSteals()},
        {"Voices all: the seventeenth note frees a voice of the full table", "all", 0.0, 0.5, fullTable(), {0.15}},
        {"mono: a take-over of the held key with another velocity",
         "mono",
         0.0,
         1.0,
         {{0.05, 0.0, 40, 127}, {0.1, 0.0, 40, 20}, {0.15, 0.0, 40, 127}},
         {0.1, 0.15}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(startProgram(row.voices, row.release, row.velocityToVol));
        play(row.notes, 0.4);
        for (double at : row.measuredAt) {
            SCOPED_TRACE(at);
            EXPECT_LE(stepRatioAt(at), kMaxStepRatio);
        }
    }
}

// With the table full, the seventeenth note waits in its slot while the voice
// it takes fades out, then sounds; released while it waits, it still ends.
// Nothing sticks: once every key is up the output falls silent.
TEST_F(MorvaSteals, TheNoteThatWaitsForAFadingVoiceSoundsAndEnds)
{
    constexpr double kOthersOff = 0.2;
    constexpr double kSilentAfter = 0.25; // release (1 ms), filter and limiter
    struct Case {
        const char* what;
        double lastOff; // the seventeenth note's note-off (seconds)
    };
    const Case cases[] = {{"held", 0.5}, {"released while it waits", 0.151}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startProgram("all", 0.0, 0.5));
        std::vector<TimedNote> notes = fullTable();
        for (TimedNote& n : notes)
            n.off = kOthersOff;
        notes.back().off = c.lastOff;
        const double end = std::max(kOthersOff, c.lastOff) + kSilentAfter;
        play(notes, end + 0.1);
        const auto alone = static_cast<std::size_t>(frameAt(kOthersOff + kSilentAfter));
        const bool lastHeld = c.lastOff > kOthersOff + kSilentAfter;
        if (lastHeld) {
            const auto off = static_cast<std::size_t>(frameAt(c.lastOff));
            EXPECT_GT(measure::toDb(measure::peak(left, alone, off)), -40.0);
        }
        const auto silent = static_cast<std::size_t>(frameAt(end));
        EXPECT_LT(measure::toDb(std::max(measure::peak(left, silent), measure::peak(right, silent))), -100.0);
    }
}

// Which voice a steal takes, and so every sample, follows the notes' ages in
// audio, not the speed of the render: a render paced like a host playing in
// real time and one as fast as it goes give the same samples.
TEST_F(MorvaSteals, StealsRepeatWhateverTheRenderSpeed)
{
    constexpr int kSmallBlock = 64;
    std::vector<float> asFastAsItGoes;
    for (bool paced : {false, true}) {
        SCOPED_TRACE(paced ? "paced" : "as fast as it goes");
        ASSERT_TRUE(startProgram("2", 0.6, 0.5));
        play(bursts(true), 0.4, kSmallBlock, std::chrono::microseconds(paced ? 1500 : 0));
        if (!paced)
            asFastAsItGoes = left;
        else
            EXPECT_TRUE(left == asFastAsItGoes);
    }
}
