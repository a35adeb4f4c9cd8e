// The controls' value and drawing rules on their own: film-strip frames,
// knob drags, button steps, radio cells, value and depth texts, the depth
// drag's acceleration, the value dialog's answer and the file table's cells.
#include "editor/controls/ControlRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace controlrules;

namespace {

TEST(ControlRules, FilmFrameRoundsDownWithASmallAllowanceAndStaysInTheStrip)
{
    struct Case {
        float value;
        int frames;
        int frame;
    };
    // The frame is value x (frames - 1), rounded down after a small allowance: 0.0099995 x 100 =
    // 0.99995 gives frame 1, but 0.98 stays at frame 0. Values outside 0..1 are clamped, NaN and
    // strips of 0 or 1 frames give frame 0.
    const Case cases[] = {{0.0f, 101, 0},
                          {1.0f, 101, 100},
                          {0.5f, 101, 50},
                          {0.0099995f, 101, 1},
                          {0.0098f, 101, 0},
                          {0.5f, 2, 0},
                          {0.9995f, 2, 1},
                          {0.5f, 3, 1},
                          {1.7f, 101, 100},
                          {-0.3f, 101, 0},
                          {0.5f, 1, 0},
                          {0.5f, 0, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 101, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " of " << c.frames);
        EXPECT_EQ(filmFrame(c.value, c.frames), c.frame);
    }
}

TEST(ControlRules, KnobDragCovers240PixelsOr2400WithFine)
{
    struct Case {
        float start;
        int lastV, v;
        bool fine;
        float expected;
    };
    // A move from lastV to v changes the value by (lastV - v) / 240, or by (lastV - v) / 2400 with
    // fine: 12 pixels up give 12 / 240 = 0.05, and 24 fine pixels give 0.01. The result is clamped
    // to 0..1.
    const Case cases[] = {
        {0.0f, 240, 0, false, 1.0f},                                 // all the way up
        {0.0f, 100, 88, false, 0.05f},                               // 12 pixels up
        {0.5f, 100, 112, false, 0.45f},                              // 12 pixels down
        {0.5f, 100, 76, true, 0.51f},                                // 24 pixels up, fine
        {0.0f, 2400, 0, true, 1.0f},    {0.9f, 100, 0, false, 1.0f}, // clamped
        {0.1f, 0, 100, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.lastV << "->" << c.v << (c.fine ? " fine" : ""));
        EXPECT_NEAR(knobDrag(c.start, c.lastV, c.v, 120.0f, c.fine), c.expected, 1e-6f);
    }
}

TEST(ControlRules, ButtonStepsWrapAtBothEnds)
{
    // A three-state button: left clicks 0, 0.5, 1, 0; a right click from 0 gives 1.
    float v = 0.0f;
    // With n states each step is 1 / (n - 1), wrapping at both ends; two states toggle whichever
    // way they step.
    const float up[] = {0.5f, 1.0f, 0.0f, 0.5f};
    for (float expected : up) {
        v = buttonStep(v, 3, true);
        EXPECT_FLOAT_EQ(v, expected);
    }
    EXPECT_FLOAT_EQ(buttonStep(0.0f, 3, false), 1.0f);
    EXPECT_FLOAT_EQ(buttonStep(1.0f, 3, false), 0.5f);
    EXPECT_FLOAT_EQ(buttonStep(0.0f, 2, true), 1.0f);
    EXPECT_FLOAT_EQ(buttonStep(1.0f, 2, true), 0.0f);
    EXPECT_FLOAT_EQ(buttonStep(0.0f, 2, false), 1.0f);
    // Four states (the glide mode): 0, 1/3, 2/3, 1, 0.
    v = 0.0f;
    for (int i = 1; i <= 4; ++i) {
        v = buttonStep(v, 4, true);
        EXPECT_NEAR(v, i == 4 ? 0.0f : i / 3.0f, 1e-6f);
    }
    EXPECT_FLOAT_EQ(buttonStep(0.3f, 1, true), 0.3f) << "one state: nothing to step";
}

TEST(ControlRules, RadioCellsAlongTheRowsFirst)
{
    const CRect five(200, 88, 290, 102); // five cells of 18 x 14 in one row
    struct Case {
        CPoint where;
        float value;
    };
    const Case cases[] = {
        {{200, 90}, 0.0f}, {{218, 90}, 0.0f}, {{219, 90}, 0.25f}, {{240, 95}, 0.5f}, {{290, 101}, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where.h);
        EXPECT_FLOAT_EQ(radioValue(five, 5, 1, c.where), c.value);
    }
    // Two rows of three: the second row continues the numbering.
    const CRect grid(0, 0, 30, 20);
    // In a 3 x 2 grid, (5, 15) is the first cell of the second row, cell 3 of six, so the value is
    // 3 / 5.
    EXPECT_FLOAT_EQ(radioValue(grid, 3, 2, CPoint(5, 15)), 3.0f / 5.0f);
    EXPECT_FLOAT_EQ(radioValue(grid, 3, 2, CPoint(25, 15)), 1.0f);
    // Zero columns give 0 rather than a division by zero.
    EXPECT_FLOAT_EQ(radioValue(grid, 0, 2, CPoint(25, 15)), 0.0f);

    struct Shown {
        float value;
        int cell;
    };
    // The shown cell is the value x (cells - 1), clamped into 0..4 for values outside 0..1.
    const Shown shown[] = {{0.0f, 0}, {0.25f, 1}, {0.5f, 2}, {0.75f, 3}, {1.0f, 4}, {2.0f, 4}, {-1.0f, 0}};
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(radioSelectedCell(s.value, 5), s.cell);
    }
}

