// The plus/minus display: one step per press on either area (never more
// while the press lasts), a slow drag elsewhere, areas that move with it.
#include "ControlTestSupport.h"

#include "editor/controls/CPlusMinusDisplay.h"

#include <gtest/gtest.h>

using namespace edctest;

namespace {

struct PlusMinusTest : testing::Test {
    RecordingListener listener;
    FrameHolder holder;
    // The text area runs from 433 to 471, plus from 472 to 486 and minus from 420 to 433, so the
    // minus area and the text area share column 433.
    CPlusMinusDisplay* display =
        holder.add(new CPlusMinusDisplay(CRect(420, 61, 486, 75), &listener, 68, CRect(433, 61, 471, 75),
                                         CRect(472, 61, 486, 75), CRect(420, 61, 433, 75), kNormalFont, kWhiteCColor));
};

TEST_F(PlusMinusTest, EachPressOnAnAreaStepsOnce)
{
    display->setValueByTag(68, 0.5f);
    struct Case {
        int h;
        const char* step;
    };
    // Each area is tried at both its edges and once inside; 433 counts as minus and 486 as plus,
    // so the edge columns belong to the areas.
    const Case cases[] = {{480, "step 68 up"},   {472, "step 68 up"},   {486, "step 68 up"},
                          {425, "step 68 down"}, {420, "step 68 down"}, {433, "step 68 down"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        CPoint where(c.h, 68);
        display->onMouseDown(where, kLButton);
        CPoint moved(c.h, 60);
        // The two moves and the release after the press add no further step.
        display->onMouseMoved(moved, kLButton);
        CPoint away(c.h, 50);
        display->onMouseMoved(away, kLButton);
        display->onMouseUp(away, 0);
        EXPECT_EQ(listener.take(), (Calls{"begin 68 l", c.step, "end 68"}));
    }
    // Six presses, each wrapped in one host begin and one host end, make twelve host calls.
    EXPECT_EQ(holder.editor.calls.size(), 12u);
}

TEST_F(PlusMinusTest, ADragOnTheTextChangesTheValueSlowly)
{
    display->setValueByTag(68, 0.5f);
    CPoint where(450, 68);
    display->onMouseDown(where, kLButton);
    CPoint up(450, 58);
    display->onMouseMoved(up, kLButton);
    display->onMouseUp(up, 0);
    // 10 pixels up on the text add 0.04, that is 0.004 a pixel.
    EXPECT_EQ(listener.take(), (Calls{"begin 68 l", "changed 68 0.5400", "end 68"}));
}

TEST_F(PlusMinusTest, TheAreasMoveWithTheControl)
{
    // The view moves 100 right and 100 down, and each area moves by the same offset.
    display->setViewSize(CRect(520, 161, 586, 175));
    EXPECT_EQ(display->getTextRect(), CRect(533, 161, 571, 175));
    EXPECT_EQ(display->getPlusRect(), CRect(572, 161, 586, 175));
    EXPECT_EQ(display->getMinusRect(), CRect(520, 161, 533, 175));
    // (580, 168) lies in the moved plus area, not in the old one.
    CPoint where(580, 168);
    display->onMouseDown(where, kLButton);
    display->onMouseUp(where, 0);
    EXPECT_EQ(listener.take(), (Calls{"begin 68 l", "step 68 up", "end 68"}));
}

TEST_F(PlusMinusTest, DrawsItsTextInTheTextArea)
{
    display->setTextByTag(68, "16");
    guitest::BlackCanvas canvas(600, 100);
    display->draw(canvas.context);
    EXPECT_GT(guitest::countChanged(*canvas, CRect(433, 61, 471, 75), guitest::kOpaqueBlack), 5);
    // The minus and plus columns stay black, even a few rows above and below the control, so the
    // text is drawn only in the text area.
    EXPECT_EQ(guitest::countChanged(*canvas, CRect(420, 55, 433, 80), guitest::kOpaqueBlack), 0);
    EXPECT_EQ(guitest::countChanged(*canvas, CRect(472, 55, 486, 80), guitest::kOpaqueBlack), 0);
}

} // namespace
