// The envelope base: a modulator that may draw a stage as a curve of up to
// 32 segments, and shapes stage times by the voice's modulation state.
#pragma once

#include "engine/modulators/Curve.h"
#include "engine/modulators/Modulator.h"

class Envelope_c : public Modulator_c {
public:
    // The module base's note event; a new (not legato) note empties the
    // segment table.
    void noteEvent(int instance, Note_c note, bool takenOver, bool legato) override;

    // cell x 2^(-4m) (approximately), m = x x modulation state i clamped to
    // -1..1; never below 0.
    virtual void shapeDown(float& cell, int i, float x) const;
    // cell x 2^(4m).
    virtual void shapeUp(float& cell, int i, float x) const;
    // x + modulation state i, clamped to 0..1.
    virtual float levelAt(int i, float x) const;

protected:
    float modulation(int i) const;
    // Draws the stage from the current value to target (see Curve.h); false
    // when it stays straight.
    bool buildCurve(float target, int ticks, float curve);
    // Continues a curve drawn from 1 at `level` and writes the cells.
    void enterAtLevel(float level);
    // Hands the next curve segment to the voice; false when there is none.
    bool nextSegment();

    CurveTable segments;
    bool releasedEarly = false;
};
