// SynthEditor_c: the builders. Each makes a control for a parameter slot,
// stores it in the slot (kind and reset value), refreshes it from the synth
// and adds it to a sub-frame. Positions are unzoomed pixels scaled here;
// a bitmap's own size is already its zoomed size. Without a sub-frame or a
// synth nothing is made; a slot number is clamped to the slots in use.
#include "editor/SynthEditor.h"

#include "editor/controls/CFileDialog4Vk.h"
#include "editor/controls/CLabelVk.h"
#include "editor/controls/CModDepthDisp.h"
#include "editor/controls/COnLightVk.h"
#include "editor/controls/COnOffButtonFile.h"
#include "editor/controls/COnOffButtonVk.h"
#include "editor/controls/CPlusMinusDisplay.h"
#include "editor/controls/CRadioButtonVk.h"
#include "editor/controls/CTouchAreaVk.h"
#include "editor/controls/CVarDisplay.h"
#include "editor/menus/CMenuECS.h"
#include "editor/menus/CMenuFreq.h"
#include "editor/menus/CMenuWithSub.h"
#include "plugin/synth/Synth.h"
#include "vstgui/CBitmap.h"

#include <algorithm>

namespace {

// True only for a non-null bitmap with positive width and height. Every builder that sizes from a
// bitmap checks this first, because halfBitmapRect reads the bitmap without a null check.
bool hasSize(const CBitmap* bitmap)
{
    return bitmap && bitmap->getWidth() > 0 && bitmap->getHeight() > 0;
}

// The rectangle at (x, y) of the bitmap's width and half its height (two stacked states).
CRect halfBitmapRect(int x, int y, const CBitmap* bitmap)
{
    // The halving is integer division: a 40 x 61 bitmap at (10, 20) gives the rectangle (10,
    // 20)-(50, 50), 30 pixels high.
    return CRect(x, y, x + bitmap->getWidth(), y + bitmap->getHeight() / 2);
}

} // namespace

// Common tail of the non-menu builders. The control arrives holding the reference its new gave it;
// on success that reference passes to the sub-frame through addView.
CControlVk* SynthEditor_c::placeControl(CControlVk* control, int slot, int kind, CModulFrameVk* subFrame)
{
    if (!control)
        return nullptr;
    // forget drops that reference, so a refused control is kept nowhere and the caller only sees
    // null.
    if (!subFrame || !synth) {
        control->forget();
        return nullptr;
    }
    // With 100 slots in use, slot 250 becomes 99 and -3 becomes 0. Builders clamp before
    // constructing, so this second clamp changes nothing for them; it matters for addControl's
    // callers.
    slot = clampSlot(slot);
    // A slot keeps one primary control pointer. A later control placed on the same slot replaces
    // the pointer and the kind, while the earlier control stays in its sub-frame.
    slots[slot].control = control;
    slots[slot].kind = kind;
    // The reset level is the synth's normalised default for the host parameter the slot addresses
    // (slotParameter, the identity unless remapped), set on entry 0.
    control->setEntryLevel(synth->getParaDefaultNormalized(slotParameter[slot]), 0);
    // The control is stored first so that refreshSlot finds it in the slot. Passing false leaves
    // the page groups untouched while the frame is still being built.
    refreshSlot(slot, false);
    subFrame->addView(control);
    return control;
}

// Menus go to the slot's secondary pointer with kind 9. The primary control pointer is left as it
// was, and no reset level is set.
CMenuWithSub* SynthEditor_c::placeMenu(CMenuWithSub* menu, int slot, CModulFrameVk* subFrame)
{
    if (!menu)
        return nullptr;
    if (!subFrame || !synth) {
        menu->forget();
        return nullptr;
    }
    slot = clampSlot(slot);
    slots[slot].menu = menu;
    slots[slot].kind = kKindMenu;
    refreshSlot(slot, false);
    subFrame->addView(menu);
    return menu;
}

CControlVk* SynthEditor_c::addControl(CControlVk* control, int slot, CModulFrameVk* subFrame)
{
    return placeControl(control, slot, kKindPlain, subFrame);
}

