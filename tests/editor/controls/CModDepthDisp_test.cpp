// The depth display: its texts with and without a depth range, the drag
// from the centre, the Control-click and double-click toggles with their
// remembered value, and the value dialog on a right click.
#include "ControlTestSupport.h"

#include "editor/controls/CModDepthDisp.h"

#include <gtest/gtest.h>

#include <limits>

using namespace edctest;

namespace {

// A depth display whose value dialog answers what the test says.
class ScriptedDepth : public CModDepthDisp {
public:
    using CModDepthDisp::CModDepthDisp;
    // What askValue returns, set by each test before the press that opens the dialog.
    float answer = 0.0f;
    // The last value handed to the dialog; the tests write -9 beforehand so a value still at -9
    // shows the dialog was not called.
    float asked = -9.0f;
    bool askedSemitones = false;

protected:
    // Stands in for the control's value dialog: it records what the control asked and how, then
    // returns the scripted answer, so the control's handling of the answer can be checked without
    // a real dialog.
    float askValue(float value, bool semitones) override
    {
        asked = value;
        askedSemitones = semitones;
        return answer;
    }
};

struct DepthTest : testing::Test {
    DepthTest()
    {
        // Every test starts from a level of 0.5 and a value of 0.8 on tag 41; the toggle tests
        // rely on 0.8 being the value that gets remembered.
        depth->setLevelByTag(41, 0.5f);
        depth->setValueByTag(41, 0.8f);
    }

    // A press as the editor sees it: afterwards the parameter holds the reported value.
    Calls press(long buttons, CPoint where = CPoint(520, 42))
    {
        // Throws away whatever the listener recorded before this press, so only this press's calls
        // are returned.
        listener.take();
        depth->onMouseDown(where, buttons);
        // A control that tracks the mouse after the press is finished with a release at the same
        // point; a control that does not track gets no release.
        if (depth->isTracking())
            depth->onMouseUp(where, 0);
        // Writes the reported value back as the editor would, so the next press starts from the
        // new value.
        if (!listener.changed.empty())
            depth->setValueByTag(41, listener.lastValue);
        listener.changed.clear();
        return listener.take();
    }

