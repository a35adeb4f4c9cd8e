/*
 * A press first tells the listener that a touch began and whether the right button was used. It
 * then either sends a step zone's command straight to the synth or opens the option menu,
 * recording a right-button open as a group edit. The view is remembered for the whole call and
 * forgotten at its end.
 */
#include "editor/menus/CMenuBase.h"

#include "editor/CControlVk.h"
#include "plugin/synth/CmdBuffer.h"
#include "plugin/synth/Synth.h"

CMenuBase::CMenuBase(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* background,
                     CBitmap* bgWhenClick, long style)
    : COptionMenu(size, listener, tag, background, bgWhenClick, style), listenerVk(listener)
{
    // Without a background bitmap the menu is drawn transparent.
    setTransparency(background == nullptr);
}

CMenuBase::CMenuBase(const CMenuBase& other)
    : COptionMenu(other), listenerVk(other.listenerVk), stepSynth(other.stepSynth), leftZone(other.leftZone),
      rightZone(other.rightZone)
{
}

void CMenuBase::setStepZone(Synth* synth, int width, int code, int argument)
{
    stepSynth = synth;
    // A width of 0 changes neither zone but still sets the synth.
    if (width > 0)
        leftZone = StepZone{width, code, argument};
    else if (width < 0)
        rightZone = StepZone{-width, code, argument};
}

CMouseEventResult CMenuBase::onMouseDown(CPoint& where, const long& buttons)
{
    const bool right = (buttons & kRButton) != 0;
    remember(); // the menu's modal loop may take it out of its container
    if (listenerVk)
        listenerVk->touchBegin(this, right);
    CMouseEventResult result = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const StepZone* zone = nullptr;
    if (stepSynth) {
        // Zones are tested only when a synth is set, and the left zone wins where the two overlap.
        // With left 100 and width 15, presses at x <= 115 step.
        if (leftZone.width >= 0 && where.h <= size.left + leftZone.width)
            zone = &leftZone;
        else if (rightZone.width >= 0 && where.h >= size.right - rightZone.width)
            zone = &rightZone;
    }
    if (zone) {
        // A step press sends -1 as the second value and opens no menu, so groupEdit keeps its
        // previous value.
        stepSynth->pushCmd(zone->code, zone->argument, -1, nullptr, nullptr, kPushAppend);
    } else {
        groupEdit = right;
        result = COptionMenu::onMouseDown(where, buttons);
    }
    if (isDirty())
        invalid();
    forget();
    return result;
}
