// The control base through the editor: presses become host-parameter
// changes wrapped in one begin/end-edit pair, resets, steps with repeat,
// double clicks, the wheel, inversion, and the entry setters.
#include "EditorFixture.h"

#include "vstgui/GuiWindowSupport.h"

#include <algorithm>

using namespace editortest;
using vst::audioMasterAutomate;
using vst::audioMasterBeginEdit;
using vst::audioMasterEndEdit;

namespace {

// Position in the host log of the first call with the opcode (and index), -1 when none.
int firstIndexOf(const std::vector<synthtest::HostCallRecord>& calls, vst::VstInt32 opcode, int index = -1)
{
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].opcode == opcode && (index < 0 || calls[i].index == index))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// Moving 10 px up from (20,20) to (20,10) goes through DragControl::valueFromDrag: 0.5 + (20 - 10)
// x 0.01 = 0.6. On Level's 0..100 range that is 60.
TEST_F(EditorTest, DragSetsTheParameterWithinOneBeginEndPair)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    DragControl& level = *editor.level;
    CPoint start(20, 20);
    CPoint up(20, 10);

    EXPECT_EQ(level.onMouseDown(start, kLButton), kMouseEventHandled);
    EXPECT_TRUE(level.isTracking());
    EXPECT_EQ(level.onMouseMoved(up, kLButton), kMouseEventHandled);
    EXPECT_EQ(paraValue(synth, kSlotLevel), 60); // 0.5 + 10 px x 0.01
    // The synth's redraw came back at once: the control shows the new value.
    EXPECT_FLOAT_EQ(level.getEntryValue(0), 0.6f);
    EXPECT_EQ(level.onMouseUp(up, 0), kMouseEventHandled);
    EXPECT_FALSE(level.isTracking());

    // The whole log is copied once, so the positions of begin, automate and end can be compared
    // within one sequence.
    const auto calls = host.allCalls();
    EXPECT_EQ(hostCalls(audioMasterBeginEdit).size(), 1u);
    EXPECT_EQ(hostCalls(audioMasterEndEdit).size(), 1u);
    const int begin = firstIndexOf(calls, audioMasterBeginEdit, kSlotLevel);
    const int automate = firstIndexOf(calls, audioMasterAutomate, kSlotLevel);
    const int end = firstIndexOf(calls, audioMasterEndEdit, kSlotLevel);
    // Without this assert, a missing begin-edit would give -1, and -1 is below any automate
    // position, so the order checks below would pass.
    ASSERT_GE(begin, 0);
    EXPECT_LT(begin, automate);
    EXPECT_LT(automate, end);
}

// The cutoff control was set inverted in TestEditor::buildFrame. A 20 px upward drag from (60,20)
// to (60,0) moves the parameter from its default 100 of 0..200 down to 60.
TEST_F(EditorTest, DraggingAnInvertedControlUpwardLowersTheParameter)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    CPoint start(60, 20);
    CPoint up(60, 0);
    editor.cutoff->onMouseDown(start, kLButton);
    editor.cutoff->onMouseMoved(up, kLButton);
    editor.cutoff->onMouseUp(up, 0);
    EXPECT_EQ(paraValue(synth, kSlotCutoff), 60);           // 0.5 - 20 px x 0.01 of 0..200
    EXPECT_FLOAT_EQ(editor.cutoff->getEntryValue(0), 0.7f); // drawn as 1 - v
}

TEST_F(EditorTest, ControlClickSetsTheDefault)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    // The value is moved away from the default first, so that the reset back to 50 can be seen.
    // The log is cleared so that only the reset's begin/end pair is counted.
    synth.setParameterAutomated(kSlotLevel, 0.9f);
    ASSERT_EQ(paraValue(synth, kSlotLevel), 90);
    host.clearCalls();
    CPoint where(20, 20);
    // A Control-left press resets at once and asks for no moved or up events, which is why
    // tracking never starts.
    EXPECT_EQ(editor.level->onMouseDown(where, kLButton | kControl), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(paraValue(synth, kSlotLevel), 50);
    EXPECT_FALSE(editor.level->isTracking());
    EXPECT_EQ(hostCalls(audioMasterBeginEdit).size(), 1u);
    EXPECT_EQ(hostCalls(audioMasterEndEdit).size(), 1u);
}

