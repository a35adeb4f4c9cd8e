// The product's editor, opened windowless on a Morva_c: every control at its
// place in its panel, the pages that "GUI Edit Page" picks, knobs that move
// their own host parameter, the matrix's depth displays following their
// destinations, the file tables' clicks and the flip to the setup page.
#include "MorvaEditorFixture.h"

#include "editor/controls/CFileDialog4Vk.h"
#include "editor/controls/CFileTable.h"
#include "editor/controls/CLabelVk.h"
#include "editor/controls/CMIKnob.h"
#include "editor/controls/CModDepthDisp.h"
#include "editor/controls/COnLightVk.h"
#include "editor/controls/COnOffButtonFile.h"
#include "editor/controls/CPlusMinusDisplay.h"
#include "editor/controls/CRadioButtonVk.h"
#include "editor/controls/CTouchAreaVk.h"
#include "editor/controls/CVarDisplay.h"
#include "editor/menus/CMenuECS.h"
#include "editor/menus/CMenuFreq.h"
#include "editor/menus/CMenuWithSub.h"
#include "plugin/synth/CommandCodes.h"
#include "vstgui/CFrame.h"
#include "vstgui/GuiTestSupport.h"

#include <filesystem>
#include <thread>
#include <typeinfo>

#include <windows.h>

