/*
 * Implements the value handling shared by all controls: dirty tracking through the old value,
 * clamping, the reset-to-default click, and the begin/end-edit calls that reach the listener and
 * the parent frame.
 */
#include "vstgui/CControl.h"

#include "vstgui/CFrame.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr long kMinDoubleClickTime = 250;
constexpr long kDefaultValueButtons = kLButton | kControl;
} // namespace

// The double-click time is read from the frame once and kept at no less than 250 ms: a system
// value of 200 becomes 250.
CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* pBackground)
    : CView(size), listener(listener), tag(tag),
      delta(std::max<long>(CFrame::getDoubleClickTime(), kMinDoubleClickTime))
{
    setMouseEnabled(true);
    setTransparency(false);
    if (pBackground)
        setBackground(pBackground);
}

CControl::CControl(const CControl& other)
    : CView(other), listener(other.listener), tag(other.tag), oldValue(other.oldValue),
      defaultValue(other.defaultValue), value(other.value), vmin(other.vmin), vmax(other.vmax),
      wheelInc(other.wheelInc), lastTicks(other.lastTicks), delta(other.delta)
{
}

bool CControl::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CControl") == 0) || CView::isTypeOf(className);
}

bool CControl::isDirty() const
{
    return oldValue != value || CView::isDirty();
}

void CControl::setDirty(const bool state)
{
    CView::setDirty(state);
    if (state)
        oldValue = value == -1.0f ? 0.0f : -1.0f;
    else
        oldValue = value;
}

void CControl::bounceValue()
{
    if (value > vmax)
        value = vmax;
    else if (value < vmin)
        value = vmin;
}

void CControl::copyBackOffset()
{
    backOffset = CPoint(size.left, size.top);
}

void CControl::doIdleStuff()
{
    if (pParentFrame)
        pParentFrame->doIdleStuff();
}

bool CControl::checkDefaultValue(long button)
{
    // An exact match: the left button with control plus any further modifier does not reset.
    if (button != kDefaultValueButtons)
        return false;
    beginEdit();
    value = getDefaultValue();
    // The listener hears of the change only when isDirty reports a difference after the reset.
    if (isDirty() && listener)
        listener->valueChanged(this);
    endEdit();
    return true;
}

void CControl::beginEdit()
{
    if (listener)
        listener->controlBeginEdit(this);
    if (pParentFrame) {
        pParentFrame->setFocusView(this);
        pParentFrame->beginEdit(tag);
    }
}

void CControl::endEdit()
{
    // Ends in reverse order to beginEdit: the frame before the listener.
    if (pParentFrame)
        pParentFrame->endEdit(tag);
    if (listener)
        listener->controlEndEdit(this);
}