TEST(ControlRules, ValueDisplayTexts)
{
    struct Case {
        float value;
        int min, max, decimals, kind;
        const char* text;
    };
    // Kind 5 is a level: the raw number min + value x (max - min) is divided by 5, so 1.0 gives
    // (-300 + 330) / 5 = 6, and the bottom is shown as "-oo". Kind 1 divides the raw number by ten
    // to the power of decimals: -200 + 500 = 300 gives 30.0.
    const Case cases[] = {
        {0.0f, -300, 30, 0, 5, "-oo"},   // a level at its bottom
        {1.0f, -300, 30, 0, 5, "6"},     // 0.2 dB steps: 30 / 5
        {0.5f, -300, 30, 0, 5, "-27"},   // d = 165: (-300 + 165) / 5
        {0.5f, -200, 800, 1, 1, "30.0"}, // 500 / 10 - 20
        {0.25f, 0, 100, 0, 1, "25"},         {1.0f, 0, 12, 2, 1, "0.12"},
        {0.5f, 0, 100, 12, 1, "0.00000050"}, // decimals capped at 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(varDisplayText(c.value, c.min, c.max, c.decimals, c.kind), c.text);
    }
}

TEST(ControlRules, DepthTextsWithAndWithoutRange)
{
    struct Case {
        float value;
        int range;
        const char* text;
    };
    // The text shows the semitones (value - 0.5) x 2 x range as whole semitones and hundredths;
    // 0.5 + 0.13 / 96 gives 0.13, shown as "0:13". Without a range it is 2v - 1 with four
    // decimals, so 0.0 gives -1.0000.
    const Case cases[] = {{0.75f, 48, "24:00"},
                          {0.25f, 48, "-24:00"},
                          {0.75f, 0, "0.5000"},
                          {0.5f, 48, "0:00"},
                          {1.0f, 48, "48:00"},
                          {0.0f, 48, "-48:00"},
                          {0.5f + 0.13f / 96.0f, 48, "0:13"},
                          {0.0f, 0, "-1.0000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(depthText(c.value, c.range), c.text);
    }
    // Rounded away from the centre on both sides.
    EXPECT_EQ(depthHundredths(0.5f + 1.6f / 9600.0f, 48), 2);
    EXPECT_EQ(depthHundredths(0.5f - 1.6f / 9600.0f, 48), -2);
    EXPECT_EQ(depthHundredths(0.5f + 1.4f / 9600.0f, 48), 1);
    EXPECT_EQ(depthHundredths(0.5f - 1.4f / 9600.0f, 48), -1);
}

TEST(ControlRules, DepthDragAcceleratesFurtherFromTheCentre)
{
    // Plain: value = start + sign x c x 0.00025 with c the accelerated distance above the centre.
    struct Plain {
        int above;
        float c;
    };
    // Up to 30 pixels from the centre each pixel is one step; further out each pixel is worth
    // more, so 40 pixels give 50 steps and 140 give 500.
    const Plain plain[] = {{10, 10},  {30, 30},   {40, 50},   {65, 100}, {70, 120},
                           {90, 200}, {100, 250}, {130, 400}, {140, 500}};
    for (const Plain& p : plain) {
        SCOPED_TRACE(p.above);
        EXPECT_NEAR(depthDrag(0.5f, 200, 200 - p.above, 0, false), 0.5f + p.c * 0.00025f, 1e-6f);
        EXPECT_NEAR(depthDrag(0.5f, 200, 200 + p.above, 0, false), 0.5f - p.c * 0.00025f, 1e-6f);
    }
    // 50 pixels would be 50 steps, and fine mode takes a fifth of that: 10.
    EXPECT_NEAR(depthDrag(0.5f, 200, 150, 0, true), 0.5f + 10 * 0.00025f, 1e-6f) << "fine: a fifth";

    // Ranged: whole cents of 200R per unit, downwards lowers the value.
    struct Ranged {
        int below;
        int c;
    };
    // With a range of 48, one cent is 1 / 9600 of the value; 10 pixels give 10 cents, and 130
    // pixels give 610.
    const Ranged ranged[] = {{10, 10},  {30, 30},   {40, 50},   {60, 90},  {70, 130},
                             {90, 210}, {100, 290}, {120, 450}, {130, 610}};
    for (const Ranged& r : ranged) {
        SCOPED_TRACE(r.below);
        EXPECT_NEAR(depthDrag(0.5f, 200, 200 + r.below, 48, false), 0.5f - r.c / 9600.0f, 1e-6f);
        EXPECT_NEAR(depthDrag(0.5f, 200, 200 - r.below, 48, false), 0.5f + r.c / 9600.0f, 1e-6f);
    }
    // 41 fine pixels give 10 cents, the whole quarters of 41.
    EXPECT_NEAR(depthDrag(0.5f, 200, 241, 48, true), 0.5f - 10 / 9600.0f, 1e-6f) << "fine: whole quarters";
}

TEST(ControlRules, ValueDialogAnswersAreScaledIntoRange)
{
    struct Case {
        float answer;
        float value;
    };
    // The expected values fit dividing the answer by ten until it lies within -1..1 and then
    // mapping -1..1 onto 0..1: 250 becomes 0.25 and then 0.625, and -7 becomes -0.7 and then 0.15.
    const Case cases[] = {{250.0f, 0.625f}, {-0.5f, 0.25f}, {1.0f, 1.0f}, {-7.0f, 0.15f}, {0.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_NEAR(depthFromAnswer(c.answer, 0.9f), c.value, 1e-6f);
    }
    EXPECT_EQ(depthFromAnswer(std::numeric_limits<float>::infinity(), 0.9f), 0.9f) << "no endless division";
    // Infinity and NaN both return the second argument unchanged.
    EXPECT_EQ(depthFromAnswer(std::numeric_limits<float>::quiet_NaN(), 0.9f), 0.9f);
}

TEST(ControlRules, FileCellsRunDownTheRowsThenAcross)
{
    const CRect table(18, 24, 18 + 760, 24 + 238); // 5 columns of 152, 17 rows of 14
    // Cells are numbered down each column first: column 2, row 3 is 2 x 17 + 3 = 37.
    EXPECT_EQ(fileCellAt(table, 5, 17, 152, 14, CPoint(18 + 2 * 152 + 10, 24 + 3 * 14 + 5)), 37);
    EXPECT_EQ(fileCellAt(table, 5, 17, 152, 14, CPoint(18, 24)), 0);
    // The far corner of the table is clamped into the last cell, 4 x 17 + 16 = 84, while points
    // outside the table, and a table with no columns, give -1.
    EXPECT_EQ(fileCellAt(table, 5, 17, 152, 14, CPoint(18 + 760, 24 + 238)), 84) << "the far edge";
    EXPECT_EQ(fileCellAt(table, 5, 17, 152, 14, CPoint(18 + 800, 30)), -1);
    EXPECT_EQ(fileCellAt(table, 5, 17, 152, 14, CPoint(10, 30)), -1);
    EXPECT_EQ(fileCellAt(table, 0, 17, 152, 14, CPoint(20, 30)), -1);

    for (int index = 0; index < 208; ++index) {
        SCOPED_TRACE(index);
        // For every index of a 208-entry table, the cell's value maps back to the same index.
        ASSERT_EQ(fileSelectedIndex(fileCellValue(index, 208), 208), index);
    }
    // The value of a cell is index / (count - 1), clamped to 1 for indices past the end; a single
    // entry gives 0, and an empty table selects index 0.
    EXPECT_FLOAT_EQ(fileCellValue(207, 208), 1.0f);
    EXPECT_FLOAT_EQ(fileCellValue(300, 208), 1.0f);
    EXPECT_FLOAT_EQ(fileCellValue(3, 1), 0.0f);
    EXPECT_EQ(fileSelectedIndex(0.5f, 0), 0);
}

} // namespace