namespace morvaeditortest {
namespace {

using vst::audioMasterAutomate;
using vst::audioMasterBeginEdit;
using vst::audioMasterEndEdit;

// Each kind names one control class, and isKind matches a view against that class exactly.
enum Kind {
    kKnob,
    kMenu,
    kLcd,
    kRadio,
    kButton,
    kLight,
    kFreq,
    kDepth,
    kFile,
    kLearn,
    kTouch,
    kTable,
    kName,
    kLabel,
    kVoices
};

// Compares the view's dynamic type by typeid equality, so only that exact class matches: a class
// derived from CMIKnob fails kKnob. A kind outside the switch falls through to false.
bool isKind(const CView& view, Kind kind)
{
    switch (kind) {
    case kKnob:
        return typeid(view) == typeid(CMIKnob);
    case kMenu:
        return typeid(view) == typeid(CMenuWithSub);
    case kLcd:
        return typeid(view) == typeid(CVarDisplay);
    case kRadio:
        return typeid(view) == typeid(CRadioButtonVk);
    case kButton:
        return typeid(view) == typeid(COnOffButtonVk);
    case kLight:
        return typeid(view) == typeid(COnLightVk);
    case kFreq:
        return typeid(view) == typeid(CMenuFreq);
    case kDepth:
        return typeid(view) == typeid(CModDepthDisp);
    case kFile:
        return typeid(view) == typeid(CFileDialog4Vk);
    case kLearn:
        return typeid(view) == typeid(CMenuECS);
    case kTouch:
        return typeid(view) == typeid(CTouchAreaVk);
    case kTable:
        return typeid(view) == typeid(CFileTable_c);
    case kName:
        return typeid(view) == typeid(COnOffButtonFile);
    case kLabel:
        return typeid(view) == typeid(CLabelVk);
    case kVoices:
        return typeid(view) == typeid(CPlusMinusDisplay);
    }
    return false;
}

// One expected control: the slot it serves, its class, the panel that must hold it directly, and
// the rectangle getViewSize must return (left, top, width, height).
struct Placed {
    int slot;
    Kind kind;
    int panel;
    int x;
    int y;
    int width;
    int height;
};

// Short aliases for the editor's panel ids, so that each kLayout row fits on one line; getSubFrame
// resolves them in expectPlaced.
constexpr int M = MorvaEditor_c::kPanelMain;
constexpr int S = MorvaEditor_c::kPanelSetup;
constexpr int B = MorvaEditor_c::kPanelBank;
constexpr int P = MorvaEditor_c::kPanelPreset;
constexpr int N = MorvaEditor_c::kPanelName;

// Places and sizes as the layout gives them; sizes of bitmap controls are
// those of one state of their bitmap.
constexpr Placed kLayout[] = {
    {0, kMenu, M, 38, 41, 82, 14},       {1, kMenu, M, 38, 155, 82, 14},      {2, kMenu, M, 38, 59, 82, 14},
    {3, kMenu, M, 38, 173, 82, 14},      {4, kLcd, M, 122, 41, 18, 14},       {5, kLcd, M, 122, 155, 18, 14},
    {6, kLcd, M, 122, 59, 18, 14},       {7, kLcd, M, 122, 173, 18, 14},      {8, kKnob, M, 42, 88, 28, 28},
    {9, kKnob, M, 42, 202, 28, 28},      {66, kKnob, M, 92, 88, 28, 28},      {67, kKnob, M, 156, 42, 28, 28},
    {11, kKnob, M, 206, 42, 28, 28},     {12, kKnob, M, 256, 42, 28, 28},     {17, kKnob, M, 206, 114, 28, 28},
    {19, kKnob, M, 256, 114, 28, 28},    {21, kKnob, M, 206, 158, 28, 28},    {25, kKnob, M, 256, 158, 28, 28},
    {23, kKnob, M, 206, 202, 28, 28},    {13, kKnob, M, 256, 202, 28, 28},    {61, kKnob, M, 156, 158, 28, 28},
    {10, kRadio, M, 200, 88, 90, 14},    {52, kKnob, M, 306, 42, 28, 28},     {53, kKnob, M, 356, 42, 28, 28},
    {16, kKnob, M, 306, 114, 28, 28},    {18, kKnob, M, 356, 114, 28, 28},    {20, kKnob, M, 306, 158, 28, 28},
    {24, kKnob, M, 356, 158, 28, 28},    {22, kKnob, M, 306, 202, 28, 28},    {64, kKnob, M, 356, 202, 28, 28},
    {112, kLight, M, 346, 194, 10, 11},  {26, kKnob, M, 686, 62, 28, 28},     {32, kKnob, M, 736, 62, 28, 28},
    {38, kFreq, M, 726, 40, 48, 14},     {29, kButton, M, 690, 38, 20, 18},   {54, kKnob, M, 736, 128, 28, 28},
    {55, kButton, M, 684, 126, 36, 24},  {56, kLcd, M, 686, 151, 32, 14},     {122, kFile, M, 556, 270, 36, 32},
    {69, kKnob, M, 414, 202, 28, 28},    {70, kKnob, M, 464, 202, 28, 28},    {71, kKnob, M, 514, 202, 28, 28},
    {83, kLight, M, 404, 194, 10, 11},   {84, kLearn, M, 592, 270, 36, 32},   {75, kTouch, M, 664, 270, 36, 32},
    {76, kTouch, M, 700, 270, 36, 32},   {80, kButton, M, 736, 270, 36, 32},  {114, kTable, B, 18, 24, 760, 238},
    {115, kButton, B, 352, 4, 86, 12},   {116, kTouch, B, 700, 270, 36, 32},  {117, kTable, P, 18, 24, 760, 238},
    {118, kButton, P, 352, 4, 86, 12},   {119, kTouch, P, 700, 270, 36, 32},  {120, kTouch, P, 736, 270, 36, 32},
    {81, kName, N, 264, 4, 130, 26},     {82, kName, N, 396, 4, 152, 26},     {79, kTouch, S, 736, 270, 36, 32},
    {124, kLabel, S, 110, 60, 100, 14},  {68, kVoices, S, 420, 61, 66, 14},   {87, kButton, S, 330, 136, 28, 24},
    {127, kMenu, S, 648, 81, 120, 14},   {126, kMenu, S, 648, 101, 120, 14},  {135, kLabel, S, 548, 140, 176, 14},
    {137, kLabel, S, 548, 180, 218, 14}, {136, kFile, S, 734, 136, 36, 24},   {128, kButton, S, 546, 206, 28, 24},
    {129, kButton, S, 546, 226, 28, 24}, {130, kButton, S, 546, 246, 28, 24},
};
// The modulation matrix is not listed in kLayout. Each of its 11 rows has three controls placed by
// formula in the layout test.
constexpr int kMatrixRows = 11;
// The count of kLayout rows. The static_assert must change together with the table; the layout
// test relies on it to catch stray controls.
constexpr int kPlacedOutsideMatrix = sizeof(kLayout) / sizeof(kLayout[0]);
static_assert(kPlacedOutsideMatrix == 68, "one row per control outside the matrix");

// An ASSERT here returns only from this helper, so one missing or misplaced control is reported
// and the caller goes on with the next row. The trace labels every failure with the slot. The
// parent check looks at the named panel only, and the rectangle is compared field by field so a
// failure shows which edge is off.
void expectPlaced(CView* view, const MorvaEditor_c& editor, const Placed& place)
{
    SCOPED_TRACE("slot " + std::to_string(place.slot));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(isKind(*view, place.kind)) << typeid(*view).name();
    CModulFrameVk* panel = editor.getSubFrame(place.panel);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isChild(view)) << "in panel " << place.panel;
    const CRect size = view->getViewSize();
    EXPECT_EQ(size.left, place.x);
    EXPECT_EQ(size.top, place.y);
    EXPECT_EQ(size.width(), place.width);
    EXPECT_EQ(size.height(), place.height);
}

using MorvaEditorLayout = MorvaEditorTest;

// Checks the listed controls and the matrix. It then counts every slot that has a control or menu,
// so that a control the layout adds beyond these fails the test.
TEST_F(MorvaEditorLayout, EveryControlSitsAtItsPlaceInItsPanel)
{
    ASSERT_TRUE(openEditor());
    EXPECT_EQ(editor->getWidth(), 798);
    EXPECT_EQ(editor->getHeight(), 310);
    for (const Placed& place : kLayout)
        expectPlaced(slotView(place.slot), *editor, place);
    for (int row = 0; row < kMatrixRows; ++row) {
        // Row y advances 12 pixels from 35; row 3, for example, sits at y 71. The three controls
        // share that y at x 400, 510 and 548.
        const int y = 35 + 12 * row;
        // Per row: menu slot 88+row, depth display 41+row and menu slot 99+row; row 0 uses slots
        // 88, 41 and 99.
        expectPlaced(slotView(88 + row), *editor, {88 + row, kMenu, M, 400, y, 108, 14});
        expectPlaced(slotView(41 + row), *editor, {41 + row, kDepth, M, 510, y, 36, 14});
        expectPlaced(slotView(99 + row), *editor, {99 + row, kMenu, M, 548, y, 108, 14});
    }
    int controls = 0;
    for (int slot = 0; slot < MorvaEditor_c::kSlots; ++slot)
        controls += slotView(slot) != nullptr ? 1 : 0;
    // 68 listed controls plus 3 × 11 matrix controls gives 101 slots with a view.
    EXPECT_EQ(controls, kPlacedOutsideMatrix + 3 * kMatrixRows) << "no control beyond the layout";
}

// The product has artwork at its own size only: with "GUI Resolution" at L
// or XL the editor opens at its own size with every control, and a change
// of the setting while it is open leaves it so.
TEST_F(MorvaEditorLayout, WithoutZoomedArtworkTheEditorKeepsItsOwnSize)
{
    // An ASSERT inside the lambda returns from the lambda only. The checks are zoom 0, the plain
    // 798×310 size, an open editor whose main edit frame sits in its frame, and a view for every
    // listed slot.
    auto expectWhole = [this] {
        EXPECT_EQ(editor->getZoom(), 0);
        EXPECT_EQ(editor->getWidth(), 798);
        EXPECT_EQ(editor->getHeight(), 310);
        EXPECT_TRUE(editor->isEditorOpen());
        ASSERT_NE(editor->getMainEditFrame(), nullptr);
        EXPECT_TRUE(editor->getFrame()->isChild(editor->getMainEditFrame()));
        for (const Placed& place : kLayout)
            EXPECT_NE(slotView(place.slot), nullptr) << place.slot;
    };
    // Resolutions 1 and 2 are set before each opening; each pass closes the editor so that the
    // next one opens fresh.
    for (int resolution : {1, 2}) {
        SCOPED_TRACE(resolution);
        synth->getSysGlo().setValue(0, SysGlo_c::kGuiResolution, resolution);
        ASSERT_TRUE(openEditor());
        expectWhole();
        closeEditor();
    }
    // Back to 0 and opened, then switched to 1 while open, so that the idles run the synth's
    // change path instead of a fresh open.
    synth->getSysGlo().setValue(0, SysGlo_c::kGuiResolution, 0);
    ASSERT_TRUE(openEditor());
    synth->getSysGlo().setValue(0, SysGlo_c::kGuiResolution, 1);
    for (int i = 0; i < 30; ++i) // past the synth's resolution countdown
        idle();
    expectWhole();
}

TEST_F(MorvaEditorLayout, ThePanelsAreTheirArtworksSize)
{
    ASSERT_TRUE(openEditor());
    struct Row {
        int id;
        CRect size;
        const char* name;
    };
    // Four page panels fill the editor. The name panel is 558×40, lying along the bottom from y
    // 270 to 310.
    const Row rows[] = {
        {M, CRect(0, 0, 798, 310), "Main Front Frame"},
        {S, CRect(0, 0, 798, 310), "Setup Frame"},
        {B, CRect(0, 0, 798, 310), "Bank Frame"},
        {P, CRect(0, 0, 798, 310), "Preset Frame"},
        {N, CRect(0, 270, 558, 310), "Bank/Preset Name Frame"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CModulFrameVk* frame = panel(row.id);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getName(), row.name);
        EXPECT_EQ(frame->getViewSize(), row.size);
    }
    // The edit panel id resolves to the same frame the editor returns as its main edit frame.
    EXPECT_EQ(panel(MorvaEditor_c::kPanelEdit), editor->getMainEditFrame());
}

TEST_F(MorvaEditorLayout, IndicatorsAndLabelsTakeNoMouseAndTheDepthsTakeARightClick)
{
    ASSERT_TRUE(openEditor());
    // These slots are the bank and preset buttons (115, 118) and the setup labels. Slot 80, also a
    // button, must stay clickable.
    for (int slot : {115, 118, 124, 135, 137}) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(slotView(slot)->getMouseEnabled());
    }
    EXPECT_TRUE(slotView(80)->getMouseEnabled());
    // Every matrix depth display (slots 41..51) has a right-click action.
    for (int row = 0; row < kMatrixRows; ++row)
        EXPECT_TRUE(editor->getSlotControl(41 + row)->getRightClickAction()) << row;
}

