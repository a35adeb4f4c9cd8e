// MorvaEditor_c: the controls of each panel, at unzoomed pixels of their
// panel (the builders scale them), written as tables of places. The
// artwork (tools/artwork/layout.py) is drawn around these places.
#include "editor/MorvaEditor.h"

#include "editor/controls/CFileDialog4Vk.h"
#include "editor/controls/CFileTable.h"
#include "editor/controls/CMIKnob.h"
#include "editor/controls/CModDepthDisp.h"
#include "editor/controls/COnOffButtonVk.h"
#include "editor/menus/CMenuWithSub.h"
#include "foundation/FileDialog.h"
#include "plugin/product/Morva.h"
#include "plugin/synth/CommandCodes.h"
#include "vstgui/CBitmap.h"

namespace {

// Each row holds a slot and the top-left corner of its control in unzoomed pixels of its panel.
// Only the corner is stored, because each builder takes its size from a constant or from its
// bitmap.
struct Place {
    int slot;
    int x;
    int y;
};

// Like Place, plus the resource id of the control's bitmap. loadBitmap shifts that id by the
// current zoom, so each control gets the artwork drawn for that zoom.
struct BitmapPlace {
    int slot;
    int x;
    int y;
    int bitmap;
};

// ---- Main page ----

constexpr int kKnobBitmap = 5;
// addKnob sizes each knob from its film strip, so a row holds only the slot and the corner. The
// rows follow the panel's columns, not slot order.
constexpr Place kKnobs[] = {
    {8, 42, 88},    {9, 42, 202},   {66, 92, 88},   {67, 156, 42},  {11, 206, 42},  {12, 256, 42},  {17, 206, 114},
    {19, 256, 114}, {21, 206, 158}, {25, 256, 158}, {23, 206, 202}, {13, 256, 202}, {61, 156, 158}, {52, 306, 42},
    {53, 356, 42},  {16, 306, 114}, {18, 356, 114}, {20, 306, 158}, {24, 356, 158}, {22, 306, 202}, {64, 356, 202},
    {26, 686, 62},  {32, 736, 62},  {54, 736, 128}, {69, 414, 202}, {70, 464, 202}, {71, 514, 202},
};
// Each table's count is checked at compile time, so a row that is lost or copied twice in an edit
// stops the build.
static_assert(sizeof(kKnobs) / sizeof(kKnobs[0]) == 27, "one row per knob");

// The wave menus step their wave at either end.
constexpr int kWaveMenuWidth = 82;
// Shared by the wave menus, the matrix menus and the setup source menus.
constexpr int kMenuHeight = 14;
// All four wave menus sit at x 38, in two pairs 18 pixels apart (41 and 59, 155 and 173).
constexpr Place kWaveMenus[] = {{0, 38, 41}, {1, 38, 155}, {2, 38, 59}, {3, 38, 173}};
static_assert(sizeof(kWaveMenus) / sizeof(kWaveMenus[0]) == 4, "one row per wave menu");

// Each range display starts 2 pixels right of its wave menu: 38 + 82 = 120, and the display is at
// 122.
constexpr int kRangeWidth = 18;
constexpr int kDisplayHeight = 14;
constexpr CColor kRangeColour = {0, 44, 113, 255};
// The rows match the wave menus' y values, so slot 4 sits beside slot 0, slot 5 beside slot 1, and
// so on.
constexpr Place kRangeDisplays[] = {{4, 122, 41}, {5, 122, 155}, {6, 122, 59}, {7, 122, 173}};
static_assert(sizeof(kRangeDisplays) / sizeof(kRangeDisplays[0]) == 4, "one row per range display");

constexpr Place kGlideBend = {56, 686, 151};
constexpr int kGlideBendWidth = 32;

// One radio control with kFilterTypes positions, drawn from bitmap 8.
constexpr int kFilterTypeSlot = 10;
constexpr Place kFilterType = {kFilterTypeSlot, 200, 88};
constexpr int kFilterTypeBitmap = 8;
constexpr int kFilterTypes = 5;

// LFO 1 wave, glide mode, setup key.
constexpr BitmapPlace kMainButtons[] = {{29, 690, 38, 15}, {55, 684, 126, 10}, {80, 736, 270, 30}};
static_assert(sizeof(kMainButtons) / sizeof(kMainButtons[0]) == 3, "one row per button");

// Spread and chorus lights.
constexpr int kLightBitmap = 12;
// Both lights share bitmap 12 and differ only in slot and x.
constexpr Place kLights[] = {{112, 346, 194}, {83, 404, 194}};
static_assert(sizeof(kLights) / sizeof(kLights[0]) == 2, "one row per light");

// LFO 1 sync: shows the LFO's rate (slot 32) while it runs free.
constexpr BitmapPlace kLfoSync = {38, 726, 40, 18};
constexpr int kLfoRateSlot = 32;
// Passed to addMenuFreq as its last argument, together with the rate slot.
constexpr int kLfoSyncTextOffset = -2;

// The matrix: source menu, amount and destination menu per row.
constexpr int kMatrixTop = 35;
// Row r sits at y = 35 + 12 * r: row 0 at 35 and row 10 (the last of 11) at 155.
constexpr int kMatrixPitch = 12;
// Source menu 400 to 508, depth 510 to 546, destination from 548: each column starts 2 pixels
// after the one before.
constexpr int kMatrixMenuWidth = 108;
constexpr int kMatrixSourceX = 400;
constexpr int kMatrixDepthX = 510;
constexpr int kMatrixDepthWidth = 36;
constexpr int kMatrixDestX = 548;

// The keys along the bottom of the main page.
constexpr BitmapPlace kExport = {122, 556, 270, 28};
constexpr BitmapPlace kLearnMenu = {84, 592, 270, 4};
// A key that sends command `code` with the arguments `first` and `second`. The file pages use
// first 0 for cancel and 1 for OK, and second for the table's base slot.
struct TouchSpec {
    int slot;
    int code;
    int first;
    int second;
    int x;
    int y;
    int bitmap; // 0: none
};
// Both keys pass -1 for both arguments, and -1, -1 as their size to addTouchArea.
constexpr TouchSpec kUndoRedo[] = {
    {75, kCmdUndo, -1, -1, 664, 270, 31},
    {76, kCmdRedo, -1, -1, 700, 270, 32},
};
static_assert(sizeof(kUndoRedo) / sizeof(kUndoRedo[0]) == 2, "one row per key");

// ---- Bank and preset pages ----

constexpr int kTableColumns = 5;
// The table's rows and columns. buildFilePanel rounds the table's size down to multiples of these.
constexpr int kTableRows = 17;
constexpr int kTableX = 18;
constexpr int kTableY = 24;
constexpr int kTableRowHeight = 14;
constexpr int kTablePageHeight = 310; // the page height the table's rows were laid out for
// Unselected rows use the text colour scaled by 0.7. A red channel of 206 becomes 144 (144.2,
// truncated).
constexpr float kTableNormalShade = 0.7f;
// The slots are offsets from the table's base slot. The bank table (114) gets title 115 and cancel
// 116. The preset table (117) gets title 118, cancel 119 and OK 120.
constexpr Place kTableTitle = {1, 352, 4};    // slot = table slot + 1
constexpr Place kTableCancel = {2, 700, 270}; // slot = table slot + 2
constexpr Place kTableOk = {3, 736, 270};     // slot = table slot + 3 (presets only)
constexpr int kTableTitleBitmap = 38;
constexpr int kTableCancelBitmap = 13;
constexpr int kTableOkBitmap = 34;

// ---- Name panel ----

constexpr int kNameFontSize = 16;
// Follows the preset OK slot (120). Both name buttons pass this slot to addOnOffButtonFile.
constexpr int kPathSlot = 121; // "Preset Load Path"
constexpr BitmapPlace kBankName = {81, 264, 4, 6};
constexpr BitmapPlace kPresetName = {82, 396, 4, 7};

// ---- Setup page ----

constexpr TouchSpec kSetupClose = {79, kCmdFilePage, -1, -1, 736, 270, 0};
// The close area is the only touch area here with no bitmap, so its size is given as 36 by 32. The
// other touch areas pass -1, -1.
constexpr int kSetupCloseWidth = 36;
constexpr int kSetupCloseHeight = 32;
constexpr Place kVersion = {124, 110, 60};
constexpr int kVersionWidth = 100;
constexpr int kVoicesSlot = 68;
// CRect takes left, top, right, bottom. The whole control spans 420 to 486: minus 420 to 433, text
// 433 to 471, plus 472 to 486. Each one goes through scaleRect.
constexpr CRect kVoicesRect(420, 61, 486, 75);
constexpr CRect kVoicesMinus(420, 61, 433, 75);
constexpr CRect kVoicesText(433, 61, 471, 75);
constexpr CRect kVoicesPlus(472, 61, 486, 75);
constexpr int kSwitchBitmap = 36;
// Four switches share bitmap 36. The last three are stacked 20 pixels apart at x 546.
constexpr Place kSetupSwitches[] = {{87, 330, 136}, {128, 546, 206}, {129, 546, 226}, {130, 546, 246}};
static_assert(sizeof(kSetupSwitches) / sizeof(kSetupSwitches[0]) == 4, "one row per switch");
constexpr int kSourceMenuWidth = 120;
// Slot 127 sits above slot 126, 20 pixels apart. Both are left-aligned and 120 pixels wide.
constexpr Place kSourceMenus[] = {{127, 648, 81}, {126, 648, 101}};
static_assert(sizeof(kSourceMenus) / sizeof(kSourceMenus[0]) == 2, "one row per menu");
// Each label carries its own width, because the two path labels differ (176 and 218).
struct LabelSpec {
    int slot;
    int x;
    int y;
    int width;
};
constexpr LabelSpec kPathLabels[] = {{135, 548, 140, 176}, {137, 548, 180, 218}};
static_assert(sizeof(kPathLabels) / sizeof(kPathLabels[0]) == 2, "one row per label");
constexpr BitmapPlace kStartupSound = {136, 734, 136, 35};

// Scales each colour channel by `factor` and truncates; alpha is kept. Factors from 0 to 1 keep
// every channel within 0 to 255.
CColor shaded(CColor colour, float factor)
{
    const auto shade = [factor](uint8_t c) { return static_cast<uint8_t>(static_cast<float>(c) * factor); };
    return {shade(colour.red), shade(colour.green), shade(colour.blue), colour.alpha};
}

} // namespace

