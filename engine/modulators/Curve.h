// Curved stages drawn as straight segments, and the time shaping that the
// voice's modulation state applies to stage times.
#pragma once

#include "engine/modulators/ModCells.h"

struct CurveSegment {
    float end = 0.0f;  // level at the segment's end
    float step = 0.0f; // per tick
    int ticks = 0;
};

struct CurveTable {
    static constexpr int kMaxSegments = 32;
    CurveSegment segments[kMaxSegments];
    int count = 0;
    int current = 0;

    void clear() { count = 0, current = 0; }
    // Makes the segment after the current one current; false when there is none.
    bool advance();
    const CurveSegment& now() const { return segments[current]; }
};

// Ticks of one curve segment at most: 12.5 ms.
int curveSegmentTicks(double tickRate);

// Draws a stage from `start` to `target` over `ticks` as up to 32 segments of
// about 12.5 ms each; one segment when the stage moves by 0.02 or less. With
// c = curve (0.15..1.9): segment k ends at start + (1 - u) x (target - start),
// r = (k + 1) x 0.999999 / n, u = (1 - r)^(1/c) for c <= 1 and
// u = 1 - r^(1/(2 - c)) above 1. c = 1 is a straight line, below 1 it moves
// fast first, above 1 slowly first. Returns false and leaves the table empty
// when 12.5 ms is shorter than a tick (the stage then stays straight).
bool buildCurve(CurveTable& table, float start, float target, int ticks, float curve, double tickRate);

// Enters a curve built from 1 at `level` (clamped to 0.0001..0.9999): the
// segment whose range holds the level becomes current, its ticks shortened by
// the part already behind it. Returns the cells to hand to the voice. When no
// segment holds the level, the last segment is current with one tick and no
// step. An empty table returns the level with no step and one tick.
ModCells enterAtLevel(CurveTable& table, float level);

// Q(a)^4 with Q(a) = ((0.05362607007876781 a + 0.2480732860777168) a
// + 0.695218770961068) a + 1: a cheap 2^(4a) for a in -1..1.
double shapeFactor(double a);
// Its inverse: the a in lowest..highest (within -1.25..1.25, where Q rises)
// with shapeFactor(a) = factor; the nearer end for a factor beyond them.
// 0 for a factor of 1.
double shapeInverse(double factor, double lowest, double highest);

// x clamped to -1..1 scales `value` by shapeFactor; never below 0.
float shapeBy(float value, float x);