// ---- Pages ----

using MorvaEditorPages = MorvaEditorTest;

TEST_F(MorvaEditorPages, TheEditPageShowsOnePageAndTheNamePanelGoesWithIt)
{
    ASSERT_TRUE(openEditor());
    struct Row {
        int value;
        int page;      // in the main edit frame
        int nameFrame; // the panel holding the name panel, 0: none
    };
    // Value 1 (setup) puts the name panel in no container, shown as 0. The last row returns to 0
    // to prove that the name panel comes back into the main page.
    const Row rows[] = {{0, M, M}, {1, S, 0}, {2, B, B}, {3, P, P}, {0, M, M}};
    for (const Row& row : rows) {
        SCOPED_TRACE("page " + std::to_string(row.value));
        showPage(row.value);
        EXPECT_EQ(page(), row.value);
        // Of the four page panels, exactly the row's page may be a child of the edit frame.
        for (int id : {M, S, B, P})
            EXPECT_EQ(containerOf(id) == MorvaEditor_c::kPanelEdit, id == row.page) << "panel " << id;
        EXPECT_EQ(containerOf(N), row.nameFrame);
    }
}

TEST_F(MorvaEditorPages, TheSetupKeyOpensTheSetupPageAndItsKeyLeavesIt)
{
    ASSERT_TRUE(openEditor());
    auto* setupKey = dynamic_cast<COnOffButtonVk*>(editor->getSlotControl(80));
    ASSERT_NE(setupKey, nullptr);
    // (750, 280) lies inside both slot 80's rectangle and slot 79's, which share 736..772 ×
    // 270..302. The same point therefore serves both presses.
    CPoint where(750, 280);
    setupKey->onMouseDown(where, kLButton);
    idle();
    EXPECT_EQ(page(), MorvaEditor_c::kPageSetup);
    EXPECT_EQ(containerOf(S), MorvaEditor_c::kPanelEdit);

    auto* closeKey = dynamic_cast<CTouchAreaVk*>(editor->getSlotControl(79));
    ASSERT_NE(closeKey, nullptr);
    closeKey->onMouseDown(where, kLButton);
    guitest::BlackCanvas canvas(800, 320);
    closeKey->draw(canvas.context); // the press's command goes with the next paint
    idle();
    EXPECT_EQ(page(), MorvaEditor_c::kPageMain);
    EXPECT_EQ(containerOf(M), MorvaEditor_c::kPanelEdit);
    // Leaving through the close key must also reset slot 80, the key that opened the page.
    EXPECT_EQ(synth->getParaValue(80), 0) << "the setup key is off again";
}

