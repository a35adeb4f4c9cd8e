// CControlVk: entries, texts, look and copying. The mouse, wheel and timers
// are in CControlVkMouse.cpp.
#include "editor/CControlVk.h"

#include "foundation/UnitClamp.h"
#include "vstgui/CFrame.h"
#include "vstgui/CVSTGUITimer.h"

#include <algorithm>
#include <cstring>

// Delegates with an entry count of 1.
CControlVk::CControlVk(const CRect& size, CControlListenerVk* listener, long tag) : CControlVk(size, listener, tag, 1)
{
}

// max(entryCount, 1) guarantees at least one entry, so entries[0] is always valid and clampEntry
// never yields -1.
CControlVk::CControlVk(const CRect& size, CControlListenerVk* listener, long tag, int entryCount)
    : CControl(size, listener, tag), listenerVk(listener), entries(static_cast<size_t>(std::max(entryCount, 1))),
      font(kNormalFont)
{
    // getTag reads entry 0, so this tag is what the control reports under until setTag0 changes
    // it.
    entries[0].tag = tag;
    if (entries.size() > 1)
        mode = kModeMultiEntry;
    // This reference is balanced by forget in the destructor or in setFont.
    if (font)
        font->remember();
}

// Timers, the open edit frame, tracking, hover and the step, group and delta flags are not copied;
// they keep their initial values, so the copy starts idle.
CControlVk::CControlVk(const CControlVk& other)
    : CControl(other), listenerVk(other.listenerVk), entries(other.entries), text(other.text),
      displayText(other.displayText), font(other.font), fontColor(other.fontColor), horiAlign(other.horiAlign),
      mode(other.mode), hints(other.hints), rightClickActionOn(other.rightClickActionOn),
      textControl(other.textControl), textByTag(other.textByTag), inverted(other.inverted),
      doubleClick(other.doubleClick)
{
    // The copy shares the font pointer, so it takes its own reference to balance its own forget.
    if (font)
        font->remember();
}

CControlVk::~CControlVk()
{
    // Both timers are stopped and released before the font.
    dropTimer(repeatTimer);
    dropTimer(clickTimer);
    if (font)
        font->forget();
}

// Out-of-range indices go to the nearest end: with 3 entries, 7 maps to 2 and -1 maps to 0.
int CControlVk::clampEntry(int i) const
{
    return std::clamp(i, 0, static_cast<int>(entries.size()) - 1);
}

// ---- Entries ----

void CControlVk::setValueByTag(long tag, float v)
{
    // Only the first entry with the tag is updated. NaN becomes 0, and an inverted control shows
    // 0.3 as 0.7.
    for (ValueEntry& e : entries) {
        if (e.tag == tag) {
            e.displayedValue = flip(clampUnitNanToZero(v));
            if (e.displayedValue != e.drawnValue)
                setDirty();
            return;
        }
    }
}

bool CControlVk::getChangedEntry(long& tag, float& v)
{
    // Returns one entry per call and marks it reported, so callers loop until false.
    for (ValueEntry& e : entries) {
        if (e.editValue != e.reportedValue) {
            e.reportedValue = e.editValue;
            tag = e.tag;
            v = e.editValue;
            return true;
        }
    }
    return false;
}

void CControlVk::setEditValueByTag(long tag, float v)
{
    // Unlike setValueByTag, this touches every matching entry and neither clamps nor flips.
    for (ValueEntry& e : entries) {
        if (e.tag == tag)
            e.editValue = v;
    }
}

void CControlVk::setLevelByTag(long tag, float v)
{
    for (ValueEntry& e : entries) {
        if (e.tag == tag) {
            e.defaultValue = clampUnitNanToZero(v);
            return;
        }
    }
}

void CControlVk::setEntryTag(long tag, int i)
{
    entry(i).tag = tag;
}

long CControlVk::getEntryTag(int i) const
{
    return entry(i).tag;
}

void CControlVk::setEntryLevel(float v, int i)
{
    entry(i).defaultValue = clampUnitNanToZero(v);
}

float CControlVk::getEntryEditValue(int i) const
{
    return entry(i).editValue;
}

void CControlVk::setEntryValue(int i, float v)
{
    entry(i).displayedValue = v;
}

void CControlVk::setEntryEditValue(int i, float v)
{
    entry(i).editValue = v;
}

void CControlVk::setEntryReported(int i, float v)
{
    entry(i).reportedValue = v;
}