// The steps control spans y 100..140. A press at y 105 lies in the upper half and steps +1. A
// press at y 135 lies in the lower half and steps -1.
TEST_F(EditorTest, AltClickStepsOnceThenRepeatsUntilReleased)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    DragControl& steps = *editor.steps; // 40 px high at y 100
    struct Case {
        const char* name;
        CPoint where;
        int firstStep;
    };
    const Case cases[] = {{"upper half", CPoint(20, 105), 1}, {"lower half", CPoint(20, 135), -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0.5 is the middle of Steps' -10..10 range, so each case starts at 0 and its first step
        // lands on exactly +1 or -1.
        synth.setParameterAutomated(kSlotSteps, 0.5f);
        CPoint where = c.where;
        EXPECT_EQ(steps.onMouseDown(where, kLButton | kAlt), kMouseEventHandled);
        EXPECT_EQ(paraValue(synth, kSlotSteps), c.firstStep);
        // A move while repeating changes nothing.
        CPoint away(20, 0);
        steps.onMouseMoved(away, kLButton | kAlt);
        EXPECT_EQ(paraValue(synth, kSlotSteps), c.firstStep);
        guitest::pump(450); // two more steps, 200 ms apart
        const int repeated = paraValue(synth, kSlotSteps);
        // After 450 ms the check accepts either two or three steps in all.
        EXPECT_TRUE(repeated == 3 * c.firstStep || repeated == 2 * c.firstStep) << repeated;
        steps.onMouseUp(where, 0);
        // Pumping after the release shows that the repeat has stopped: the value no longer moves.
        guitest::pump(300);
        EXPECT_EQ(paraValue(synth, kSlotSteps), repeated);
    }
}

TEST_F(EditorTest, TwoPressesWithinTheDoubleClickTimeRunTheActionOnce)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    DragControl& level = *editor.level;
    level.setDoubleClick(true);
    CPoint where(20, 20);

    // The first press only waits. The second press, inside the double-click time, runs
    // doubleClickAction instead of a drag and leaves Level at 50.
    EXPECT_EQ(level.onMouseDown(where, kLButton), kMouseEventHandled); // waits
    level.onMouseUp(where, 0);
    EXPECT_EQ(level.onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(level.doubleClicks, 1);
    EXPECT_EQ(paraValue(synth, kSlotLevel), 50);
    // Both presses sent their begin-edit, and each got its end-edit.
    EXPECT_EQ(hostCalls(audioMasterBeginEdit).size(), 2u);
    EXPECT_EQ(hostCalls(audioMasterEndEdit).size(), 2u);

    // After the double-click time a single press followed by a move is a drag.
    guitest::pump(level.getDoubleClickTime() + 100);
    // A 5 px upward drag after the double-click time has passed gives 0.5 + 5 x 0.01 = 0.55, which
    // is 55. The double-click count stays at 1.
    CPoint up(20, 15);
    level.onMouseDown(where, kLButton);
    level.onMouseMoved(up, kLButton);
    level.onMouseUp(up, 0);
    EXPECT_EQ(level.doubleClicks, 1);
    EXPECT_EQ(paraValue(synth, kSlotLevel), 55);
}

TEST_F(EditorTest, TheWheelStepsOnlyOutsideModeZero)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    CPoint where(20, 20);
    // In the default mode the wheel reports the event as handled but changes nothing and sends no
    // automation.
    EXPECT_TRUE(editor.level->onWheel(where, 1.0f, 0));
    EXPECT_EQ(paraValue(synth, kSlotLevel), 50);
    EXPECT_TRUE(hostCalls(audioMasterAutomate).empty());

    editor.level->setMode(CControlVk::kModeKnob);
    EXPECT_TRUE(editor.level->onWheel(where, 1.0f, 0));
    EXPECT_TRUE(editor.level->onWheel(where, 1.0f, 0));
    EXPECT_TRUE(editor.level->onWheel(where, -1.0f, 0));
    // In knob mode the notches +1, +1 and -1 net one step up, so 50 becomes 51. Each notch is its
    // own begin/end pair, which makes three of each.
    EXPECT_EQ(paraValue(synth, kSlotLevel), 51);
    EXPECT_EQ(hostCalls(audioMasterBeginEdit).size(), 3u);
    EXPECT_EQ(hostCalls(audioMasterEndEdit).size(), 3u);

    editor.level->setMouseEnabled(false);
    // With the mouse disabled, the wheel event is refused outright.
    EXPECT_FALSE(editor.level->onWheel(where, 1.0f, 0));
}

