// The framework editor: slots and builders, the redraw queue and its idle
// refresh, requests from other threads, the bitmap cache shared across
// editors, zoom ids and factors, fonts, and opening and closing.
#include "EditorFixture.h"

#include "editor/Edit.h"
#include "editor/controls/COnOffButtonVk.h"
#include "editor/menus/CMenuWithSub.h"
#include "foundation/ProcessObjects.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"
#include "vstgui/GuiWindowSupport.h"

#include <atomic>
#include <string>
#include <thread>

using namespace editortest;

// Each builder is expected to store its control and its kind in the slot table, and the level
// control from the fixture starts at its reset value of 0.5.
TEST_F(EditorTest, BuildersFillSlotsWithKindAndResetValue)
{
    TestEditor& editor = openEditor();
    EXPECT_EQ(editor.getSlotControl(kSlotLevel), editor.level);
    EXPECT_EQ(editor.getSlotKind(kSlotLevel), SynthEditor_c::kKindPlain);
    EXPECT_FLOAT_EQ(editor.level->getEntryValue(0), 0.5f);

    CModulFrameVk* main = editor.getSubFrame(kFrameMain);
    COnOffButtonVk* button = editor.addOnOffButton(main, kSlotSwitch, 100, 10, editor.loadBitmap(36));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(editor.getSlotKind(kSlotSwitch), SynthEditor_c::kKindButton);
    EXPECT_EQ(button->getViewSize().height(), 24); // 48 / (max - min + 1)

    CMenuWithSub* menu = editor.addMenu(main, kSlotShape, 10, 50, 82, 14);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(editor.getSlotKind(kSlotShape), SynthEditor_c::kKindMenu);
    // A menu gets its kind recorded, but unlike the knob its slot is expected to hold no control
    // pointer.
    EXPECT_EQ(editor.getSlotControl(kSlotShape), nullptr);

    // Nothing without a sub-frame or a bitmap; a slot beyond the table is clamped.
    EXPECT_EQ(editor.addOnOffButton(nullptr, kSlotSwitch, 0, 0, editor.loadBitmap(36)), nullptr);
    EXPECT_EQ(editor.addOnOffButton(main, kSlotSwitch, 0, 0, nullptr), nullptr);
    EXPECT_EQ(editor.addRadioButton(main, kSlotShape, 0, 0, 0, 1, editor.loadBitmap(8)), nullptr);
    EXPECT_EQ(editor.addLabel(main, kSlotName, 0, 0, 0, 14, kWhiteCColor, kLeftText), nullptr);
    // A tag of 5000 is far past the table, so the control lands in the last slot, kSlotCount - 1,
    // instead of being refused.
    CControlVk* beyond = editor.addControl(new DragControl(CRect(0, 0, 5, 5), &editor, 5000), 5000, main);
    EXPECT_EQ(editor.getSlotControl(kSlotCount - 1), beyond);
}

TEST_F(EditorTest, AMenuChoiceSetsItsParameter)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    CMenuWithSub* menu = editor.addMenu(editor.getSubFrame(kFrameMain), kSlotShape, 10, 50, 82, 14);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getNbEntries(), 4);
    menu->setValue(2.0f); // "Square"
    editor.valueChanged(menu);
    // Setting the menu to index 2 and reporting it through valueChanged writes 2 into the synth's
    // shape parameter.
    EXPECT_EQ(paraValue(synth, kSlotShape), 2);
    // The synth's value comes back to the menu.
    synth.setParameterAutomated(kSlotShape, 1.0f);
    EXPECT_EQ(menu->getCurrentIndex(), 3);
}

TEST_F(EditorTest, TheRedrawQueueKeepsEachSlotOnceAndRefreshesLastFirst)
{
    TestEditor& editor = openEditor();
    // Marking the same slot twice leaves a single entry, so the count is 1.
    editor.markDirty(kSlotCutoff, false);
    editor.markDirty(kSlotCutoff, false);
    EXPECT_EQ(editor.getQueuedCount(), 1);
    editor.markDirty(kSlotLevel, false);
    editor.markDirty(kSlotSteps, false);
    // -1 and kSlotCount lie outside 0 to kSlotCount - 1 and are dropped, so only cutoff, level and
    // steps are queued.
    editor.markDirty(-1, false);
    editor.markDirty(kSlotCount, false); // beyond the slots
    EXPECT_EQ(editor.getQueuedCount(), 3);
    // idle empties the queue from its newest entry back, which gives steps, level, cutoff.
    editor.idle();
    EXPECT_EQ(editor.refreshed, (std::vector<int>{kSlotSteps, kSlotLevel, kSlotCutoff}));
    EXPECT_EQ(editor.getQueuedCount(), 0);
}

