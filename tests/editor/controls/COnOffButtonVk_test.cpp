// Multi-state buttons: a click steps one state (left up, right down, both
// wrapping), reported at once inside one host edit; the state's frame is
// drawn. File buttons show the name or folder of a path parameter and step
// presets from their end zones.
#include "ControlTestSupport.h"
#include "ControlTestSynth.h"

#include "editor/controls/COnOffButtonFile.h"
#include "editor/controls/COnOffButtonVk.h"
#include "vstgui/CBitmap.h"

#include <gtest/gtest.h>

using namespace edctest;

namespace {

struct ButtonTest : testing::Test {
    // The fixture drops its reference to the strip with forget when each test ends.
    ~ButtonTest() override { strip->forget(); }

    // A click as the editor sees it: the control reports, the editor sets the
    // parameter and refreshes the control with the new value.
    Calls click(CControlVk* button, long buttons, CPoint where = CPoint(15, 15))
    {
        listener.take();
        // Every press on these buttons must be handled without asking for move or release events,
        // so one mouse-down is the whole click.
        EXPECT_EQ(button->onMouseDown(where, buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        // A negative last value is treated as no report, and then nothing is written back.
        if (listener.lastValue >= 0.0f)
            button->setValueByTag(button->getTag(), listener.lastValue);
        return listener.take();
    }

    // Three frames of 20 x 18, the same size as the 20 x 18 button rectangle used below.
    CBitmap* strip = makeStrip(3, 20, 18);
    RecordingListener listener;
    FrameHolder holder;
};

TEST_F(ButtonTest, ThreeStatesStepUpWithLeftAndDownWithRightClicks)
{
    auto* button = holder.add(new COnOffButtonVk(CRect(10, 10, 30, 28), &listener, 29, strip, 3));
    // With three states the values are 0, 0.5 and 1: left clicks step up and wrap from 1 to 0,
    // right clicks step down and wrap from 0 to 1.
    EXPECT_EQ(click(button, kLButton), (Calls{"begin 29 l", "changed 29 0.5000", "end 29"}));
    EXPECT_EQ(click(button, kLButton), (Calls{"begin 29 l", "changed 29 1.0000", "end 29"}));
    EXPECT_EQ(click(button, kLButton), (Calls{"begin 29 l", "changed 29 0.0000", "end 29"}));
    EXPECT_EQ(click(button, kRButton), (Calls{"begin 29 r", "changed 29 1.0000", "end 29"}));
    EXPECT_EQ(click(button, kRButton), (Calls{"begin 29 r", "changed 29 0.5000", "end 29"}));
    // Each click reports the new value as a jump to that value.
    EXPECT_TRUE(button->isNoDelta());
    EXPECT_TRUE(button->isGroupEdit()) << "a right click is a group edit";
    // Five clicks, each wrapped in one host begin and one host end, make ten host calls.
    EXPECT_EQ(holder.editor.calls.size(), 10u) << "one host begin and end per click";
    EXPECT_EQ(holder.editor.calls.front(), "host begin 29");
    EXPECT_EQ(holder.editor.calls.back(), "host end 29");
    // No tracking is left over, because the button never asked for move or release events.
    EXPECT_FALSE(button->isTracking());
}

TEST_F(ButtonTest, DrawsTheFrameOfItsState)
{
    auto* button = holder.add(new COnOffButtonVk(CRect(10, 10, 30, 28), &listener, 29, strip, 3));
    for (int state = 0; state < 3; ++state) {
        SCOPED_TRACE(state);
        // State k is set as k x 0.5, so states 0, 1 and 2 map to 0, 0.5 and 1.
        button->setValueByTag(29, state * 0.5f);
        guitest::BlackCanvas canvas(40, 40);
        button->draw(canvas.context);
        // The top-left and bottom-right pixels inside the rectangle both show the state's frame.
        EXPECT_EQ(stripFrameAt(*canvas, 12, 12, 3), state);
        EXPECT_EQ(stripFrameAt(*canvas, 29, 27, 3), state);
        // The pixel just right of the button stays black, so drawing stays inside the button's
        // rectangle.
        EXPECT_EQ(guitest::pixelWord(*canvas, 30, 20), guitest::kOpaqueBlack);
    }
}

TEST_F(ButtonTest, ASingleStateTakesNoPress)
{
    auto* button = holder.add(new COnOffButtonVk(CRect(10, 10, 30, 28), &listener, 29, strip, 1));
    CPoint where(15, 15);
    // With only one state there is nothing to step to, so the press is not handled and neither the
    // listener nor the host hears of it.
    EXPECT_EQ(button->onMouseDown(where, kLButton), kMouseEventNotHandled);
    EXPECT_TRUE(listener.take().empty());
    EXPECT_TRUE(holder.editor.calls.empty());
}

struct FileButtonTest : ButtonTest {
    // The synth is opened before any button is made, so the path parameter already has its text;
    // it is "Warm Pad" in the "Pads" folder.
    FileButtonTest() { synth.open(); }

    COnOffButtonFile* make(bool showName, bool endZones)
    {
        // The button has no bitmap; showName picks the file name over the folder, and endZones
        // turns on the preset-stepping zones at both ends.
        return holder.add(new COnOffButtonFile(CRect(100, 50, 252, 76), &listener, 82, nullptr, &synth, kBindPath,
                                               showName, endZones));
    }

    ControlTestSynth synth;
};

TEST_F(FileButtonTest, ShowsTheFileNameOrTheFolderOfThePath)
{
    EXPECT_EQ(make(true, false)->pathText(), "Warm Pad");
    EXPECT_EQ(make(false, false)->pathText(), "Pads");
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    // The cases cover a non-ASCII path where only the final ".fxp" is dropped, a bare name whose
    // folder is the name itself, an empty path, and a long folder name that is shown in full.
    const Case cases[] = {
        {"D:\\Klänge\\Bässe\\Tief und warm.v2.fxp", "Tief und warm.v2", "Bässe"},
        {"Loose.fxp", "Loose", "Loose.fxp"}, // a name without folder is its own parent
        {"", "", ""},
        {"C:\\A very long folder name that goes on and on and on\\x.fxp", "x",
         "A very long folder name that goes on and on and on"},
    };
    COnOffButtonFile* name = make(true, false);
    COnOffButtonFile* folder = make(false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Both buttons read the same path parameter, so one change of its text is checked on both.
        synth.setParaText(kBindPath, c.path);
        EXPECT_EQ(name->pathText(), c.name);
        EXPECT_EQ(folder->pathText(), c.folder);
    }
}

TEST_F(FileButtonTest, DrawsItsTextCentredOnTheFontHeight)
{
    COnOffButtonFile* button = make(true, false);
    auto* font = new CFontDesc("Arial", 16);
    button->setFont(font);
    // The test drops its own reference once the font has been handed to the button.
    font->forget();
    button->setFontColor(kWhiteCColor);
    // The text box is inset 5 pixels from the left, 2 from the right and 5 from the top; it is 16
    // rows high, the font's height, which leaves 5 rows above and 5 below in the 26-row button.
    EXPECT_EQ(button->textRect(), CRect(105, 55, 250, 71));
    guitest::BlackCanvas canvas(300, 100);
    button->draw(canvas.context);
    EXPECT_GT(guitest::countChanged(*canvas, button->textRect(), guitest::kOpaqueBlack), 20);
    // Nothing is drawn above row 55 or, on the next line, below row 71; the text stays inside its
    // box.
    EXPECT_EQ(guitest::countChanged(*canvas, CRect(0, 0, 300, 55), guitest::kOpaqueBlack), 0);
    EXPECT_EQ(guitest::countChanged(*canvas, CRect(0, 71, 300, 100), guitest::kOpaqueBlack), 0);
}

TEST_F(FileButtonTest, EndZonesStepPresetsAndTheMiddleSwitches)
{
    COnOffButtonFile* button = make(true, true);
    synth.takeIdle();
    // 152 x 26: zones of 13 pixels at each end.
    EXPECT_TRUE(click(button, kLButton, CPoint(100, 60)).empty());
    EXPECT_TRUE(click(button, kLButton, CPoint(112, 60)).empty());
    EXPECT_TRUE(click(button, kLButton, CPoint(252, 60)).empty());
    EXPECT_TRUE(click(button, kLButton, CPoint(239, 60)).empty());
    // Four clicks queue only two commands: the left zone queues 16 and the right zone 15, and a
    // second click on the same side adds nothing while the first is still waiting.
    EXPECT_EQ(synth.takeIdle(), (std::vector<ExecRecord>{{16, -1, -1}, {15, -1, -1}}))
        << "each step once while an equal one waits";
    EXPECT_TRUE(holder.editor.calls.empty());

    // x = 113 lies just past the left zone and x = 238 just before the right zone, so these clicks
    // switch the button and queue no preset step.
    EXPECT_EQ(click(button, kLButton, CPoint(113, 60)), (Calls{"begin 82 l", "changed 82 1.0000", "end 82"}));
    EXPECT_EQ(click(button, kLButton, CPoint(238, 60)), (Calls{"begin 82 l", "changed 82 0.0000", "end 82"}));
    EXPECT_TRUE(synth.takeIdle().empty());
}

TEST_F(FileButtonTest, WithoutEndZonesTheEndsSwitchToo)
{
    COnOffButtonFile* button = make(false, false);
    synth.takeIdle();
    // x = 101 would be in the left zone, but without end zones it switches the button like the
    // middle does.
    EXPECT_EQ(click(button, kLButton, CPoint(101, 60)), (Calls{"begin 82 l", "changed 82 1.0000", "end 82"}));
    EXPECT_TRUE(synth.takeIdle().empty());
}

} // namespace