// The knob's width is the strip's width, and its height is one frame: the strip's height divided
// by 101. A strip 4040 pixels tall gives 40-pixel frames. Only the corner goes through scale. The
// strip comes from loadBitmap, so it is already the artwork for the current zoom. With no panel or
// no strip, the slot gets no control.
void MorvaEditor_c::addKnob(CModulFrameVk* panel, int slot, int x, int y)
{
    CBitmap* strip = loadBitmap(kKnobBitmap);
    if (!panel || !strip)
        return;
    const CRect size(scale(x), scale(y), scale(x) + strip->getWidth(), scale(y) + strip->getHeight() / kKnobFrames);
    // The editor passes itself and the slot to the knob, and addControl files the knob under that
    // slot in the panel.
    addControl(new CMIKnob(size, this, slot, strip, kKnobFrames), slot, panel);
}

void MorvaEditor_c::buildMainPanel(CModulFrameVk* panel)
{
    // Without a panel nothing is built, including the matrix and the bottom keys.
    if (!panel)
        return;
    for (const Place& place : kWaveMenus) {
        CMenuWithSub* menu = addMenuScaled(panel, place.slot, place.x, place.y, kWaveMenuWidth, kMenuHeight);
        if (menu) {
            // Each wave menu gets a step zone at each end, 14 scaled pixels wide. The positive
            // width steps the wave down and the negative width marks the other end, which steps it
            // up. The menu's own slot goes as the argument. A menu that was not created gets no
            // zones.
            menu->setStepZone(product, scale(kStepZoneWidth), kCmdWaveStepDown, place.slot);
            menu->setStepZone(product, -scale(kStepZoneWidth), kCmdWaveStepUp, place.slot);
        }
    }
    for (const Place& place : kRangeDisplays)
        addVarDisplay(panel, place.slot, place.x, place.y, kRangeWidth, kDisplayHeight, kRangeColour);
    for (const Place& place : kKnobs)
        addKnob(panel, place.slot, place.x, place.y);
    addRadioButton(panel, kFilterType.slot, kFilterType.x, kFilterType.y, kFilterTypes, 1,
                   loadBitmap(kFilterTypeBitmap));
    for (const BitmapPlace& place : kMainButtons)
        addOnOffButton(panel, place.slot, place.x, place.y, loadBitmap(place.bitmap));
    for (const Place& place : kLights)
        addOnLight(panel, place.slot, place.x, place.y, loadBitmap(kLightBitmap));
    addMenuFreq(panel, kLfoSync.slot, kLfoSync.x, kLfoSync.y, -1, -1, kCenterText, loadBitmap(kLfoSync.bitmap),
                kLfoRateSlot, kLfoSyncTextOffset);
    addVarDisplay(panel, kGlideBend.slot, kGlideBend.x, kGlideBend.y, kGlideBendWidth, kDisplayHeight,
                  getDefaultTextColour());
    buildMatrix(panel);
    buildMainKeys(panel);
}