TEST_F(MorvaEditorPages, TheFlipCommandShowsTheSetupPage)
{
    ASSERT_TRUE(openEditor());
    // The flip command is queued with -1, -1 and no data. Its effect is seen only after the idle,
    // which must set both the page and slot 80.
    synth->execCommand(kCmdFlipFrame, -1, -1, nullptr);
    idle();
    EXPECT_EQ(page(), MorvaEditor_c::kPageSetup);
    EXPECT_EQ(synth->getParaValue(80), 1);
    EXPECT_EQ(containerOf(S), MorvaEditor_c::kPanelEdit);
}

// ---- Knobs ----

using MorvaEditorKnobs = MorvaEditorTest;

// For each knob in kLayout, the knob is first set to 0.5 through automation and shown after an
// idle. The host's call log is then cleared, so that only the drag's calls are counted: exactly
// one begin, one end and at least one automate, all on the knob's own slot.
TEST_F(MorvaEditorKnobs, EachKnobDragsItsOwnParameterWithTheHostInformed)
{
    ASSERT_TRUE(openEditor());
    for (const Placed& place : kLayout) {
        if (place.kind != kKnob)
            continue;
        SCOPED_TRACE("slot " + std::to_string(place.slot));
        auto* knob = dynamic_cast<CMIKnob*>(editor->getSlotControl(place.slot));
        ASSERT_NE(knob, nullptr);
        synth->setParameterAutomated(place.slot, 0.5f);
        idle();
        host.clearCalls();
        const float before = synth->getEditParameter(place.slot);
        // The centre of a 28×28 knob.
        CPoint down(place.x + 14, place.y + 14);
        CPoint up(place.x + 14, place.y - 10); // 24 pixels up: a tenth of the range
        knob->onMouseDown(down, kLButton);
        knob->onMouseMoved(up, kLButton);
        knob->onMouseUp(up, 0);
        // One integer step of the parameter in normalised units; for a range 0..127 that is about
        // 0.0079. The tolerance allows the drag to land one step off 0.1.
        const float step = 1.0f / static_cast<float>(synth->getParaMax(place.slot) - synth->getParaMin(place.slot));
        EXPECT_NEAR(synth->getEditParameter(place.slot) - before, 0.1f, step + 1e-3f);

        const auto begins = host.callsOf(audioMasterBeginEdit);
        const auto ends = host.callsOf(audioMasterEndEdit);
        const auto automated = host.callsOf(audioMasterAutomate);
        ASSERT_EQ(begins.size(), 1u);
        ASSERT_EQ(ends.size(), 1u);
        ASSERT_FALSE(automated.empty());
        EXPECT_EQ(begins[0].index, place.slot);
        EXPECT_EQ(ends[0].index, place.slot);
        for (const auto& call : automated)
            EXPECT_EQ(call.index, place.slot);
    }
}

