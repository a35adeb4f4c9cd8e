/*
 * Each rule is a pure function of its numbers. Non-positive counts and NaN or negative values are
 * folded to 0 or a fallback before the formula runs, and indices are clamped into range. Knob,
 * radio, display and file values pass through clampUnitPositiveZero. Button steps and depth drags
 * are returned unclamped.
 */
#include "editor/controls/ControlRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/UnitClamp.h"

namespace controlrules {

namespace {

// Caps the decimal places that varDisplayText writes into its pattern.
constexpr int kMaxDecimals = 8;

int sign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

} // namespace

int filmFrame(float value, int frames)
{
    if (frames <= 1 || !(value > 0.0f))
        return 0;
    // The 0.001 lifts products that land just under a whole number; with 11 frames, 0.5 gives
    // int(5.001) = 5.
    const int k = static_cast<int>(std::min(value, 1.0f) * static_cast<float>(frames - 1) + 0.001f);
    return std::clamp(k, 0, frames - 1);
}

float knobDrag(float start, int lastV, int v, float dragRange, bool fine)
{
    // Example: range 200 and 10 pixels up give 10 / 200 x 0.5 = 0.025; with fine, 0.0025.
    const float divisor = dragRange * (fine ? 10.0f : 1.0f);
    // A zero, negative or NaN range leaves the value where it started.
    if (!(divisor > 0.0f))
        return clampUnitPositiveZero(start);
    return clampUnitPositiveZero(start + static_cast<float>(lastV - v) / divisor * 0.5f);
}

float buttonStep(float value, int frames, bool up)
{
    if (frames < 2)
        return value;
    // Example with 5 frames: d = 0.25, so 0.75 steps up to 1.0, and 1.0 steps to 1.25, which is
    // above 1.24 and wraps to 0.
    const float d = 1.0f / static_cast<float>(frames - 1);
    if (up) {
        const float v = value + d;
        return v > d + 0.99f ? 0.0f : v;
    }
    const float v = value - d;
    // Stepping down from 0 gives -d, which is below 0.01 - d, so the value wraps to 1.
    return v < 0.01f - d ? 1.0f : v;
}

float radioValue(const CRect& size, int columns, int rows, const CPoint& where)
{
    if (columns <= 0 || rows <= 0)
        return 0.0f;
    const int cellWidth = size.width() / columns;
    const int cellHeight = size.height() / rows;
    const int cells = columns * rows;
    if (cellWidth <= 0 || cellHeight <= 0 || cells < 2)
        return 0.0f;
    // The -1 gives each cell's far edge pixel to that cell: with left 0 and 20-pixel cells, x = 40
    // is column 1 and x = 41 is column 2.
    const int column = std::clamp((where.h - size.left - 1) / cellWidth, 0, columns - 1);
    const int row = std::clamp((where.v - size.top - 1) / cellHeight, 0, rows - 1);
    // Cells are numbered along the rows: in a 3 x 2 grid, column 1 of row 1 is cell 4, with value
    // 4 / 5 = 0.8.
    return clampUnitPositiveZero(static_cast<float>(column + row * columns) / static_cast<float>(cells - 1));
}

int radioSelectedCell(float value, int cells)
{
    if (cells <= 0 || !(value > 0.0f))
        return 0;
    // The 0.99 keeps 1.0 in the last cell. With 6 cells, 0.8 gives int(4.752) = 4, matching
    // radioValue, and 1.0 gives 5.
    const int d = static_cast<int>(std::min(value, 1.0f) * static_cast<float>(cells) * 0.99f);
    return std::clamp(d, 0, cells - 1);
}

std::string varDisplayText(float value, int min, int max, int decimals, int kind)
{
    constexpr int kKindDb = 5;
    const float v = clampUnitPositiveZero(value);
    if (kind == kKindDb) {
        // Example: min 0, max 400 and v 0.5 give d = 200, shown as 40.
        const int d = static_cast<int>(v * static_cast<float>(max - min));
        if (d == 0)
            return "-oo";
        return std::to_string((min + d) / 5);
    }
    const int places = std::clamp(decimals, 0, kMaxDecimals);
    const double p = std::pow(10.0, places);
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "%%0.%df", places);
    // Example: min -100, max 100, 1 place and v 0.75 give 15 - 10, shown as 5.0.
    return format(pattern, static_cast<double>(v) * (max - min) / p + min / p);
}

float displayDrag(float editValue, int lastV, int v, bool fine)
{
    return clampUnitPositiveZero(editValue + static_cast<float>(lastV - v) * (fine ? 0.0004f : 0.004f));
}

int depthHundredths(float value, int range)
{
    const double h = static_cast<double>(value) * 200.0 * range - 100.0 * range;
    // Example: range 12 and v 0.75 give 1800 - 1200 = 600, shown as 6:00 by depthText.
    return static_cast<int>(h + (value >= 0.5f ? 0.5 : -0.5));
}

