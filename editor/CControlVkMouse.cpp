// CControlVk: presses, drags, hovering, the wheel and the two timers (the
// click timer that holds a press while a double click may follow, and the
// repeat timer of Alt-clicks).
#include "editor/CControlVk.h"

#include "foundation/UnitClamp.h"
#include "vstgui/CFrame.h"
#include "vstgui/CVSTGUITimer.h"

#include <algorithm>

namespace {

// True for the left or right button whatever modifiers are held.
bool anyButton(long buttons)
{
    return (buttons & (kLButton | kRButton)) != 0;
}

} // namespace

// Takes the member by reference so it is cleared as well, and does nothing for a null timer.
void CControlVk::dropTimer(CVSTGUITimer*& timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->forget();
    timer = nullptr;
}

void CControlVk::frameBeginEdit()
{
    // With no frame, or an edit already open, nothing is sent, so one control has at most one
    // begin-edit open.
    if (!pParentFrame || editFrame)
        return;
    pParentFrame->setFocusView(this);
    editFrame = pParentFrame;
    // The tag is stored so the end-edit uses it even if setTag0 changes entry 0 in between.
    editTag = getTag();
    editFrame->beginEdit(editTag);
}

void CControlVk::frameEndEdit()
{
    if (!editFrame)
        return;
    CFrame* frame = editFrame;
    // editFrame is cleared before endEdit, so a re-entrant call finds no edit open and sends no
    // second end.
    editFrame = nullptr;
    frame->endEdit(editTag);
}

void CControlVk::beginPress(const CPoint& where, const long& buttons)
{
    tracking = true;
    if (listenerVk)
        listenerVk->touchBegin(this, (buttons & kRButton) != 0);
    resetEditState();
    dragStart = lastPoint = where;
    // startValue is in the parameter sense, and entry 0 starts as already reported, so only a real
    // change reports.
    startValue = flip(entries[0].displayedValue);
    entries[0].editValue = entries[0].reportedValue = startValue;
    stepUp = stepDown = groupEdit = noDelta = false;
    frameBeginEdit();
}

CMouseEventResult CControlVk::onMouseDown(CPoint& where, const long& buttons)
{
    if (!listenerVk)
        return kMouseEventNotHandled;
    // A press arriving while tracking first ends the old one, so its end-edit and touchEnd are
    // still sent.
    if (tracking) {
        CPoint origin;
        onMouseUp(origin, 0);
    }
    if (hints) {
        hover = true;
        hoverNotify(where);
    }
    beginPress(where, buttons);

    bool doubleClicked = (buttons & kDoubleClick) != 0;
    const bool plainLeft = (buttons & kLButton) && !(buttons & (kControl | kAlt));
    if (doubleClick && plainLeft) {
        // A plain left press with no timer running waits. A second press while the timer runs, or
        // one the frame flags as a double click, drops the timer and counts as a double click.
        if (!doubleClicked && !clickTimer) {
            // The press waits: a move replays it as a drag, a second press
            // makes it a double click, the timer drops it.
            clickPoint = where;
            clickButtons = buttons;
            clickTimer = new CVSTGUITimer(this, static_cast<int32_t>(getDoubleClickTime()));
            clickTimer->start();
            return kMouseEventHandled;
        }
        dropTimer(clickTimer);
        doubleClicked = true;
    }
    return pressAction(where, buttons, doubleClicked);
}

CMouseEventResult CControlVk::pressAction(CPoint& where, const long& buttons, bool doubleClicked)
{
    const bool right = (buttons & kRButton) != 0;
    // Control comes first, then Alt with a button, double click, right-click action, and finally a
    // plain left drag.
    if (buttons & kControl) {
        editValue(buttons, entries[0].defaultValue);
    } else if ((buttons & kAlt) && anyButton(buttons)) {
        // The upper half steps up: with top 100 and height 40, v below 120 steps up.
        const bool upper = where.v < size.top + size.height() / 2;
        stepUp = upper;
        stepDown = !upper;
        groupEdit = right;
        reportChange();
        startRepeat();
        return kMouseEventHandled;
    } else if (doubleClicked) {
        doubleClickAction();
        reportChange();
    } else if (right && rightClickActionOn) {
        rightClickAction();
        reportChange();
    } else if (buttons & kLButton) {
        // A plain left press makes its first drag step at the press point and keeps tracking.
        return onMouseMoved(where, buttons);
    }
    return endPress();
}

