/*
 * Keeps, per voice slot, the instrument that a stolen voice fades for and the note waiting for
 * that slot, with a running count of fading slots. startFade counts a slot only when it was not
 * fading, and endFade only when it was, so fades stays equal to the number of fading entries.
 * Every call ignores a slot out of range.
 */
#include "plugin/synth/StolenVoices.h"

#include <utility>

std::array<int, VoiceTable_c::kCapacity> StolenVoices::filled()
{
    std::array<int, VoiceTable_c::kCapacity> none;
    none.fill(kNone);
    return none;
}

void StolenVoices::clear()
{
    fading.fill(kNone);
    waiting.fill(WaitingNote{});
    fades = 0;
}

void StolenVoices::startFade(int slot, int instrument)
{
    if (!inRange(slot) || instrument == kNone)
        return;
    int& owner = fading[static_cast<std::size_t>(slot)];
    // A new fade on a slot that already fades only changes its owner; it is not counted twice.
    fades += owner == kNone ? 1 : 0;
    owner = instrument;
}

void StolenVoices::endFade(int slot)
{
    if (!isFading(slot))
        return;
    fading[static_cast<std::size_t>(slot)] = kNone;
    --fades;
}

void StolenVoices::swapFades(int a, int b)
{
    if (inRange(a) && inRange(b))
        std::swap(fading[static_cast<std::size_t>(a)], fading[static_cast<std::size_t>(b)]);
}

void StolenVoices::wait(int slot, const WaitingNote& note)
{
    if (inRange(slot))
        waiting[static_cast<std::size_t>(slot)] = note;
}

bool StolenVoices::takeWaiting(int slot, WaitingNote& out)
{
    if (!isWaiting(slot))
        return false;
    out = waiting[static_cast<std::size_t>(slot)];
    cancelWaiting(slot);
    return true;
}

void StolenVoices::cancelWaiting(int slot)
{
    if (inRange(slot))
        waiting[static_cast<std::size_t>(slot)] = WaitingNote{};
}