TEST_F(EditorTest, AltRightClickHandsTheStepToTheGroupEdit)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    CPoint where(20, 105);
    editor.steps->onMouseDown(where, kRButton | kAlt);
    editor.steps->onMouseUp(where, 0);
    // An Alt-right press in the upper half steps Steps from 0 to 1.
    EXPECT_EQ(paraValue(synth, kSlotSteps), 1);
    ASSERT_GE(synth.groupEdits.size(), 1u);
    // Index 6 is kSlotSteps. A delta of 0.05 is one step out of the 20 that make up -10..10.
    // std::to_string writes six decimals, so only the prefix is compared.
    EXPECT_EQ(synth.groupEdits[0].rfind("6 0.05", 0), 0u) << synth.groupEdits[0];
    // A left Alt-click is no group edit.
    synth.groupEdits.clear();
    editor.steps->onMouseDown(where, kLButton | kAlt);
    editor.steps->onMouseUp(where, 0);
    EXPECT_TRUE(synth.groupEdits.empty());
}

TEST_F(EditorTest, EntrySettersKeepToTheirTag)
{
    TestEditor& editor = openEditor();
    DragControl& level = *editor.level;
    level.setValueByTag(kSlotLevel, 0.25f);
    // Drawing clears the dirty flag, so each later isDirty check shows only the effect of the
    // setter call that follows.
    level.draw(nullptr);
    EXPECT_FALSE(level.isDirty());
    // A tag that belongs to no entry is ignored: the value stays 0.25 and nothing is marked dirty.
    level.setValueByTag(99, 0.75f);
    EXPECT_FLOAT_EQ(level.getEntryValue(0), 0.25f);
    EXPECT_FALSE(level.isDirty());
    level.setValueByTag(kSlotLevel, 7.0f); // clamped
    EXPECT_FLOAT_EQ(level.getEntryValue(0), 1.0f);
    EXPECT_TRUE(level.isDirty());

    level.setTextByTagEnabled(true);
    level.setTextByTag(kSlotLevel, "60");
    level.draw(nullptr);
    // Setting the same text again after a draw does not mark the control dirty. Only a different
    // text ("61") does.
    level.setTextByTag(kSlotLevel, "60");
    EXPECT_FALSE(level.isDirty());
    level.setTextByTag(kSlotLevel, "61");
    EXPECT_TRUE(level.isDirty());
    level.draw(nullptr);
    level.setTextByTag(kSlotCutoff, "other slot");
    EXPECT_EQ(level.getDisplayText(), "61");
}

TEST_F(EditorTest, CopiesOwnTheirEntries)
{
    TestEditor& editor = openEditor();
    // Three entries make the control multi-entry. The setEntryTag calls below pass the tag first
    // and the entry index second.
    CControlVk shared(CRect(0, 0, 10, 10), &editor, 3, 3);
    EXPECT_EQ(shared.getMode(), CControlVk::kModeMultiEntry);
    shared.setEntryTag(4, 1);
    shared.setEntryTag(5, 7); // clamped to the last entry
    EXPECT_EQ(shared.getEntryTag(2), 5);
    CView* copy = shared.newCopy();
    auto* control = static_cast<CControlVk*>(copy);
    // Changing the copy's entry 1 leaves the original's entry 1 at 4, so the copy does not share
    // the entry storage.
    control->setEntryTag(9, 1);
    EXPECT_EQ(shared.getEntryTag(1), 4);
    EXPECT_EQ(control->getEntryTag(1), 9);
    copy->forget();
}
