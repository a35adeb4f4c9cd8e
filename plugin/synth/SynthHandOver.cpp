// The engine handed over between the render and everything else.
//
// The render owns the engine: its voices, the instruments' event queues and
// controller state, the modules' coefficients. A load (a program, a bank, a
// module file, a rate change, a reset) takes the engine over between blocks
// through a LoadingScope: it raises the loading flag, then waits until no
// block, event list or set is in flight; a block or a set checks the flag
// after raising its own counter, so one of the two always sees the other.
// Blocks that come meanwhile render nothing (their MIDI waits in the
// instruments' intake), sets are kept in PendingSets and applied when the
// load ends.
//
// Before the first block after the instance was started no block owns the
// engine, and one thread at a time may run engine work at once (EngineTurn,
// SynthSets.cpp). The first block claims the engine; should it meet such
// work still running, it renders nothing (its events wait for the next block).
#include "foundation/CurrentThread.h"
#include "foundation/ProcessObjects.h"
#include "foundation/SystemTime.h"
#include "plugin/synth/Synth.h"

template <class Busy> bool Synth::waitWhile(Busy busy)
{
    for (std::uint32_t waited = 0; busy(); waited += kWaitStepMs) {
        if (waited >= kWaitLimitMs)
            return false;
        sleepMs(kWaitStepMs);
    }
    return true;
}

bool Synth::waitForRenderIdle()
{
    return waitWhile([this] { return renderCount.load() != 0; });
}

bool Synth::waitForSetsIdle()
{
    return waitWhile([this] { return setsInFlight.load() != 0; });
}

Synth::RenderingHere::RenderingHere(Synth& synth)
    : synth(synth), outer(synth.renderingThread.load(std::memory_order_relaxed))
{
    synth.renderingThread.store(currentThreadId(), std::memory_order_relaxed);
}

Synth::RenderingHere::~RenderingHere()
{
    synth.renderingThread.store(outer, std::memory_order_relaxed);
}

bool Synth::isRenderingHere() const
{
    return renderingThread.load(std::memory_order_relaxed) == currentThreadId();
}

bool Synth::holdsEngine() const
{
    return loadingThread.load(std::memory_order_relaxed) == currentThreadId();
}

Synth::LoadingScope::LoadingScope(Synth& synth) : synth(synth)
{
    if (synth.holdsEngine()) {
        held = true;
        return;
    }
    if (synth.isRenderingHere()) {
        gloLog().log("Synth::LoadingScope", "a load inside a block is refused");
        return;
    }
    synth.userInterfaceLock.lock();
    lockTaken = true;
    const std::uintptr_t me = currentThreadId();
    const bool claimed = waitWhile([&] {
        std::uintptr_t none = 0;
        return !synth.loadingThread.compare_exchange_strong(none, me);
    });
    if (!claimed) {
        gloLog().log("Synth::LoadingScope", "another load did not end in time; this one is refused");
        return;
    }
    raised = true;
    // Blocks and sets raise their counters before they look at the flag.
    if (!waitWhile([&] { return synth.renderCount.load() != 0 || synth.setsInFlight.load() != 0; })) {
        gloLog().log("Synth::LoadingScope", "a block did not end in time; the load is refused");
        return;
    }
    held = true;
}

Synth::LoadingScope::~LoadingScope()
{
    if (raised) {
        if (held)
            synth.applyParkedSets();
        synth.loadingThread.store(0);
        // A set that saw the flag has parked once it is out of flight.
        waitWhile([this] { return synth.setsInFlight.load() != 0; });
        synth.applyParkedSets();
    }
    if (lockTaken)
        synth.userInterfaceLock.unlock();
}

void Synth::applyParkedSets()
{
    int cursor = 0;
    PendingSets::Set set;
    while (pendingSets.take(cursor, set)) {
        if ((set.flags & PendingSets::kModuleSet) == 0) {
            applyPara(set.hostIndex, set.value, (set.flags & PendingSets::kWithUndo) != 0);
            continue;
        }
        const ParaTarget target = lookupPara(set.hostIndex % config.stride);
        if (target.found)
            setModulePara(set.hostIndex, target.module, target.instance, target.para, set.value, true);
    }
}
