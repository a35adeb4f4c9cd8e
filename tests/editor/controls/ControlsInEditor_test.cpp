// The controls and menus as the framework editor builds and drives them:
// presses reach the synth's parameters through SynthEditor_c (knob drags by
// the drag rule, button steps, menu choices in submenus, the depth display's
// double and right clicks, file buttons, touch areas) and the editor's
// refresh brings parameter changes back into the controls.
#include "ControlTestSupport.h"
#include "ControlTestSynth.h"

#include "editor/SynthEditor.h"
#include "editor/controls/CFileDialog4Vk.h"
#include "editor/controls/CMIKnob.h"
#include "editor/controls/CModDepthDisp.h"
#include "editor/controls/COnOffButtonVk.h"
#include "editor/controls/CTouchAreaVk.h"
#include "editor/menus/CMenuWithSub.h"
#include "foundation/FileDialog.h"
#include "vstgui/CBitmap.h"

#include <gtest/gtest.h>

using namespace edctest;

namespace {

// An editor over the product's main background with one control of each
// kind in its main edit frame, and a value dialog that answers as told.
class ControlTestEditor : public SynthEditor_c {
public:
    // Only the synth pointer and the binding count are specific to these tests; the other
    // arguments are passed unchanged to SynthEditor_c.
    explicit ControlTestEditor(Synth* synth) : SynthEditor_c(synth, kBindingCount, 2, 1, -1, false) {}

    bool buildFrame(void* parent, bool createFrame) override
    {
        // The base build must succeed first, because the main edit frame the controls go into
        // comes from it.
        if (!SynthEditor_c::buildFrame(parent, createFrame))
            return false;
        CModulFrameVk* main = getMainEditFrame();
        // The knob spans 42..70 by 88..116, so the drag test's press at (56, 100) lands at its
        // centre.
        addControl(new CMIKnob(CRect(42, 88, 70, 116), this, kBindCutoff, loadBitmap(5), 101), kBindCutoff, main);
        addMenu(main, kBindWave, 38, 41, 82, 14, kCenterText, true);
        addOnOffButton(main, kBindMode, 684, 126, loadBitmap(10));
        // addModDepthDisp can return null, so the right-click action is set only on a display that
        // exists. That action is what makes a right press ask showValueDialog.
        if (CModDepthDisp* depth = addModDepthDisp(main, kBindDepth, 510, 35, 36, 14))
            depth->setRightClickAction(true);
        // The test expects {55, 1, 117} among the executed commands after an idle, which matches
        // the first three numbers given here.
        addTouchArea(main, kBindSwitch, 55, 1, 117, 700, 270, -1, -1, loadBitmap(13));
        StringList_c types;
        types.setText("*.fxp");
        addFileButton(main, kBindPath, "Set Startup Sound", "FXP format", types, nullptr, kFileDialogOpen, 734, 136,
                      loadBitmap(35));
        // Opening, marking every slot dirty and refreshing make each control show the synth's
        // current value before any test touches it.
        setOpenFlag(true);
        markAllDirty();
        refreshAll();
        return true;
    }

    // The value is recorded and the preset answer is returned without any window, so a right press
    // on the depth display runs to the end inside a test.
    float showValueDialog(float value, bool semitones) override
    {
        asked = value;
        return answer;
    }

    float answer = 0.0f;
    // Starts at -9 so that a dialog that was never asked cannot pass the check against 0.6.
    float asked = -9.0f;
};

class PathAnswer : public FileDialogPresenter_i {
public:
    // Every request gets the same path, whatever it asks for.
    std::string present(const FileDialogRequest&) override { return "C:\\Sounds\\Startup.fxp"; }
};

struct InEditorTest : testing::Test {
    InEditorTest()
    {
        synth.open();
        editor = new ControlTestEditor(&synth); // the effect deletes its editor
        EXPECT_TRUE(editor->open(nullptr));
        // The idle flushes what the opening queued, and takeIdle empties the synth's command list,
        // so each test sees only the commands it causes.
        editor->idle();
        synth.takeIdle();
    }

    // dynamic_cast gives null when the slot holds a control of another kind, which each test's
    // ASSERT_NE catches.
    template <class Control> Control* control(int slot) { return dynamic_cast<Control*>(editor->getSlotControl(slot)); }

