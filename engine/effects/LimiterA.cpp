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
    float* inL = nullptr;
    float* inR = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
    if (input == nullptr || output == nullptr || !output->getStereoWrite(outL, outR) ||
        !input->getStereoRead(inL, inR)) {
        setRendering(false);
        return false;
    }
    const int room = std::min(output->getFrames() - output->getPosition(), input->getFrames() - input->getPosition());
    limitBlock(state, inL, inR, outL, outR, std::clamp(frames, 0, room));
    output->commitStereo();
    return true;
}
