// Sub-frames and page groups: the selector's value shows its page, the
// name panel follows it from container to container, values beyond the
// list show the last page, a page id 0 shows none; the tables' bounds.
#include "EditorFixture.h"

#include "vstgui/CFrame.h"

using namespace editortest;

namespace {

// Which of the page sub-frames each container holds.
struct Shown {
    bool main, setup, bank, preset; // in the main edit frame
    bool nameInMain, nameInBank, nameInPreset;
};

Shown shownPages(TestEditor& editor)
{
    CModulFrameVk* edit = editor.getMainEditFrame();
    CModulFrameVk* name = editor.getSubFrame(kFrameName);
    const auto holds = [&editor](CModulFrameVk* container, int id) {
        return container && editor.getSubFrame(id) && container->isChild(editor.getSubFrame(id));
    };
    return Shown{holds(edit, kFrameMain),
                 holds(edit, kFrameSetup),
                 holds(edit, kFrameBank),
                 holds(edit, kFramePreset),
                 name && editor.getSubFrame(kFrameMain)->isChild(name),
                 name && editor.getSubFrame(kFrameBank)->isChild(name),
                 name && editor.getSubFrame(kFramePreset)->isChild(name)};
}

void expectShown(TestEditor& editor, const Shown& expected)
{
    const Shown shown = shownPages(editor);
    EXPECT_EQ(shown.main, expected.main);
    EXPECT_EQ(shown.setup, expected.setup);
    EXPECT_EQ(shown.bank, expected.bank);
    EXPECT_EQ(shown.preset, expected.preset);
    EXPECT_EQ(shown.nameInMain, expected.nameInMain);
    EXPECT_EQ(shown.nameInBank, expected.nameInBank);
    EXPECT_EQ(shown.nameInPreset, expected.nameInPreset);
}

} // namespace

