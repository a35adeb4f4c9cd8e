/*
 * Implements the harness: the fake host counts calls and keeps the last part and parameter,
 * EqualTuning maps notes in equal temperament, and renderMono and renderStereo play a render
 * callback block by block into vectors. Each block begins the bus, renders, rewinds the bus's
 * position, then copies its content out.
 */
#include "engine/support/EngineHarness.h"

#include <algorithm>
#include <cmath>

#include "foundation/FloatMode.h"

namespace enginetest {

void FakeModuleHost::routeEvent(Part_c* part, int)
{
    ++routeEvents;
    lastPart = part;
}

void FakeModuleHost::notifyParaChange(int, int, Part_c* part, int para)
{
    ++paraChanges;
    lastPart = part;
    lastPara = para;
}

void FakeModuleHost::redrawModulePara(Part_c* part, int, int para)
{
    ++redraws;
    lastPart = part;
    lastPara = para;
}

float EqualTuning::getFrequency(float note) const
{
    // Note 69 gives a4 and every 12 notes double it: note 81 at 440 Hz gives 880 Hz.
    return a4 * std::exp2((note - 69.0f) / 12.0f);
}

TestBus::TestBus(int channels, int frames, const char* name)
{
    // The bus starts from a zero block and is begun at once, so it is ready before the first
    // render.
    initOwned(name, frames, channels, InBuffer2_c::zeroBlock());
    beginBlock(frames);
}

namespace {

void renderBlocks(InBuffer2_c& bus, int frames, const std::function<void(int)>& render, int blockFrames,
                  const std::function<void(int)>& collect)
{
    // Held for the whole loop and released on return.
    ScopedFlushToZero ftz;
    // Keeps a block within 1 and the bus's frames, so it never overruns the bus and a zero or
    // negative size cannot stall the loop.
    blockFrames = std::clamp(blockFrames, 1, bus.getFrames());
    for (int done = 0; done < frames;) {
        const int n = std::min(blockFrames, frames - done);
        bus.beginBlock(n);
        render(n);
        // Rewound so collect reads from the block's start.
        bus.resetPosition();
        collect(n);
        done += n;
    }
}

} // namespace

std::vector<float> renderMono(InBuffer2_c& bus, int frames, const std::function<void(int)>& render, int blockFrames)
{
    std::vector<float> out;
    // Negative frames reserve nothing, and the loop then does not run.
    out.reserve(static_cast<std::size_t>(std::max(frames, 0)));
    renderBlocks(bus, frames, render, blockFrames, [&](int n) {
        float* data = nullptr;
        // Empty content or a failed mono read appends silence, so the output keeps one value per
        // frame.
        if (bus.getContent() == InBuffer2_c::Content::none || !bus.getMonoRead(data, true)) {
            out.insert(out.end(), static_cast<std::size_t>(n), 0.0f);
            return;
        }
        out.insert(out.end(), data, data + n);
    });
    return out;
}

StereoSignal renderStereo(InBuffer2_c& bus, int frames, const std::function<void(int)>& render, int blockFrames)
{
    StereoSignal out;
    const std::size_t total = static_cast<std::size_t>(std::max(frames, 0));
    out.left.reserve(total);
    out.right.reserve(total);
    renderBlocks(bus, frames, render, blockFrames, [&](int n) {
        const std::size_t at = out.left.size();
        // Both sides grow with zeros first, because addTo adds into them.
        out.left.resize(at + static_cast<std::size_t>(n), 0.0f);
        out.right.resize(at + static_cast<std::size_t>(n), 0.0f);
        bus.addTo(out.left.data() + at, out.right.data() + at, n);
    });
    return out;
}

void ControlStream::fill(float value)
{
    std::fill(std::begin(values), std::end(values), value);
}

} // namespace enginetest
