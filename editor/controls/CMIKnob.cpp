/*
 * Turns vertical drags into values through controlrules::knobDrag and draws the film-strip frame
 * that controlrules::filmFrame picks for the displayed value.
 */
#include "editor/controls/CMIKnob.h"

#include "editor/controls/ControlRules.h"

CMIKnob::CMIKnob(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* bitmap, int frames,
                 float dragRange)
    : CControlVk(size, listener, tag), bitmap(bitmap), frames(frames), dragRange(dragRange)
{
    setMode(kModeKnob);
}

float CMIKnob::valueFromDrag(const CPoint& where, bool fine)
{
    // Works from the edit value passed through flip and the vertical gap between the last point
    // and this one.
    return controlrules::knobDrag(flip(entry(0).editValue), getLastPoint().v, where.v, dragRange, fine);
}

void CMIKnob::draw(CDrawContext* pContext)
{
    controldrawing::drawFrame(pContext, bitmap.get(), size, controlrules::filmFrame(entry(0).displayedValue, frames));
    CControlVk::draw(pContext);
}