    RecordingListener listener;
    FrameHolder holder;
    // The rectangle runs from row 35 to row 49, so the default press point (520, 42) lies inside
    // it on the centre row.
    ScriptedDepth* depth = holder.add(new ScriptedDepth(CRect(510, 35, 546, 49), &listener, 41, 0));
};

TEST_F(DepthTest, TextsWithAndWithoutRange)
{
    struct Case {
        float value;
        int range;
        const char* text;
    };
    // With a range of 48 the value's distance from 0.5 is scaled to plus or minus 48: 0.75 gives
    // (0.75 - 0.5) x 2 x 48 = 24, shown as "24:00". Without a range the text is 2v - 1 with four
    // decimals, so 0.75 gives 0.5000.
    const Case cases[] = {{0.75f, 48, "24:00"}, {0.25f, 48, "-24:00"}, {0.75f, 0, "0.5000"}, {0.5f, 0, "0.0000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The range is set before the value in each case, so each text comes only from that case's
        // pair.
        depth->setDepthRange(c.range);
        depth->setValueByTag(41, c.value);
        EXPECT_EQ(depth->shownText(), c.text);
    }
}

TEST_F(DepthTest, ControlClickTogglesBetweenTheDefaultAndTheValueBefore)
{
    // The first Control-click moves from 0.8 to 0.5 and remembers 0.8.
    EXPECT_EQ(press(kLButton | kControl), (Calls{"begin 41 l", "changed 41 0.5000", "end 41"}));
    EXPECT_FLOAT_EQ(depth->getRemembered(), 0.8f);
    EXPECT_TRUE(depth->isNoDelta());
    // The second Control-click returns to the remembered 0.8 and clears it; -1 means nothing is
    // remembered.
    EXPECT_EQ(press(kLButton | kControl), (Calls{"begin 41 l", "changed 41 0.8000", "end 41"}));
    EXPECT_FLOAT_EQ(depth->getRemembered(), -1.0f);
}

TEST_F(DepthTest, DoubleClickTogglesBetweenTheCentreAndTheValueBefore)
{
    EXPECT_EQ(press(kLButton | kDoubleClick), (Calls{"begin 41 l", "changed 41 0.5000", "end 41"}));
    EXPECT_EQ(press(kLButton | kDoubleClick), (Calls{"begin 41 l", "changed 41 0.8000", "end 41"}));
    // A change from elsewhere forgets the remembered value.
    press(kLButton | kDoubleClick);
    depth->setValueByTag(41, 0.3f);
    EXPECT_FLOAT_EQ(depth->getRemembered(), -1.0f);
    // With nothing remembered, the next double-click goes to the centre again instead of back to
    // an earlier value.
    EXPECT_EQ(press(kLButton | kDoubleClick), (Calls{"begin 41 l", "changed 41 0.5000", "end 41"}));
}

TEST_F(DepthTest, RightClickTakesTheDialogsAnswer)
{
    depth->setRightClickAction(true);
    depth->setDepthRange(48);
    struct Case {
        float answer;
        const char* value;
    };
    // Each answer passes through depthFromAnswer: 250 gives 0.6250 and -0.5 gives 0.2500, the same
    // results the rules test expects.
    const Case cases[] = {{250.0f, "0.6250"}, {-0.5f, "0.2500"}, {1.0f, "1.0000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case starts again from 0.8, so every dialog is shown the same value.
        depth->setValueByTag(41, 0.8f);
        depth->answer = c.answer;
        EXPECT_EQ(press(kRButton), (Calls{"begin 41 r", std::string("changed 41 ") + c.value, "end 41"}));
        // 0.8 is handed to the dialog as 2 x 0.8 - 1 = 0.6.
        EXPECT_NEAR(depth->asked, 0.6f, 1e-6f);
        EXPECT_TRUE(depth->askedSemitones);
    }
    depth->answer = std::numeric_limits<float>::infinity();
    // An infinite answer still brackets the press with begin and end, but nothing is reported in
    // between.
    EXPECT_EQ(press(kRButton), (Calls{"begin 41 r", "end 41"})) << "no answer, no change";
    depth->setRightClickAction(false);
    depth->asked = -9.0f;
    press(kRButton);
    EXPECT_EQ(depth->asked, -9.0f) << "no dialog without the right-click action";
}

TEST_F(DepthTest, DragsFromTheCentreFasterFurtherOut)
{
    depth->setValueByTag(41, 0.5f);
    CPoint where(520, 42); // the centre row
    depth->onMouseDown(where, kLButton | kDoubleClick);
    depth->onMouseUp(where, 0);
    // A double-click on a value that is already at the centre still remembers it, here 0.5.
    EXPECT_FLOAT_EQ(depth->getRemembered(), 0.5f);
    listener.take();
    depth->setValueByTag(41, 0.5f);

    CPoint press(520, 42);
    depth->onMouseDown(press, kLButton);
    CPoint up(520, 2); // 40 above the centre: 50 steps
    depth->onMouseMoved(up, kLButton);
    EXPECT_FLOAT_EQ(depth->getRemembered(), -1.0f) << "a drag forgets";
    // 40 pixels above the centre count as 50 steps of 0.00025: 0.5 + 0.0125 = 0.5125.
    EXPECT_EQ(listener.take(), (Calls{"begin 41 l", "changed 41 0.5125"}));
    CPoint down(520, 52); // 10 below the centre: from the start value, not from the last point
    depth->onMouseMoved(down, kLButton);
    // 10 pixels below give 10 steps down from the start value 0.5: 0.5 - 0.0025 = 0.4975, not a
    // change from the last reported 0.5125.
    EXPECT_EQ(listener.take(), (Calls{"changed 41 0.4975"}));
    depth->onMouseUp(down, 0);
}

TEST_F(DepthTest, TheTextMovesDownWithTheZoom)
{
    depth->setFontColor(kWhiteCColor);
    depth->setValueByTag(41, 0.75f);
    // Draws the display on a fresh black canvas and returns the topmost row in columns 500 to 560
    // that has any non-black pixel, or -1 if the text lit nothing.
    auto firstLitRow = [this] {
        guitest::BlackCanvas canvas(600, 80);
        depth->draw(canvas.context);
        for (int y = 0; y < 80; ++y)
            if (guitest::countChanged(*canvas, CRect(500, y, 560, y + 1), guitest::kOpaqueBlack) > 0)
                return y;
        return -1;
    };
    const int plain = firstLitRow();
    // The unzoomed text must start no higher than the control's top row, 35.
    ASSERT_GE(plain, 35);
    listener.zoomNumerator = 2; // scale(2) = 4: two pixels lower
    listener.zoomDenominator = 1;
    depth->setDirty();
    EXPECT_EQ(firstLitRow(), plain + 2);
}

} // namespace
