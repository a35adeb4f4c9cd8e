/*
 * Builds each source's mixed zone tables from the process-wide wave set and hands them to readers
 * without locks. A caller stores a packed recipe in wanted. buildWhenFree then takes the build
 * turn without waiting, and buildPending mixes every source whose wanted differs from built into a
 * free buffer of that source's PublishedBuffers, publishes it and records the recipe in built.
 * setSampleRate swaps the shared set while holding the turn and clears built, so every wanted mix
 * is remade. Readers open a bracket on every source's buffers around each look-up, or once around
 * a whole block.
 */
#include "engine/generators/WaveROM3.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/generators/SharedWaveSet.h"
#include "foundation/CurrentThread.h"

namespace {

// These bound note + 12 * minRange in getTableForNote: note 110 with minRange 1 gives 122, which
// is read as 115.
constexpr int kLowestShiftedNote = 12;
constexpr int kHighestShiftedNote = 115;
constexpr int kMaxRangeSpan = 4;
// Requests that keep arriving while a thread builds are built by it this
// many times at most per call; what is left waits for the next call.
constexpr int kMaxBuildPasses = 4;

// A recipe packed into one word, so that a request is one atomic store.
// Field offsets: wave 1, range 1, wave 2, range 2, balance.
constexpr int kWave1Shift = 0;
constexpr int kRange1Shift = 8;
constexpr int kWave2Shift = 12;
constexpr int kRange2Shift = 20;
constexpr int kBalanceShift = 24;
// The fields are 8 bits wide for a wave, 4 for a range and 7 for the balance. Each field holds
// value minus its lower limit, so a range of kMinRange + 3 is stored as 3.
constexpr std::uint32_t kWaveMask = 0xFF;
constexpr std::uint32_t kRangeMask = 0xF;
constexpr std::uint32_t kBalanceMask = 0x7F;

// The value is clamped first, so an out-of-range value is packed as the nearest limit, and two
// recipes that clamp alike compare equal in requestMix.
std::uint32_t field(int value, int low, int high, int shift)
{
    return static_cast<std::uint32_t>(std::clamp(value, low, high) - low) << shift;
}

int unfield(std::uint32_t packed, std::uint32_t mask, int low, int shift)
{
    return static_cast<int>((packed >> shift) & mask) + low;
}

std::uint32_t packRecipe(const WaveROM3_c::MixRecipe& r)
{
    using W = WaveROM3_c;
    return field(r.wave1, 0, W::kWaveCount - 1, kWave1Shift) |
           field(r.range1, W::kMinRange, W::kMaxRange, kRange1Shift) |
           field(r.wave2, 0, W::kWaveCount - 1, kWave2Shift) |
           field(r.range2, W::kMinRange, W::kMaxRange, kRange2Shift) |
           field(r.balance, 0, W::kMaxBalance, kBalanceShift);
}

WaveROM3_c::MixRecipe unpackRecipe(std::uint32_t packed)
{
    using W = WaveROM3_c;
    WaveROM3_c::MixRecipe r;
    r.wave1 = unfield(packed, kWaveMask, 0, kWave1Shift);
    r.range1 = unfield(packed, kRangeMask, W::kMinRange, kRange1Shift);
    r.wave2 = unfield(packed, kWaveMask, 0, kWave2Shift);
    r.range2 = unfield(packed, kRangeMask, W::kMinRange, kRange2Shift);
    r.balance = unfield(packed, kBalanceMask, 0, kBalanceShift);
    return r;
}

// The right to build mixes, held by one thread at a time. A thread that may
// wait (never the audio thread) asks with waitForTurn.
class BuildTurn {
public:
    BuildTurn(std::atomic<bool>& flag, bool waitForTurn) : flag(flag)
    {
        held = !flag.exchange(true);
        // A waiting caller spins, yielding each time, until the holder's destructor stores false.
        while (!held && waitForTurn) {
            std::this_thread::yield();
            held = !flag.exchange(true);
        }
    }
    ~BuildTurn()
    {
        // Only the holder clears the flag, so a failed attempt never frees another thread's turn.
        if (held)
            flag.store(false);
    }
    BuildTurn(const BuildTurn&) = delete;
    BuildTurn& operator=(const BuildTurn&) = delete;
    bool isHeld() const { return held; }

private:
    std::atomic<bool>& flag;
    bool held = false;
};

} // namespace

