/*
 * Drives the voice LFO. Every piece handed to the voice comes from lfoEmit, which multiplies the
 * waveform state inherited from LFOSimp_c by the gain envelope in gain. process advances whichever
 * of the two has run out. Note events restart waveform, phase and gain, and setRateMod rescales
 * the running segment in place.
 */
#include "engine/modulators/LFO.h"

#include "engine/modulators/NoteLength.h"
#include "framework/ParaRows.h"
#include "framework/ParaSet.h"

#include <algorithm>
#include <cmath>

namespace {
const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 200),
    onOffRow("S0 On/Off", 1),
    listRow("Waveform", "", 0, kLfoWaveCount - 1, 6, kLfoTriangle, kLfoWaveList),
    numericRow("Frequency", "Hz", 4.0f, 1, 3200, 2, 100),
    onOffRow("Sync", 1),
    listRow("Frequency", "Notes", kNoteLengthOff, kNoteLengthLast, kNoteLengthWidth, 7, kNoteLengthListCentredOff),
    numericRow("Delay", "sec", 4.0f, 0, 10000, 3, 0, 4),
    numericRow("Attack", "sec", 4.0f, 0, 10000, 3, 0, 4),
    infiniteMax(numericRow("Decay", "sec", 4.0f, 0, 10001, 3, 10001, 4)),
    undefinedRow(),
    numericRow("Symmetry", "%", 0.0f, 4, 96, 2, 50),
    numericRow("Phase", "%", 0.0f, 0, 99, 2, 0),
    numericRow("KeyTrack", "%", 0.0f, -100, 100, 0, 0),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == LFO_c::kParaCount);

constexpr float kRateModStep = 0.001f;
constexpr float kTakeBackLimit = 1.0001f;
constexpr float kRescaleLimit = 2.05f;
} // namespace

void LFO_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
}

void LFO_c::noteEvent(int instance, Note_c note, bool takenOver, bool legato)
{
    if (bound && takenOver && !legato) {
        // The ticks the voice has not consumed yet go back to the waveform.
        const int unconsumed = std::max(*countCell, 0);
        wave.ticksLeft += unconsumed;
        wave.level = std::clamp(wave.level - unconsumed * wave.slope, -kTakeBackLimit, kTakeBackLimit);
    }
    Modulator_c::noteEvent(instance, note, takenOver, legato);
    if (!curRow || !bound)
        return;
    restartWave(takenOver, legato);
    // A legato note on a taken-over voice changes nothing more and writes no cells.
    if (takenOver && legato)
        return;
    if (!takenOver) {
        if (!isRandomWave(wave.wave))
            positionAt(para(kPhase).getFloat());
        // A fresh voice starts from gain 0. A taken-over voice keeps its gain, which the delay
        // stage (target 0) then moves down.
        gain.gain = 0.0f;
    }
    setEnvStage(0);
    emit();
}

void LFO_c::process()
{
    if (!bound)
        return;
    if (!curRow) {
        writeStep(0.0f, kNoFurtherSegment);
        return;
    }
    // Both can run out on the same tick, because lfoEmit ends a piece where the first of them
    // ends.
    if (gain.ticksLeft <= 0)
        setEnvStage(gain.stage + 1);
    if (wave.ticksLeft <= 0)
        nextSegment();
    emit();
}

void LFO_c::setPhase(float x)
{
    positionAt(x);
    gain.gain = 1.0f;
    gain.slope = 0.0f;
    gain.ticksLeft = kNoFurtherSegment;
    emit();
}

void LFO_c::setRateMod(float r)
{
    if (std::fabs(r - wave.rateMod) < kRateModStep)
        return;
    wave.slope = std::clamp(wave.slope, -1.0f, 1.0f);
    gain.slope = std::clamp(gain.slope, -1.0f, 1.0f);
    const int unconsumed = bound ? std::max(*countCell, 0) : 0;
    // As in a take-over, the unused part of the last piece goes back to the waveform and to any
    // timed gain stage before the rate changes.
    if (unconsumed != 0) {
        wave.ticksLeft += unconsumed;
        if (gain.ticksLeft != kNoFurtherSegment)
            gain.ticksLeft += unconsumed;
        wave.level = std::clamp(wave.level - unconsumed * wave.slope, -kRescaleLimit, kRescaleLimit);
        gain.gain = std::clamp(gain.gain - unconsumed * gain.slope, -kRescaleLimit, kRescaleLimit);
    }
    // Only the waveform is rescaled; the gain stage times stay as they were.
    lfoRescale(wave, r);
    emit();
}

void LFO_c::setEnvStage(int s)
{
    LfoGainTimes times;
    if (curRow) {
        const int paraOf[3] = {kDelay, kAttack, kDecay};
        for (int i = 0; i < 3; ++i)
            times.ticks[i] = clampTicks(para(paraOf[i]).getFloat() * tickRate());
        times.decayHolds = para(kDecay).isInfinite();
    }
    lfoSetGainStage(gain, times, s);
}

void LFO_c::emit()
{
    if (bound)
        writeCells(lfoEmit(wave, gain));
}
