/*
 * Renders the voice's distortion from a drive stream that has one value per 8 frames. render
 * shapes each step at that step's own amount, and renderSteady shapes every frame at the amount of
 * the stream's first value. Both first bound the work by the buses' room and the stream's length,
 * through beginRun or, for the in-place case, beginSteadyRun. Both commit the output bus's mono
 * write afterwards.
 */
#include "engine/effects/DistSimp2.h"

#include "engine/effects/EffectKernels.h"
#include "engine/voice/InBuffer2.h"
#include "framework/ParaRows.h"

#include <algorithm>

namespace {

constexpr int kTickFrames = 8;

// There is one row per Para, in enum order, and the static_assert below keeps the count equal to
// kParaCount.
const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 200),
    onOffRow("S0 On/Off", 1),
    numericRow("Intense", "%", 0.0f, 0, 100, 2, 0),
    listRow("Type ", "", 0, 2, 6, 0, "Hard  Soft  Modula"),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == DistSimp2_c::kParaCount, "one row per parameter");

} // namespace

void DistSimp2_c::defineParas(ParaSet_c*& classSet, int sets)
{
    // Rows are defined only when createParas reports that it made the set.
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
}

float DistSimp2_c::getOutputValue(int which) const
{
    return which == 0 && curRow != nullptr ? curRow[kIntense].getFloat() : 0.0f;
}

void DistSimp2_c::setDriveStream(const float* drive, int ticks)
{
    driveStream = drive;
    // A negative tick count gives zero frames, and 16 ticks allow 128 frames.
    streamFrames = std::max(ticks, 0) * kTickFrames;
}

bool DistSimp2_c::beginRun(int frames, Run& run)
{
    if (paras == nullptr || driveStream == nullptr || input == nullptr || output == nullptr ||
        !output->getMonoWrite(run.out) || !input->getMonoRead(run.in, true)) {
        setRendering(false);
        return false;
    }
    // Mostly in place: the input is the output bus.
    int room = std::min(frames, output->getFrames() - output->getPosition());
    // An input that is not the output also bounds the room by its own remaining frames.
    if (input != output)
        room = std::min(room, input->getFrames() - input->getPosition());
    // The result is never negative and never exceeds what the drive stream covers.
    run.frames = std::max(0, std::min(room, streamFrames));
    return true;
}

bool DistSimp2_c::render(int frames)
{
    Run run;
    if (!beginRun(frames, run))
        return false;
    distortBlock(run.in, run.out, driveStream, run.frames);
    output->commitMono();
    return true;
}

bool DistSimp2_c::renderSteady(int frames)
{
    Run run;
    if (!beginSteadyRun(frames, run))
        return false;
    // At zero frames nothing is shaped and driveStream[0] is not read, yet the output is still
    // committed.
    if (run.frames > 0)
        distortBlockAtAmount(run.in, run.out, steadyAmountOf(driveStream[0]), run.frames);
    output->commitMono();
    return true;
}

// In place on a bus of narrow content (the voice's filter bus), the write
// is where the read would be: one access to the bus.
inline bool DistSimp2_c::beginSteadyRun(int frames, Run& run)
{
    InBuffer2_c* bus = output;
    // A bus that is not in place or not narrow takes the general path, with its separate input and
    // output checks.
    if (!shapesInPlace(bus))
        return beginRun(frames, run);
    bus->getMonoWrite(run.out);
    run.in = run.out;
    run.frames = std::max(0, std::min(std::min(frames, bus->getFrames() - bus->getPosition()), streamFrames));
    return true;
}