void MorvaEditor_c::buildMatrix(CModulFrameVk* panel)
{
    for (int row = 0; row < kMatrixRows; ++row) {
        // Row 3 sits at y 35 + 12 * 3 = 71.
        const int y = kMatrixTop + kMatrixPitch * row;
        addMenuScaled(panel, kSlotMatrixSource + row, kMatrixSourceX, y, kMatrixMenuWidth, kMenuHeight);
        // The depth range is not set here. showMatrix sets it, and buildFrame calls showMatrix
        // after the panels are built.
        if (CModDepthDisp* depth =
                addModDepthDispScaled(panel, kSlotMatrixDepth + row, kMatrixDepthX, y, kMatrixDepthWidth, kMenuHeight))
            depth->setRightClickAction(true);
        // The destinations' names hold their group before a "$": the whole
        // name stays in the items, so that the closed menu reads "Osc 1 Pitch".
        addMenuScaled(panel, kSlotMatrixDest + row, kMatrixDestX, y, kMatrixMenuWidth, kMenuHeight, kCenterText, false);
    }
}

void MorvaEditor_c::buildMainKeys(CModulFrameVk* panel)
{
    // The save dialog offers the preset file types. The export command is attached only when the
    // button was created.
    if (CFileDialog4Vk* button =
            addFileButton(panel, kExport.slot, "Export Morva Sound Program", "Standard FXP format", getPresetTypes(),
                          "My Sounds", kFileDialogSave, kExport.x, kExport.y, loadBitmap(kExport.bitmap)))
        button->setCommand(kCmdImportPresetPath, kExport.slot, 0);
    addMenuECS(panel, kLearnMenu.slot, kLearnMenu.x, kLearnMenu.y, loadBitmap(kLearnMenu.bitmap));
    for (const TouchSpec& key : kUndoRedo)
        addTouchArea(panel, key.slot, key.code, key.first, key.second, key.x, key.y, -1, -1, loadBitmap(key.bitmap));
}

