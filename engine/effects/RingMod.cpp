/*
 * Connects the ring modulator's parameters, note events and buses to the shared kernel
 * ringModBlock. setStreams stores the level and mix streams and signals an update, and checkReady
 * turns ready on only once both streams exist and at least one tick is given. process then picks
 * mono or stereo, fetches the read and write pointers, limits the frame count and commits the
 * output. noteOn resets the kernel state for a fresh voice.
 */
#include "engine/effects/RingMod.h"

#include "engine/voice/InBuffer2.h"
#include "framework/ParaRows.h"

#include <algorithm>

namespace {

// One stream value covers 8 frames, so a stream of ticks values lasts ticks x 8 frames.
constexpr int kTickFrames = 8;

const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 200),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == RingMod_c::kParaCount, "one row per parameter");

bool isStereo(const InBuffer2_c* bus)
{
    return bus != nullptr && bus->getContent() == InBuffer2_c::Content::stereo;
}

int room(const InBuffer2_c& bus)
{
    return bus.getFrames() - bus.getPosition();
}

} // namespace

void RingMod_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
}

void RingMod_c::noteOn(int noteInstance, Note_c newNote, bool takenOver)
{
    VariatorTone_c::noteOn(noteInstance, newNote, takenOver);
    // A taken-over voice keeps its running state and carries on; only a fresh note with a current
    // row starts from a default RingModState.
    if (curRow != nullptr && !takenOver)
        state = RingModState{};
}

void RingMod_c::checkReady()
{
    VariatorTone_c::checkReady();
    ready = levelStream != nullptr && mixStream != nullptr && streamTicks > 0;
}

void RingMod_c::setStreams(const float* level, const float* mix, int ticks)
{
    levelStream = level;
    mixStream = mix;
    // A negative tick count counts as none, so checkReady leaves the effect not ready.
    streamTicks = std::max(ticks, 0);
    signal(kUpdateEnabled);
}

bool RingMod_c::process(int frames)
{
    // The rendering flag stays raised for the whole call and is put back on every return path, the
    // early false returns included.
    RenderingScope scope(*this);
    if (!ready || input == nullptr || input2 == nullptr || output == nullptr)
        return false;
    const int channels = isStereo(input) || isStereo(input2) ? 2 : 1;
    float* a[2] = {};
    float* b[2] = {};
    float* out[2] = {};
    const bool have = channels == 2 ? input->getStereoRead(a[0], a[1]) && input2->getStereoRead(b[0], b[1]) &&
                                          output->getStereoWrite(out[0], out[1])
                                    : input->getMonoRead(a[0], true) && input2->getMonoRead(b[0], true) &&
                                          output->getMonoWrite(out[0]);
    if (!have)
        return false;
    // Example: 256 frames and 16 ticks give 128 stream frames; if a bus has room for only 100, n
    // is 100. max with 0 keeps a bus past its end from giving a negative count.
    const int n =
        std::max(0, std::min({frames, streamTicks * kTickFrames, room(*input), room(*input2), room(*output)}));
    const float* const as[2] = {a[0], a[1]};
    const float* const bs[2] = {b[0], b[1]};
    ringModBlock(state, channels, as, bs, out, levelStream, mixStream, n);
    if (channels == 2)
        output->commitStereo();
    else
        output->commitMono();
    return true;
}