WaveROM3_c::WaveROM3_c()
{
    for (int s = 0; s < kSourceCount; ++s) {
        // Both arrays start empty, so nothing is pending until a recipe is requested.
        wanted[s].store(kNoRecipe);
        built[s].store(kNoRecipe);
    }
}

WaveROM3_c::~WaveROM3_c()
{
    SharedWaveSet::release(shared.load());
}

void WaveROM3_c::setSampleRate(float fs)
{
    WaveBase_c::setSampleRate(fs);
    const SharedWaveSet* current = shared.load();
    // A new set is asked for only when none is held or the rate differs exactly; if acquire fails,
    // the old set stays.
    if (current == nullptr || current->getRate() != fs) {
        SharedWaveSet* next =
            SharedWaveSet::acquire(fs, [this](float* out, float rate) { return buildWaves(out, rate); });
        if (next != nullptr) {
            SharedWaveSet* old = nullptr;
            {
                // Builders read the set only with the turn: once it is ours,
                // nobody reads the old one any more.
                BuildTurn turn(building, true);
                old = shared.exchange(next);
                for (std::atomic<std::uint32_t>& b : built)
                    b.store(kNoRecipe); // every mix is remade from the new set
            }
            // The old set is released outside the turn, so builders are not kept waiting on the
            // turn while the wave lock is taken.
            SharedWaveSet::release(old);
        }
    }
    for (int s = 0; s < kSourceCount; ++s)
        remix(s);
    buildWhenFree();
}

float WaveROM3_c::getSharedRate() const
{
    const SharedWaveSet* set = shared.load();
    return set != nullptr ? set->getRate() : 0.0f;
}

void WaveROM3_c::buildNoteTables()
{
    for (int n = 0; n < kNoteCount; ++n)
        noteZone[n] = static_cast<std::int8_t>(waveset::zoneOfNote(n));
    // This is set before remixing because buildPending builds nothing until the note tables are
    // ready.
    notesReady = true;
    for (int s = 0; s < kSourceCount; ++s)
        remix(s);
    buildWhenFree();
}

bool WaveROM3_c::beginRead() const
{
    // Returns false without opening brackets when readsInBlock holds; endRead skips closing them
    // in the same case.
    if (readsInBlock())
        return false;
    for (const MixBuffers& m : mixes)
        m.beginRead();
    return true;
}

void WaveROM3_c::endRead() const
{
    if (!readsInBlock())
        endOwnRead();
}

void WaveROM3_c::endOwnRead() const
{
    for (const MixBuffers& m : mixes)
        m.endRead();
}

void WaveROM3_c::beginBlockRead()
{
    // beginRead runs before the thread id is stored, and endBlockRead clears the id before calling
    // endRead, so the block's own brackets are opened and closed while blockReader is zero.
    beginRead();
    blockReader.store(currentThreadId(), std::memory_order_relaxed);
}

void WaveROM3_c::endBlockRead()
{
    blockReader.store(0, std::memory_order_relaxed);
    endRead();
}

const WaveROM3_c::Mix* WaveROM3_c::getMix(int source) const
{
    if (!notesReady || source < 0 || source >= kSourceCount)
        return nullptr;
    return mixes[source].published();
}

bool WaveROM3_c::getTableForNote(int source, int note, const float*& table, float& factor)
{
    beginRead();
    const Mix* mix = getMix(source);
    if (mix != nullptr) {
        // For example, note 40 with minRange 2 reads the zone of note 64, and factor is then 4.
        const int shifted = std::clamp(note + 12 * mix->minRange, kLowestShiftedNote, kHighestShiftedNote);
        table = mix->zoneTable(noteZone[shifted]);
        factor = mix->factor;
    }
    endRead();
    return mix != nullptr;
}

const float* WaveROM3_c::getSharedTable(int note, int wave) const
{
    const SharedWaveSet* set = shared.load();
    if (set == nullptr)
        return nullptr;
    return set->table(waveset::zoneOfNote(note), wave);
}

const float* WaveROM3_c::getInstanceTable(int source, int note) const
{
    const Mix* mix = getMix(source);
    if (mix == nullptr)
        return nullptr;
    return mix->zoneTable(waveset::zoneOfNote(std::clamp(note, 0, kNoteCount - 1)));
}

