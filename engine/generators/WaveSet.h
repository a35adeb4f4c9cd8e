// The band-limited wave set: 30 additive waves, each in 30 note zones of one
// 1024-sample cycle. Zone z is built for note 41 + 3z and serves the notes
// above the previous zone up to it:
//   zones 0..24 (notes 41..113) hold the harmonics below 0.475 x the sample
//     rate at their note, with one harmonic to spare;
//   the top zones 25..29 (notes 116..128) hold those of zone 24 that stay at
//     or below 0.475 x the sample rate at their note, fewer and fewer, and
//     the last one the fundamental alone: the highest keys, and pitches
//     bent above them, keep every partial within the band instead of
//     folding it back from above half the sample rate.
//
// Layout of a built set: zone-major, the table of wave w in zone z starts at
// float z x kFloatsPerZone + w x kTableSize.
#pragma once

#include <cstddef>

namespace waveset {

constexpr int kTableSize = 1024;
// A source's mixed zone table, which the oscillator reads, holds one sample
// more: a copy of sample 0, so that the two samples of an interpolation
// always lie side by side.
constexpr int kReadTableSize = kTableSize + 1;
constexpr int kWaveCount = 30;
constexpr int kLowerZoneCount = 25; // zones 0..24, with a harmonic to spare
constexpr int kTopZoneCount = 5;    // zones 25..29 above them
constexpr int kZoneCount = kLowerZoneCount + kTopZoneCount;
constexpr int kLowestZoneNote = 41;
constexpr int kHighestZoneNote = 128;
constexpr int kZoneStep = 3; // semitones between zones
constexpr int kFloatsPerZone = kWaveCount * kTableSize;
constexpr std::size_t kSetFloats = static_cast<std::size_t>(kZoneCount) * kFloatsPerZone;
constexpr int kHarmonicTables = 384;
constexpr int kMaxHarmonic = 383;                 // the highest harmonic a recipe may add
constexpr double kNoteZeroHz = 8.175798915643707; // MIDI note 0
constexpr double kBandEdge = 0.475;               // harmonics stay below this x the sample rate
constexpr float kMinBuildRate = 10000.0f;         // no set is built at or below this rate

static_assert(kLowestZoneNote + kZoneStep * (kZoneCount - 1) == kHighestZoneNote);

// Names of the waves in index order, 8 characters each when padded.
extern const char* const kWaveNames[kWaveCount];
// The names padded to 8 characters and joined (a list parameter's entries).
extern const char kWaveNameList[];

// Zone of a note: ceil((note - 41) / 3), clamped into 0..29.
int zoneOfNote(int note);
// The note a zone is built for: 41 + 3 zone.
int zoneNote(int zone);
// The first harmonic a zone leaves out. With x = fs / f(41 + 3 zone) x 0.475:
// floor(x) for zones 0..24; for the top zones floor(x) + 1 (every harmonic
// up to x), at most zone 24's, and at most 2 for the last.
int harmonicLimit(double sampleRate, int zone);
// Whether a note's fundamental lies at or below 0.475 x the sample rate.
bool fundamentalFits(double sampleRate, int note);

// Collects a recipe's harmonics: amplitude per harmonic number 1..383.
class HarmonicSpectrum {
public:
    // Adds amplitude a to harmonic h; harmonics outside 1..383 are ignored.
    void add(int h, double a);
    double amplitude(int h) const { return h >= 1 && h <= kMaxHarmonic ? amps[h] : 0.0; }

private:
    double amps[kMaxHarmonic + 1] = {};
};

// Adds wave w's harmonics (its recipe) to the spectrum.
void addRecipe(int wave, HarmonicSpectrum& spectrum);

// Builds the whole set for a sample rate into `out` (kSetFloats floats):
// every wave's harmonics, tapered by cos^2((h - 1) pi / 768), summed per zone
// up to the zone's limit and normalised to a peak of 1 table by table.
// Returns false (out untouched) when the rate is at or below 10000 Hz or the
// scratch tables cannot be allocated.
bool buildWaveSet(float* out, double sampleRate);

// One zone of a source's mix (kReadTableSize floats): out[i] = upperWeight x
// upper[(m i) mod 1024] + lowerWeight x lower[i]; the upper wave is read m
// times per cycle (m a power of two, 1..16); out[1024] = out[0]. A null
// upper table (a wave with nothing within the band) leaves the lower alone.
void mixZone(float* out, const float* lower, float lowerWeight, const float* upper, float upperWeight, int m);

} // namespace waveset
