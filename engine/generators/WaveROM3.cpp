#include "engine/generators/WaveROM3.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>

#include "engine/generators/SharedWaveSet.h"

namespace {

constexpr int kLowestShiftedNote = 12;
constexpr int kHighestShiftedNote = 115;
constexpr int kMaxRangeSpan = 4;

// Holds a flag for one writer at a time (writers are rare and short).
class WriterGuard {
public:
    explicit WriterGuard(std::atomic<bool>& flag) : flag(flag)
    {
        while (flag.exchange(true))
            std::this_thread::yield();
    }
    ~WriterGuard() { flag.store(false); }
    WriterGuard(const WriterGuard&) = delete;
    WriterGuard& operator=(const WriterGuard&) = delete;

private:
    std::atomic<bool>& flag;
};

} // namespace

WaveROM3_c::WaveROM3_c()
{
    for (auto& pair : mixes) {
        pair[0] = new (std::nothrow) Mix();
        pair[1] = new (std::nothrow) Mix();
    }
}

WaveROM3_c::~WaveROM3_c()
{
    for (auto& pair : mixes) {
        delete pair[0];
        delete pair[1];
    }
    SharedWaveSet::release(shared);
}

void WaveROM3_c::setSampleRate(float fs)
{
    WaveBase_c::setSampleRate(fs);
    if (shared == nullptr || shared->getRate() != fs) {
        SharedWaveSet* next =
            SharedWaveSet::acquire(fs, [this](float* out, float rate) { return buildWaves(out, rate); });
        if (next != nullptr) {
            SharedWaveSet* old = nullptr;
            {
                WriterGuard guard(writing);
                old = shared;
                shared = next;
            }
            // Remixed from the new set before the old one may go.
            for (int s = 0; s < kSourceCount; ++s)
                remix(s);
            SharedWaveSet::release(old);
            return;
        }
    }
    for (int s = 0; s < kSourceCount; ++s)
        remix(s);
}

float WaveROM3_c::getSharedRate() const
{
    return shared != nullptr ? shared->getRate() : 0.0f;
}

void WaveROM3_c::buildNoteTables()
{
    for (int n = 0; n < kNoteCount; ++n)
        noteZone[n] = static_cast<std::int8_t>(waveset::zoneOfNote(n));
    notesReady = true;
    for (int s = 0; s < kSourceCount; ++s)
        remix(s);
}

const WaveROM3_c::Mix* WaveROM3_c::getMix(int source) const
{
    if (!notesReady || source < 0 || source >= kSourceCount || !mixed[source])
        return nullptr;
    return mixes[source][published[source].load()];
}

bool WaveROM3_c::getTableForNote(int source, int note, const float*& table, float& factor)
{
    const Mix* mix = getMix(source);
    if (mix == nullptr)
        return false;
    const int shifted = std::clamp(note + 12 * mix->minRange, kLowestShiftedNote, kHighestShiftedNote);
    table = mix->zoneTable(noteZone[shifted]);
    factor = mix->factor;
    return true;
}

const float* WaveROM3_c::getSharedTable(int note, int wave) const
{
    if (shared == nullptr)
        return nullptr;
    return shared->table(waveset::zoneOfNote(note), wave);
}

const float* WaveROM3_c::getInstanceTable(int source, int note) const
{
    const Mix* mix = getMix(source);
    if (mix == nullptr)
        return nullptr;
    return mix->zoneTable(waveset::zoneOfNote(std::clamp(note, 0, kNoteCount - 1)));
}

void WaveROM3_c::mixWaves(int source, int wave1, int range1, float weight1, int wave2, int range2)
{
    if (!notesReady || source < 0 || source >= kSourceCount)
        return;
    WriterGuard guard(writing);
    if (shared == nullptr)
        return;
    const int current = published[source].load();
    Mix* out = mixes[source][1 - current];
    if (out == nullptr)
        return;
    // A renderer that fetched the unpublished buffer before the last publish
    // may still read it: wait until every renderer has left.
    while (readers.load() != 0)
        std::this_thread::yield();

    const bool secondIsUpper = range2 >= range1;
    const int upperWave = secondIsUpper ? wave2 : wave1;
    const int lowerWave = secondIsUpper ? wave1 : wave2;
    const float upperWeight = secondIsUpper ? 1.0f - weight1 : weight1;
    const float lowerWeight = secondIsUpper ? weight1 : 1.0f - weight1;
    const int d = std::clamp(std::abs(range2 - range1), 0, kMaxRangeSpan);
    const int m = 1 << d;
    for (int z = 0; z < kZoneCount; ++z) {
        const int base = waveset::zoneNote(z);
        const float* lower = shared->table(waveset::zoneOfNote(base), lowerWave);
        const float* upper = shared->table(waveset::zoneOfNote(base + 12 * d), upperWave);
        waveset::mixZone(out->tables + z * kReadTableSize, lower, lowerWeight, upper, upperWeight, m);
    }
    out->minRange = std::min(range1, range2);
    out->factor = std::exp2(static_cast<float>(out->minRange));
    published[source].store(1 - current);
    mixed[source] = true;
}
