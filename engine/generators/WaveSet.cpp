/*
 * Builds the band-limited wave set. Each of the 30 waves is a recipe that adds amplitudes per
 * harmonic to a HarmonicSpectrum. buildWaveSet sums tapered single-harmonic cycles up to each
 * zone's harmonic limit and normalises every table. zoneOfNote, zoneNote and harmonicLimit map
 * notes to zones and zones to their last allowed harmonic. mixZone joins two tables of one zone
 * into a source's read table.
 */
#include "engine/generators/WaveSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/generators/WaveTools.h"

namespace waveset {

const char* const kWaveNames[kWaveCount] = {"Sine",     "Triangle", "Sawtooth", "Square1",  "Square2",  "Square3",
                                            "Organ1",   "Organ2",   "Organ3",   "RichSaw1", "RichSaw2", "RichSaw3",
                                            "RichSaw4", "SawSpec1", "SawSpec2", "VintSaw1", "VintSaw2", "VintSaw3",
                                            "SawBass1", "SawBass2", "SawBass3", "SawBass4", "SawBass5", "SawBass6",
                                            "SawBass7", "SawBass8", "Spectra1", "Spectra2", "Spectra3", "Spectra4"};

const char kWaveNameList[] = "Sine    Triangle"
                             "SawtoothSquare1 Square2 Square3 Organ1  Organ2  Organ3  "
                             "RichSaw1RichSaw2RichSaw3RichSaw4SawSpec1SawSpec2"
                             "VintSaw1VintSaw2VintSaw3"
                             "SawBass1SawBass2SawBass3SawBass4SawBass5SawBass6SawBass7SawBass8"
                             "Spectra1Spectra2Spectra3Spectra4";
// Every name must fill exactly 8 characters; a name padded wrongly changes the size and fails this
// check.
static_assert(sizeof(kWaveNameList) == kWaveCount * 8 + 1);

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// The recipes: harmonic n with amplitude a, as add(n, a).

using Spectrum = HarmonicSpectrum;

void sine(Spectrum& s)
{
    s.add(1, 1.0);
}

void triangle(Spectrum& s)
{
    // Odd harmonics in pairs of opposite sign with 1/n^2 amplitudes: k = 3 adds 1 at harmonic 1
    // and -1/9 at harmonic 3, and the last pair is 381 and 383.
    for (int k = 3; k <= 383; k += 4) {
        s.add(k - 2, 1.0 / ((k - 2.0) * (k - 2.0)));
        s.add(k, -1.0 / (static_cast<double>(k) * k));
    }
}

void sawtooth(Spectrum& s)
{
    for (int n = 1; n <= 383; ++n)
        s.add(n, 1.0 / n);
}

void square1(Spectrum& s)
{
    for (int n = 1; n <= 381; n += 2)
        s.add(n, 1.0 / n);
}

void square2(Spectrum& s)
{
    // k = 3 gives harmonic 1 the amplitude 1, and harmonics 3 and 4 each 1/3; k = 379 ends at 380.
    for (int k = 3; k <= 379; k += 4) {
        s.add(k - 2, 1.0 / (k - 2));
        s.add(k, 1.0 / k);
        s.add(k + 1, 1.0 / k);
    }
}

void square3(Spectrum& s)
{
    for (int n = 1; n <= 381; n += 2)
        s.add(n, 1.0 / std::sqrt(n));
}

void organ1(Spectrum& s)
{
    for (int n = 2; n <= 380; n += 2)
        s.add(n, 1.0 / std::sqrt(n));
}

void organ2(Spectrum& s)
{
    for (int n = 2; n <= 380; n += 2)
        s.add(n, 1.0 / (static_cast<double>(n) * n));
}

void organ3(Spectrum& s)
{
    for (int n = 2; n <= 380; n += 2)
        s.add(n, 1.0 / n);
}

void richSaw1(Spectrum& s)
{
    for (int n = 1; n <= 383; ++n)
        s.add(n, 1.0 / std::sqrt(n));
}

void groupsOfSix(Spectrum& s, const double (&f)[6])
{
    // Harmonics k..k+5 share the base 1/k, shaped by f per position: in richSaw2, harmonic 2 gets
    // 1/1.2. The last group runs from 373 to 378.
    for (int k = 1; k <= 373; k += 6) {
        for (int j = 0; j < 6; ++j)
            s.add(k + j, 1.0 / (k * f[j]));
    }
}

void richSaw2(Spectrum& s)
{
    groupsOfSix(s, {1.1, 1.2, 1.1, 0.9, 0.7, 0.5});
}

void richSaw3(Spectrum& s)
{
    groupsOfSix(s, {1.2, 1.4, 1.2, 0.8, 0.4, 0.2});
}

void richSaw4(Spectrum& s)
{
    // The saw law holds up to harmonic 31. Above it the amplitude peaks at harmonic 40 (1/4) and
    // falls with distance: harmonic 32 gets 1/36 and harmonic 50 gets 1/44.
    for (int n = 1; n <= 383; ++n)
        s.add(n, n <= 31 ? 1.0 / n : 1.0 / ((std::abs(40 - n) + 1) * 4.0));
}

void sawSpec1(Spectrum& s)
{
    for (int n = 1; n <= 383; ++n)
        s.add(n, n <= 31 ? 1.0 / n : 1.0 / ((std::abs(50 - n) + 1) * 1.8));
}

void sawSpec2(Spectrum& s)
{
    for (int n = 1; n <= 383; ++n) {
        const int r = n % 8;
        // Harmonics with n mod 8 of 1 or 3 are raised to 1/(0.7 n), those of 5 or 7 lowered to
        // 1/(1.4 n): harmonic 1 gets about 1.43, harmonic 5 about 0.14.
        const double x = (r == 1 || r == 3) ? 0.7 * n : (r == 5 || r == 7) ? 1.4 * n : n;
        s.add(n, 1.0 / x);
    }
}

void vintSaw1(Spectrum& s)
{
    for (int n = 1; n <= 383; ++n)
        s.add(n, n % 2 != 0 ? 1.0 / n : 1.0 / (static_cast<double>(n) * n));
}

void vintSaw2(Spectrum& s)
{
    for (int n = 1; n <= 383; ++n)
        s.add(n, 1.0 / (n * std::pow(n, 0.25)));
}

void vintSaw3(Spectrum& s)
{
    for (int n = 1; n <= 383; ++n)
        s.add(n, 1.0 / (static_cast<double>(n) * n));
}

void sawBass1(Spectrum& s)
{
    for (int n = 1; n <= 383; ++n)
        s.add(n, n % 2 != 0 ? 1.0 / (static_cast<double>(n) * n) : 1.0 / n);
}

void sawBass2(Spectrum& s)
{
    for (int n = 1; n <= 383; ++n)
        s.add(n, 1.0 / (2.0 * n * n));
}

void sawBass3(Spectrum& s)
{
    for (int n = 1; n <= 383; ++n)
        s.add(n, 1.0 / (static_cast<double>(n) * n * n));
}

void sawThenSquareLaw(Spectrum& s, int lastSaw)
{
    for (int n = 1; n <= 383; ++n)
        s.add(n, n <= lastSaw ? 1.0 / n : 1.0 / (static_cast<double>(n) * n));
}

void sawBass4(Spectrum& s)
{
    sawThenSquareLaw(s, 9);
}

void sawBass5(Spectrum& s)
{
    sawThenSquareLaw(s, 3);
}

void sawUpTo(Spectrum& s, int last)
{
    // Only the first `last` harmonics, so these waves lose nothing in any zone whose last harmonic
    // is at least `last`.
    for (int n = 1; n <= last; ++n)
        s.add(n, 1.0 / n);
}

void sawBass6(Spectrum& s)
{
    sawUpTo(s, 8);
}

void sawBass7(Spectrum& s)
{
    sawUpTo(s, 4);
}

void sawBass8(Spectrum& s)
{
    sawUpTo(s, 2);
}

// 1/n with stronger harmonics 3 and 10, 5 and 6, 7 and 9 (1/(f n)).
void spectraWith(Spectrum& s, double f3and10, double f5and6, double f7and9)
{
    for (int n = 1; n <= 383; ++n) {
        double f = 1.0;
        if (n == 3 || n == 10)
            f = f3and10;
        else if (n == 5 || n == 6)
            f = f5and6;
        else if (n == 7 || n == 9)
            f = f7and9;
        s.add(n, 1.0 / (f * n));
    }
}

void spectra1(Spectrum& s)
{
    spectraWith(s, 0.1, 0.3, 0.5);
}

void spectra2(Spectrum& s)
{
    for (int n = 1; n <= 383; ++n) {
        double x = n;
        // Five harmonics take a fixed divisor in place of n: harmonic 2 gets 1, and harmonic 7
        // gets 1/17.5 instead of 1/7.
        switch (n) {
        case 2:
            x = 1.0;
            break;
        case 4:
            x = 1.2;
            break;
        case 6:
            x = 12.0;
            break;
        case 7:
            x = 17.5;
            break;
        case 9:
            x = 13.5;
            break;
        default:
            break;
        }
        s.add(n, 1.0 / x);
    }
}

void spectra3(Spectrum& s)
{
    spectraWith(s, 0.3, 0.5, 0.7);
}

void spectra4(Spectrum& s)
{
    // From k = 6 in steps of 4: harmonics 1..4 get 1, 1/5, 1/6 and 1/6, and k = 382 ends at
    // harmonic 380.
    for (int k = 6; k <= 382; k += 4) {
        s.add(k - 5, 1.0 / (k - 5));
        s.add(k - 4, 1.0 / (k - 1));
        s.add(k - 3, 1.0 / k);
        s.add(k - 2, 1.0 / k);
    }
}

using Recipe = void (*)(Spectrum&);
constexpr Recipe kRecipes[] = {sine,     triangle, sawtooth, square1,  square2,  square3,  organ1,   organ2,
                               organ3,   richSaw1, richSaw2, richSaw3, richSaw4, sawSpec1, sawSpec2, vintSaw1,
                               vintSaw2, vintSaw3, sawBass1, sawBass2, sawBass3, sawBass4, sawBass5, sawBass6,
                               sawBass7, sawBass8, spectra1, spectra2, spectra3, spectra4};
static_assert(sizeof(kRecipes) / sizeof(kRecipes[0]) == kWaveCount);

// ---------------------------------------------------------------------------
// Harmonic tables: table h (1..384) is one cycle of harmonic h, tapered by
// w(h) = cos^2((h - 1) pi / 768), with a guard sample.

constexpr int kHarmonicStride = kTableSize + 1;

std::unique_ptr<float[]> buildHarmonicTables()
{
    // Scratch of 384 x 1025 floats, 1,574,400 bytes. With nothrow a failed allocation gives an
    // empty pointer, which buildWaveSet reports as false.
    std::unique_ptr<float[]> tables(
        new (std::nothrow) float[static_cast<std::size_t>(kHarmonicTables) * kHarmonicStride]);
    if (!tables)
        return tables;
    double cycle[kTableSize];
    for (int i = 0; i < kTableSize; ++i)
        cycle[i] = std::sin(2.0 * kPi * i / kTableSize);
    for (int h = 1; h <= kHarmonicTables; ++h) {
        // The taper falls from 1 at h = 1, through 0.5 at h = 193 (cos^2(pi/4)), to nearly 0 at h
        // = 384.
        const double c = std::cos((h - 1) * (kPi / 2.0) / kHarmonicTables);
        const double taper = c * c;
        // Tables lie kTableSize + 1 floats apart. The loop also writes i = 1024, whose index (h x
        // 1024) mod 1024 is 0, so that guard sample repeats sample 0.
        float* table = tables.get() + static_cast<std::size_t>(h - 1) * kHarmonicStride;
        // sin(2 pi h i / 1024) is the cycle at (h i) mod 1024, exactly.
        for (int i = 0; i <= kTableSize; ++i)
            table[i] = static_cast<float>(cycle[(h * i) % kTableSize] * taper);
    }
    return tables;
}

void addScaled(double* acc, const float* table, double a)
{
    for (int i = 0; i < kTableSize; ++i)
        acc[i] += a * table[i];
}

} // namespace

