/*
 * RampGlide_c's parameter table and glide ramp. noteEvent runs first: it resets the cells, picks
 * the start offset from the mode and the previous key (or a given frequency ratio), and stores the
 * glide time. startRamp then lays a straight or curved path from that offset to 0, and process
 * walks the curve's segments until it ends. Each segment also writes the progress cell, so the
 * voice's note values follow the same shape.
 */
#include "engine/modulators/RampGlide.h"

#include "engine/modulators/NoteLength.h"
#include "framework/ParaRows.h"
#include "framework/ParaSet.h"

#include <algorithm>
#include <cmath>

namespace {
const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 200),
    listRow("Glide Mode", "", 0, 3, 4, 0, "OFF HELD ON BEND"),
    numericRow("Bend", "semi", 0.0f, -48, 48, 0, 0),
    numericRow("Time", "sec", 5.0f, 1, 4000, 3, 30),
    listRow("Const", "", 0, 1, 4, 0, "TimeRate"),
    listRow("Time Sync", "Notes", kNoteLengthOff, kNoteLengthLast, kNoteLengthWidth, kNoteLengthOff, kNoteLengthList),
    numericRow("Curve", "", 0.0f, 10, 190, 2, 100),
};
// Each row's position is its Para value, so a new parameter needs its row at the same place.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == RampGlide_c::kParaCount);

constexpr float kSemitoneScale = 0.020833332f; // 1/48: pitch units per semitone
constexpr float kMaxOffset = 1.25f;            // 60 semitones
constexpr double kSemitonesPerOctave = 12.0;
constexpr float kAudibleOffset = 0.001f;
constexpr float kShapeAmount = 0.75f;
constexpr float kStraightWithin = 0.001f;
constexpr int kRampStage = 0;
constexpr int kDoneStage = 1;
} // namespace

void RampGlide_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
}

void RampGlide_c::setRange(int key, bool held)
{
    previousKey = key;
    previousHeld = held;
}

void RampGlide_c::noteEvent(int instance, Note_c note, bool takenOver, bool legato)
{
    Envelope_c::noteEvent(instance, note, takenOver, legato);
    if (!synth || !curRow || !bound)
        return;
    gliding = false;
    writeCells({0.0f, 0.0f, kNoFurtherSegment});
    writeProgress(0.0f);
    // Positive when the new key is below the previous one: previous 64 and new 60 give 4
    // semitones, ratio 2^(4/12), about 1.26; with no previous key the distance is 0 and the ratio
    // 1.
    const int distance = previousKey >= 0 ? previousKey - key : 0;
    const double ratio = startRatio > 0.0 ? startRatio : std::exp2(distance / kSemitonesPerOctave);
    startRatio = 0.0;
    const float offset = startOffset(ratio);
    // startOffset runs first because it sets gliding: a HELD or ON glide stays unfinished even
    // when its offset is tiny.
    finished = std::fabs(offset) < kAudibleOffset && !gliding;
    *valueCell = std::clamp(offset, -kMaxOffset, kMaxOffset);
    glideTime = finished ? 0.0f : glideSeconds(distance);
}

// The intervals keep their size whatever the master tuning: it moves the
// oscillators' base, on which the offset acts.
float RampGlide_c::startOffset(double ratio)
{
    switch (para(kGlideMode).getValue()) {
    case kModeHeld:
        if (!previousHeld)
            return 0.0f;
        [[fallthrough]];
    case kModeOn:
        gliding = true;
        return static_cast<float>(shapeInverse(ratio, -kMaxOffset, kMaxOffset));
    case kModeBend:
        return para(kBend).getFloat() * kSemitoneScale;
    default:
        return 0.0f;
    }
}

float RampGlide_c::glideSeconds(int distance) const
{
    float seconds = para(kTime).getFloat();
    const int sync = para(kTimeSync).getValue();
    // A note value overrides "Time": "1/4" at 120 bpm gives 0.5 s.
    if (sync > kNoteLengthOff)
        seconds = static_cast<float>(noteLengthSeconds(sync, tempo()));
    const int mode = para(kGlideMode).getValue();
    // "Rate": the time is per semitone of the distance.
    if ((mode == kModeHeld || mode == kModeOn) && para(kConst).getValue() == kConstRate)
        seconds *= static_cast<float>(std::abs(distance));
    // For example, 0.03 s over 5 semitones gives 0.15 s; a distance of 0 gives 0 s, which
    // startRamp still stretches to one tick.
    return seconds;
}

void RampGlide_c::startRamp()
{
    if (!bound)
        return;
    stage = kRampStage;
    float seconds = glideTime;
    shapeUp(seconds, 0, kShapeAmount);
    // At least one tick, so the ramp always has a step and progressOf never divides by zero.
    const int ticks = std::max(1, clampTicks(tickRate() * seconds + 0.5));
    ModCells cells = lineTo(cellValue(), 0.0f, ticks);
    const float curve = curRow ? para(kCurve).getFloat() : 1.0f;
    // A straight ramp has no segments: none may be left from an earlier note.
    segments.clear();
    // A curve within 0.001 of 1.0 counts as straight; otherwise the first curve segment replaces
    // the straight step and count, and process supplies the rest.
    if (std::fabs(curve - 1.0f) > kStraightWithin && buildCurve(0.0f, ticks, curve)) {
        cells.step = segments.now().step;
        cells.count = segments.now().ticks;
    }
    // progressOf scales by these two, so they are set before the first writeProgress.
    rampStart = cellValue();
    rampTicks = ticks;
    writeCells(cells);
    writeProgress(progressOf(cells.step));
}

float RampGlide_c::progressOf(float step) const
{
    // A straight ramp, or one with no offset to cover (a glide of the note
    // values alone), progresses evenly.
    if (segments.count == 0 || rampStart == 0.0f)
        return -1.0f / static_cast<float>(rampTicks);
    // A start offset of 0.5 and a step of -0.01 give progress -0.02 per tick.
    return step / rampStart;
}

void RampGlide_c::process()
{
    if (!bound)
        return;
    // Stages of 90 and above, such as the quick stop's 99, end the ramp instead of continuing the
    // curve.
    if (stage < 90 && nextSegment()) {
        writeProgress(progressOf(segments.now().step));
        return;
    }
    stage = kDoneStage;
    // The value rests at 0 with no further segment, and progress stops.
    writeCells({0.0f, 0.0f, kNoFurtherSegment});
    writeProgress(0.0f);
    gliding = false;
}

void RampGlide_c::writeProgress(float step)
{
    if (progressCell)
        *progressCell = step;
}
