// No clicks when voices run short: with few voices, chords larger than the
// voices allow make the product take voices from sounding notes. However a
// voice is taken (choked, freed or taken over), the output must not jump:
// the largest sample-to-sample step around each chord stays within a small
// multiple of the largest step of the steady chord that follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProductParameters.h"
#include "ProductPatches.h"
#include "SoundMeasures.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int kChords = 3;
constexpr double kChordSpacing = 0.3; // seconds between chord onsets
constexpr double kFirstChord = 0.05;
constexpr double kHeld = 0.25;        // seconds each chord is held
constexpr double kNoteSpread = 0.002; // seconds between the notes of a chord
// A voice taken from a sounding note fades; the notes starting add their
// attacks (1 ms): together no step beyond a few times the steady one.
constexpr double kLargestStepRatio = 3.0;

struct ClickRow {
    int voices;    // "Voices"
    int glideMode; // "Glide Mode"
    int notes;     // notes per chord
};

// Up to twice "Voices" notes may sound, the oldest beyond "Voices" fading;
// one more note makes the product take a sounding voice at once.
constexpr ClickRow kRows[] = {
    {2, host::kGlideOn, 5}, // the fifth note finds four sounding
    {2, 0, 5},              // the same without glide
    {2, host::kGlideOn, 6}, // two notes beyond
    {3, host::kGlideOn, 7}, // the seventh note finds six sounding
    {3, 0, 7},
};

Stereo playChords(const ClickRow& row)
{
    constexpr int kChordKeys[] = {48, 52, 55, 59, 62, 65, 67};
    constexpr int kRisePerChord = 2;
    HostedProduct product(kRate);
    patch::sines(product);
    product.set(host::kVoices, row.voices);
    product.set(host::kGlideMode, row.glideMode);
    std::vector<TimedMidi> notes;
    for (int c = 0; c < kChords; ++c) {
        const double onset = kFirstChord + kChordSpacing * c;
        for (int i = 0; i < row.notes; ++i) {
            const int key = kChordKeys[i] + kRisePerChord * c;
            notes.push_back(midi::noteOn(onset + kNoteSpread * i, key));
            notes.push_back(midi::noteOff(onset + kHeld, key));
        }
    }
    return product.play(notes, kFirstChord + kChordSpacing * kChords);
}

TEST(ProductClicks, TakingVoicesFromSoundingNotesDoesNotJump)
{
    for (const ClickRow& row : kRows) {
        const Stereo out = playChords(row);
        for (int c = 0; c < kChords; ++c) {
            SCOPED_TRACE("Voices " + std::to_string(row.voices) + (row.glideMode ? ", glide ON" : ", glide OFF") +
                         ", chord " + std::to_string(c + 1) + " of " + std::to_string(row.notes) + " notes");
            const double onset = kFirstChord + kChordSpacing * c;
            const double steady = sound::largestStep(out.left, kRate, onset + 0.05, onset + 0.2);
            const double around = sound::largestStep(out.left, kRate, onset - 0.001, onset + 0.04);
            ASSERT_GT(steady, 0.0);
            EXPECT_LE(around / steady, kLargestStepRatio)
                << "largest step " << around << " at the chord, " << steady << " in the steady chord";
        }
    }
}

} // namespace