TEST_F(MorvaEditorKnobs, HostAutomationFromAnotherThreadReachesTheKnobAtTheNextIdle)
{
    ASSERT_TRUE(openEditor());
    CControlVk* knob = editor->getSlotControl(52);
    ASSERT_NE(knob, nullptr);
    const float shown = knob->getEntryValue(0);
    // The thread is joined before checking, so its write is complete. The knob still shows the old
    // value because only the idle carries it over.
    std::thread audio([this] { record->setParameter(record, 52, 0.9f); });
    audio.join();
    EXPECT_EQ(knob->getEntryValue(0), shown) << "nothing changes off the editor's thread";
    idle();
    // After the idle the knob shows exactly the synth's edit value, and that value is near 0.9
    // within the stated tolerance.
    EXPECT_NEAR(knob->getEntryValue(0), synth->getEditParameter(52), 1e-6f);
    EXPECT_NEAR(knob->getEntryValue(0), 0.9f, 1.0f / 181.0f);
}

// ---- Matrix ----

using MorvaEditorMatrix = MorvaEditorTest;

// Destination values of the matrix's names (-1 "- - -" .. 18).
constexpr int kNoDest = -1;
// Entry values of the destination list; the test passes them through listValue or compares them
// with getParaValue.
constexpr int kOsc1Pitch = 1;
constexpr int kOsc2Pitch = 4;
constexpr int kFilterCutoff = 6;
constexpr int kMainPitch = 9;
constexpr int kDepth2 = 11;

