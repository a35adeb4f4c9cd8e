// Value displays and labels: the text shown (the editor's display text, or
// the value in the parameter's units: whole dB or "-oo" for levels, the
// decimals of numbers), trimmed when centred, and the slow drag.
#include "ControlTestSupport.h"
#include "ControlTestSynth.h"

#include "editor/controls/CLabelVk.h"
#include "editor/controls/CVarDisplay.h"

#include <gtest/gtest.h>

using namespace edctest;

namespace {

struct DisplayTest : testing::Test {
    // The synth is opened first, so each parameter's range and units are known when its display
    // makes its text.
    DisplayTest() { synth.open(); }

    CVarDisplay* make(int slot)
    {
        return holder.add(new CVarDisplay(CRect(100, 40, 140, 54), &listener, slot, &synth));
    }

    ControlTestSynth synth;
    RecordingListener listener;
    FrameHolder holder;
};

TEST_F(DisplayTest, ShowsTheValueInTheParametersUnits)
{
    CVarDisplay* gain = make(kBindGain); // a level: -301..30 in 0.2 dB steps
    CVarDisplay* cutoff = make(kBindCutoff);
    struct Case {
        CVarDisplay* display;
        float value;
        const char* text;
    };
    // Gain 0.5 gives -27 and the cutoff runs from -20.0 to 80.0 with one decimal, the same numbers
    // varDisplayText gives in the rules test.
    const Case cases[] = {{gain, 0.0f, "-oo"},     {gain, 1.0f, "6"},      {gain, 0.5f, "-27"},
                          {cutoff, 0.0f, "-20.0"}, {cutoff, 0.5f, "30.0"}, {cutoff, 1.0f, "80.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.display->setValueByTag(c.display->getTag(), c.value);
        EXPECT_EQ(c.display->shownText(), c.text);
    }
}

TEST_F(DisplayTest, TheEditorsTextWinsAndIsTrimmedWhenCentred)
{
    CVarDisplay* display = make(kBindCutoff);
    display->setValueByTag(kBindCutoff, 0.5f);
    display->setTextByTag(kBindCutoff, "  12.5 Hz ");
    // With the default centred text, leading and trailing spaces are removed; left-aligned text is
    // shown exactly as set.
    EXPECT_EQ(display->shownText(), "12.5 Hz");
    display->setHoriAlign(kLeftText);
    EXPECT_EQ(display->shownText(), "  12.5 Hz ");
    display->setTextByTag(kBindCutoff, "");
    // An empty text from the editor falls back to the value's own text.
    EXPECT_EQ(display->shownText(), "30.0");
    display->setTextByTag(kBindGain, "other slot");
    // Text set for another tag is ignored.
    EXPECT_EQ(display->shownText(), "30.0");
}

TEST_F(DisplayTest, DrawsTheTextInItsColour)
{
    CVarDisplay* display = make(kBindCutoff);
    display->setFontColor(kWhiteCColor);
    display->setValueByTag(kBindCutoff, 0.5f);
    guitest::BlackCanvas canvas(200, 80);
    display->draw(canvas.context);
    EXPECT_GT(guitest::countChanged(*canvas, CRect(100, 40, 140, 54), guitest::kOpaqueBlack), 10);
    EXPECT_EQ(guitest::countChanged(*canvas, CRect(0, 0, 200, 40), guitest::kOpaqueBlack), 0);
    EXPECT_EQ(guitest::countChanged(*canvas, CRect(0, 54, 200, 80), guitest::kOpaqueBlack), 0);
}

TEST_F(DisplayTest, DragsSlowly)
{
    CVarDisplay* display = make(kBindCutoff);
    display->setValueByTag(kBindCutoff, 0.5f);
    CPoint where(110, 47);
    display->onMouseDown(where, kLButton);
    CPoint up(110, 37);
    display->onMouseMoved(up, kLButton);
    CPoint fine(110, 27);
    display->onMouseMoved(fine, kLButton | kShift);
    // 10 pixels up add 0.04 (0.004 a pixel); with Shift the next 10 pixels add a tenth of that,
    // 0.004.
    EXPECT_EQ(listener.take(), (Calls{"begin 1 l", "changed 1 0.5400", "changed 1 0.5440"}));
    display->onMouseUp(fine, 0);
}

TEST_F(DisplayTest, LabelsShowTheirTextBelowTheTopAndTakeNoMouse)
{
    auto* label = holder.add(new CLabelVk(CRect(10, 10, 110, 24), &listener, 5, kNormalFont, kWhiteCColor, kLeftText));
    // A label does not take the mouse at all.
    EXPECT_FALSE(label->getMouseEnabled());
    label->setTextByTag(5, "Version 3.3");
    guitest::BlackCanvas canvas(120, 40);
    label->draw(canvas.context);
    // The text is lit in rows 11 to 25, one row below the label's top at 10, and nothing is lit
    // above row 11.
    EXPECT_GT(guitest::countChanged(*canvas, CRect(10, 11, 110, 25), guitest::kOpaqueBlack), 10);
    EXPECT_EQ(guitest::countChanged(*canvas, CRect(0, 0, 120, 11), guitest::kOpaqueBlack), 0);
    label->setDirty(false);
    label->setTextByTag(5, "Version 3.3");
    // Setting the same text again leaves the label clean, so it is not drawn again.
    EXPECT_FALSE(label->isDirty()) << "the same text is not drawn again";
}

} // namespace
