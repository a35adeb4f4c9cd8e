/*
 * Implements the attack-decay-sustain/fade-release envelope on top of Envelope_c. noteEvent sets
 * the time factors and enters the attack through setStage. setStage computes the stage's target
 * and tick count and writes to the voice's cells either one straight step or the first segment of
 * a curve. Each time the voice uses up a segment, process hands out the next curve segment or
 * moves to the next stage. noteOff jumps to the release, and end zeroes the cells and sets
 * finished.
 */
#include "engine/modulators/EnvADSFR.h"

#include "framework/ParaRows.h"
#include "framework/ParaSet.h"
#include "framework/SafeDivide.h"

#include <algorithm>
#include <cmath>

namespace {
const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 200),
    numericRow("A Time", "sec", 4.0f, 1, 10000, 3, 1),
    numericRow("D Time", "sec", 4.0f, 1, 10000, 3, 1),
    numericRow("S Level", "", 2.0f, 0, 1000, 3, 1000),
    numericRow("F Time", "", 0.0f, -1000, 1000, 2, 0),
    numericRow("R Time", "sec", 4.0f, 1, 10000, 3, 1),
    numericRow("Pitch Scal", "%", 0.0f, -100, 100, 0, 0),
    numericRow("Veloc.Scal", "%", 0.0f, -100, 100, 0, 0),
    onOffRow("Velocity Attack", 1),
    onOffRow("Log Decay", 1),
    numericRow("A c", "", 0.0f, 15, 185, 2, 71),
    numericRow("D c", "", 0.0f, 15, 185, 2, 33),
    numericRow("F c", "", 0.0f, 15, 185, 2, 90),
    numericRow("R c", "", 0.0f, 15, 185, 2, 33),
    onOffRow("Sync", 0),
    numericRow("ASync", "16th", 0.0f, 0, 9600, 2, 100),
    numericRow("DSync", "16th", 0.0f, 0, 9600, 2, 100),
    numericRow("FSync", "16th", 0.0f, -9600, 9600, 2, 0),
    numericRow("RSync", "16th", 0.0f, 0, 9600, 2, 100),
};
// Code indexes rows by position (kASync + s, kAc + s), so the rows must keep the Para enum's
// order, with the sync rows and the curve rows each in stage order.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == EnvADSFR_c::kParaCount);

constexpr double kHoldingFadeSeconds = 99999.0;
constexpr double kFadeSpan = 10.01;           // "F Time" -10..10: 0.01 s at either end
constexpr double kSixteenthsPerMinute = 15.0; // 60 s / 4 sixteenths per beat
constexpr float kShapeAmount = 0.5f;
constexpr float kSilent = 0.0001f;
constexpr float kMinTimeFactor = 1e-7f;
constexpr float kMaxTimeFactor = 1e6f;
} // namespace

void EnvADSFR_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
}

void EnvADSFR_c::noteEvent(int instance, Note_c note, bool takenOver, bool legato)
{
    Envelope_c::noteEvent(instance, note, takenOver, legato);
    if (!curRow || !bound)
        return;
    // Positive "Pitch Scal" makes higher notes shorter.
    pitchTimeFactor = applyPitch(1.0f, -para(kPitchScal).getFloat() * 0.01f);
    // Clamped because stageSeconds divides the attack time by this factor, so the factor must stay
    // above 0 and finite.
    velocityTimeFactor =
        std::clamp(applyVelocity(1.0f, para(kVelocScal).getFloat() * 0.01f), kMinTimeFactor, kMaxTimeFactor);
    // A taken-over voice keeps its level, so the new attack starts from there instead of from 0.
    if (!takenOver)
        *valueCell = 0.0f;
    // A legato note keeps the running stage and its segments, because Envelope_c::noteEvent clears
    // the table only for non-legato notes.
    if (!legato) {
        finished = false;
        setStage(kAttack);
    }
}

void EnvADSFR_c::noteOff(int instance, Note_c note)
{
    Envelope_c::noteOff(instance, note);
    if (!bound)
        return;
    if (finished) {
        writeCount(kNoFurtherSegment);
        return;
    }
    // A quick stop runs to its end: the voice is being taken for another note.
    if (stage == kQuickStop)
        return;
    // Only a release from the attack or the decay counts as early. setStage then treats it as a
    // release from 1 that is entered at the current level.
    releasedEarly = stage < kSustain;
    setStage(kRelease);
}

void EnvADSFR_c::process()
{
    if (!bound)
        return;
    // In a quick stop (99), remaining curve segments are not continued, and the envelope ends
    // below.
    if (curRow && para(kLogDecay).isOn() && stage < 90 && nextSegment())
        return;
    if (stage == kAttack || stage == kDecay) {
        setStage(stage + 1);
    } else if (stage == kSustain) {
        // The fade or hold ran out. The level stays with no further segment, and a level that has
        // faded to silence ends the envelope.
        writeStep(0.0f, kNoFurtherSegment);
        if (std::fabs(cellValue()) < kSilent)
            end();
    } else {
        end();
    }
}