float CControlVk::getEntryValue(int i) const
{
    return entry(i).displayedValue;
}

bool CControlVk::isEntryDirty(int i) const
{
    const ValueEntry& e = entry(i);
    return e.displayedValue != e.drawnValue;
}

bool CControlVk::isEntryEdited(int i) const
{
    const ValueEntry& e = entry(i);
    return e.editValue != e.reportedValue;
}

void CControlVk::resetEditState()
{
    // The edit values follow too: an entry the press does not touch is then
    // never reported with a value left over from an earlier press.
    for (ValueEntry& e : entries)
        e.reportedValue = e.editValue = flip(e.displayedValue);
}

void CControlVk::setEntryEditValueNotify(int i, float v)
{
    entry(i).editValue = v;
    reportChange();
}

void CControlVk::editValue(long buttons, float v)
{
    // No-delta tells the listener to group-edit without a difference; the right button turns group
    // edit on.
    entries[0].editValue = v;
    noDelta = true;
    groupEdit = (buttons & kRButton) != 0;
    reportChange();
}

// ---- CControl values ----

void CControlVk::setValue(float v)
{
    // The raw value is kept in CControl's value; only the entry holds the flipped one.
    value = v;
    ValueEntry& e = entries[0];
    e.displayedValue = flip(v);
    if (e.displayedValue != e.drawnValue)
        setDirty();
}

float CControlVk::getValue() const
{
    // The listener reads the value it is told about: it counts as reported.
    auto& e = const_cast<ValueEntry&>(entries[0]);
    e.reportedValue = e.editValue;
    return e.editValue;
}

long CControlVk::getTag() const
{
    return entries[0].tag;
}

void CControlVk::setTag0(long tag)
{
    entries[0].tag = tag;
}

void CControlVk::setListener(CControlListener* newListener)
{
    CControl::setListener(newListener);
    // A listener that is not a CControlListenerVk leaves listenerVk null. That silences
    // reportChange and touch events, and onMouseDown then returns not handled.
    listenerVk = dynamic_cast<CControlListenerVk*>(newListener);
}

// ---- Texts and look ----

std::string CControlVk::getText() const
{
    return text;
}

void CControlVk::setTextByTag(long tag, const std::string& newText)
{
    // The text is only accepted by a text control or one with text by tag on, only for entry 0's
    // tag, and only when it differs.
    if (!(textControl || textByTag) || tag != entries[0].tag || newText == displayText)
        return;
    displayText = newText;
    setDirty();
}

void CControlVk::setFont(CFontRef newFont)
{
    if (!newFont || newFont == font)
        return;
    // remember comes before forget; equal and null fonts were already turned away above.
    newFont->remember();
    if (font)
        font->forget();
    font = newFont;
}

void CControlVk::setHoriAlign(CHoriTxtAlign align)
{
    horiAlign = align;
}

void CControlVk::setDoubleClick(bool on)
{
    doubleClick = on;
}

void CControlVk::setRightClickAction(bool on)
{
    rightClickActionOn = on;
}

void CControlVk::setMode(int code)
{
    mode = code;
}

void CControlVk::setFontColor(const CColor& colour)
{
    // An unchanged colour does not mark the control dirty.
    if (colour == fontColor)
        return;
    fontColor = colour;
    setDirty();
}

bool CControlVk::isTracking() const
{
    return tracking;
}

float CControlVk::valueFromDrag(const CPoint& where, bool /*fine*/)
{
    // The base ignores fine and uses the plain position value.
    return valueFromPosition(where);
}

float CControlVk::valueFromPosition(const CPoint& /*where*/)
{
    return 0.0f;
}

// ---- View ----

void CControlVk::draw(CDrawContext* /*pContext*/)
{
    // Marks every displayed value as drawn, so isEntryDirty stays false until a new value arrives.
    for (ValueEntry& e : entries)
        e.drawnValue = e.displayedValue;
    setDirty(false);
}

bool CControlVk::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CControlVk") == 0) || CControl::isTypeOf(className);
}

CView* CControlVk::newCopy() const
{
    return new CControlVk(*this);
}

void CControlVk::reportChange()
{
    if (listenerVk)
        listenerVk->valueChanged(this);
}

void CControlVk::redrawIfDirty()
{
    // invalid is called only when something changed since the last draw.
    if (isDirty())
        invalid();
}
