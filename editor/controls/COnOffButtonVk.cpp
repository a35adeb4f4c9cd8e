/*
 * Turns each press into one complete edit, wrapped in the listener's touchBegin and touchEnd, and
 * draws the bitmap frame that filmFrame picks for the displayed value.
 */
#include "editor/controls/COnOffButtonVk.h"

#include "editor/controls/ControlRules.h"

COnOffButtonVk::COnOffButtonVk(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* bitmap, int frames)
    : CControlVk(size, listener, tag), bitmap(bitmap), frames(frames)
{
    setMode(kModeButton);
}

CMouseEventResult COnOffButtonVk::onMouseDown(CPoint& /*where*/, const long& buttons)
{
    // With fewer than two states or no listener there is nothing to step, and the press is left
    // unhandled.
    if (frames < 2 || !getListenerVk())
        return kMouseEventNotHandled;
    const bool right = (buttons & kRButton) != 0;
    getListenerVk()->touchBegin(this, right);
    resetEditState();
    setNoDelta(true);
    // A right press is reported to touchBegin and marks the edit as a group edit.
    setGroupEdit(right);
    frameBeginEdit();
    // Any press without the left button, a right press included, steps down.
    const bool up = (buttons & kLButton) != 0;
    setEntryEditValueNotify(0, controlrules::buttonStep(entry(0).displayedValue, frames, up));
    redrawIfDirty();
    frameEndEdit();
    getListenerVk()->touchEnd(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COnOffButtonVk::draw(CDrawContext* pContext)
{
    controldrawing::drawFrame(pContext, bitmap.get(), size, controlrules::filmFrame(entry(0).displayedValue, frames));
    CControlVk::draw(pContext);
}