void WaveROM3_c::requestMix(int source, const MixRecipe& recipe)
{
    if (source < 0 || source >= kSourceCount)
        return;
    const std::uint32_t packed = packRecipe(recipe);
    if (wanted[source].load() == packed)
        return;
    wanted[source].store(packed);
    buildWhenFree();
}

void WaveROM3_c::buildWhenFree()
{
    // A request stored while another thread held the turn is seen by that
    // thread here, after it has given the turn back.
    for (int pass = 0; pass < kMaxBuildPasses && hasPendingMix(); ++pass) {
        // Up to kMaxBuildPasses rounds pick up requests stored by other threads during a build. A
        // round stops early if another thread holds the turn or a source had no free buffer.
        bool allBuilt = false;
        {
            BuildTurn turn(building, false);
            if (!turn.isHeld())
                break;
            allBuilt = buildPending();
        }
        if (!allBuilt)
            break; // a buffer is still being read: a later call builds it
    }
    // mixWaiting marks work left for a later call, whether from a busy buffer, a held turn or
    // passes used up.
    if (hasPendingMix())
        mixWaiting.store(true, std::memory_order_relaxed);
}

bool WaveROM3_c::buildPending()
{
    const SharedWaveSet* set = shared.load();
    // With no set or no note tables nothing can be mixed yet, and returning true keeps
    // buildWhenFree from treating this as a busy buffer.
    if (set == nullptr || !notesReady)
        return true;
    bool allBuilt = true;
    for (int s = 0; s < kSourceCount; ++s) {
        const std::uint32_t want = wanted[s].load();
        if (want == kNoRecipe || want == built[s].load())
            continue;
        Mix* out = mixes[s].acquire();
        // With no free buffer for this source, the other sources are still built, and false tells
        // the caller to stop its passes.
        if (out == nullptr) {
            allBuilt = false;
            continue;
        }
        mixInto(*out, unpackRecipe(want), *set);
        onBuildingMix(s);
        // The mix is published before built is updated, so built only ever names a recipe that
        // readers can already see.
        mixes[s].publish(out);
        built[s].store(want);
        mixBuilds.fetch_add(1);
    }
    return allBuilt;
}

void WaveROM3_c::mixInto(Mix& out, const MixRecipe& recipe, const SharedWaveSet& set)
{
    // A balance of 0 gives wave 1 full weight; kMaxBalance gives it none.
    const float weight1 = 1.0f - static_cast<float>(recipe.balance) / static_cast<float>(kMaxBalance);
    // The wave on the higher range becomes the upper one; when the ranges are equal, wave 2 is
    // upper.
    const bool secondIsUpper = recipe.range2 >= recipe.range1;
    const int upperWave = secondIsUpper ? recipe.wave2 : recipe.wave1;
    const int lowerWave = secondIsUpper ? recipe.wave1 : recipe.wave2;
    const float upperWeight = secondIsUpper ? 1.0f - weight1 : weight1;
    const float lowerWeight = secondIsUpper ? weight1 : 1.0f - weight1;
    // For example, range1 0 and range2 2 give d 2 and m 4, and the upper tables are read 24 notes
    // above each zone's base note; d never exceeds 4, so m is at most 16.
    const int d = std::clamp(std::abs(recipe.range2 - recipe.range1), 0, kMaxRangeSpan);
    const int m = 1 << d;
    for (int z = 0; z < kZoneCount; ++z) {
        const int base = waveset::zoneNote(z);
        const float* lower = set.table(waveset::zoneOfNote(base), lowerWave);
        // Above the highest zone the top zone's fundamental alone sounds, and
        // only while it stays within the band.
        const int upperNote = base + 12 * d;
        const float* upper = waveset::fundamentalFits(set.getRate(), upperNote)
                                 ? set.table(waveset::zoneOfNote(upperNote), upperWave)
                                 : nullptr;
        waveset::mixZone(out.tables + z * kReadTableSize, lower, lowerWeight, upper, upperWeight, m);
    }
    out.minRange = std::min(recipe.range1, recipe.range2);
    // factor is 2 raised to minRange, for example 4.0 when minRange is 2.
    out.factor = std::exp2(static_cast<float>(out.minRange));
}
