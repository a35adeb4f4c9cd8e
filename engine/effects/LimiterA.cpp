/*
 * Wraps a stereo limiter state with bus handling. takeBlock fetches the input and output channels
 * and the frame count, then kernel functions remove the offset and limit the peaks. process does a
 * whole block in one call. beginFollowing, followTo and finishFollowing split the same work,
 * removing the offset over frames as they are written, with Block.done marking progress, and
 * limiting the whole block at the end.
 */
#include "engine/effects/LimiterA.h"

#include "engine/voice/InBuffer2.h"
#include "framework/ParaRows.h"

#include <algorithm>

namespace {

const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 200),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == LimiterA_c::kParaCount, "one row per parameter");

} // namespace

void LimiterA_c::setSampleRate(float fs)
{
    VariatorInst_c::setSampleRate(fs);
    state.release = limiterRelease(fs);
    state.offsetCoef = limiterOffsetCoef(fs);
}

void LimiterA_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
}

void LimiterA_c::resetSelf()
{
    limiterReset(state);
}

void LimiterA_c::noteOn(int noteInstance, Note_c newNote, bool takenOver)
{
    VariatorInst_c::noteOn(noteInstance, newNote, takenOver);
    resetSelf();
}

bool LimiterA_c::process(int frames)
{
    if (!takeBlock(frames))
        return false;
    limitBlock(state, block.inL, block.inR, block.outL, block.outR, block.frames);
    output->commitStereo();
    return true;
}

bool LimiterA_c::takeBlock(int frames)
{
    // The block is cleared first, so a failed take leaves valid false, and followTo and
    // finishFollowing then do nothing.
    block = Block{};
    if (input == nullptr || output == nullptr || !output->getStereoWrite(block.outL, block.outR) ||
        !input->getStereoRead(block.inL, block.inR)) {
        setRendering(false);
        return false;
    }
    const int room = std::min(output->getFrames() - output->getPosition(), input->getFrames() - input->getPosition());
    // For example, 300 frames with 256 frames of room give 256; negative frames give 0.
    block.frames = std::clamp(frames, 0, room);
    block.valid = true;
    return true;
}

void LimiterA_c::beginFollowing(int frames)
{
    // The stage before writes the input as stereo content into the channels
    // a stereo read names before it writes (an empty bus reads as stereo),
    // so the buses are taken at once.
    takeBlock(frames);
}

void LimiterA_c::followTo(int end)
{
    if (!block.valid)
        return;
    // Ends past the block are clamped, and an end not beyond done does nothing, so only new frames
    // have their offset removed.
    end = std::min(end, block.frames);
    if (end > block.done) {
        removeOffset(state, block.inL, block.inR, block.outL, block.outR, block.done, end);
        block.done = end;
    }
}

bool LimiterA_c::finishFollowing()
{
    // Any frames not yet followed get their offset removed before limiting.
    followTo(block.frames);
    if (!block.valid)
        return false;
    // The limiting reads the output channels, which already hold the offset-free samples.
    limitOffsetFree(state, block.outL, block.outR, block.frames);
    output->commitStereo();
    return true;
}
