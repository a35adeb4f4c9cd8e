/*
 * Envelope base behaviour: the voice's modulation state, read by index, shapes times and levels.
 * The Curve.h functions run on the shared segment table, and each curve segment is written to the
 * voice's cells.
 */
#include "engine/modulators/Envelope.h"

#include <algorithm>

void Envelope_c::noteEvent(int instance, Note_c note, bool takenOver, bool legato)
{
    Modulator_c::noteEvent(instance, note, takenOver, legato);
    if (!legato)
        segments.clear();
}

float Envelope_c::modulation(int i) const
{
    // An index outside the state is clamped to its first or last entry.
    return modState[std::clamp(i, 0, kModStateCount - 1)];
}

void Envelope_c::shapeDown(float& cell, int i, float x) const
{
    cell = shapeBy(cell, -(x * modulation(i)));
}

void Envelope_c::shapeUp(float& cell, int i, float x) const
{
    cell = shapeBy(cell, x * modulation(i));
}

float Envelope_c::levelAt(int i, float x) const
{
    return std::clamp(x + modulation(i), 0.0f, 1.0f);
}

bool Envelope_c::buildCurve(float target, int ticks, float curve)
{
    return ::buildCurve(segments, cellValue(), target, ticks, curve, tickRate());
}

void Envelope_c::enterAtLevel(float level)
{
    writeCells(::enterAtLevel(segments, level));
}

bool Envelope_c::nextSegment()
{
    if (!segments.advance())
        return false;
    writeStep(segments.now().step, segments.now().ticks);
    return true;
}