TEST_F(MorvaEditorMatrix, ChoosingAPitchDestinationShowsTheAmountInSemitonesAtOnce)
{
    ASSERT_TRUE(openEditor());
    // Row 3 uses depth slot 44 and destination menu slot 102.
    const int row = 3;
    auto* depth = dynamic_cast<CModDepthDisp*>(editor->getSlotControl(41 + row));
    auto* dest = dynamic_cast<CMenuWithSub*>(editor->getSlotMenu(99 + row));
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(dest, nullptr);
    synth->setParameterAutomated(41 + row, 0.75f);
    idle();
    // With no pitch destination the range is 0, and 0.75 shows as "0.5000".
    EXPECT_EQ(depth->getDepthRange(), 0);
    EXPECT_EQ(depth->shownText(), "0.5000");

    // "Osc 1 " > "Pitch" in the menu: the first submenu, its second item.
    CSubMenuVk* osc1 = dest->getSubMenu(0);
    ASSERT_NE(osc1, nullptr);
    osc1->setValue(1.0f);
    // Routes the change the way the editor handles a user's choice. The depth range then follows
    // at once, while the shown text waits for the idle.
    editor->valueChanged(osc1);
    EXPECT_EQ(synth->getParaValue(99 + row), kOsc1Pitch);
    EXPECT_EQ(depth->getDepthRange(), 48) << "before the next idle";
    idle();
    EXPECT_EQ(depth->shownText(), "24:00");

    // The main menu's value 0 selects "- - -", which sets the slot to -1 and takes the range back
    // to 0.
    dest->setValue(0.0f); // "- - -", the menu's first entry
    editor->valueChanged(dest);
    EXPECT_EQ(synth->getParaValue(99 + row), kNoDest);
    EXPECT_EQ(depth->getDepthRange(), 0);
    idle();
    EXPECT_EQ(depth->shownText(), "0.5000");
}

// Row 0's destination kDepth2 points at row 1's depth. Row 0's range then mirrors what row 1's
// destination gives: 48 for either pitch, 0 for the cutoff. The last case aims row 0 elsewhere, so
// the two ranges differ.
TEST_F(MorvaEditorMatrix, ARowAimedAtAnotherRowsDepthFollowsThatRowsDestination)
{
    ASSERT_TRUE(openEditor());
    struct Row {
        int dest0; // row 1 aims at row 2's depth, row 2 at dest1
        int dest1;
        int range0;
        int range1;
    };
    const Row rows[] = {
        {kDepth2, kOsc2Pitch, 48, 48},
        {kDepth2, kMainPitch, 48, 48},
        {kDepth2, kFilterCutoff, 0, 0},
        {kFilterCutoff, kOsc1Pitch, 0, 48},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.dest0) + " " + std::to_string(r.dest1));
        // setParameterAutomated takes a normalised value, so list entries go through listValue
        // first.
        synth->setParameterAutomated(99, listValue(99, r.dest0));
        synth->setParameterAutomated(100, listValue(100, r.dest1));
        idle();
        EXPECT_EQ(dynamic_cast<CModDepthDisp*>(editor->getSlotControl(41))->getDepthRange(), r.range0);
        EXPECT_EQ(dynamic_cast<CModDepthDisp*>(editor->getSlotControl(42))->getDepthRange(), r.range1);
    }
}

// ---- File tables ----

