// Pitch as a musician hears it: keys across the keyboard at the usual sample
// rates and after a rate change, bends by the configured ranges, "Detune",
// the oscillator ranges and a tuning file with a scale that is not equal.
// Every expected frequency comes from equal temperament, the tuning file's
// own cents or the oscillators' pitch curve for an offset on the pitch stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ProductFormulas.h"
#include "ProductParameters.h"
#include "ProductPatches.h"
#include "SoundMeasures.h"

namespace {

constexpr double kHold = 0.6;          // seconds a bent note is held
constexpr double kTotal = 0.65;        // seconds rendered per bent note
constexpr double kSettle = 0.1;        // attack, smoothing and the output's offset filter have settled
constexpr double kShortestRead = 0.15; // seconds of a note read for its pitch, at least
constexpr double kPeriodsRead = 8.0;   // periods of the key's own frequency read, at least
constexpr double kReleased = 0.02;     // seconds after a note-off: the next note sounds alone
constexpr double kWithinKey = 1.0;     // cents, keys 21..108 and every offset on the stream
constexpr double kOwnKey = 5.0;        // cents, keys outside 21..108
constexpr double kSemitoneSlack = 2.0; // cents of a neighbouring key's interval (two notes within 1 cent)
constexpr int kTopKey = 120;           // the highest key these rows measure: its neighbour is the key below

// The pitch of a held note, read over enough of its periods.
double heldPitch(HostedProduct& product, int key)
{
    const double hold = kSettle + std::max(kShortestRead, kPeriodsRead / formula::equalTempered(key));
    const Stereo out = patch::holdNote(product, key, hold, hold + kReleased);
    return sound::frequency(out.left, product.sampleRate(), kSettle, hold);
}

// The heard frequency lies within `tolerance` cents of the expected one.
void expectPitch(double hz, double expected, double tolerance)
{
    EXPECT_NEAR(formula::cents(hz, expected), 0.0, tolerance)
        << "measured " << hz << " Hz, expected " << expected << " Hz";
}

std::string rowName(double startRate, double rate, int key)
{
    std::ostringstream name;
    name << "key " << key << " at " << rate << " Hz";
    if (startRate != rate)
        name << " (started at " << startRate << " Hz)";
    return name.str();
}

// ---- Keys ----

struct KeyRow {
    double startRate; // the rate the instance starts and plays a first note at
    double rate;      // the rate measured at
    int key;
    double tolerance; // cents from equal temperament
};

constexpr KeyRow kKeyRows[] = {
    {44100, 44100, 12, kOwnKey},     {44100, 44100, 21, kWithinKey},  {44100, 44100, 33, kWithinKey},
    {44100, 44100, 45, kWithinKey},  {44100, 44100, 57, kWithinKey},  {44100, 44100, 60, kWithinKey},
    {44100, 44100, 69, kWithinKey},  {44100, 44100, 72, kWithinKey},  {44100, 44100, 84, kWithinKey},
    {44100, 44100, 96, kWithinKey},  {44100, 44100, 108, kWithinKey}, {44100, 44100, 120, kOwnKey},
    {48000, 48000, 21, kWithinKey},  {48000, 48000, 45, kWithinKey},  {48000, 48000, 69, kWithinKey},
    {48000, 48000, 96, kWithinKey},  {48000, 48000, 108, kWithinKey}, {96000, 96000, 12, kOwnKey},
    {96000, 96000, 33, kWithinKey},  {96000, 96000, 60, kWithinKey},  {96000, 96000, 84, kWithinKey},
    {96000, 96000, 108, kWithinKey}, {96000, 96000, 120, kOwnKey},    {44100, 96000, 33, kWithinKey},
    {44100, 96000, 69, kWithinKey},  {44100, 96000, 108, kWithinKey}, {96000, 48000, 45, kWithinKey},
    {96000, 48000, 72, kWithinKey},  {96000, 48000, 120, kOwnKey},
};

TEST(ProductPitch, KeysSoundInEqualTemperamentAndASemitoneFromTheirNeighbours)
{
    for (const KeyRow& row : kKeyRows) {
        SCOPED_TRACE(rowName(row.startRate, row.rate, row.key));
        HostedProduct product(row.startRate);
        patch::sines(product);
        if (row.rate != row.startRate) {
            heldPitch(product, row.key);
            product.changeSampleRate(row.rate);
        }
        const double hz = heldPitch(product, row.key);
        // Equal temperament, key 69 at 440 Hz.
        expectPitch(hz, formula::equalTempered(row.key), row.tolerance);
        const int neighbour = row.key < kTopKey ? row.key + 1 : row.key - 1;
        const double neighbourHz = heldPitch(product, neighbour);
        // Neighbouring keys lie one semitone apart.
        EXPECT_NEAR(formula::cents(neighbourHz, hz), 100.0 * (neighbour - row.key), kSemitoneSlack)
            << "key " << neighbour << " at " << neighbourHz << " Hz";
    }
}

// ---- Offsets on the pitch stream: bend and "Detune" ----

struct BendRow {
    const char* settings;
    int rpnRange;       // pitch bend sensitivity sent by RPN 0 before the note, -1 none
    int chunkUpRange;   // the instrument's "Pitch Bend Up Amount" set in the bank chunk, -1 none
    int chunkDownRange; // its "Pitch Bend Down Amount", -1 none ("link": the up range)
    int bend;           // 14-bit pitch bend
    double semitones;   // the bend's offset: the bend's fraction of its range
};

// The bend's fraction: (v - 8192) / 8191 above the centre, v / 8192 - 1 below.
constexpr BendRow kBendRows[] = {
    {"default ranges, full up", -1, -1, -1, 16383, 2.0},
    {"default ranges, full down", -1, -1, -1, 0, -2.0},
    {"RPN range 12, full up", 12, -1, -1, 16383, 12.0},
    {"RPN range 12, full down", 12, -1, -1, 0, -12.0},
    {"RPN range 12, half up", 12, -1, -1, 12288, 12.0 * 4096.0 / 8191.0},
    {"chunk ranges 7 up 5 down, full up", -1, 7, 5, 16383, 7.0},
    {"chunk ranges 7 up 5 down, full down", -1, 7, 5, 0, -5.0},
};

void setBendRanges(HostedProduct& product, const BendRow& row)
{
    if (row.chunkUpRange < 0)
        return;
    char downEntry[8];
    std::snprintf(downEntry, sizeof downEntry, "%3d ", row.chunkDownRange);
    patch::setInChunk(product, patch::Chunk::Bank, host::kBendUpRange, row.chunkUpRange);
    patch::setInChunk(product, patch::Chunk::Bank, host::kBendDownRange, downEntry);
}

TEST(ProductPitch, BendMovesByItsShareOfTheConfiguredRange)
{
    constexpr int kKey = 60;
    constexpr int kRpnMsb = 101, kRpnLsb = 100, kDataEntry = 6;
    // A silent lead-in: the instrument has gone quiet, so the note starts
    // with the bend already in place rather than smoothed towards it.
    constexpr double kLeadIn = 0.05;
    for (const BendRow& row : kBendRows) {
        SCOPED_TRACE(row.settings);
        HostedProduct product(44100);
        patch::sines(product);
        setBendRanges(product, row);
        std::vector<TimedMidi> messages;
        if (row.rpnRange >= 0)
            messages = {midi::controller(kLeadIn, kRpnMsb, 0), midi::controller(kLeadIn, kRpnLsb, 0),
                        midi::controller(kLeadIn, kDataEntry, row.rpnRange)};
        messages.push_back(midi::bend(kLeadIn, row.bend));
        messages.push_back(midi::noteOn(kLeadIn, kKey));
        const Stereo out = product.play(messages, kLeadIn + kTotal);
        const double hz = sound::frequency(out.left, product.sampleRate(), kLeadIn + kSettle, kLeadIn + kHold);
        // An offset of s semitones is s / 48 on the pitch stream: the key's frequency times Q(s / 48)^4.
        const double expected = formula::equalTempered(kKey) * formula::pitchRatio(row.semitones / 48.0);
        expectPitch(hz, expected, kWithinKey);
    }
}

struct DetuneRow {
    int key;
    int detuneTenths; // "Detune" in tenths (100 = 10.0)
    int oscBalance;   // 0: oscillator 1 alone, 100: oscillator 2 alone
    double streamOffset;
};

// "Detune" d adds d / 1200 to oscillator 1's pitch stream and takes it from oscillator 2's.
constexpr DetuneRow kDetuneRows[] = {
    {69, 100, 0, 10.0 / 1200.0},
    {69, 100, 100, -10.0 / 1200.0},
    {57, 250, 0, 25.0 / 1200.0},
    {57, 250, 100, -25.0 / 1200.0},
};

TEST(ProductPitch, DetuneSpreadsTheOscillatorsApartOnThePitchCurve)
{
    for (const DetuneRow& row : kDetuneRows) {
        SCOPED_TRACE("key " + std::to_string(row.key) + ", Detune " + std::to_string(row.detuneTenths / 10.0) +
                     (row.oscBalance == 0 ? ", oscillator 1" : ", oscillator 2"));
        HostedProduct product(44100);
        patch::sines(product);
        product.set(host::kDetune, row.detuneTenths);
        product.set(host::kOscBalance, row.oscBalance);
        const double hz = heldPitch(product, row.key);
        // The key's frequency times Q(offset)^4.
        const double expected = formula::equalTempered(row.key) * formula::pitchRatio(row.streamOffset);
        expectPitch(hz, expected, kWithinKey);
    }
}

// ---- Oscillator ranges ----

struct RangeRow {
    int key;
    int octaves; // "Osc 1 Range 1"
};

constexpr RangeRow kRangeRows[] = {{69, -2}, {69, -1}, {69, 1}, {69, 2}, {57, 1}, {81, -2}};

TEST(ProductPitch, OscillatorRangeMovesTheWaveByOctaves)
{
    for (const RangeRow& row : kRangeRows) {
        SCOPED_TRACE("key " + std::to_string(row.key) + ", Osc 1 Range 1 " + std::to_string(row.octaves));
        HostedProduct product(44100);
        patch::sines(product);
        product.set(host::kOsc1Range1, row.octaves);
        product.set(host::kOsc1Mix, 0);
        product.set(host::kOscBalance, 0);
        const double hz = heldPitch(product, row.key);
        // Wave 1 plays its range's octaves away from the key.
        const double expected = formula::equalTempered(row.key) * std::exp2(row.octaves);
        expectPitch(hz, expected, kWithinKey);
    }
}

// ---- Tuning file ----

struct TunedKey {
    int key;
    double cents; // the file's note line, above note 0; 0 for a key the file leaves alone
};

// Just intonation on C: a major third of 5/4, a fifth of 3/2, a harmonic seventh of 7/4.
constexpr TunedKey kJustScale[] = {{64, 6386.3137}, {67, 6701.9550}, {70, 6968.8259}, {60, 0.0}, {62, 0.0}};

// In the test's own folder: each build tree runs its tests in a folder of its own.
std::filesystem::path writeTuningFile()
{
    const std::filesystem::path path = std::filesystem::current_path() / "product_sound_just.tun";
    std::ofstream file(path);
    file << "; just intonation on C\n";
    for (const TunedKey& tuned : kJustScale)
        if (tuned.cents > 0.0)
            file << "note " << tuned.key << " = " << tuned.cents << "\n";
    return path;
}

TEST(ProductPitch, TuningFileRetunesItsKeysAndLeavesTheOthers)
{
    HostedProduct product(44100);
    patch::sines(product);
    const std::filesystem::path tuning = writeTuningFile();
    patch::setInChunk(product, patch::Chunk::Bank, host::kTuningFile, tuning.string());
    for (const TunedKey& tuned : kJustScale) {
        SCOPED_TRACE("key " + std::to_string(tuned.key));
        const double hz = heldPitch(product, tuned.key);
        // The file's cents above note 0, or equal temperament for keys it does not name.
        const double expected = tuned.cents > 0.0 ? formula::fromCents(tuned.cents) : formula::equalTempered(tuned.key);
        expectPitch(hz, expected, kWithinKey);
    }
    std::filesystem::remove(tuning);
}

} // namespace
