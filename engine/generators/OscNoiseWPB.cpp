/*
 * Drives the noise generator: it declares its three parameters, fills and shares one static random
 * table, sets filter coefficients from the sample rate, and renders the chosen colour into the
 * mono output. noteOn clears the noise state, and renderWave picks a kernel from the Mode row on
 * each call. Rendering needs checkReady to have set ready, which requires an amplitude stream,
 * parameters and a rate above 22000 Hz.
 */
#include "engine/generators/OscNoiseWPB.h"

#include <algorithm>

#include "engine/voice/InBuffer2.h"
#include "foundation/Random.h"
#include "framework/ParaRows.h"
#include "framework/ParaSet.h"

namespace {

const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 200),
    onOffRow("OffOn", 1),
    listRow("Mode", "", 0, OscNoiseWPB_c::kModeCount - 1, 5, 0, "WhitePink Brown"),
};
// The row table and the Para enum must stay the same length and in the same order.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == OscNoiseWPB_c::kParaCount);

float sNoiseTable[noise::kTableSize] = {};

} // namespace

float* OscNoiseWPB_c::noiseTable()
{
    return sNoiseTable;
}

void OscNoiseWPB_c::fillNoiseTable(noise::RandomFn rnd)
{
    for (float& x : sNoiseTable)
        x = static_cast<float>(rnd()) * 2.0f / 32767.0f - 1.0f;
}

OscNoiseWPB_c::OscNoiseWPB_c(std::uint8_t mask) : Generator_c(mask), random(morvaRand) {}

void OscNoiseWPB_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
    signal(kUpdateEnabled);
}

void OscNoiseWPB_c::setSampleRate(float fs)
{
    // The negated test also rejects NaN, so rates at or below 10000 Hz keep the old rate and
    // coefficients.
    if (!(fs > kMinCoefRate))
        return;
    Generator_c::setSampleRate(fs);
    coefs = noise::coefsFor(fs);
}

void OscNoiseWPB_c::setAmplitudeStream(const float* amplitude, int ticks)
{
    ampStream = amplitude;
    // A negative count becomes 0, which leaves the module not ready.
    streamTicks = std::max(ticks, 0);
    signal(kUpdateEnabled);
}

void OscNoiseWPB_c::setRandom(noise::RandomFn rnd)
{
    if (rnd != nullptr)
        random = rnd;
}

void OscNoiseWPB_c::checkReady()
{
    Generator_c::checkReady();
    ready = ampStream != nullptr && streamTicks > 0 && paras != nullptr && sampleRate > kMinReadyRate;
}

void OscNoiseWPB_c::noteOn(int newInstance, Note_c newNote, bool takenOver)
{
    if (!ready)
        return;
    Generator_c::noteOn(newInstance, newNote, takenOver);
    if (curRow != nullptr)
        state = noise::State();
}

bool OscNoiseWPB_c::renderWave(int frames, int /*subVoice*/)
{
    float* out = nullptr;
    if (output == nullptr || !ready || curRow == nullptr || !output->getMonoWrite(out)) {
        setRendering(false);
        return false;
    }
    // Limits the frames to the room left in the output, then to the stream's ticks x 8 frames, and
    // never below 0.
    int n = std::min(frames, output->getFrames() - output->getPosition());
    const float* amps = ampStreamOn ? ampStream : nullptr;
    if (amps != nullptr)
        n = std::min(n, streamTicks * kTickFrames);
    n = std::max(n, 0);
    switch (curRow[kMode].getValue()) {
    case kPink:
        noise::renderPink(state, coefs, sNoiseTable, amps, out, n, random);
        break;
    case kBrown:
        noise::renderBrown(state, coefs, sNoiseTable, amps, out, n);
        // Pink gets the random source itself, while brown and white restart their read index here.
        noise::restartNearEnd(state, random);
        break;
    default:
        noise::renderWhite(state, coefs, sNoiseTable, amps, out, n);
        noise::restartNearEnd(state, random);
        break;
    }
    output->commitMono();
    return true;
}