TEST_F(EditorTest, AFullQueueTurnsIntoOneFullRefresh)
{
    EditorTestSynth& synth = makeSynth();
    // The third argument is 100 here, and the full refresh below is expected to reach exactly 100
    // slots.
    TestEditor& editor = makeEditor(synth, true, 100);
    ASSERT_TRUE(editor.open(nullptr));
    // The first idle flushes whatever opening queued; clearing the record then leaves only what
    // this test causes.
    editor.idle();
    editor.refreshed.clear();
    // kRedrawQueueSize distinct slots fill the queue exactly without setting the redraw-all flag.
    for (int slot = 0; slot < SynthEditor_c::kRedrawQueueSize; ++slot)
        editor.markDirty(slot, false);
    EXPECT_FALSE(editor.isRedrawAllPending());
    // One slot more no longer fits, so the queue gives way to a single pending full refresh, which
    // idle then runs and clears.
    editor.markDirty(SynthEditor_c::kRedrawQueueSize, false);
    EXPECT_TRUE(editor.isRedrawAllPending());
    editor.idle();
    EXPECT_EQ(editor.refreshed.size(), 100u);
    EXPECT_FALSE(editor.isRedrawAllPending());
}

TEST_F(EditorTest, AHostChangeReachesTheControl)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    // On the test's own thread the value reaches the knob at once.
    synth.setParameter(kSlotLevel, 0.8f);
    EXPECT_FLOAT_EQ(editor.level->getEntryValue(0), 0.8f);
    // From another thread the request waits for the editor's idle.
    const int queued = editor.getQueuedCount();
    // After the join, both the queued count and the knob value are unchanged: the request from the
    // other thread is not in the redraw queue and waits for idle.
    std::thread([&synth] { synth.setParameter(kSlotCutoff, 0.25f); }).join();
    EXPECT_EQ(editor.getQueuedCount(), queued);
    EXPECT_FLOAT_EQ(editor.cutoff->getEntryValue(0), 0.5f);
    // idle applies the held request, and the inverted cutoff knob shows 0.25 as 1 - 0.25 = 0.75.
    editor.idle();
    EXPECT_FLOAT_EQ(editor.cutoff->getEntryValue(0), 0.75f); // inverted
    // A redrawAll from another thread also waits, and then idle refreshes every one of the
    // kSlotCount slots.
    std::thread([&synth] { synth.redrawAll(); }).join();
    editor.refreshed.clear();
    editor.idle();
    EXPECT_EQ(editor.refreshed.size(), static_cast<size_t>(kSlotCount));
}

TEST_F(EditorTest, TwoEditorsShareEachBitmapUntilTheLastGoes)
{
    // The cache and the editor count are static, so the test needs no editor left over from
    // earlier tests.
    ASSERT_EQ(SynthEditor_c::getEditorCount(), 0);
    makeSynth();
    TestEditor& first = makeEditor(*synths.back());
    makeSynth();
    TestEditor& second = makeEditor(*synths.back());
    EXPECT_EQ(SynthEditor_c::getEditorCount(), 2);
    CBitmap* knob = first.loadBitmap(5);
    ASSERT_NE(knob, nullptr);
    // The second editor gets the very same CBitmap object for id 5, not a second load.
    EXPECT_EQ(second.loadBitmap(5), knob);
    EXPECT_EQ(knob->getHeight(), 2828);

    synths.front().reset(); // deletes the first editor
    EXPECT_EQ(SynthEditor_c::getEditorCount(), 1);
    // While one editor is alive the cached bitmap is kept.
    EXPECT_EQ(SynthEditor_c::getCachedBitmap(5), knob);
    synths.back().reset();
    EXPECT_EQ(SynthEditor_c::getEditorCount(), 0);
    // When the last editor goes the cache is emptied; id 1, never loaded here, reads null as well.
    EXPECT_EQ(SynthEditor_c::getCachedBitmap(5), nullptr);
    EXPECT_EQ(SynthEditor_c::getCachedBitmap(1), nullptr);
}