void EnvADSFR_c::setStage(int s)
{
    if (!bound)
        return;
    // The real level is kept here because an early release overwrites the value cell with 1, so
    // the step and any curve are computed as for a release from 1.
    const float saved = cellValue();
    stage = s;
    const bool early = s == kRelease && releasedEarly;
    if (early)
        *valueCell = 1.0f;
    const float value = cellValue();
    stageTarget = stageTargetOf(s);
    int ticks = stageTicks(s);
    // A sustain that starts silent (e.g. "S Level" 0) and does not fade up would hold 0 forever,
    // so the envelope ends at once.
    if (s == kSustain && std::fabs(value) < kSilent && fadeDirection() <= 0) {
        end();
        return;
    }
    if (ticks < 1) {
        // Times not known yet: no step over zero ticks, straight to the target.
        writeCells(lineTo(value, stageTarget, 0));
        return;
    }
    float step = safeDivide(stageTarget - value, static_cast<float>(ticks));
    const bool curved = curRow && para(kLogDecay).isOn() && buildCurve(stageTarget, ticks, stageCurve(s));
    if (curved) {
        step = segments.now().step;
        ticks = segments.now().ticks;
    }
    if (early) {
        if (curved) {
            enterAtLevel(saved);
            return;
        }
        // A release from below 1 falls with the slope of a release from 1.
        *valueCell = saved;
        // Example: a full release of 1000 ticks has step -0.001. From 0.4 it takes 400 ticks at
        // that step and so still reaches 0.
        ticks = std::max(1, static_cast<int>(ticks * saved));
    }
    writeStep(step, ticks);
}

int EnvADSFR_c::stageTicks(int s)
{
    if (!curRow || s < 0 || tickRate() <= 0.0)
        return 0;
    if (s > kRelease)
        return kNoFurtherSegment;
    return std::max(1, clampTicks(stageSeconds(s) * tickRate()));
}

double EnvADSFR_c::stageSeconds(int s)
{
    // Synced time is sixteenths x 15 / tempo, e.g. 4 sixteenths at 120 bpm give 0.5 s. The sign of
    // "FSync" only chooses the fade direction, and "FSync" 0 gives 0 s, which stageTicks raises to
    // one tick.
    if (para(kSync).isOn())
        return std::fabs(para(kASync + s).getFloat()) * kSixteenthsPerMinute * safeDivideD(1.0, tempo());
    const float p = pitchTimeFactor;
    float t = 0.0f;
    switch (s) {
    case kAttack:
        // Velocity scaling divides the attack time but multiplies the other times. Shaping by
        // modulation state 0 with amount 0.5 turns m = 1 into about a quarter of the time.
        t = safeDivide(para(kATime).getFloat(), velocityTimeFactor) * p;
        shapeDown(t, 0, kShapeAmount);
        break;
    case kDecay:
        // With "Velocity Attack" on, the factor stays 1 for the fade and release of this note,
        // until the next note event recomputes it.
        if (para(kVelocityAttack).isOn())
            velocityTimeFactor = 1.0f;
        t = velocityTimeFactor * p * para(kDTime).getFloat();
        shapeDown(t, 1, kShapeAmount);
        break;
    case kSustain:
        // getValue is the raw value, so "F Time" 0 holds for 99999 s. Otherwise ±5 fades in 10.01
        // - 5 = 5.01 s before the time factors, and ±10 fades in 0.01 s.
        if (para(kFTime).getValue() == 0)
            return kHoldingFadeSeconds;
        return (kFadeSpan - std::fabs(para(kFTime).getFloat())) * velocityTimeFactor * p;
    default:
        t = velocityTimeFactor * p * para(kRTime).getFloat();
        shapeDown(t, 2, kShapeAmount);
        break;
    }
    return t;
}

int EnvADSFR_c::fadeDirection() const
{
    if (!curRow)
        return 0;
    // Above 0 fades up to 1, below 0 fades down to 0, and 0 holds at "S Level".
    return para(para(kSync).isOn() ? kFSync : kFTime).getValue();
}

float EnvADSFR_c::stageTargetOf(int s) const
{
    const float sustain = curRow ? para(kSLevel).getFloat() : 0.0f;
    switch (s) {
    case kAttack:
        return 1.0f;
    case kDecay:
        return sustain;
    case kSustain: {
        const int direction = fadeDirection();
        return direction > 0 ? 1.0f : direction < 0 ? 0.0f : sustain;
    }
    default:
        return 0.0f;
    }
}

float EnvADSFR_c::stageCurve(int s) const
{
    if (s < kAttack || s > kRelease)
        return 1.0f;
    return para(kAc + s).getFloat();
}

void EnvADSFR_c::end()
{
    // finished stays set until the next non-legato note event clears it; noteOff then only repeats
    // the final count.
    stage = kEnded;
    segments.clear();
    writeCells({0.0f, 0.0f, kNoFurtherSegment});
    finished = true;
}
