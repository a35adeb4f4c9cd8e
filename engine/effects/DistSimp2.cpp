#include "engine/effects/DistSimp2.h"

#include "engine/effects/EffectKernels.h"
#include "engine/voice/InBuffer2.h"
#include "framework/ParaRows.h"

#include <algorithm>

namespace {

constexpr int kTickFrames = 8;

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
    streamFrames = std::max(ticks, 0) * kTickFrames;
}

bool DistSimp2_c::render(int frames)
{
    float* out = nullptr;
    float* in = nullptr;
    if (paras == nullptr || driveStream == nullptr || input == nullptr || output == nullptr ||
        !output->getMonoWrite(out) || !input->getMonoRead(in, true)) {
        setRendering(false);
        return false;
    }
    // Mostly in place: the input is the output bus.
    int room = std::min(frames, output->getFrames() - output->getPosition());
    if (input != output)
        room = std::min(room, input->getFrames() - input->getPosition());
    distortBlock(in, out, driveStream, std::max(0, std::min(room, streamFrames)));
    output->commitMono();
    return true;
}
