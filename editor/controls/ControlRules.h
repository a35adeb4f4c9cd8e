// The value and drawing rules of the editor's controls as plain functions of
// numbers and rectangles, so that each rule reads as one formula and the
// controls only move values between these and the mouse and the screen.
// Every index that comes out of a rule is bounded to the table it indexes.
#pragma once

#include "vstgui/GuiTypes.h"

#include <string>

namespace controlrules {

// Film strips: frame k of `frames` for a value 0..1 (k = int(v x (frames - 1) + 0.001)).
int filmFrame(float value, int frames);

// Knob drag: 0.5 / range per pixel upwards (range x 10 with fine), clamped to 0..1.
float knobDrag(float start, int lastV, int v, float dragRange, bool fine);

// Multi-state button: one state (1 / (frames - 1)) up or down with wrap-around.
float buttonStep(float value, int frames, bool up);

// Radio group: the value of the cell under a point (cells along the rows first).
float radioValue(const CRect& size, int columns, int rows, const CPoint& where);
// Radio group: the cell index that shows as selected (int(v x N x 0.99)), bounded to 0..N-1.
int radioSelectedCell(float value, int cells);

// Value display: the text of a value when no display text is set. Kind 5
// (levels in 0.2 dB steps) shows whole dB or "-oo"; others `decimals` places.
std::string varDisplayText(float value, int min, int max, int decimals, int kind);
// Plain value displays: edit value + (lastV - v) x 0.004 (0.0004 with fine), clamped.
float displayDrag(float editValue, int lastV, int v, bool fine);

// Depth display: hundredths h(v) = v x 200R - 100R rounded away from the centre.
int depthHundredths(float value, int range);
// "s:cc" semitones:cents with a range, else "%1.4f" of 2v - 1.
std::string depthText(float value, int range);
// Depth display drag: distance from the control's vertical centre y0, accelerated, added to `start`.
float depthDrag(float start, int y0, int v, int range, bool fine);
// Value dialog answer -> value: divided by 10 while above 1 in magnitude,
// clamped to -1..1 and mapped to 0..1. A non-finite answer keeps `current`.
float depthFromAnswer(float answer, float current);

// File table: the cell index under a point (down the rows, then across), -1 outside the table.
int fileCellAt(const CRect& size, int columns, int rows, int cellWidth, int cellHeight, const CPoint& where);
// File table: value of entry `index` of a list of at most `maximum` entries.
float fileCellValue(int index, int maximum);
// File table: the entry a value selects (int(v x (M - 1) + 0.25)).
int fileSelectedIndex(float value, int maximum);

} // namespace controlrules
