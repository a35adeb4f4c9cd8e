// Glide as heard. From key 72 down to key 60 in each glide mode, with a
// "Curve" that moves fast first and one that moves slowly first: the pitch is
// read period by period and expressed in semitones above the pitch the note
// settles at. Expected: the glide ramp starts at the pitch offset m whose
// ratio Q(m)^4 is the interval from the previous note ("HELD", " ON ") or at
// "Bend" / 48 ("BEND"), runs int(fs / 8 x "Time" + 0.5) control ticks along
// its curved stage, and every pitch unit m sounds as the ratio Q(m)^4.
// Where a glide starts and ends: at the previous note's pitch and at the new
// note's, under equal temperament, tuning files and the master tuning.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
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

enum class Start {
    PreviousKey, // the interval from key 72 to key 60, an octave
    Bend,        // "Glide Bend" 12 semitones: 12 / 48
    None,
};

struct GlideRow {
    const char* mode;
    int glideMode;
    int curveHundredths; // the glide ramp's "Curve"
    Play play;
    Start start;
};

constexpr GlideRow kRows[] = {
    {"HELD", host::kGlideHeld, 30, Play::HeldOverlap, Start::PreviousKey},
    {"HELD", host::kGlideHeld, 170, Play::HeldOverlap, Start::PreviousKey},
    {" ON ", host::kGlideOn, 30, Play::AfterRelease, Start::PreviousKey},
    {" ON ", host::kGlideOn, 170, Play::AfterRelease, Start::PreviousKey},
    {"BEND", host::kGlideBendMode, 30, Play::Alone, Start::Bend},
    {"BEND", host::kGlideBendMode, 170, Play::Alone, Start::Bend},
    {"OFF ", 0, 30, Play::AfterRelease, Start::None},
};

// Pitch units at the note-on of key 60.
double startOffset(Start start)
{
    switch (start) {
    case Start::PreviousKey:
        return formula::pitchOffsetOf(formula::equalTempered(kFromKey) / formula::equalTempered(kToKey));
    case Start::Bend:
        return (kFromKey - kToKey) / 48.0;
    default:
        return 0.0;
    }
}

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
        formula::curvedStage(startOffset(row.start), 0.0, ticks, row.curveHundredths / 100.0, kTickRate);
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
        if (row.start != Start::None) {
            for (double semitones : {6.0, 1.0}) {
                EXPECT_NEAR(timeOfOffset(measured, semitones), timeOfOffset(expected, semitones), kTimeSlack)
                    << "time to come within " << semitones << " semitones";
            }
        }
    }
}

// ---- Where a glide starts and where it ends ----

// A glide of "Time" 4 s with "Curve" 1.90 holds its start for its first
// segment of 4 / 32 s (it moves by r^10 of the way there, r = 1 / 32): the
// start is read in that segment, the end once the glide is over.
constexpr int kLongGlideMs = 4000;
constexpr int kSlowFirstCurve = 190;
constexpr double kFirstNote = 0.05;
constexpr double kFirstRelease = 0.35; // " ON ": the previous note let go first
constexpr double kSecondNote = 0.4;
constexpr double kStartRead[] = {0.03, 0.12}; // seconds after the second note-on
constexpr double kEndRead[] = {4.05, 4.3};
constexpr double kWithin = 1.0; // cents

struct EndsRow {
    const char* what;
    double centsPerKey; // the tuning: key k sounds 6000 + (k - 60) x this cents above note 0; 100 is equal temperament
    std::optional<int> gloTuneController; // the controller value that moves "Glo Tune"; none: 440.0 Hz
    int glideMode;
    int fromKey;
    int toKey;
};

