// Pitch as a musician hears it: keys across the keyboard at the usual sample
// rates and after a rate change, bends by the configured ranges, "Detune",
// the oscillator ranges, the oscillators' own pitch settings, a tuning file
// with a scale that is not equal, and the master tuning ("Glo Tune") with
// what moves around the key and across loads. Every expected frequency comes
// from equal temperament, the tuning file's own cents or the oscillators'
// pitch curve for an offset on the pitch stream, moved by the master tuning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// Small host blocks render in short pieces, which keep what the last piece
// set up while nothing moved: a bend in the middle of a note and the next
// note must still be heard at once, in tune, at every host block size.
TEST(ProductPitch, SmallHostBlocksFollowABendAndTheNextNote)
{
    constexpr int kFirstKey = 57, kSecondKey = 69;
    constexpr int kFullUp = 16383; // the default range's 2 semitones
    constexpr double kBendAt = 0.45, kSecondAt = 0.95, kEnd = 1.35;
    constexpr double kRead = 0.25; // seconds read of each steady stretch
    const double bent = formula::pitchRatio(2.0 / 48.0);
    for (const int hostBlock : {16, 32, 37}) {
        SCOPED_TRACE("host blocks of " + std::to_string(hostBlock) + " frames");
        HostedProduct product(44100, hostBlock);
        patch::sines(product);
        const Stereo out =
            product.play({midi::noteOn(0.0, kFirstKey), midi::bend(kBendAt, kFullUp),
                          midi::noteOff(kSecondAt - kReleased, kFirstKey), midi::noteOn(kSecondAt, kSecondKey)},
                         kEnd);
        const double rate = product.sampleRate();
        expectPitch(sound::frequency(out.left, rate, kSettle, kSettle + kRead), formula::equalTempered(kFirstKey),
                    kWithinKey);
        expectPitch(sound::frequency(out.left, rate, kBendAt + kSettle, kBendAt + kSettle + kRead),
                    formula::equalTempered(kFirstKey) * bent, kWithinKey);
        expectPitch(sound::frequency(out.left, rate, kSecondAt + kSettle, kEnd),
                    formula::equalTempered(kSecondKey) * bent, kWithinKey);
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

// ---- The oscillators' own pitch settings ----

// "Octave", "Semitone", "Cent" and "Track", stored in every program (no host
// parameter reaches them), leave the pitch alone: the oscillators play the key.
struct OscSettingsRow {
    const char* settings;
    int octave;
    int semitone;
    int cent;
    int track; // 0 off, 1 on
};

constexpr OscSettingsRow kOscSettingsRows[] = {
    {"Track off", 0, 0, 0, 0},  {"Octave +2", 2, 0, 0, 1},
    {"Octave -2", -2, 0, 0, 1}, {"Semitone -5", 0, -5, 0, 1},
    {"Cent +50", 0, 0, 50, 1},  {"Octave +1, Semitone +7, Cent -30, Track off", 1, 7, -30, 0},
};

TEST(ProductPitch, OscillatorPitchSettingsLeaveTheKeyAlone)
{
    for (const OscSettingsRow& row : kOscSettingsRows) {
        SCOPED_TRACE(row.settings);
        HostedProduct product(44100);
        patch::sines(product);
        for (int osc = 0; osc < 2; ++osc) {
            patch::setInChunk(product, patch::Chunk::Program, host::kOscOctave[osc], row.octave);
            patch::setInChunk(product, patch::Chunk::Program, host::kOscSemitone[osc], row.semitone);
            patch::setInChunk(product, patch::Chunk::Program, host::kOscCent[osc], row.cent);
            patch::setInChunk(product, patch::Chunk::Program, host::kOscTrack[osc], row.track);
        }
        for (int key : {45, 69}) {
            SCOPED_TRACE("key " + std::to_string(key));
            expectPitch(heldPitch(product, key), formula::equalTempered(key), kWithinKey);
        }
    }
}

// ---- Tuning file ----

struct TunedKey {
    int key;
    double cents; // the file's note line, above note 0; 0 for a key the file leaves alone
};

// Just intonation on C: a major third of 5/4, a fifth of 3/2, a harmonic seventh of 7/4.
constexpr TunedKey kJustScale[] = {{64, 6386.3137}, {67, 6701.9550}, {70, 6968.8259}, {60, 0.0}, {62, 0.0}};

std::vector<std::pair<int, double>> justLines()
{
    std::vector<std::pair<int, double>> lines;
    for (const TunedKey& tuned : kJustScale)
        if (tuned.cents > 0.0)
            lines.emplace_back(tuned.key, tuned.cents);
    return lines;
}

TEST(ProductPitch, TuningFileRetunesItsKeysAndLeavesTheOthers)
{
    HostedProduct product(44100);
    patch::sines(product);
    const patch::TuningFile tuning("product_sound_just.tun", justLines());
    patch::setInChunk(product, patch::Chunk::Bank, host::kTuningFile, tuning.path());
    for (const TunedKey& tuned : kJustScale) {
        SCOPED_TRACE("key " + std::to_string(tuned.key));
        const double hz = heldPitch(product, tuned.key);
        // The file's cents above note 0, or equal temperament for keys it does not name.
        const double expected = tuned.cents > 0.0 ? formula::fromCents(tuned.cents) : formula::equalTempered(tuned.key);
        expectPitch(hz, expected, kWithinKey);
    }
}

// ---- The master tuning ----

double gloTuneHz(int controllerValue)
{
    return controllerValue == patch::kGloTuneHighest ? 466.2 : 415.3;
}

// "Glo Tune" moves every frequency by its ratio to 440 Hz; a bend, a "BEND"
// glide and "Detune" keep the sizes they have at 440 Hz on the pitch curve.
struct GloTuneRow {
    const char* what;
    int controllerValue; // patch::kGloTuneHighest: 466.2 Hz, kGloTuneLowest: 415.3 Hz
    int bend;            // 14-bit pitch bend, default ranges of 2 semitones
    int bendGlide;       // a "BEND" glide's "Glide Bend" in semitones; 0: none
    int detuneTenths;    // "Detune" in tenths, oscillator 1 heard
    double streamOffset; // the offset on the pitch curve
};

constexpr GloTuneRow kGloTuneRows[] = {
    {"466.2 Hz", patch::kGloTuneHighest, 8192, 0, 0, 0.0},
    {"466.2 Hz, bend full up", patch::kGloTuneHighest, 16383, 0, 0, 2.0 / 48.0},
    {"415.3 Hz, bend full down", patch::kGloTuneLowest, 0, 0, 0, -2.0 / 48.0},
    {"466.2 Hz, BEND glide of +12", patch::kGloTuneHighest, 8192, 12, 0, 12.0 / 48.0},
    {"415.3 Hz, BEND glide of -7", patch::kGloTuneLowest, 8192, -7, 0, -7.0 / 48.0},
    {"415.3 Hz, Detune 25.0", patch::kGloTuneLowest, 8192, 0, 250, 25.0 / 1200.0},
};

TEST(ProductPitch, GloTuneMovesThePitchAndKeepsIntervals)
{
    constexpr int kKey = 60;
    constexpr double kLeadIn = 0.05;
    // A glide of 4 s with "Curve" 1.90 holds its start for 4 / 32 s.
    constexpr int kLongGlideMs = 4000;
    constexpr int kSlowFirstCurve = 190;
    constexpr double kGlideStartRead[] = {0.03, 0.12};
    for (const GloTuneRow& row : kGloTuneRows) {
        SCOPED_TRACE(row.what);
        const auto product = patch::startWithGloTuneController(44100);
        patch::sines(*product);
        product->set(host::kOscBalance, 0);
        product->set(host::kDetune, row.detuneTenths);
        if (row.bendGlide != 0) {
            product->set(host::kGlideMode, host::kGlideBendMode);
            product->set(host::kGlideBend, row.bendGlide);
            product->set(host::kGlideTime, kLongGlideMs);
            patch::setInChunk(*product, patch::Chunk::Program, host::kGlideCurve, kSlowFirstCurve);
        }
        const Stereo out = product->play({midi::controller(0.0, patch::kGloTuneController, row.controllerValue),
                                          midi::bend(kLeadIn, row.bend), midi::noteOn(kLeadIn, kKey)},
                                         kLeadIn + kTotal);
        const double from = kLeadIn + (row.bendGlide != 0 ? kGlideStartRead[0] : kSettle);
        const double to = kLeadIn + (row.bendGlide != 0 ? kGlideStartRead[1] : kHold);
        const double hz = sound::frequency(out.left, product->sampleRate(), from, to);
        // The key at the master tuning, times Q(offset)^4.
        const double expected = formula::equalTempered(kKey) * gloTuneHz(row.controllerValue) / 440.0 *
                                formula::pitchRatio(row.streamOffset);
        expectPitch(hz, expected, kWithinKey);
    }
}

// What sounds is what is saved: after a load the master tuning in force is
// the one the plug-in's chunk reports, which every load puts back to 440.0 Hz.
void expectTheChunksTuning(HostedProduct& product)
{
    constexpr int kKey = 69;
    std::int32_t held = 0;
    ASSERT_TRUE(sectionValue(product.chunk(false), host::kGloTune, held));
    EXPECT_EQ(held, 4400) << "the chunk's Glo Tune in tenths of Hz";
    expectPitch(heldPitch(product, kKey), formula::equalTempered(kKey) * held / 4400.0, kWithinKey);
}

TEST(ProductPitch, TheTuningInForceAfterALoadIsTheOneTheChunkHolds)
{
    {
        SCOPED_TRACE("a bank whose globals hold 466.2 Hz");
        HostedProduct product(44100);
        patch::sines(product);
        std::vector<unsigned char> bank = product.chunk(false);
        ASSERT_TRUE(setSectionValue(bank, host::kGloTune, 4662));
        ASSERT_TRUE(product.restore(bank, false));
        expectTheChunksTuning(product);
    }
    {
        SCOPED_TRACE("a program loaded after the controller moved Glo Tune to 466.2 Hz");
        const auto product = patch::startWithGloTuneController(44100);
        patch::sines(*product);
        product->play({midi::controller(0.0, patch::kGloTuneController, patch::kGloTuneHighest)}, 0.05);
        ASSERT_TRUE(product->restore(product->chunk(true), true));
        expectTheChunksTuning(*product);
    }
}

} // namespace
