#include "engine/generators/SharedWaveSet.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>

#include "engine/generators/WaveSet.h"

namespace {

// The process-wide wave lock and the list of live sets it guards.
std::timed_mutex& waveLock()
{
    static std::timed_mutex lock;
    return lock;
}

constexpr std::chrono::milliseconds kLockWait{5000};

SharedWaveSet* sFirst = nullptr;
int sBuilds = 0;
int sLive = 0;

}  // namespace

SharedWaveSet::SharedWaveSet(float setRate) : rate(setRate) {}

SharedWaveSet* SharedWaveSet::acquire(float rate, const Builder& build)
{
    std::unique_lock<std::timed_mutex> guard(waveLock(), kLockWait);
    if (!guard.owns_lock())
        return nullptr;
    for (SharedWaveSet* s = sFirst; s != nullptr; s = s->next) {
        if (s->rate == rate) {
            ++s->references;
            return s;
        }
    }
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
    std::unique_lock<std::timed_mutex> guard(waveLock(), kLockWait);
    if (!guard.owns_lock() || --set->references > 0)
        return;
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
    std::lock_guard<std::timed_mutex> guard(waveLock());
    return sBuilds;
}

int SharedWaveSet::liveCount()
{
    std::lock_guard<std::timed_mutex> guard(waveLock());
    return sLive;
}