void HarmonicSpectrum::add(int h, double a)
{
    if (h >= 1 && h <= kMaxHarmonic)
        amps[h] += a;
}

void addRecipe(int wave, HarmonicSpectrum& spectrum)
{
    if (wave >= 0 && wave < kWaveCount)
        kRecipes[wave](spectrum);
}

int zoneOfNote(int note)
{
    const int above = note - kLowestZoneNote;
    // Ceiling division: note 44 gives (3 + 2) / 3 = 1, note 45 gives 2 and note 128 gives 29.
    // Notes at or below 41 fall in zone 0.
    const int zone = above <= 0 ? 0 : (above + kZoneStep - 1) / kZoneStep;
    return std::min(zone, kZoneCount - 1);
}

int zoneNote(int zone)
{
    return kLowestZoneNote + kZoneStep * std::clamp(zone, 0, kZoneCount - 1);
}

namespace {

double noteHz(int note)
{
    return kNoteZeroHz * std::exp2(note / 12.0);
}

} // namespace

int harmonicLimit(double sampleRate, int zone)
{
    zone = std::clamp(zone, 0, kZoneCount - 1);
    // At 48000 Hz, zone 0 (note 41, about 87.31 Hz) gives 48000 / 87.31 x 0.475 ≈ 261.1, so 261,
    // and harmonics up to 260 stay.
    const int band = static_cast<int>(sampleRate / noteHz(zoneNote(zone)) * kBandEdge);
    if (zone < kLowerZoneCount)
        return band;
    // A top zone serves no key above its own note, so every harmonic up to
    // the band edge there may stay (no spare one); never more than the zone
    // below. The last serves every pitch above it: the fundamental alone.
    constexpr int kFundamentalOnly = 2;
    const int limit = std::min(band + 1, harmonicLimit(sampleRate, zone - 1));
    // At 48000 Hz, zone 29 (note 128, about 13290 Hz) has x ≈ 1.72, so its limit is 2 and harmonic
    // 1 alone stays.
    return zone == kZoneCount - 1 ? std::min(limit, kFundamentalOnly) : limit;
}