const EndsRow kEndsRows[] = {
    {"equal temperament, 12 down", 100.0, std::nullopt, host::kGlideOn, 72, 60},
    {"equal temperament, 24 down", 100.0, std::nullopt, host::kGlideOn, 84, 60},
    {"equal temperament, 48 down", 100.0, std::nullopt, host::kGlideOn, 96, 48},
    {"equal temperament, 48 up, held", 100.0, std::nullopt, host::kGlideHeld, 40, 88},
    {"quarter tones, 12 keys down", 50.0, std::nullopt, host::kGlideOn, 72, 60},
    {"quarter tones, 24 keys up, held", 50.0, std::nullopt, host::kGlideHeld, 60, 84},
    {"stretched octaves, 12 keys down", 100.8, std::nullopt, host::kGlideOn, 72, 60},
    {"equal temperament at Glo Tune 466.2 Hz, 12 down", 100.0, patch::kGloTuneHighest, host::kGlideOn, 72, 60},
    {"equal temperament at Glo Tune 415.3 Hz, 24 up, held", 100.0, patch::kGloTuneLowest, host::kGlideHeld, 60, 84},
};

// The file's cents above note 0, moved by the master tuning.
double tunedKey(const EndsRow& row, int key)
{
    const double gloTune = !row.gloTuneController                             ? 440.0
                           : *row.gloTuneController == patch::kGloTuneHighest ? 466.2
                                                                              : 415.3;
    return formula::fromCents(6000.0 + (key - 60) * row.centsPerKey) * gloTune / 440.0;
}

std::vector<std::pair<int, double>> keyCents(double centsPerKey)
{
    std::vector<std::pair<int, double>> lines;
    for (int key = 0; key < 128; ++key)
        lines.emplace_back(key, 6000.0 + (key - 60) * centsPerKey);
    return lines;
}

TEST(ProductGlide, StartsAtThePreviousNotesPitchAndEndsAtTheNewNotes)
{
    for (const EndsRow& row : kEndsRows) {
        SCOPED_TRACE(row.what);
        const auto product =
            row.gloTuneController ? patch::startWithGloTuneController(kRate) : std::make_unique<HostedProduct>(kRate);
        patch::sines(*product);
        std::optional<patch::TuningFile> tuning;
        if (row.centsPerKey != 100.0) {
            tuning.emplace("product_sound_glide.tun", keyCents(row.centsPerKey));
            patch::setInChunk(*product, patch::Chunk::Bank, host::kTuningFile, tuning->path());
        }
        product->set(host::kGlideMode, row.glideMode);
        product->set(host::kGlideTime, kLongGlideMs);
        if (row.glideMode == host::kGlideHeld)
            product->set(host::kVoices, host::kVoicesMono);
        patch::setInChunk(*product, patch::Chunk::Program, host::kGlideCurve, kSlowFirstCurve);
        std::vector<TimedMidi> notes;
        if (row.gloTuneController)
            notes.push_back(midi::controller(0.0, patch::kGloTuneController, *row.gloTuneController));
        notes.push_back(midi::noteOn(kFirstNote, row.fromKey));
        if (row.glideMode == host::kGlideOn)
            notes.push_back(midi::noteOff(kFirstRelease, row.fromKey));
        notes.push_back(midi::noteOn(kSecondNote, row.toKey));
        const Stereo out = product->play(notes, kSecondNote + kEndRead[1] + 0.05);
        const double start =
            sound::frequency(out.left, kRate, kSecondNote + kStartRead[0], kSecondNote + kStartRead[1]);
        const double end = sound::frequency(out.left, kRate, kSecondNote + kEndRead[0], kSecondNote + kEndRead[1]);
        EXPECT_NEAR(formula::cents(start, tunedKey(row, row.fromKey)), 0.0, kWithin)
            << "starts at " << start << " Hz, the previous key sounds at " << tunedKey(row, row.fromKey) << " Hz";
        EXPECT_NEAR(formula::cents(end, tunedKey(row, row.toKey)), 0.0, kWithin)
            << "ends at " << end << " Hz, the key sounds at " << tunedKey(row, row.toKey) << " Hz";
    }
}

} // namespace
