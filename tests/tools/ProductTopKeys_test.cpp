// The top of the keyboard as a musician hears it: keys 117..127 at the usual
// sample rates sound at their own pitch, and a sawtooth on both oscillators
// stays band-limited there: no line off the note's harmonics (a partial
// folded back from above half the sample rate) comes within 36 dB of its
// strongest harmonic. The expected pitch is equal temperament.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "ProductFormulas.h"
#include "ProductParameters.h"
#include "ProductPatches.h"
#include "SoundMeasures.h"

namespace {

constexpr double kHold = 0.5;           // seconds a note is held
constexpr double kReleased = 0.02;      // seconds after a note-off: the next note sounds alone
constexpr double kSettle = 0.1;         // attack, smoothing and the output's offset filter have settled
constexpr double kOwnKey = 5.0;         // cents from equal temperament, keys outside 21..108
constexpr double kStrayLimitDb = -36.0; // a line off the harmonics, relative to the strongest harmonic
constexpr int kFirstKey = 117;
constexpr int kTopKey = 127;

constexpr double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};

std::string rowName(double rate, int key)
{
    std::ostringstream name;
    name << "key " << key << " at " << rate << " Hz";
    return name.str();
}

Stereo heldNote(HostedProduct& product, int key)
{
    return patch::holdNote(product, key, kHold, kHold + kReleased);
}

TEST(ProductTopKeys, SoundAtTheirOwnPitch)
{
    for (double rate : kRates) {
        HostedProduct product(rate);
        patch::sines(product);
        for (int key = kFirstKey; key <= kTopKey; ++key) {
            SCOPED_TRACE(rowName(rate, key));
            const Stereo out = heldNote(product, key);
            const double hz = sound::frequency(out.left, rate, kSettle, kHold);
            const double expected = formula::equalTempered(key);
            EXPECT_NEAR(formula::cents(hz, expected), 0.0, kOwnKey)
                << "measured " << hz << " Hz, expected " << expected << " Hz";
        }
    }
}

TEST(ProductTopKeys, SawtoothStaysBandLimited)
{
    for (double rate : kRates) {
        HostedProduct product(rate);
        patch::oneWave(product, host::kSawtooth);
        for (int key = kFirstKey; key <= kTopKey; ++key) {
            SCOPED_TRACE(rowName(rate, key));
            const Stereo out = heldNote(product, key);
            const measure::ToneLines lines =
                sound::toneLines(out.left, formula::equalTempered(key), rate, kSettle, kHold);
            ASSERT_GT(lines.strongestHarmonic, 0.0) << "the note does not sound";
            const double strayDb = sound::decibels(lines.strongestStray / lines.strongestHarmonic);
            EXPECT_LE(strayDb, kStrayLimitDb)
                << "a line at " << lines.strayHz << " Hz, " << strayDb << " dB from the strongest harmonic";
        }
    }
}

} // namespace