// One control serves several consecutive slots, one entry per slot, and each of those slots gets
// the same control as its primary pointer.
CControlVk* SynthEditor_c::addSharedControl(CControlVk* control, int firstSlot, int count, CModulFrameVk* subFrame)
{
    if (!control)
        return nullptr;
    if (!subFrame || !synth) {
        control->forget();
        return nullptr;
    }
    firstSlot = clampSlot(firstSlot);
    // The count is at least 1 and at most both the control's entry count and the slots left from
    // firstSlot. Example: firstSlot 95 with 100 slots, 8 entries and count 8 gives 5, so slots
    // 95..99.
    count = std::clamp(count, 1, std::min(control->getEntryCount(), slotCount - firstSlot));
    for (int i = 0; i < count; ++i) {
        const int slot = firstSlot + i;
        // Entry i carries slot firstSlot + i as its tag and gets that slot's default as its reset
        // level.
        control->setEntryTag(slot, i);
        control->setEntryLevel(synth->getParaDefaultNormalized(slotParameter[slot]), i);
        slots[slot].control = control;
        slots[slot].kind = kKindPlain;
    }
    // A single refresh, through the first slot, covers the control that all these slots share; the
    // control is then added to the sub-frame once.
    refreshSlot(firstSlot, false);
    subFrame->addView(control);
    return control;
}

// ---- Menus ----

CMenuWithSub* SynthEditor_c::addMenu(CModulFrameVk* subFrame, int slot, int x, int y, int w, int h, CHoriTxtAlign align,
                                     bool strip)
{
    // Only x and y are scaled here; w and h are taken as zoomed pixels and must be positive. The
    // font follows h: h 20 gives getFont's int(20 x 0.8) = 16.
    if (!subFrame || !synth || w <= 0 || h <= 0)
        return nullptr;
    slot = clampSlot(slot);
    // scale is applied per coordinate: at zoom 3/2, x 10 with w 60 gives left 15 and right 75.
    const CRect size(scale(x), scale(y), scale(x) + w, scale(y) + h);
    return placeMenu(
        new CMenuWithSub(size, this, slot, synth, getFont(static_cast<float>(h)), textColour, align, strip), slot,
        subFrame);
}

CMenuWithSub* SynthEditor_c::addMenuScaled(CModulFrameVk* subFrame, int slot, int x, int y, int w, int h,
                                           CHoriTxtAlign align, bool strip)
{
    // Scales the size as well, then addMenu scales the position: at zoom 3/2, w 100 and h 20
    // become 150 and 30.
    return addMenu(subFrame, slot, x, y, scale(w), scale(h), align, strip);
}

CMenuECS* SynthEditor_c::addMenuECS(CModulFrameVk* subFrame, int slot, int x, int y, CBitmap* bitmap)
{
    if (!subFrame || !synth || !hasSize(bitmap))
        return nullptr;
    slot = clampSlot(slot);
    // Half the bitmap's height serves as both the menu's height and its font size.
    auto* menu = new CMenuECS(halfBitmapRect(scale(x), scale(y), bitmap), this, slot, synth,
                              getFont(static_cast<float>(bitmap->getHeight() / 2)), textColour, bitmap);
    return static_cast<CMenuECS*>(placeMenu(menu, slot, subFrame));
}

CMenuFreq* SynthEditor_c::addMenuFreq(CModulFrameVk* subFrame, int slot, int x, int y, int w, int h,
                                      CHoriTxtAlign align, CBitmap* bitmap, int textSlot, int textOffset)
{
    if (!subFrame || !synth || !hasSize(bitmap))
        return nullptr;
    slot = clampSlot(slot);
    CRect size(scale(x), scale(y), scale(x) + scale(w), scale(y) + scale(h));
    // A negative w ignores w and h and takes the half-bitmap size instead. The bitmap must have a
    // size in either case, because it is passed to the menu.
    if (w < 0)
        size = halfBitmapRect(scale(x), scale(y), bitmap);
    // A zero w or h, or a negative h, leaves an empty rectangle, so nothing is made.
    if (size.isEmpty())
        return nullptr;
    // textSlot is clamped like slot. The font follows the final height, so in the half-bitmap case
    // it is sized from the bitmap.
    auto* menu = new CMenuFreq(size, this, slot, synth, getFont(static_cast<float>(size.height())), textColour, align,
                               bitmap, clampSlot(textSlot), textOffset);
    return static_cast<CMenuFreq*>(placeMenu(menu, slot, subFrame));
}

// ---- Buttons, lights, radio groups ----