std::string depthText(float value, int range)
{
    if (range == 0)
        return format("%1.4f", 2.0 * value - 1.0);
    const int h = depthHundredths(value, range);
    char text[32];
    // Negative hundredths are printed from their magnitude, so -150 reads -1:50 rather than
    // -1:-50.
    if (h >= 0)
        std::snprintf(text, sizeof text, "%1d:%02d", h / 100, h % 100);
    else
        std::snprintf(text, sizeof text, "-%1d:%02d", -h / 100, -h % 100);
    return text;
}

namespace {

// Plain depth: pixels above the centre, faster further out.
float plainDepthSteps(float b)
{
    float c = std::fabs(b);
    // The bands meet without jumps: 30 px gives 30 steps, 65 gives 100, 90 gives 200 and 130 gives
    // 400.
    if (c > 130.0f)
        c = (c - 130.0f) * 10.0f + 400.0f;
    else if (c > 90.0f)
        c = (c - 90.0f) * 5.0f + 200.0f;
    else if (c > 65.0f)
        c = (c - 65.0f) * 4.0f + 100.0f;
    else if (c > 30.0f)
        c = (c - 30.0f) * 2.0f + 30.0f;
    return c;
}

// Ranged depth: whole pixels below the centre, faster further out; counts cents.
int rangedDepthSteps(int b)
{
    int c = std::abs(b);
    // The bands meet without jumps: 30 gives 30, 60 gives 90, 90 gives 210 and 120 gives 450
    // cents.
    if (c > 120)
        c = 16 * c - 1470;
    else if (c > 90)
        c = 8 * c - 510;
    else if (c > 60)
        c = 4 * c - 150;
    else if (c > 30)
        c = 2 * c - 30;
    return c;
}

} // namespace

float depthDrag(float start, int y0, int v, int range, bool fine)
{
    if (range == 0) {
        const float b = static_cast<float>(y0 - v) * (fine ? 0.2f : 1.0f);
        const float c = plainDepthSteps(b);
        // Example: 30 px up from start 0.5 gives 0.5 + 30 x 0.00025 = 0.5075.
        return start - 0.5f + (static_cast<float>(sign(b)) * c * 0.0005f + 1.0f) * 0.5f;
    }
    // With fine, every 4 pixels count as one, by integer division toward zero.
    const int b = (v - y0) / (fine ? 4 : 1);
    const int c = rangedDepthSteps(b);
    const int signedSteps = (b > 0 ? 1 : (b < 0 ? -1 : 0)) * c;
    // Example: range 12 and 10 px above y0 give b = -10, so the value rises by 10 / 2400;
    // depthHundredths then reads 10 more cents.
    return (-static_cast<float>(signedSteps) / (static_cast<float>(range) * 100.0f) + 1.0f) * 0.5f + (start - 0.5f);
}

float depthFromAnswer(float answer, float current)
{
    if (!std::isfinite(answer))
        return current;
    // Example: 250 becomes 25, then 2.5, then 0.25, which maps to 0.625.
    while (std::fabs(answer) > 1.0f)
        answer /= 10.0f;
    answer = std::clamp(answer, -1.0f, 1.0f);
    return (answer + 1.0f) * 0.5f;
}

int fileCellAt(const CRect& size, int columns, int rows, int cellWidth, int cellHeight, const CPoint& where)
{
    if (columns <= 0 || rows <= 0 || cellWidth <= 0 || cellHeight <= 0)
        return -1;
    const int dx = where.h - size.left - 1;
    const int dy = where.v - size.top - 1;
    // A dx or dy of -1, the control's own left or top pixel, still counts as the first cell.
    if (dx < -1 || dy < -1)
        return -1;
    const int column = std::max(dx, 0) / cellWidth;
    const int row = std::max(dy, 0) / cellHeight;
    if (column >= columns || row >= rows)
        return -1;
    // Cells are numbered down each column: with 4 rows, column 1 of row 2 is cell 6.
    return column * rows + row;
}

float fileCellValue(int index, int maximum)
{
    if (maximum <= 1 || index <= 0)
        return 0.0f;
    return clampUnitPositiveZero(static_cast<float>(index) * (1.0f / static_cast<float>(maximum - 1)));
}

int fileSelectedIndex(float value, int maximum)
{
    if (maximum <= 1 || !(value > 0.0f))
        return 0;
    // The 0.25 lifts values a little under an entry: fileCellValue(2, 5) gives 0.5, and 0.5 x 4 +
    // 0.25 maps back to entry 2.
    return static_cast<int>(std::min(value, 1.0f) * static_cast<float>(maximum - 1) + 0.25f);
}

} // namespace controlrules
