// LFO 1 as heard: routed by the first matrix row to the main amplitude, it
// makes the note's level rise and fall; the level relative to the same note
// without the route gives the LFO's cycles. Expected rates: "LFO 1
// Frequency" in hertz, or, synced, the host's tempo over the note length of
// the "LFO 1 Sync" entry (tempo / (60 x beats)).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProductParameters.h"
#include "ProductPatches.h"
#include "SoundMeasures.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int kKey = 69;
constexpr double kSeconds = 1.6;
constexpr double kWindow = 0.002;
constexpr int kHalfDepth = 5000; // "Mod Amount 1" 0.5: the level swings between 0.5 and 1.5
constexpr double kRateShare = 0.002;
constexpr int kSyncOff = -13;

struct LfoRow {
    const char* name;
    int hundredthsOfHz; // "LFO 1 Frequency"
    int syncEntry;      // "LFO 1 Sync" note-length entry, kSyncOff for hertz
    double tempo;       // the host's tempo
    double expectedHz;
};

// Note lengths in beats: 1/4 = 1, 1/8 = 0.5, 1/8T = 0.3333 (as stored), 1/16 = 0.25.
constexpr LfoRow kRows[] = {
    {"2.50 Hz", 250, kSyncOff, 120.0, 2.5},
    {"7.00 Hz", 700, kSyncOff, 120.0, 7.0},
    {"1/4 at 120 bpm", 100, 7, 120.0, 120.0 / (60.0 * 1.0)},
    {"1/8 at 120 bpm", 100, 10, 120.0, 120.0 / (60.0 * 0.5)},
    {"1/8T at 120 bpm", 100, 11, 120.0, 120.0 / (60.0 * 0.3333)},
    {"1/16 at 120 bpm", 100, 13, 120.0, 120.0 / (60.0 * 0.25)},
    {"1/4 at 150 bpm", 100, 7, 150.0, 150.0 / (60.0 * 1.0)},
};

// The note's level over time with the LFO routed at the given depth.
sound::LevelTrack levelWithLfo(const LfoRow& row, int depth)
{
    HostedProduct product(kRate);
    patch::sines(product);
    product.setTempo(row.tempo);
    product.set(host::kLfo1Frequency, row.hundredthsOfHz);
    product.set(host::kLfo1Sync, row.syncEntry);
    product.set(host::kModAmount1, depth);
    patch::setInChunk(product, patch::Chunk::Program, host::kMatrixSource1, "LFO 1           ");
    patch::setInChunk(product, patch::Chunk::Program, host::kMatrixDest1, "Main  $Amplitude");
    const Stereo out = patch::holdNote(product, kKey, kSeconds, kSeconds);
    return sound::levelTrack(out.left, kRate, kWindow);
}

// Cycles per second from the upward crossings of the unmodulated level.
double cyclesPerSecond(const sound::LevelTrack& relative)
{
    std::vector<double> crossings;
    for (double t = sound::crossingTime(relative, 1.0, 0.01, true); t > 0.0;
         t = sound::crossingTime(relative, 1.0, t + 2.0 * kWindow, true))
        crossings.push_back(t);
    if (crossings.size() < 2)
        return 0.0;
    return static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

TEST(ProductLfo, Lfo1RunsAtItsRateInHertzAndAtTheHostTempo)
{
    for (const LfoRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const sound::LevelTrack relative = sound::relativeTrack(levelWithLfo(row, kHalfDepth), levelWithLfo(row, 0));
        const double heard = cyclesPerSecond(relative);
        EXPECT_NEAR(heard, row.expectedHz, kRateShare * row.expectedHz) << "heard " << heard << " Hz";
    }
}

} // namespace