    ControlTestSynth synth;
    ControlTestEditor* editor = nullptr;
};

TEST_F(InEditorTest, AKnobDragSetsTheParameterByTheDragRule)
{
    auto* knob = control<CMIKnob>(kBindCutoff);
    ASSERT_NE(knob, nullptr);
    synth.setParameterAutomated(kBindCutoff, 0.5f);
    // The idle carries the 0.5 into the knob, so the drag starts from a known value.
    editor->idle();
    CPoint where(56, 100);
    knob->onMouseDown(where, kLButton);
    CPoint up(56, 76); // 24 pixels: a tenth
    knob->onMouseMoved(up, kLButton);
    knob->onMouseUp(up, 0);
    EXPECT_NEAR(synth.getEditParameter(kBindCutoff), 0.6f, 1e-3f);
    EXPECT_EQ(synth.getParaValue(kBindCutoff), 400);
}

TEST_F(InEditorTest, AButtonClickStepsItsParameter)
{
    auto* button = control<COnOffButtonVk>(kBindMode);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getFrames(), 3);
    CPoint where(690, 130);
    // Three frames give three steps: left presses go 0 to 1 to 2, and the right press goes back to
    // 1.
    button->onMouseDown(where, kLButton);
    EXPECT_EQ(synth.getParaValue(kBindMode), 1);
    // Without the idle, the button would not see the value its first press set and would step from
    // a stale one.
    editor->idle();
    button->onMouseDown(where, kLButton);
    EXPECT_EQ(synth.getParaValue(kBindMode), 2);
    editor->idle();
    button->onMouseDown(where, kRButton);
    EXPECT_EQ(synth.getParaValue(kBindMode), 1);
}

TEST_F(InEditorTest, AChoiceInASubmenuSetsTheChosenName)
{
    auto* menu = dynamic_cast<CMenuWithSub*>(editor->getSlotMenu(kBindWave));
    ASSERT_NE(menu, nullptr);
    // What a choice of "Pulse" > "B" does: the submenu takes the entry and reports itself.
    CSubMenuVk* pulse = menu->getSubMenu(1);
    // Entry 1 of the submenu at offset 3 is name 4, "Pulse$B".
    pulse->setValue(1.0f);
    editor->valueChanged(pulse);
    EXPECT_EQ(synth.getParaValue(kBindWave), 4);
    menu->setValue(1.0f); // "Sine", in the menu itself
    editor->valueChanged(menu);
    EXPECT_EQ(synth.getParaValue(kBindWave), 2);
}

TEST_F(InEditorTest, TheRefreshShowsAParameterChangeInTheMenu)
{
    auto* menu = dynamic_cast<CMenuWithSub*>(editor->getSlotMenu(kBindWave));
    ASSERT_NE(menu, nullptr);
    // 0.25 times 4 is name 1, "Saw$2", which stands as "2" in submenu 0.
    synth.setParameterAutomated(kBindWave, 0.25f);
    editor->idle();
    EXPECT_EQ(menu->getCurrentName(), 1);
    EXPECT_STREQ(menu->getSubMenu(0)->getCurrent()->getTitle(), "2");
}

TEST_F(InEditorTest, TheDepthDisplayTogglesAndAsksForValues)
{
    auto* depth = control<CModDepthDisp>(kBindDepth);
    ASSERT_NE(depth, nullptr);
    synth.setParameterAutomated(kBindDepth, 0.8f);
    editor->idle();
    CPoint where(520, 42);
    // The first double click moves 800 to 500, and the second brings back the 800 from before. The
    // idle between them lets the display read the changed value.
    depth->onMouseDown(where, kLButton | kDoubleClick);
    EXPECT_EQ(synth.getParaValue(kBindDepth), 500);
    editor->idle();
    depth->onMouseDown(where, kLButton | kDoubleClick);
    EXPECT_EQ(synth.getParaValue(kBindDepth), 800);
    editor->idle();

    // The right press shows the dialog, which records what it was given, and the dialog's 250 must
    // end as 625.
    editor->answer = 250.0f;
    depth->onMouseDown(where, kRButton);
    EXPECT_NEAR(editor->asked, 0.6f, 1e-3f);
    EXPECT_EQ(synth.getParaValue(kBindDepth), 625);
}

TEST_F(InEditorTest, AChosenFileBecomesTheParametersText)
{
    PathAnswer answer;
    FileDialogPresenter_i* previous = setFileDialogPresenter(&answer);
    auto* button = control<CFileDialog4Vk>(kBindPath);
    ASSERT_NE(button, nullptr);
    CPoint where(740, 140);
    button->onMouseDown(where, kLButton);
    // The presenter is restored before any expectation, so a failing check cannot leave this
    // dialog in place for later tests.
    setFileDialogPresenter(previous);
    std::string text;
    synth.getParaValueText(kBindPath, text);
    EXPECT_EQ(text, "C:\\Sounds\\Startup.fxp");
}

TEST_F(InEditorTest, ATouchAreasCommandRunsAtTheNextIdle)
{
    auto* area = control<CTouchAreaVk>(kBindSwitch);
    ASSERT_NE(area, nullptr);
    CPoint where(710, 280);
    area->onMouseDown(where, kLButton);
    guitest::BlackCanvas canvas(800, 320);
    area->draw(canvas.context);
    // Neither the press nor the draw runs the command: it stays queued until the editor's idle.
    EXPECT_TRUE(synth.executed.empty());
    editor->idle();
    EXPECT_EQ(synth.executed, (std::vector<ExecRecord>{{55, 1, 117}}));
}

} // namespace