CMouseEventResult CControlVk::endPress()
{
    redrawIfDirty();
    frameEndEdit();
    tracking = false;
    if (listenerVk)
        listenerVk->touchEnd(this);
    // Presses that act at once finish here and ask the frame for no further move or up events.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CControlVk::startRepeat()
{
    dropTimer(repeatTimer);
    repeatTimer = new CVSTGUITimer(this, kRepeatMs);
    repeatTimer->start();
}

void CControlVk::dragTo(const CPoint& where, const long& buttons)
{
    // The drag value is clamped in the display sense, then flipped into the parameter sense.
    const float v = clampUnitNanToZero(valueFromDrag(where, (buttons & kShift) != 0));
    entries[0].editValue = flip(v);
    groupEdit = (buttons & kRButton) != 0;
    // Reports only when the value differs from the last report, or while a step is flagged.
    if (isEntryEdited(0) || stepUp || stepDown)
        reportChange();
    lastPoint = where;
}

CMouseEventResult CControlVk::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!tracking) {
        if (hover)
            hoverNotify(where);
        return kMouseEventNotHandled;
    }
    // A moving press that was waiting for a double click is replayed first as a drag step at its
    // stored point.
    if (clickTimer) {
        dropTimer(clickTimer);
        if (anyButton(clickButtons))
            dragTo(clickPoint, clickButtons);
    }
    // While the Alt repeat runs, moves do not drag.
    if (!repeatTimer && anyButton(buttons))
        dragTo(where, buttons);
    redrawIfDirty();
    if (hover)
        hoverNotify(where);
    return kMouseEventHandled;
}

CMouseEventResult CControlVk::onMouseUp(CPoint& /*where*/, const long& /*buttons*/)
{
    // Hover is cleared even when no press is tracked.
    hover = false;
    if (!tracking)
        return kMouseEventNotHandled;
    // A press still waiting for a double click keeps its click timer (a
    // second press within it is the double click); its begin-edit was sent,
    // so the end-edit goes out here as for every other press.
    dropTimer(repeatTimer);
    frameEndEdit();
    tracking = false;
    if (listenerVk)
        listenerVk->touchEnd(this);
    return kMouseEventHandled;
}

void CControlVk::releaseMouse()
{
    CPoint origin;
    onMouseUp(origin, 0);
}

CMouseEventResult CControlVk::onMouseEntered(CPoint& where, const long& /*buttons*/)
{
    hover = true;
    if (hints && listenerVk)
        listenerVk->controlEntered(this);
    hoverNotify(where);
    return kMouseEventHandled;
}

CMouseEventResult CControlVk::onMouseExited(CPoint& where, const long& /*buttons*/)
{
    hover = false;
    hoverNotify(where);
    return kMouseEventHandled;
}

bool CControlVk::onWheel(const CPoint& /*where*/, const float& distance, const long& /*buttons*/)
{
    if (mode == kModeDefault)
        return true;
    if (!getMouseEnabled())
        return false;
    // distance == distance is false only for NaN, so zero and NaN distances are swallowed.
    if (distance == 0.0f || !(distance == distance))
        return true;
    // Inversion reverses the direction: a positive distance on an inverted control steps down.
    const bool up = (distance > 0.0f) != inverted;
    stepUp = up;
    stepDown = !up;
    groupEdit = noDelta = false;
    // Each wheel event wraps one step in its own begin-edit and end-edit.
    frameBeginEdit();
    reportChange();
    redrawIfDirty();
    frameEndEdit();
    // The step flags are cleared so a later report is not read as a step.
    stepUp = stepDown = false;
    return true;
}

CMessageResult CControlVk::notify(CBaseObject* sender, const char* message)
{
    if (message != CVSTGUITimer::kMsgTimer)
        return CControl::notify(sender, message);
    // The waiting press is dropped without any action; tracking continues until mouse-up.
    if (sender && sender == clickTimer) {
        dropTimer(clickTimer);
        return kMessageNotified;
    }
    if (sender && sender == repeatTimer) {
        // The flags set in pressAction are still on, so each 200 ms tick reports another step:
        // holding for one second gives about five.
        reportChange();
        redrawIfDirty();
        return kMessageNotified;
    }
    return kMessageUnknown;
}