TEST_F(EditorTest, ZoomedArtworkHasItsOwnIds)
{
    // The test resources hold 205 (10 x 22) and 405 (36 x 64) besides 5 (28 x 2828).
    EditorTestSynth& synth = makeSynth();
    TestEditor& editor = makeEditor(synth);
    struct Case {
        int zoom;
        int coordinate;
        int id;
        int width;
        int height;
    };
    // Each case sets the zoom and checks scale(7) and the artwork that id 5 resolves to: at zoom 1
    // it loads 205 (5 + 200) and at zoom 2 it loads 405 (5 + 400), going by the sizes listed
    // above.
    const Case cases[] = {{0, 7, 5, 28, 2828}, {1, 10, 5, 10, 22}, {2, 14, 5, 36, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        editor.zoomIndex = c.zoom;
        EXPECT_EQ(editor.scale(7), c.coordinate);
        CBitmap* bitmap = editor.loadBitmap(c.id);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->getWidth(), c.width);
        EXPECT_EQ(bitmap->getHeight(), c.height);
    }
    // zoomIndex is still 2 from the last case, so 401 maps to 401 + 400 = 801.
    EXPECT_EQ(editor.loadBitmap(401), nullptr); // 801 is beyond the cache
    // A negative id loads nothing.
    EXPECT_EQ(editor.loadBitmap(-1), nullptr);
    // At zoom 2 each coordinate doubles, to 14, 18, 6, 2, and the result is normalized so that
    // left and top hold the smaller values: (6, 2, 14, 18).
    EXPECT_EQ(editor.scaleRect(CRect(7, 9, 3, 1)), CRect(6, 2, 14, 18));
    editor.zoomIndex = 9; // clamped to 2
    EXPECT_EQ(editor.scale(7), 14);

    // An editor made with false as its second argument ignores zoomIndex: scale keeps 7 and id 5
    // loads the base strip, 2828 high.
    TestEditor& plain = makeEditor(makeSynth(), false);
    plain.zoomIndex = 1;
    EXPECT_EQ(plain.scale(7), 7);
    ASSERT_NE(plain.loadBitmap(5), nullptr);
    EXPECT_EQ(plain.loadBitmap(5)->getHeight(), 2828);
}