void MorvaEditor_c::buildFilePanel(CModulFrameVk* panel, int baseSlot, FileList_c& list, bool presets)
{
    if (!panel)
        return;
    const CRect area = panel->getViewSize();
    // The width is rounded down to a multiple of the column count, so the five columns have equal
    // widths. A panel 800 wide gives (800 - 36) / 5 * 5 = 760.
    const int width = (area.width() - 2 * scale(kTableX)) / kTableColumns * kTableColumns;
    // Rows get whatever height the panel has beyond the 310 it was laid out for. At zoom 0 on a
    // 310-tall panel this is 14 * 17 + 1 = 239. The next line rounds it down to 238, which is 17
    // rows of 14.
    const int rowsHeight = scale(kTableRowHeight) * kTableRows + scale(1) + area.height() - scale(kTablePageHeight);
    const int height = rowsHeight / kTableRows * kTableRows;
    const CRect size(scale(kTableX), scale(kTableY), scale(kTableX) + width, scale(kTableY) + height);
    const CColor selected = getDefaultTextColour();
    // The font size is the row height, so 14-pixel rows pass 14 to getFont, which picks font 11
    // (14 * 0.8 = 11.2).
    auto* table = new CFileTable_c(size, this, baseSlot, product, kTableColumns, kTableRows, &list,
                                   getFont(static_cast<float>(height / kTableRows)),
                                   shaded(selected, kTableNormalShade), selected, kLeftText);
    // Only the preset table acts on a double click.
    table->setDoubleClick(presets);
    addControl(table, baseSlot, panel);

    // The page's title is an indicator, not a key.
    if (COnOffButtonVk* title = addOnOffButton(panel, baseSlot + kTableTitle.slot, kTableTitle.x, kTableTitle.y,
                                               loadBitmap(kTableTitleBitmap)))
        title->setMouseEnabled(false);
    // Cancel sends the file-page command with 0 and the table's slot. OK, on the preset page only,
    // sends 1.
    addTouchArea(panel, baseSlot + kTableCancel.slot, kCmdFilePage, 0, baseSlot, kTableCancel.x, kTableCancel.y, -1, -1,
                 loadBitmap(kTableCancelBitmap));
    if (presets)
        addTouchArea(panel, baseSlot + kTableOk.slot, kCmdFilePage, 1, baseSlot, kTableOk.x, kTableOk.y, -1, -1,
                     loadBitmap(kTableOkBitmap));
}