TEST_F(EditorTest, TheSelectorShowsItsPageAndTheNamePanelFollows)
{
    TestEditor& editor = openEditor();
    EditorTestSynth& synth = *synths.back();
    expectShown(editor, {true, false, false, false, true, false, false});
    EXPECT_TRUE(editor.getSubFrame(kFrameMain)->isAttachedTo(editor.getFrame()));
    EXPECT_FALSE(editor.getSubFrame(kFrameBank)->isAttachedTo(editor.getFrame()));

    struct Case {
        int page;
        Shown shown;
    };
    const Case cases[] = {
        {2, {false, false, true, false, false, true, false}},
        {1, {false, true, false, false, false, false, false}},
        {3, {false, false, false, true, false, false, true}},
        {0, {true, false, false, false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        editor.pagesChangedCount = 0;
        synth.setParameterAutomated(kSlotPage, static_cast<float>(c.page) / 3.0f);
        editor.idle();
        expectShown(editor, c.shown);
        // One pass moves the pages, the next finds nothing to move.
        EXPECT_EQ(editor.pagesChangedCount, 1);
        EXPECT_EQ(editor.getSubFrame(kFrameName)->isAttachedTo(editor.getFrame()), c.page != 1);
    }
    // A control on a shown page reaches the host through the frame.
    synth.setParameterAutomated(kSlotPage, 1.0f / 3.0f);
    editor.idle();
    EXPECT_EQ(editor.steps->getFrame(), editor.getFrame());
}

TEST_F(EditorTest, APageBeyondTheListShowsTheLastAndIdZeroShowsNone)
{
    TestEditor& editor = openEditor();
    const int pages[] = {kFrameMain, kFrameSetup, kFrameBank, kFramePreset, -1};
    bool moved = false;
    editor.showPage(editor.getMainEditFrame(), pages, 7, moved);
    EXPECT_TRUE(moved);
    expectShown(editor, {false, false, false, true, true, false, false});

    const int none[] = {0, kFramePreset, -1};
    moved = false;
    editor.showPage(editor.getMainEditFrame(), none, 0, moved);
    EXPECT_TRUE(moved);
    expectShown(editor, {false, false, false, false, true, false, false});
    moved = false;
    editor.showPage(editor.getMainEditFrame(), none, 0, moved);
    EXPECT_FALSE(moved);
}

TEST_F(EditorTest, SubFrameAndGroupTablesKeepTheirBounds)
{
    TestEditor& editor = openEditor();
    CBitmap* bitmap = editor.loadBitmap(3);
    EXPECT_EQ(editor.addSubFrame(0, 0, 0, bitmap, "zero"), nullptr);
    EXPECT_EQ(editor.addSubFrame(SynthEditor_c::kMaxSubFrames, 0, 0, bitmap, "too far"), nullptr);
    EXPECT_EQ(editor.addSubFrame(kFrameName, 0, 0, bitmap, "taken"), nullptr);
    EXPECT_EQ(editor.addSubFrame(9, -1, 0, bitmap, "left of the editor"), nullptr);
    EXPECT_EQ(editor.addSubFrame(9, 0, 0, nullptr, "no bitmap"), nullptr);
    CModulFrameVk* last = editor.addSubFrame(SynthEditor_c::kMaxSubFrames - 1, 10, 20, bitmap, "last");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getViewSize(), CRect(10, 20, 10 + 558, 20 + 40));
    EXPECT_EQ(editor.getSubFrame(-1), nullptr);
    EXPECT_EQ(editor.getSubFrame(SynthEditor_c::kMaxSubFrames), nullptr);

    ASSERT_EQ(editor.getPageGroupCount(), 4);
    for (int i = editor.getPageGroupCount(); i < SynthEditor_c::kMaxPageGroups; ++i)
        EXPECT_EQ(editor.addPageGroup(kSlotSwitch, kFrameMain, {kFrameSetup}), 0);
    EXPECT_EQ(editor.addPageGroup(kSlotSwitch, kFrameMain, {kFrameBank}), SynthEditor_c::kMaxPageGroups);
    EXPECT_EQ(editor.getPageGroupCount(), SynthEditor_c::kMaxPageGroups);
    EXPECT_EQ(editor.getPageGroup(SynthEditor_c::kMaxPageGroups - 1).getPages()[0], kFrameSetup);

    // A group is set once.
    PageGroup_c group;
    PageGroup_c::Values values;
    values.fill(-1);
    values[0] = 4;
    EXPECT_TRUE(group.set(values));
    values[0] = 5;
    EXPECT_FALSE(group.set(values));
    EXPECT_EQ(group.getSelector(), 4);
    EXPECT_EQ(group.getPageCount(), 0);
}

TEST_F(EditorTest, ClosingReleasesNestedSubFramesOnce)
{
    TestEditor& editor = openEditor();
    // The name panel inside the main page inside the main edit frame, and a
    // sub-frame nested one level deeper still.
    CModulFrameVk* inner = editor.addSubFrame(7, 0, 0, editor.loadBitmap(3), "inner");
    ASSERT_NE(inner, nullptr);
    editor.getSubFrame(kFrameName)->addView(inner);
    inner->remember();
    editor.close();
    EXPECT_EQ(inner->getNbReference(), 1); // only the test's own reference is left
    EXPECT_EQ(inner->getNbViews(), 0);
    inner->forget();
}

TEST_F(EditorTest, ClosingReleasesASubFrameListedTwiceOnce)
{
    TestEditor& editor = openEditor();
    CModulFrameVk* bank = editor.getSubFrame(kFrameBank);
    // Made elsewhere: the editor takes over the creating reference.
    auto* foreign = new CModulFrameVk(0, 0, 10, 10, editor.getFrame(), nullptr, "foreign");
    bank->remember();
    foreign->remember();
    EXPECT_TRUE(editor.storeSubFrame(10, bank));
    EXPECT_TRUE(editor.storeSubFrame(9, foreign));
    EXPECT_TRUE(editor.storeSubFrame(8, foreign)); // listed again under a lower id
    EXPECT_FALSE(editor.storeSubFrame(8, bank));   // the id is taken
    editor.close();
    EXPECT_EQ(bank->getNbReference(), 1); // only the test's own references are left
    EXPECT_EQ(foreign->getNbReference(), 1);
    bank->forget();
    foreign->forget();
}