TEST_F(EditorTest, FontsFollowTheSize)
{
    EditorTestSynth& synth = makeSynth();
    TestEditor& editor = makeEditor(synth);
    // Results stay within 4 to 48: tiny and negative sizes give 4 and large ones 48, while in
    // between the font comes out smaller than asked, 10 giving 8 and 6.3 giving 5.
    const struct {
        float size;
        int font;
    } cases[] = {{10.0f, 8}, {2.0f, 4}, {5.0f, 4}, {6.3f, 5}, {100.0f, 48}, {61.0f, 48}, {-3.0f, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_NE(editor.getFont(c.size), nullptr);
        EXPECT_EQ(editor.getFont(c.size)->getSize(), c.font);
        EXPECT_STREQ(editor.getFont(c.size)->getName(), "Arial");
    }
}

TEST_F(EditorTest, SetZoomRebuildsAtTheNewSize)
{
    // The test resources hold 201 (558 x 40) as the zoomed main background.
    TestEditor& editor = openEditor();
    CFrame* frame = editor.getFrame();
    vst::ERect* rect = nullptr;
    // getRect hands back a pointer into the editor; the test keeps it and reads it after setZoom,
    // so the size must be updated in that same ERect.
    ASSERT_TRUE(editor.getRect(&rect));
    EXPECT_EQ(rect->right, 798);
    EXPECT_EQ(rect->bottom, 310);
    // setZoom(1) rebuilds the views but keeps the CFrame, and resizes to the zoomed background
    // 201.
    editor.setZoom(1);
    EXPECT_EQ(editor.getZoom(), 1);
    EXPECT_EQ(editor.getFrame(), frame);
    EXPECT_EQ(rect->right, 558);
    EXPECT_EQ(rect->bottom, 40);
    EXPECT_TRUE(editor.isEditorOpen());
    EXPECT_TRUE(editor.isRefreshEnabled());
    EXPECT_EQ(editor.getSubFrame(kFrameSetup), nullptr); // no zoomed setup page
    // Back at zoom 0 the width returns to 798 and the setup page exists again.
    editor.setZoom(0);
    EXPECT_EQ(rect->right, 798);
    ASSERT_NE(editor.getSubFrame(kFrameSetup), nullptr);
}

// The test resources have no zoom-2 main background (401). Asked for that
// zoom, by the synth or at open, the editor stays at the zoom it can draw,
// with everything in place; only a trace line tells.
TEST_F(EditorTest, AZoomWithoutArtworkKeepsTheEditorAtTheZoomItCanDraw)
{
    // Installs itself as the global log listener for its lifetime and counts traces whose location
    // is SynthEditor_c::setZoom; the counter is atomic so that a trace from another thread can be
    // counted while the test reads it.
    struct TraceRecorder : TraceListener_i {
        TraceRecorder() { gloLog().setListener(this); }
        ~TraceRecorder() override { gloLog().setListener(nullptr); }
        void trace(const char* where, const char*) override
        {
            zoomLines += std::string(where) == "SynthEditor_c::setZoom";
        }
        std::atomic<int> zoomLines{0};
    } recorder;
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    vst::ERect* rect = nullptr;
    ASSERT_TRUE(editor.getRect(&rect));
    // Checks that the editor is whole at a given zoom: its size, open and refreshing, the main
    // edit frame attached to the frame, and the main sub-frame and level control present.
    auto expectWhole = [&](int zoom, int width, int height) {
        EXPECT_EQ(editor.getZoom(), zoom);
        EXPECT_EQ(rect->right, width);
        EXPECT_EQ(rect->bottom, height);
        EXPECT_TRUE(editor.isEditorOpen());
        EXPECT_TRUE(editor.isRefreshEnabled());
        ASSERT_NE(editor.getMainEditFrame(), nullptr);
        EXPECT_TRUE(editor.getFrame()->isChild(editor.getMainEditFrame()));
        ASSERT_NE(editor.getSubFrame(kFrameMain), nullptr);
        EXPECT_NE(editor.getSlotControl(kSlotLevel), nullptr);
    };
    // Zoom 2 lacks its main background, so the editor stays at 0, 798 x 310.
    editor.setZoom(2);
    expectWhole(0, 798, 310);
    editor.setZoom(1);
    // The synth's request is applied at idle; from zoom 1 it again cannot reach 2, so the editor
    // stays at 1, 558 x 40.
    synth.applyEditorResolution(2);
    editor.idle();
    expectWhole(1, 558, 40);
    // There is one trace line for each refused zoom: the direct setZoom(2) and the synth's
    // request.
    EXPECT_EQ(recorder.zoomLines.load(), 2);

    editor.close();
    // With the stored resolution set to 2, opening again falls back as well and comes up at zoom
    // 1.
    synth.getSysGlo().setValue(0, SysGlo_c::kGuiResolution, 2);
    EXPECT_TRUE(editor.open(nullptr));
    expectWhole(1, 558, 40);
}

TEST_F(EditorTest, OpenAndCloseLeaveNothingBehind)
{
    // Counts live CBaseObject instances before the window exists, to compare once everything is
    // gone.
    const int before = CBaseObject::getLiveObjectCount();
    {
        guitest::HostWindow window(800, 320);
        TestEditor& editor = openEditor(window.hwnd);
        ASSERT_NE(editor.getFrame(), nullptr);
        EXPECT_NE(editor.getFrame()->getWindowHandle(), nullptr);
        EXPECT_EQ(editor.parentWindow(), window.hwnd);
        CPoint where(20, 20);
        editor.level->onMouseDown(where, kLButton); // a press still in progress
        // Pumping messages lets the frame handle window traffic while the press is still open.
        guitest::pump(50);
        // Closing mid-press must end the edit that the press began, so the host sees as many
        // end-edit calls as begin-edit calls.
        editor.close();
        EXPECT_EQ(editor.getFrame(), nullptr);
        EXPECT_EQ(editor.getSlotControl(kSlotLevel), nullptr);
        EXPECT_EQ(hostCalls(vst::audioMasterBeginEdit).size(), hostCalls(vst::audioMasterEndEdit).size());
        // The same host window can take the editor again after a close.
        EXPECT_TRUE(editor.open(window.hwnd));
        editor.close();
        EXPECT_TRUE(editor.open(window.hwnd));
        // Closed by the effect's destruction with the editor.
        synths.clear();
    }
    // Every CBaseObject created inside the block has been released by now.
    EXPECT_EQ(CBaseObject::getLiveObjectCount(), before);
}

TEST_F(EditorTest, KeysGoToTheSynthFirst)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    vst::VstKeyCode key{};
    key.virt = 12; // up: the next preset, which the synth takes
    EXPECT_TRUE(editor.onKeyDown(key));
    // A key code the synth does not take is reported as unhandled, and key-up returns false too.
    key.virt = 40;
    EXPECT_FALSE(editor.onKeyDown(key));
    EXPECT_FALSE(editor.onKeyUp(key));
    (void)synth;
}

