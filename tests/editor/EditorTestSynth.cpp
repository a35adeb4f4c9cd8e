/*
 * Implements the editor-test product. It has seven parameters behind a version row, bound slot i
 * to global module column i+1. groupEdit records its arguments as text. DragControl turns a
 * vertical drag into a value. TestEditor stores the main edit frame, adds five artwork sub-frames
 * and three drag controls, and sets up slot 2's page groups.
 */
#include "EditorTestSynth.h"

#include "framework/ParaRows.h"
#include "support/ProductNames.h"
#include "vstgui/CBitmap.h"

namespace editortest {

namespace {

// The names sit in 6-character fields ("Sine  ", "Saw   ", "Square", "Noise "), matching Shape's
// width of 6.
constexpr char kShapeList[] = "Sine  Saw   SquareNoise ";

constexpr ParaRow kRows[] = {
    versionRow(),
    numericRow("Level", "", 0.0f, 0, 100, 0, 50),
    listRow("Shape", "", 0, 3, 6, 0, kShapeList),
    numericRow("Page", "", 0.0f, 0, 3, 0, 0),
    textRow("Name", false, false, "Init"),
    onOffRow("Switch", 0),
    numericRow("Cutoff", "", 0.0f, 0, 200, 0, 100),
    numericRow("Steps", "", 0.0f, -10, 10, 0, 0),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kParaCount, "one row per column");

constexpr const char* kBindingNames[] = {"Level", "Shape", "Page", "Name", "Switch", "Cutoff", "Steps"};
static_assert(sizeof(kBindingNames) / sizeof(kBindingNames[0]) == kSlotCount, "one name per binding");

SynthConfig editorConfig(const std::string& name)
{
    SynthConfig config;
    config.storedPrograms = 1;
    // Unlike ControlTestSynth, this product has four programs and two voices.
    config.numPrograms = 4;
    config.bindings = kSlotCount;
    config.visibleParameters = kSlotCount;
    config.instruments = 1;
    config.voices = 2;
    config.productName = keepForProcess(name);
    config.acceptedIds = "ZEdT";
    config.versionText = "1.0 test";
    return config;
}

} // namespace

void TestModule::defineParas(ParaSet_c*& classSet, int sets)
{
    createParas(classSet, sets, kParaCount);
    ParaSet_c* set = getParaSet();
    if (set == nullptr || set->isCopied())
        return;
    defineParaColumns(*set, kRows, kParaCount);
    set->copyFirstSet();
}

EditorTestSynth::EditorTestSynth(vst::audioMasterCallback host)
    : EditorTestSynth(host, uniqueProductName("MorvaEditorTest"))
{
}

EditorTestSynth::EditorTestSynth(vst::audioMasterCallback host, const std::string& name)
    : Synth(host, editorConfig(name)), productName(name)
{
}

EditorTestSynth::~EditorTestSynth()
{
    close();
}

void EditorTestSynth::open()
{
    if (isOpenFlag())
        return;
    Synth::open();
    if (!hasParaTables())
        return;
    // The module is stored globally, not per program.
    addModule(&module, 0, 1, kStoreGlobal);
    for (int slot = 0; slot < kSlotCount; ++slot)
        fillPara(slot, kBindingNames[slot], 0, &module, slot + 1, false);
    openFlag.store(isOpen());
}

void EditorTestSynth::groupEdit(int index, PSUData_i* data)
{
    const auto* delta = dynamic_cast<GroupDeltaValue_c*>(data);
    // For example, a delta of 0.05 is recorded as "6 0.050000" for index 6. Data of another type
    // is recorded as "none".
    groupEdits.push_back(std::to_string(index) + " " + (delta ? std::to_string(delta->getDelta()) : "none"));
}

float DragControl::valueFromDrag(const CPoint& where, bool fine)
{
    const float start = flip(getEntryEditValue(0));
    // The screen's v grows downward, so an upward move adds. For example, a press at v 20 dragged
    // to v 10 adds 10 x 0.01 = 0.1. A fine drag uses 0.001 per pixel.
    return start + static_cast<float>(getLastPoint().v - where.v) * (fine ? 0.001f : 0.01f);
}

TestEditor::TestEditor(Synth* synth, bool zoomEnabled, int slots) : SynthEditor_c(synth, slots, 7, 1, -1, zoomEnabled)
{
}

bool TestEditor::buildFrame(void* parent, bool createFrame)
{
    // If the base frame fails, no sub-frames are added and opening fails.
    if (!SynthEditor_c::buildFrame(parent, createFrame))
        return false;
    // The main edit frame is stored as sub-frame 6 so that the page groups below can name it.
    storeSubFrame(kFrameEdit, getMainEditFrame());
    CModulFrameVk* main = addSubFrame(kFrameMain, 0, 0, loadBitmap(1), "Main Front Frame");
    CModulFrameVk* setup = addSubFrame(kFrameSetup, 0, 0, loadBitmap(25), "Setup Frame");
    addSubFrame(kFrameBank, 0, 0, loadBitmap(2), "Bank Frame");
    addSubFrame(kFramePreset, 0, 0, loadBitmap(2), "Preset Frame");
    addSubFrame(kFrameName, 0, 270, loadBitmap(3), "Bank/Preset Name Frame");
    // With buildControls false, the sub-frames exist but level, cutoff and steps stay null.
    if (buildControls) {
        level = static_cast<DragControl*>(
            addControl(new DragControl(CRect(10, 10, 38, 38), this, kSlotLevel), kSlotLevel, main));
        auto* inverted = new DragControl(CRect(50, 10, 78, 38), this, kSlotCutoff);
        inverted->setInverted(true);
        cutoff = static_cast<DragControl*>(addControl(inverted, kSlotCutoff, main));
        steps = static_cast<DragControl*>(
            addControl(new DragControl(CRect(10, 100, 38, 140), this, kSlotSteps), kSlotSteps, setup));
    }
    // Slot 2's value 0..3 picks frame 1..4 inside frame 6. The next three groups show the name
    // frame 5 on page 0 in main, on page 2 in bank and on page 3 in preset. An entry of 0 shows
    // nothing.
    addPageGroup(kSlotPage, kFrameEdit, {kFrameMain, kFrameSetup, kFrameBank, kFramePreset});
    addPageGroup(kSlotPage, kFrameMain, {kFrameName, 0, 0, 0});
    addPageGroup(kSlotPage, kFrameBank, {0, 0, kFrameName, 0});
    addPageGroup(kSlotPage, kFramePreset, {0, 0, 0, kFrameName});
    // The frame is marked open and wholly dirty, then refreshed, before buildFrame reports
    // success.
    setOpenFlag(true);
    markAllDirty();
    refreshAll();
    return true;
}

void TestEditor::refreshSlot(int slot, bool updatePagesToo)
{
    // The slot is recorded before the base runs, so refreshed lists every slot in call order.
    refreshed.push_back(slot);
    SynthEditor_c::refreshSlot(slot, updatePagesToo);
}

} // namespace editortest
