// Glide as heard: from key 72 down to key 60 in each glide mode, with a
// "Curve" that moves fast first and one that moves slowly first. The pitch is
// read period by period and expressed in semitones above the pitch the note
// settles at. Expected: the glide ramp starts at the distance in pitch units
// (12 / 48), runs int(fs / 8 x "Time" + 0.5) control ticks along its curved
// stage, and every pitch unit m sounds as the ratio Q(m)^4.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ProductFormulas.h"
#include "ProductParameters.h"
#include "ProductPatches.h"
#include "SoundMeasures.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kTickRate = kRate / 8.0;
constexpr int kFromKey = 72;
constexpr int kToKey = 60;
constexpr int kGlideMs = 500;      // "Glide Time"
constexpr double kStart = 0.2;     // seconds: the note-on of key 60
constexpr double kFirstOff = 0.15; // seconds: key 72's note-off where it is let go first
constexpr double kTotal = 1.1;     // seconds rendered
constexpr double kSemitoneSlack = 0.15;
constexpr double kTimeSlack = 0.01; // seconds
constexpr double kFractions[] = {0.25, 0.5, 0.75, 1.1};
constexpr double kNoReading = 1e9; // before the first period of the note

enum class Play {
    HeldOverlap,  // key 60 pressed while key 72 is held (a legato glide)
    AfterRelease, // key 72 let go before key 60
    Alone,        // key 60 alone
};

struct GlideRow {
    const char* mode;
    int glideMode;
    int curveHundredths; // the glide ramp's "Curve"
    Play play;
    double startOffset; // pitch units at the note-on of key 60
};

// Distance (72 - 60) / 48 pitch units; "BEND" starts at its "Glide Bend" of 12 semitones; "OFF " does not glide.
constexpr GlideRow kRows[] = {
    {"HELD", host::kGlideHeld, 30, Play::HeldOverlap, 12.0 / 48.0},
    {"HELD", host::kGlideHeld, 170, Play::HeldOverlap, 12.0 / 48.0},
    {" ON ", host::kGlideOn, 30, Play::AfterRelease, 12.0 / 48.0},
    {" ON ", host::kGlideOn, 170, Play::AfterRelease, 12.0 / 48.0},
    {"BEND", host::kGlideBendMode, 30, Play::Alone, 12.0 / 48.0},
    {"BEND", host::kGlideBendMode, 170, Play::Alone, 12.0 / 48.0},
    {"OFF ", 0, 30, Play::AfterRelease, 0.0},
};

Stereo playGlide(const GlideRow& row)
{
    HostedProduct product(kRate);
    patch::sines(product);
    product.set(host::kGlideMode, row.glideMode);
    product.set(host::kGlideTime, kGlideMs);
    if (row.glideMode == host::kGlideBendMode)
        product.set(host::kGlideBend, kFromKey - kToKey);
    if (row.play == Play::HeldOverlap)
        product.set(host::kVoices, host::kVoicesMono);
    patch::setInChunk(product, patch::Chunk::Program, host::kGlideCurve, row.curveHundredths);
    std::vector<TimedMidi> notes;
    if (row.play != Play::Alone)
        notes.push_back(midi::noteOn(0.0, kFromKey));
    if (row.play == Play::AfterRelease)
        notes.push_back(midi::noteOff(kFirstOff, kFromKey));
    notes.push_back(midi::noteOn(kStart, kToKey));
    return product.play(notes, kTotal);
}

// Semitones above the settled pitch on the curved glide stage, t seconds after the note-on.
double expectedOffset(const GlideRow& row, double t)
{
    const int ticks = static_cast<int>(kTickRate * kGlideMs / 1000.0 + 0.5);
    const formula::Stage ramp =
        formula::curvedStage(row.startOffset, 0.0, ticks, row.curveHundredths / 100.0, kTickRate);
    return 12.0 * std::log2(formula::pitchRatio(formula::levelAt(ramp, t * kTickRate)));
}

// The first time the path falls to `semitones`, on a grid of 1 ms.
template <typename Path> double timeOfOffset(Path path, double semitones)
{
    for (double t = 0.0; t < kTotal - kStart; t += 0.001)
        if (path(t) <= semitones)
            return t;
    return -1.0;
}

TEST(ProductGlide, GlideFollowsItsCurveInEveryMode)
{
    for (const GlideRow& row : kRows) {
        SCOPED_TRACE(std::string("mode \"") + row.mode + "\", Curve " + std::to_string(row.curveHundredths / 100.0));
        const Stereo out = playGlide(row);
        const sound::PitchTrack track = sound::pitchTrack(out.left, kRate);
        const double glideEnd = kStart + kGlideMs / 1000.0;
        const double settled = sound::frequency(out.left, kRate, glideEnd + 0.1, kTotal);
        ASSERT_GT(settled, 0.0);
        auto measured = [&](double t) {
            const double hz = sound::pitchAt(track, kStart + t);
            return hz > 0.0 ? 12.0 * std::log2(hz / settled) : kNoReading;
        };
        auto expected = [&](double t) { return expectedOffset(row, t); };
        for (double fraction : kFractions) {
            const double t = fraction * kGlideMs / 1000.0;
            EXPECT_NEAR(measured(t), expected(t), kSemitoneSlack) << "at " << t << " s into the glide";
        }
        if (row.startOffset > 0.0) {
            for (double semitones : {6.0, 1.0}) {
                EXPECT_NEAR(timeOfOffset(measured, semitones), timeOfOffset(expected, semitones), kTimeSlack)
                    << "time to come within " << semitones << " semitones";
            }
        }
    }
}

} // namespace