bool fundamentalFits(double sampleRate, int note)
{
    return noteHz(note) <= sampleRate * kBandEdge;
}

bool buildWaveSet(float* out, double sampleRate)
{
    if (out == nullptr || !(sampleRate > kMinBuildRate))
        return false;
    const std::unique_ptr<float[]> harmonics = buildHarmonicTables();
    if (!harmonics)
        return false;
    int lastHarmonic[kZoneCount]; // the highest harmonic each zone takes
    // The last harmonic kept is one below the limit, capped at 383, the most a spectrum holds.
    for (int z = 0; z < kZoneCount; ++z)
        lastHarmonic[z] = std::min(harmonicLimit(sampleRate, z) - 1, kMaxHarmonic);

    double acc[kTableSize];
    for (int w = 0; w < kWaveCount; ++w) {
        HarmonicSpectrum spectrum;
        addRecipe(w, spectrum);
        std::fill(std::begin(acc), std::end(acc), 0.0);
        // The zones' harmonic sets nest (a higher zone takes fewer), so the
        // sum grows from the top zone down and each zone takes a snapshot.
        int done = 0;
        // Zone z adds only harmonics done + 1 up to its own last, so each harmonic table is added
        // at most once per wave rather than once per zone.
        for (int z = kZoneCount - 1; z >= 0; --z) {
            for (int h = done + 1; h <= lastHarmonic[z]; ++h) {
                const double a = spectrum.amplitude(h);
                if (a != 0.0)
                    addScaled(acc, harmonics.get() + static_cast<std::size_t>(h - 1) * kHarmonicStride, a);
            }
            // done never falls, so a zone whose last harmonic is not above the previous one adds
            // nothing and copies the same sum.
            done = std::max(done, lastHarmonic[z]);
            float* table =
                out + static_cast<std::size_t>(z) * kFloatsPerZone + static_cast<std::size_t>(w) * kTableSize;
            for (int i = 0; i < kTableSize; ++i)
                table[i] = static_cast<float>(acc[i]);
            // Only the copy is normalised; acc keeps the raw sum for the zones below.
            wavetools::normalise(table, kTableSize);
        }
    }
    return true;
}

void mixZone(float* out, const float* lower, float lowerWeight, const float* upper, float upperWeight, int m)
{
    if (upper != nullptr) {
        // Because kTableSize is a power of two, & 1023 equals mod 1024. With m = 2 the upper table
        // is read twice per cycle, an octave up.
        for (int i = 0; i < kTableSize; ++i)
            out[i] = upperWeight * upper[(m * i) & (kTableSize - 1)] + lowerWeight * lower[i];
    } else {
        for (int i = 0; i < kTableSize; ++i)
            out[i] = lowerWeight * lower[i];
    }
    // The guard sample lets an interpolation at sample 1023 read its neighbour without wrapping.
    out[kTableSize] = out[0];
}

} // namespace waveset