void MorvaEditor_c::buildNamePanel(CModulFrameVk* panel)
{
    // Both name buttons use path slot 121. They differ in bitmap, in place and in the two flags:
    // false, false for the bank name and true, true for the preset name.
    addOnOffButtonFile(panel, kBankName.slot, kBankName.x, kBankName.y, kNameFontSize, loadBitmap(kBankName.bitmap),
                       kPathSlot, false, false, kCenterText);
    addOnOffButtonFile(panel, kPresetName.slot, kPresetName.x, kPresetName.y, kNameFontSize,
                       loadBitmap(kPresetName.bitmap), kPathSlot, true, true, kCenterText);
}

void MorvaEditor_c::buildSetupPanel(CModulFrameVk* panel)
{
    if (!panel)
        return;
    // Unlike the table keys, the close area sends the file-page command with -1 for both
    // arguments.
    addTouchArea(panel, kSetupClose.slot, kSetupClose.code, kSetupClose.first, kSetupClose.second, kSetupClose.x,
                 kSetupClose.y, kSetupCloseWidth, kSetupCloseHeight, nullptr);
    // The version label is the only control here drawn in the second colour.
    addLabel(panel, kVersion.slot, kVersion.x, kVersion.y, kVersionWidth, kDisplayHeight, getSecondColour(), kLeftText);
    addPlusMinusDisplay(panel, kVoicesSlot, scaleRect(kVoicesRect), scaleRect(kVoicesText), scaleRect(kVoicesPlus),
                        scaleRect(kVoicesMinus), getDefaultTextColour());
    for (const Place& place : kSetupSwitches)
        addOnOffButton(panel, place.slot, place.x, place.y, loadBitmap(kSwitchBitmap));
    for (const Place& place : kSourceMenus)
        addMenuScaled(panel, place.slot, place.x, place.y, kSourceMenuWidth, kMenuHeight, kLeftText);
    for (const LabelSpec& label : kPathLabels)
        addParaLabel(panel, label.slot, label.x, label.y, label.width, kDisplayHeight, getDefaultTextColour());
    // Unlike the export button, this one opens a load dialog and passes nullptr where export
    // passes "My Sounds".
    addFileButton(panel, kStartupSound.slot, "Set Startup Sound", "FXP format", getPresetTypes(), nullptr,
                  kFileDialogOpen, kStartupSound.x, kStartupSound.y, loadBitmap(kStartupSound.bitmap));
}
