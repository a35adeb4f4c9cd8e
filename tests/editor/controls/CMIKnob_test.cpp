// Knobs: the film-strip frame drawn for a value, and drags through the
// control's own mouse handling (240 pixels for the whole range, ten times
// finer with Shift, inverted knobs the other way round).
#include "ControlTestSupport.h"

#include "editor/controls/CMIKnob.h"
#include "vstgui/CBitmap.h"

#include <gtest/gtest.h>

using namespace edctest;

namespace {

// The strip holds frames 0 to 100.
constexpr int kFrames = 101;

struct KnobTest : testing::Test {
    // A 28 x 28 strip of 101 frames, released when the fixture ends.
    KnobTest() : strip(makeStrip(kFrames, 28, 28)) {}
    ~KnobTest() override { strip->forget(); }

    // The knob covers (10, 100) to (38, 128) with tag 3, and the holder owns it.
    CMIKnob* makeKnob() { return holder.add(new CMIKnob(CRect(10, 100, 38, 128), &listener, 3, strip, kFrames)); }

    CBitmap* strip;
    RecordingListener listener;
    FrameHolder holder;
};

TEST_F(KnobTest, DrawsTheFrameOfItsValue)
{
    CMIKnob* knob = makeKnob();
    struct Case {
        float value;
        int frame;
    };
    // The frame is the value times 100 with the fraction dropped: 0.999 gives 99, and only 1.0
    // reaches the last frame, 100.
    const Case cases[] = {{0.25f, 25}, {0.0f, 0}, {0.5f, 50}, {0.999f, 99}, {1.0f, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        knob->setValueByTag(3, c.value);
        EXPECT_TRUE(knob->isDirty()) << "a new value is drawn again";
        guitest::BlackCanvas canvas(60, 140);
        knob->draw(canvas.context);
        // A pixel in the knob's middle and one at its corner both read back the frame, and (9,
        // 114) lies just left of the knob.
        EXPECT_EQ(stripFrameAt(*canvas, 24, 114, kFrames), c.frame);
        EXPECT_EQ(stripFrameAt(*canvas, 10, 100, kFrames), c.frame) << "top-left corner";
        EXPECT_EQ(guitest::pixelWord(*canvas, 9, 114), guitest::kOpaqueBlack) << "nothing outside";
        // Drawing clears the dirty flag that the new value set.
        EXPECT_FALSE(knob->isDirty());
    }
}

TEST_F(KnobTest, WithoutBitmapDrawsNothing)
{
    CMIKnob* knob = holder.add(new CMIKnob(CRect(10, 100, 38, 128), &listener, 3, nullptr, kFrames));
    knob->setValueByTag(3, 0.5f);
    guitest::BlackCanvas canvas(60, 140);
    knob->draw(canvas.context);
    EXPECT_EQ(guitest::countChanged(*canvas, CRect(0, 0, 60, 140), guitest::kOpaqueBlack), 0);
}

TEST_F(KnobTest, DragUpAndDownByTheRule)
{
    CMIKnob* knob = makeKnob();
    knob->setValueByTag(3, 0.2f);
    CPoint where(24, 110);
    EXPECT_EQ(knob->onMouseDown(where, kLButton), kMouseEventHandled);
    EXPECT_TRUE(knob->isTracking());
    struct Step {
        int v;
        long buttons;
        const char* value;
    };
    // Each move is measured from the previous point at 240 pixels for the whole range: 12 up from
    // 110 adds 0.05 and 24 more add 0.1; with Shift, 24 pixels are 24 / 2400; the right-button
    // move of 14 pixels from 0.26 adds 0.0583, giving 0.3183.
    const Step steps[] = {
        {98, kLButton, "0.2500"},          // 12 pixels up
        {74, kLButton, "0.3500"},          // 24 more
        {98, kLButton, "0.2500"},          // back down
        {74, kLButton | kShift, "0.2600"}, // fine: 24 pixels are 0.01
        {60, kRButton, "0.3183"},          // the right button drags too
    };
    // Drops the press's begin report so that each step's report stands alone.
    listener.take();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.v);
        CPoint to(30, s.v);
        EXPECT_EQ(knob->onMouseMoved(to, s.buttons), kMouseEventHandled);
        EXPECT_EQ(listener.take(), (Calls{std::string("changed 3 ") + s.value}));
    }
    CPoint same(30, 60);
    knob->onMouseMoved(same, kLButton);
    EXPECT_TRUE(listener.take().empty()) << "no move, no report";
    knob->onMouseUp(same, 0);
    EXPECT_EQ(listener.take(), (Calls{"end 3"}));
    // One host begin and end pair covers the whole drag.
    EXPECT_EQ(holder.editor.calls, (Calls{"host begin 3", "host end 3"}));
}

TEST_F(KnobTest, DragHitsTheEndsAndStays)
{
    CMIKnob* knob = makeKnob();
    knob->setValueByTag(3, 0.9f);
    CPoint where(24, 110);
    knob->onMouseDown(where, kLButton);
    CPoint high(24, -400);
    // 510 pixels up from 0.9 clamps at 1.0; the further move changes nothing and so reports
    // nothing.
    knob->onMouseMoved(high, kLButton);
    CPoint further(24, -500);
    knob->onMouseMoved(further, kLButton);
    EXPECT_EQ(listener.take(), (Calls{"begin 3 l", "changed 3 1.0000"}));
    knob->onMouseUp(further, 0);
}

TEST_F(KnobTest, AnInvertedKnobDraggedUpLowersTheParameter)
{
    CMIKnob* knob = makeKnob();
    knob->setInverted(true);
    knob->setValueByTag(3, 0.5f);
    guitest::BlackCanvas canvas(60, 140);
    knob->draw(canvas.context);
    EXPECT_EQ(stripFrameAt(*canvas, 24, 114, kFrames), 50);
    knob->setValueByTag(3, 0.8f);
    knob->draw(canvas.context);
    EXPECT_EQ(stripFrameAt(*canvas, 24, 114, kFrames), 20) << "shown as 1 - v";

    CPoint where(24, 110);
    knob->onMouseDown(where, kLButton);
    CPoint up(24, 86);
    // 24 pixels up add 0.1 to the drawn position, which for an inverted knob lowers the parameter
    // from 0.8 to 0.7.
    knob->onMouseMoved(up, kLButton);
    EXPECT_EQ(listener.take(), (Calls{"begin 3 l", "changed 3 0.7000"}));
    knob->onMouseUp(up, 0);
}

TEST_F(KnobTest, ACopyDrawsAndDragsOnItsOwn)
{
    CMIKnob* knob = makeKnob();
    knob->setValueByTag(3, 0.3f);
    // The copy keeps its own value, so 0.3 and 0.7 draw frames 30 and 70.
    auto* copy = static_cast<CMIKnob*>(knob->newCopy());
    copy->setValueByTag(3, 0.7f);
    guitest::BlackCanvas canvas(60, 140);
    knob->draw(canvas.context);
    EXPECT_EQ(stripFrameAt(*canvas, 24, 114, kFrames), 30);
    copy->draw(canvas.context);
    EXPECT_EQ(stripFrameAt(*canvas, 24, 114, kFrames), 70);
    // The copy is not in the holder, so it is released here.
    copy->forget();
}

} // namespace