TEST_F(EditorTest, KeyboardNotesFromTheAudioThreadWaitForIdle)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    DragControl display(CRect(0, 0, 5, 5), &editor, kSlotSteps);
    // Attaches a display to channel 0, where the editor shows note velocities.
    editor.setNoteDisplay(0, &display);
    // A note-on from another thread changes nothing until idle, after which velocity 127 shows as
    // 127 / 127 = 1.0.
    std::thread([&synth] { synth.showEditorNote(NoteC_c(60, 127, 0), true); }).join();
    EXPECT_FLOAT_EQ(display.getEntryValue(0), 0.0f);
    editor.idle();
    EXPECT_FLOAT_EQ(display.getEntryValue(0), 1.0f);
    // A channel without a display is left alone; a release shows velocity 0.
    std::thread([&synth] {
        synth.showEditorNote(NoteC_c(60, 100, 9), true);
        synth.showEditorNote(NoteC_c(60, 100, 0), false);
    }).join();
    editor.idle();
    EXPECT_FLOAT_EQ(display.getEntryValue(0), 0.0f);
    // The display lives on the stack, so it is detached before the test returns.
    editor.setNoteDisplay(0, nullptr);
}

TEST_F(EditorTest, AZoomChangeWaitsWhileAControlIsPressed)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    CPoint where(20, 20);
    editor.level->onMouseDown(where, kLButton);
    // While the level knob is tracking a press, the zoom request is held and the zoom stays 0.
    synth.applyEditorResolution(1);
    EXPECT_EQ(editor.getZoom(), 0);
    EXPECT_TRUE(editor.level->isTracking());
    editor.level->onMouseUp(where, 0);
    // After the release, the next idle applies the held request.
    editor.idle();
    EXPECT_EQ(editor.getZoom(), 1);
}

TEST_F(EditorTest, AnEditLinkSetsItsParameterAndShowsItOnItsDisplay)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    // These are bare controls with no listener; the Edit link binds them itself.
    DragControl control(CRect(0, 0, 10, 40), nullptr, 0);
    DragControl display(CRect(0, 0, 10, 10), nullptr, 0);
    Edit& edit = editor.getEdit(kSlotCutoff);
    EXPECT_FALSE(edit.isBound());
    edit.bind(&synth, kSlotCutoff, &control, &display);
    // refresh pushes the synth's current cutoff, 0.5, to the display.
    edit.refresh();
    EXPECT_FLOAT_EQ(display.getEntryValue(0), 0.5f);
    CPoint start(5, 20);
    CPoint up(5, 0);
    control.onMouseDown(start, kLButton);
    control.onMouseMoved(up, kLButton);
    control.onMouseUp(up, 0);
    EXPECT_EQ(paraValue(synth, kSlotCutoff), 140); // 0.5 + 20 px x 0.01 of 0..200
    EXPECT_FLOAT_EQ(display.getEntryValue(0), 0.7f);
    // forgetControls drops the pointers to the bound controls, which live on the stack.
    edit.forgetControls();
    EXPECT_EQ(edit.getControl(), nullptr);
}