COnOffButtonVk* SynthEditor_c::addOnOffButton(CModulFrameVk* subFrame, int slot, int x, int y, CBitmap* bitmap)
{
    if (!subFrame || !synth || !hasSize(bitmap))
        return nullptr;
    slot = clampSlot(slot);
    const int para = slotParameter[slot];
    // The bitmap holds one frame per value of the parameter's range. Example: min 0, max 2 gives 3
    // frames, so a 30 x 90 bitmap makes a 30 x 30 button. A range with max below min still gives 1
    // frame, the whole height.
    const int frames = std::max(synth->getParaMax(para) - synth->getParaMin(para) + 1, 1);
    const CRect size(scale(x), scale(y), scale(x) + bitmap->getWidth(), scale(y) + bitmap->getHeight() / frames);
    auto* button = new COnOffButtonVk(size, this, slot, bitmap, frames);
    button->setMode(CControlVk::kModeButton);
    button->setTransparency(false);
    return static_cast<COnOffButtonVk*>(placeControl(button, slot, kKindButton, subFrame));
}

COnOffButtonFile* SynthEditor_c::addOnOffButtonFile(CModulFrameVk* subFrame, int slot, int x, int y, int fontSize,
                                                    CBitmap* bitmap, int pathSlot, bool showName, bool endZones,
                                                    CHoriTxtAlign align)
{
    if (!subFrame || !synth || !hasSize(bitmap))
        return nullptr;
    slot = clampSlot(slot);
    // The path is addressed by the host parameter of the clamped pathSlot, not by the slot number
    // itself.
    auto* button = new COnOffButtonFile(halfBitmapRect(scale(x), scale(y), bitmap), this, slot, bitmap, synth,
                                        slotParameter[clampSlot(pathSlot)], showName, endZones);
    // The font comes from fontSize exactly as given, not from the rectangle's height.
    button->setFont(getFont(static_cast<float>(fontSize)));
    button->setFontColor(textColour);
    button->setHoriAlign(align);
    return static_cast<COnOffButtonFile*>(placeControl(button, slot, kKindButton, subFrame));
}

COnLightVk* SynthEditor_c::addOnLight(CModulFrameVk* subFrame, int slot, int x, int y, CBitmap* bitmap)
{
    if (!subFrame || !synth || !hasSize(bitmap))
        return nullptr;
    slot = clampSlot(slot);
    auto* light = new COnLightVk(halfBitmapRect(scale(x), scale(y), bitmap), this, slot, bitmap, 0);
    light->setMode(CControlVk::kModeButton);
    return static_cast<COnLightVk*>(placeControl(light, slot, kKindButton, subFrame));
}

CRadioButtonVk* SynthEditor_c::addRadioButton(CModulFrameVk* subFrame, int slot, int x, int y, int columns, int rows,
                                              CBitmap* bitmap)
{
    // Columns and rows must be positive, yet the rectangle still uses the bitmap's width and half
    // its height whatever the grid.
    if (!subFrame || !synth || !hasSize(bitmap) || columns <= 0 || rows <= 0)
        return nullptr;
    slot = clampSlot(slot);
    auto* radio = new CRadioButtonVk(halfBitmapRect(scale(x), scale(y), bitmap), this, slot, bitmap, columns, rows);
    return static_cast<CRadioButtonVk*>(placeControl(radio, slot, kKindRadio, subFrame));
}

// ---- Displays and labels ----

CVarDisplay* SynthEditor_c::addVarDisplay(CModulFrameVk* subFrame, int slot, int x, int y, int w, int h, CColor colour)
{
    // The rectangle is computed before the checks, so the size test is on scaled values. Each edge
    // is scaled separately, so right = scale(x) + scale(w).
    const CRect size(scale(x), scale(y), scale(x) + scale(w), scale(y) + scale(h));
    if (!subFrame || !synth || size.width() <= 0 || size.height() <= 0)
        return nullptr;
    slot = clampSlot(slot);
    auto* display = new CVarDisplay(size, this, slot, synth);
    display->setFontColor(colour);
    display->setFont(getFont(static_cast<float>(size.height())));
    display->setHoriAlign(kCenterText);
    return static_cast<CVarDisplay*>(placeControl(display, slot, kKindVarDisplay, subFrame));
}

CPlusMinusDisplay* SynthEditor_c::addPlusMinusDisplay(CModulFrameVk* subFrame, int slot, const CRect& size,
                                                      const CRect& textRect, const CRect& plusRect,
                                                      const CRect& minusRect, CColor colour)
{
    // The three inner rectangles are passed through as they are and only the outer one is checked;
    // the font follows the text rectangle's height.
    if (!subFrame || !synth || size.isEmpty())
        return nullptr;
    slot = clampSlot(slot);
    auto* display = new CPlusMinusDisplay(size, this, slot, textRect, plusRect, minusRect,
                                          getFont(static_cast<float>(textRect.height())), colour);
    return static_cast<CPlusMinusDisplay*>(placeControl(display, slot, kKindPlusMinus, subFrame));
}