class MorvaEditorFiles : public MorvaEditorTest {
protected:
    // Three preset files in bank "Bank A" and an empty bank "Bank B".
    void SetUp() override
    {
        // The folder name holds the pointer width and the process id, so that 32- and 64-bit runs
        // and parallel processes use separate folders. remove_all clears what an earlier run left.
        MorvaEditorTest::SetUp();
        root = std::filesystem::temp_directory_path() /
               ("morva_editor_" + std::to_string(sizeof(void*) * 8) + "_" + std::to_string(GetCurrentProcessId()));
        std::filesystem::remove_all(root);
        synth->setDataFolder(Path_c(root.string()));
        // The bank root is taken from the synth after setting the data folder, so the files land
        // where the synth looks.
        const std::filesystem::path banks = synth->getBankRoot().getText();
        std::filesystem::create_directories(banks / "Bank A");
        std::filesystem::create_directories(banks / "Bank B");
        // The same patch is exported under three names into Bank A. initPresetLists then rescans
        // so that the lists see them.
        for (const char* name : {"Alpha.fxp", "Beta.fxp", "Gamma.fxp"})
            synth->exportPatch(0, (banks / "Bank A" / name).string());
        synth->initPresetLists();
    }
    void TearDown() override
    {
        // The editor and synth are torn down before the folder is deleted. The error_code overload
        // keeps a failed delete from throwing.
        MorvaEditorTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // A press on the cell of list entry `index` (first column).
    void pressCell(int slot, int index, long buttons)
    {
        // An ASSERT here returns only from this helper, so a missing table leaves the press undone
        // and the test goes on.
        auto* table = dynamic_cast<CFileTable_c*>(editor->getSlotControl(slot));
        ASSERT_NE(table, nullptr);
        // Ten pixels into the table's first column, in the middle of a 14-pixel row; index 1 gives
        // (28, 45).
        CPoint where(18 + 10, 24 + 14 * index + 7);
        table->onMouseDown(where, buttons);
    }
    bool filePageQueued()
    {
        // The exact record a preset double-click queues: kCmdFilePage with a = -1 and b = 0.
        CmdRecord expected;
        expected.code = kCmdFilePage;
        expected.a = -1;
        expected.b = 0;
        return synth->getIdleQueue().contains(expected);
    }

    std::filesystem::path root;
};

TEST_F(MorvaEditorFiles, ADoubleClickOnAPresetLeavesThePresetPage)
{
    ASSERT_TRUE(openEditor());
    ASSERT_EQ(synth->getPresetList(0).getCount(), 3);
    showPage(MorvaEditor_c::kPagePreset);
    ASSERT_EQ(containerOf(P), MorvaEditor_c::kPanelEdit);
    // A single press only selects; it must not queue the page command.
    pressCell(117, 1, kLButton);
    EXPECT_FALSE(filePageQueued());
    pressCell(117, 1, kLButton | kDoubleClick);
    EXPECT_TRUE(filePageQueued());
    idle();
    EXPECT_EQ(page(), MorvaEditor_c::kPageMain);
    EXPECT_EQ(containerOf(M), MorvaEditor_c::kPanelEdit);
    // The test expects entry 1 of the preset list to be Beta.fxp, and the double-click to make it
    // the load path.
    EXPECT_NE(synth->getPresetLoadPath(0).find("Beta.fxp"), std::string::npos);
}

TEST_F(MorvaEditorFiles, ADoubleClickOnABankOnlySelectsIt)
{
    ASSERT_TRUE(openEditor());
    ASSERT_EQ(synth->getBankList(0).getCount(), 2);
    showPage(MorvaEditor_c::kPageBank);
    ASSERT_EQ(containerOf(B), MorvaEditor_c::kPanelEdit);
    // A single press, then a double press, on entry 1 of the bank list.
    pressCell(114, 1, kLButton);
    pressCell(114, 1, kLButton | kDoubleClick);
    // Unlike the preset table, the bank table queues no page command, so the bank page stays open.
    EXPECT_FALSE(filePageQueued());
    idle();
    // Slot 114 holds the selected bank's index: 1 is the second bank, Bank B.
    EXPECT_EQ(synth->getParaValue(114), 1) << "Bank B";
}

} // namespace
} // namespace morvaeditortest
