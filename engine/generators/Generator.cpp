/*
 * Implements the generator's block dispatch and its pitch. render chooses one copy or the detuned
 * copies from the stored spread; each copy sets detune before renderVoice so the variants can read
 * the factor, and detune goes back to 1 afterwards. Each result is ANDed with resultMask.
 * getPlayedNote builds a note number from the current row's parameters, and getPlayedFrequency
 * adds cents and converts the note through the tuning.
 */
#include "engine/generators/Generator.h"

#include <algorithm>
#include <cmath>

#include "framework/Parameter.h"
#include "framework/TuningTable.h"

namespace {

// Detune factor of sub-voice j: 1 + kDetune[j] x spread.
constexpr float kDetune[] = {0.0f, 0.0011f, -0.00117f, -0.00056f, 0.0006f};
static_assert(sizeof(kDetune) / sizeof(kDetune[0]) == Generator_c::kMaxSubVoices);

} // namespace

// With a mask of 0, the default, render and renderDetuned return false whatever the variants
// report.
Generator_c::Generator_c(std::uint8_t mask) : resultMask(mask) {}

void Generator_c::bindGenerator(ModuleHost_i* host)
{
    bind(host, nullptr);
}

void Generator_c::setRenderMode(int mode)
{
    renderMode = mode;
    updateOneWaveCopy();
}

void Generator_c::setMode2(int mode)
{
    mode2 = mode;
}

void Generator_c::setSubVoiceCount(int count)
{
    // Any other count leaves the previous one in place (5 at the start).
    if (count == 3 || count == 5)
        subVoiceCount = count;
}

bool Generator_c::render(int frames)
{
    // A spread at or below 0.001, or a NaN spread, fails this comparison and renders one copy at
    // detune 1.
    if (storedSpread > kMinSpread)
        return renderDetuned(frames, storedSpread);
    detune = 1.0f;
    return (renderVoice(frames, 0) ? 1 : 0) & resultMask;
}

bool Generator_c::renderDetuned(int frames, float spread)
{
    bool result = false;
    for (int j = 0; j < subVoiceCount; ++j) {
        detune = detuneFactor(j, spread);
        // renderVoice comes before ||, so every sub-voice renders even after an earlier one has
        // reported true.
        result = renderVoice(frames, j) || result;
    }
    detune = 1.0f;
    return (result ? 1 : 0) & resultMask;
}

float Generator_c::detuneFactor(int subVoice, float spread) const
{
    if (subVoice < 0 || subVoice >= kMaxSubVoices)
        return 1.0f;
    // Example: sub-voice 1 at spread 10 gives 1 + 0.0011 x 10 = 1.011.
    return 1.0f + kDetune[subVoice] * spread;
}

bool Generator_c::renderVoice(int frames, int subVoice)
{
    switch (renderMode) {
    case kModeWave:
        return renderWave(frames, subVoice);
    case kModeFmByInput:
        return renderWaveFmByInput(frames, subVoice);
    case kModeTimesInput:
        return renderWaveTimesInput(frames, subVoice);
    default:
        return false;
    }
}

int Generator_c::getPlayedNote(int playedKey, int trackPara, int octavePara, int semitonePara) const
{
    if (tuning == nullptr || curRow == nullptr || paras == nullptr)
        return 60;
    const int count = paras->getParaCount();
    // A parameter index outside the set counts as 0, so passing -1 leaves out the octave or the
    // semitone.
    auto value = [&](int p) { return p >= 0 && p < count ? curRow[p].getValue() : 0; };
    // An out-of-range track index means tracking is on.
    const bool track = trackPara < 0 || trackPara >= count || curRow[trackPara].isOn();
    // Example: key 62 with octave -1 and semitone 3 gives 62 - 12 + 3 = 53; with tracking off,
    // fixedNote (24 by default) takes the key's place.
    return (track ? playedKey : fixedNote) + value(octavePara) * kNotesPerOctave + value(semitonePara);
}

float Generator_c::getPlayedFrequency(int playedKey, int trackPara, int octavePara, int semitonePara,
                                      int centPara) const
{
    const int played = getPlayedNote(playedKey, trackPara, octavePara, semitonePara);
    float cents = 0.0f;
    if (curRow != nullptr && paras != nullptr && centPara >= 0 && centPara < paras->getParaCount())
        cents = static_cast<float>(curRow[centPara].getValue());
    // Example: note 60 with 50 cents becomes 60.5.
    const float note = static_cast<float>(played) + cents / 100.0f;
    const float hz = getNoteFreq(note);
    // A table that answers nothing usable (not filled yet) plays equal temperament.
    return hz > 0.0f && std::isfinite(hz) ? hz : EqualTemperament().getFrequency(note);
}
