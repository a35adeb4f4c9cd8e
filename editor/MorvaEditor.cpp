// MorvaEditor_c: construction, the frame and its page groups, the matrix's
// depth ranges and the flip to the setup page. The controls of each panel
// are placed in MorvaEditorLayout.cpp.
#include "editor/MorvaEditor.h"

#include "editor/controls/CModDepthDisp.h"
#include "plugin/product/Morva.h"

namespace {

// Every bitmap the editor uses; all of them are loaded with the editor.
constexpr int kBitmapIds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16, 17,
                              18, 22, 23, 25, 27, 28, 30, 31, 32, 33, 34, 35, 36, 37, 38};
static_assert(sizeof(kBitmapIds) / sizeof(kBitmapIds[0]) == 31, "one row per bitmap");

struct PanelSpec {
    int id;
    int x;
    int y;
    int bitmap;
    const char* name;
};
constexpr PanelSpec kPanels[] = {
    {MorvaEditor_c::kPanelMain, 0, 0, 1, "Main Front Frame"},
    {MorvaEditor_c::kPanelSetup, 0, 0, 25, "Setup Frame"},
    {MorvaEditor_c::kPanelBank, 0, 0, 2, "Bank Frame"},
    {MorvaEditor_c::kPanelPreset, 0, 0, 2, "Preset Frame"},
    {MorvaEditor_c::kPanelName, 0, 270, 3, "Bank/Preset Name Frame"},
};
static_assert(sizeof(kPanels) / sizeof(kPanels[0]) == 5, "one row per panel");

// Page groups on slot 78: a container and its page for each page value (0: none).
struct PageGroupSpec {
    int container;
    int pages[MorvaEditor_c::kPageCount];
};
constexpr PageGroupSpec kPageGroups[] = {
    // The main edit frame shows one page at a time ...
    {MorvaEditor_c::kPanelEdit,
     {MorvaEditor_c::kPanelMain, MorvaEditor_c::kPanelSetup, MorvaEditor_c::kPanelBank, MorvaEditor_c::kPanelPreset}},
    // ... and the name panel goes with the main, bank and preset pages.
    {MorvaEditor_c::kPanelMain, {MorvaEditor_c::kPanelName, 0, 0, 0}},
    {MorvaEditor_c::kPanelBank, {0, 0, MorvaEditor_c::kPanelName, 0}},
    {MorvaEditor_c::kPanelPreset, {0, 0, 0, MorvaEditor_c::kPanelName}},
};
static_assert(sizeof(kPageGroups) / sizeof(kPageGroups[0]) == 4, "one row per page group");

} // namespace

MorvaEditor_c::MorvaEditor_c(Morva_c* product)
    : SynthEditor_c(product, kSlots, kSubFrames, kBackgroundId, -1, true), product(product)
{
    reInit();
    setDefaultTextColour(kTextColour);
    setSecondColour(kSecondColour);
    loadBitmaps();
}

void MorvaEditor_c::loadBitmaps()
{
    for (int id : kBitmapIds)
        loadBitmap(id); // the shared cache keeps them
}

void MorvaEditor_c::detachSynth()
{
    product = nullptr;
    SynthEditor_c::detachSynth();
}

bool MorvaEditor_c::buildFrame(void* parent, bool createFrame)
{
    if (!product || !product->isOpen() || !SynthEditor_c::buildFrame(parent, createFrame))
        return false;
    Synth::BusyScope busy(*product);
    storeSubFrame(kPanelEdit, getMainEditFrame());
    buildPanels();
    declarePageGroups();
    setOpenFlag(true);
    showMatrix();
    markAllDirty();
    refreshAll();
    return true;
}

void MorvaEditor_c::buildPanels()
{
    for (const PanelSpec& panel : kPanels)
        addSubFrame(panel.id, panel.x, panel.y, loadBitmap(panel.bitmap), panel.name);
    buildMainPanel(getSubFrame(kPanelMain));
    buildFilePanel(getSubFrame(kPanelBank), kSlotBankTable, product->getBankList(0), false);
    buildFilePanel(getSubFrame(kPanelPreset), kSlotPresetTable, product->getPresetList(0), true);
    buildNamePanel(getSubFrame(kPanelName));
    buildSetupPanel(getSubFrame(kPanelSetup));
}

void MorvaEditor_c::declarePageGroups()
{
    for (const PageGroupSpec& group : kPageGroups) {
        addPageGroup(
            kSlotPage, group.container,
            {group.pages[kPageMain], group.pages[kPageSetup], group.pages[kPageBank], group.pages[kPagePreset]});
    }
}

void MorvaEditor_c::showMatrix()
{
    if (!product || !isEditorOpen())
        return;
    for (int row = 0; row < kMatrixRows; ++row) {
        const int slot = kSlotMatrixDepth + row;
        const auto* depth = dynamic_cast<const CModDepthDisp*>(getSlotControl(slot));
        const int range = product->getMatrixPitchRange(row);
        if (depth && depth->getDepthRange() != range)
            setSlotRange(slot, range);
    }
}

void MorvaEditor_c::markDirty(int slot, bool refreshNow)
{
    if (slot >= kSlotMatrixDest && slot < kSlotMatrixDest + kMatrixRows)
        showMatrix();
    SynthEditor_c::markDirty(slot, refreshNow);
}

void MorvaEditor_c::flipFrame()
{
    if (!product)
        return;
    Synth::BusyScope busy(*product);
    product->setParaValue(getSlotParameter(kSlotSetupVisible), 1);
    product->setParaValue(getSlotParameter(kSlotPage), kPageSetup);
    product->redrawAll();
}