CModDepthDisp* SynthEditor_c::addModDepthDisp(CModulFrameVk* subFrame, int slot, int x, int y, int w, int h)
{
    if (!subFrame || !synth || w <= 0 || h <= 0)
        return nullptr;
    slot = clampSlot(slot);
    // Nothing is scaled here: the rectangle and the font use x, y, w and h exactly as passed.
    auto* display = new CModDepthDisp(CRect(x, y, x + w, y + h), this, slot, 0);
    display->setFontColor(textColour);
    display->setFont(getFont(static_cast<float>(h)));
    display->setHoriAlign(kCenterText);
    return static_cast<CModDepthDisp*>(placeControl(display, slot, kKindModDepth, subFrame));
}

CModDepthDisp* SynthEditor_c::addModDepthDispScaled(CModulFrameVk* subFrame, int slot, int x, int y, int w, int h)
{
    // All four values are scaled first; addModDepthDisp then refuses a non-positive w or h.
    return addModDepthDisp(subFrame, slot, scale(x), scale(y), scale(w), scale(h));
}

CLabelVk* SynthEditor_c::addLabel(CModulFrameVk* subFrame, int slot, int x, int y, int w, int h, CColor colour,
                                  CHoriTxtAlign align)
{
    const CRect size(scale(x), scale(y), scale(x) + scale(w), scale(y) + scale(h));
    // Both the raw and the scaled sizes are tested: w 1 at zoom 3/2 scales to 1 and passes, while
    // w 0 is refused whatever the zoom.
    if (!subFrame || !synth || w < 1 || h < 1 || size.isEmpty())
        return nullptr;
    slot = clampSlot(slot);
    auto* label = new CLabelVk(size, this, slot, getFont(static_cast<float>(size.height())), colour, align);
    // Labels take no mouse input, although they are placed in a slot like any other control.
    label->setMouseEnabled(false);
    return static_cast<CLabelVk*>(placeControl(label, slot, kKindPlain, subFrame));
}

CLabelVk* SynthEditor_c::addParaLabel(CModulFrameVk* subFrame, int slot, int x, int y, int w, int h, CColor colour)
{
    return addLabel(subFrame, slot, x, y, w, h, colour, kLeftText);
}

// ---- Touch areas and file buttons ----

CTouchAreaVk* SynthEditor_c::addTouchArea(CModulFrameVk* subFrame, int slot, int code, int first, int second, int x,
                                          int y, int w, int h, CBitmap* bitmap)
{
    if (!subFrame || !synth)
        return nullptr;
    CRect size(scale(x), scale(y), scale(x) + scale(w), scale(y) + scale(h));
    // Only exactly -1 takes the bitmap's size. For other widths the bitmap may be null and is
    // handed on as it is.
    if (w == -1) {
        if (!hasSize(bitmap))
            return nullptr;
        size = halfBitmapRect(scale(x), scale(y), bitmap);
    }
    // Catches any other non-positive w or h, for example -2 or 0.
    if (size.isEmpty())
        return nullptr;
    slot = clampSlot(slot);
    auto* area = new CTouchAreaVk(size, this, slot, synth, code, first, second, bitmap);
    return static_cast<CTouchAreaVk*>(placeControl(area, slot, kKindPlain, subFrame));
}

CFileDialog4Vk* SynthEditor_c::addFileButton(CModulFrameVk* subFrame, int slot, const char* title,
                                             const char* filterText, const StringList_c& fileTypes,
                                             const char* startFolder, int dialogMode, int x, int y, CBitmap* bitmap)
{
    if (!subFrame || !synth || !hasSize(bitmap))
        return nullptr;
    slot = clampSlot(slot);
    auto* button = new CFileDialog4Vk(halfBitmapRect(scale(x), scale(y), bitmap), this, slot, synth, bitmap, title,
                                      filterText, fileTypes, startFolder, dialogMode);
    return static_cast<CFileDialog4Vk*>(placeControl(button, slot, kKindPlain, subFrame));
}

// ---- Slot settings that need the control classes ----

void SynthEditor_c::setSlotRange(int slot, int range)
{
    slot = clampSlot(slot);
    // Only a display placed by addModDepthDisp gets kind 13, and that is what makes the cast to
    // CModDepthDisp hold.
    if (slots[slot].kind != kKindModDepth || !slots[slot].control)
        return;
    static_cast<CModDepthDisp*>(slots[slot].control)->setDepthRange(range);
    // The slot is queued rather than refreshed at once, so the display shows the new range at the
    // next idle.
    markDirty(slot, false);
}
