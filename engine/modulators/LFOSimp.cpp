/*
 * Implements the plain LFO. Note events and phase setting place the waveform state through the
 * LfoShape functions. Each time the voice uses up a segment, process reads the voice's cells back
 * into that state and starts the next segment. That segment is the next breakpoint of the chosen
 * waveform or the next entry of the instance's 256-byte random table. clock() turns the current
 * rate, symmetry and time factors into ticks per cycle for every segment.
 */
#include "engine/modulators/LFOSimp.h"

#include "engine/modulators/NoteLength.h"
#include "foundation/Random.h"
#include "framework/ParaRows.h"
#include "framework/ParaSet.h"
#include "framework/SafeDivide.h"

#include <algorithm>

namespace {
const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 200),
    onOffRow("S0 On/Off", 1),
    listRow("Waveform", "", 0, kLfoWaveCount - 1, 6, kLfoTriangle, kLfoWaveList),
    numericRow("Frequency", "Hz", 4.0f, 1, 3200, 2, 100),
    onOffRow("Sync", 1),
    listRow("Frequency", "Notes", kNoteLengthOff, kNoteLengthLast, kNoteLengthWidth, kNoteLengthOff, kNoteLengthList),
    numericRow("Unused", "", 0.0f, 0, 96, 0, 0),
    numericRow("Reserve", "", 0.0f, 0, 1, 0, 0),
    numericRow("Reserve", "", 0.0f, 0, 1, 0, 0),
    numericRow("Unused", "", 0.0f, 0, 1, 0, 0),
    numericRow("Symmetry", "%", 0.0f, 4, 96, 2, 50),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == LFOSimp_c::kParaCount);

constexpr double kMinSyncTempo = 6.0;
constexpr double kRandomRateShare = 0.03125;
} // namespace

LFOSimp_c::LFOSimp_c()
{
    // Each instance fills its own table. The random waveforms step through it cyclically.
    for (std::uint8_t& b : randomTable)
        b = static_cast<std::uint8_t>(morvaRand() & 0xFF);
}

void LFOSimp_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
}

bool LFOSimp_c::paraChanged(int set, int p)
{
    const bool result = Modulator_c::paraChanged(set, p);
    // p == -1 is checked as well. Sync off clears the note value and turns the switch back on, so
    // "Sync" acts as a return to the Hz rate.
    if ((p == -1 || p == kSync) && paras && paras->isValidSet(set) && !paras->isOn(set, kSync)) {
        setValue(set, kNoteValue, kNoteLengthOff);
        setValue(set, kSync, 1);
    }
    return result;
}

double LFOSimp_c::getRate(int instance)
{
    if (!paras || tickRate() <= 0.0)
        return 0.0;
    const Parameter_c* row = paras->getParas(instance);
    if (!row)
        return 0.0;
    double rate = row[kFrequency].getFloat();
    const int noteValue = row[kNoteValue].getValue();
    // A note value above Off replaces Hz with tempo / (60 x beats), e.g. one beat at 120 bpm is 2
    // Hz. Dividing by tickRate gives cycles per tick.
    if (noteValue > kNoteLengthOff)
        rate = safeDivideD(tempo(), 60.0 * noteLengthBeats(noteValue));
    if (isRandomWave(row[kWaveform].getValue()))
        rate *= kRandomRateShare;
    return std::max(rate, 0.0) / tickRate();
}

double LFOSimp_c::currentRate() const
{
    if (!curRow)
        return 0.0;
    const int noteValue = para(kNoteValue).getValue();
    const double t = tempo();
    // Below 6 bpm the tempo is ignored and the Hz rate applies.
    if (noteValue > kNoteLengthOff && t >= kMinSyncTempo)
        return t / (60.0 * noteLengthBeats(noteValue));
    return para(kFrequency).getFloat();
}

LfoClock LFOSimp_c::clock() const
{
    LfoClock c;
    c.cycleTicks = safeDivideD(tickRate(), currentRate());
    c.symmetry = curRow ? para(kSymmetry).getFloat() : 0.5f;
    c.timeFactor = pitchTimeFactor * velocityTimeFactor;
    return c;
}

void LFOSimp_c::nextSegment()
{
    // The waveform is re-read at every segment, so a change takes effect at the next boundary. An
    // index past the last point wraps inside lfoStartSegment.
    wave.wave = para(kWaveform).getValue();
    if (isRandomWave(wave.wave))
        lfoNextRandom(wave, clock(), randomTable, wave.wave == kLfoSampleHold);
    else
        lfoStartSegment(wave, clock(), wave.index + 1);
}

void LFOSimp_c::restartWave(bool takenOver, bool legato)
{
    // Legato returns right after this, so the segment in progress continues.
    if (!takenOver)
        wave.level = 0.0f;
    if (legato)
        return;
    pitchTimeFactor = 1.0f;
    velocityTimeFactor = 1.0f;
    wave.ticksLeft = 0;
    wave.slope = 0.0f;
    wave.wave = para(kWaveform).getValue();
    if (isRandomWave(wave.wave)) {
        wave.randomPos = morvaRand() & 0xFF;
        lfoNextRandom(wave, clock(), randomTable, wave.wave == kLfoSampleHold);
    } else {
        lfoStartSegment(wave, clock(), 0);
    }
}

void LFOSimp_c::noteEvent(int instance, Note_c note, bool takenOver, bool legato)
{
    Modulator_c::noteEvent(instance, note, takenOver, legato);
    if (!curRow || !bound)
        return;
    restartWave(takenOver, legato);
    if (!takenOver)
        writeWaveCells();
}

void LFOSimp_c::process()
{
    if (!bound)
        return;
    if (!curRow) {
        writeStep(0.0f, kNoFurtherSegment);
        return;
    }
    // The voice has moved the value since the segment was handed out. Reading its cells back makes
    // the next segment start where the voice is.
    wave.ticksLeft = *countCell;
    wave.level = *valueCell;
    wave.slope = *stepCell;
    nextSegment();
    writeWaveCells();
}

void LFOSimp_c::positionAt(float x)
{
    if (!curRow)
        return;
    x = std::clamp(x, 0.0f, 1.0f);
    wave.wave = para(kWaveform).getValue();
    // Noise interpolates within a table entry; sample-and-hold starts on the next entry's value.
    if (isRandomWave(wave.wave))
        lfoRandomPhase(wave, clock(), randomTable, x, wave.wave == kLfoNoise);
    else
        lfoFindPhase(wave, clock(), x);
}

void LFOSimp_c::setPhase(float x)
{
    positionAt(x);
    if (bound && curRow)
        writeWaveCells();
}

void LFOSimp_c::rescaleRate(float r)
{
    lfoRescale(wave, r);
    if (bound)
        writeWaveCells();
}

void LFOSimp_c::writeWaveCells()
{
    // The count is at least 1 even when the state has no ticks left.
    writeCells({wave.level, wave.slope, std::max(1, wave.ticksLeft)});
}
