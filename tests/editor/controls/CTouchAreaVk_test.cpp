// Touch areas and lights: a press queues the area's command once, when the
// area is next drawn, and shows the pressed look for 375 ms; a light shows
// its upper state at 0 and 0.00001 and its lower state above, and ignores
// presses.
#include "ControlTestSupport.h"
#include "ControlTestSynth.h"

#include "editor/controls/COnLightVk.h"
#include "editor/controls/CTouchAreaVk.h"
#include "vstgui/CBitmap.h"
#include "vstgui/GuiWindowSupport.h"

#include <gtest/gtest.h>

using namespace edctest;

namespace {

struct TouchTest : testing::Test {
    TouchTest()
    {
        // The idle commands from opening the synth and any pending window messages are cleared
        // first, so each test sees only its own queue and timers.
        synth.open();
        synth.takeIdle();
        guitest::drainMessages();
    }
    ~TouchTest() override { strip->forget(); }

    // Draws the control on a fresh canvas and reads the strip frame at (680, 280), which lies
    // inside both the touch area and the light.
    int shownState(CControlVk* control)
    {
        guitest::BlackCanvas canvas(800, 320);
        control->draw(canvas.context);
        return stripFrameAt(*canvas, 680, 280, 2);
    }

    ControlTestSynth synth;
    // Two frames of 36 x 32, the same size as the area's rectangle.
    CBitmap* strip = makeStrip(2, 36, 32);
    RecordingListener listener;
    FrameHolder holder;
    CTouchAreaVk* area =
        holder.add(new CTouchAreaVk(CRect(664, 270, 700, 302), &listener, 75, &synth, 26, -1, -1, strip));
};

TEST_F(TouchTest, APressQueuesItsCommandOnceWhenNextDrawn)
{
    EXPECT_EQ(shownState(area), 0);
    CPoint where(670, 280);
    EXPECT_EQ(area->onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    // The press only marks the area dirty; the command is queued by the next draw, not by the
    // press.
    EXPECT_TRUE(area->isDirty());
    EXPECT_TRUE(synth.takeIdle().empty()) << "not before it is drawn";
    // This draw shows the pressed frame and queues the command.
    EXPECT_EQ(shownState(area), 1);
    EXPECT_EQ(synth.takeIdle(), (std::vector<ExecRecord>{{26, -1, -1}}));
    // A second draw of the same press still shows it pressed but queues nothing more.
    EXPECT_EQ(shownState(area), 1);
    EXPECT_TRUE(synth.takeIdle().empty()) << "once per press";
    EXPECT_TRUE(listener.take().empty());
    EXPECT_TRUE(holder.editor.calls.empty());
}

TEST_F(TouchTest, ThePressedLookEndsAfter375Ms)
{
    CPoint where(670, 280);
    area->onMouseDown(where, kLButton);
    // After 200 ms the area is still pressed; after 600 ms in all it is past the 375 ms limit and
    // no longer pressed.
    guitest::pump(200);
    EXPECT_TRUE(area->isPressed());
    guitest::pump(400);
    EXPECT_FALSE(area->isPressed());
    EXPECT_EQ(shownState(area), 0);
    // The press had not been drawn before the look ended, so the first draw afterwards still
    // queues its command.
    EXPECT_EQ(synth.takeIdle(), (std::vector<ExecRecord>{{26, -1, -1}})) << "still queued by the draw";
}

TEST_F(TouchTest, ReleasingTheMouseEndsTheLookAndTheTouch)
{
    CPoint where(670, 280);
    area->onMouseDown(where, kLButton);
    area->releaseMouse();
    EXPECT_FALSE(area->isPressed());
    // Releasing reports only the end of the touch to the listener.
    EXPECT_EQ(listener.take(), (Calls{"end 75"}));
}

TEST_F(TouchTest, AnAreaWithoutBitmapStillQueues)
{
    auto* bare = holder.add(new CTouchAreaVk(CRect(736, 270, 772, 302), &listener, 79, &synth, 55, -1, -1, nullptr));
    CPoint where(740, 280);
    bare->onMouseDown(where, kLButton);
    guitest::BlackCanvas canvas(800, 320);
    bare->draw(canvas.context);
    // Without a bitmap nothing is drawn, but the draw still queues command 55.
    EXPECT_EQ(guitest::countChanged(*canvas, CRect(0, 0, 800, 320), guitest::kOpaqueBlack), 0);
    EXPECT_EQ(synth.takeIdle(), (std::vector<ExecRecord>{{55, -1, -1}}));
}

TEST_F(TouchTest, LightsFollowTheirValueOnly)
{
    // Two frames of 10 x 11, the same size as the light's rectangle; the test drops its reference
    // once the light holds the strip.
    CBitmap* lightStrip = makeStrip(2, 10, 11);
    auto* light = holder.add(new COnLightVk(CRect(676, 275, 686, 286), &listener, 83, lightStrip));
    lightStrip->forget();
    struct Case {
        float value;
        int state;
    };
    // The switch to the lower state falls between 0.00001 and 0.00002, and the last case checks
    // that 0 brings back the upper state after a lit one.
    const Case cases[] = {{0.0f, 0}, {0.00001f, 0}, {0.00002f, 1}, {0.5f, 1}, {1.0f, 1}, {0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        light->setValueByTag(83, c.value);
        EXPECT_EQ(shownState(light), c.state);
    }
    CPoint where(680, 280);
    EXPECT_EQ(light->onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    // A light claims a left press and a right double-click alike but reports nothing to the
    // listener or the host.
    EXPECT_EQ(light->onMouseDown(where, kRButton | kDoubleClick), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(listener.take().empty());
    EXPECT_TRUE(holder.editor.calls.empty());
}

} // namespace
