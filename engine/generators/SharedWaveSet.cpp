/*
 * Keeps one wave set per sample rate in a singly linked list headed by sFirst, each set counted by
 * its references. acquire and release change the list and the counts only while holding sWaveLock.
 * A new set is linked in only after its builder has filled it, so a look-up never finds a
 * half-built set.
 */
#include "engine/generators/SharedWaveSet.h"

#include <algorithm>
#include <new>

#include "engine/generators/WaveSet.h"
#include "foundation/ProcessObjects.h"

namespace {

// The list of live sets, guarded by sWaveLock.
SharedWaveSet* sFirst = nullptr;
// sBuilds counts every successful build, including sets since freed; sLive counts only those still
// in the list.
int sBuilds = 0;
int sLive = 0;

} // namespace

SharedWaveSet::SharedWaveSet(float setRate) : rate(setRate) {}

SharedWaveSet* SharedWaveSet::acquire(float rate, const Builder& build)
{
    LockHolder_c guard(sWaveLock);
    if (!guard.isHeld())
        return nullptr;
    // Rates match only when exactly equal, so two rates that differ by any amount get separate
    // sets.
    for (SharedWaveSet* s = sFirst; s != nullptr; s = s->next) {
        if (s->rate == rate) {
            ++s->references;
            return s;
        }
    }
    // On any failure below, the unique_ptr frees the partial set, and nothing has been linked or
    // counted yet.
    std::unique_ptr<SharedWaveSet> set(new (std::nothrow) SharedWaveSet(rate));
    if (!set || !build)
        return nullptr;
    set->data.reset(new (std::nothrow) float[waveset::kSetFloats]);
    if (!set->data || !build(set->data.get(), rate))
        return nullptr;
    ++sBuilds;
    ++sLive;
    set->references = 1;
    set->next = sFirst;
    sFirst = set.get();
    return set.release();
}

void SharedWaveSet::release(SharedWaveSet* set)
{
    if (set == nullptr)
        return;
    // Without the lock the set stays: a leak is better than freeing it under
    // another instance's look-up.
    LockHolder_c guard(sWaveLock);
    if (!guard.isHeld() || --set->references > 0)
        return;
    // Walking the links rather than the sets unlinks the head and an inner set the same way.
    for (SharedWaveSet** link = &sFirst; *link != nullptr; link = &(*link)->next) {
        if (*link == set) {
            *link = set->next;
            break;
        }
    }
    --sLive;
    delete set;
}

const float* SharedWaveSet::table(int zone, int wave) const
{
    zone = std::clamp(zone, 0, waveset::kZoneCount - 1);
    wave = std::clamp(wave, 0, waveset::kWaveCount - 1);
    return data.get() + static_cast<std::size_t>(zone) * waveset::kFloatsPerZone +
           static_cast<std::size_t>(wave) * waveset::kTableSize;
}

int SharedWaveSet::buildCount()
{
    LockHolder_c guard(sWaveLock);
    return sBuilds;
}

int SharedWaveSet::liveCount()
{
    LockHolder_c guard(sWaveLock);
    return sLive;
}
