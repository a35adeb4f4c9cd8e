/*
 * Holds the process-wide tallies behind AudioThreadProbe; each note function adds to its tally
 * only while the calling thread's probing flag, set by Scope and cleared by Pause, is non-zero.
 */
#include "support/AudioThreadProbe.h"

#include <atomic>

namespace {
std::atomic<std::size_t> sAllocations{0};
std::atomic<std::size_t> sWaits{0};
std::atomic<std::size_t> sFileOpens{0};
std::atomic<bool> sCounting{false};
} // namespace

void AudioThreadProbe::reset()
{
    // sCounting is left alone: markCounting sets it once, when the interposers' static object is
    // built.
    sAllocations = 0;
    sWaits = 0;
    sFileOpens = 0;
}

std::size_t AudioThreadProbe::allocations()
{
    return sAllocations.load();
}

std::size_t AudioThreadProbe::waits()
{
    return sWaits.load();
}

std::size_t AudioThreadProbe::fileOpens()
{
    return sFileOpens.load();
}

bool AudioThreadProbe::isCounting()
{
    return sCounting.load();
}

bool AudioThreadProbe::isProbing()
{
    return probing != 0;
}

void AudioThreadProbe::noteAllocation()
{
    if (probing != 0)
        sAllocations.fetch_add(1, std::memory_order_relaxed);
}

void AudioThreadProbe::noteWait()
{
    if (probing != 0)
        sWaits.fetch_add(1, std::memory_order_relaxed);
}

void AudioThreadProbe::noteFileOpen()
{
    if (probing != 0)
        sFileOpens.fetch_add(1, std::memory_order_relaxed);
}

void AudioThreadProbe::markCounting()
{
    sCounting = true;
}
