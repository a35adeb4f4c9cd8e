/*
 * Splits a press by where it lands. Within the horizontal span of the plus or minus rectangle, it
 * sets one step flag and keeps the value; elsewhere, a vertical drag goes through
 * controlrules::displayDrag. freshPress is set by onMouseDown and cleared by the first drag call
 * over either area, which limits the step to one per press.
 */
#include "editor/controls/CPlusMinusDisplay.h"

#include "editor/controls/ControlDrawing.h"
#include "editor/controls/ControlRules.h"

namespace {

bool withinColumns(const CRect& rect, const CPoint& where)
{
    // Only the left and right edges count, so a point above or below an area still hits it.
    return where.h >= rect.left && where.h <= rect.right;
}

} // namespace

CPlusMinusDisplay::CPlusMinusDisplay(const CRect& size, CControlListenerVk* listener, long tag, const CRect& textRect,
                                     const CRect& plusRect, const CRect& minusRect, CFontRef font, CColor colour)
    : CControlVk(size, listener, tag), textRect(textRect), plusRect(plusRect), minusRect(minusRect)
{
    setMode(kModePlusMinus);
    setFont(font);
    setFontColor(colour);
    setTextByTagEnabled(true);
}

CMouseEventResult CPlusMinusDisplay::onMouseDown(CPoint& where, const long& buttons)
{
    freshPress = true;
    return CControlVk::onMouseDown(where, buttons);
}

float CPlusMinusDisplay::valueFromDrag(const CPoint& where, bool fine)
{
    // Both flags are cleared on every call, so a step is asked for only on the call that uses the
    // fresh press.
    setStepFlags(false, false);
    const bool plus = withinColumns(plusRect, where);
    if (plus || withinColumns(minusRect, where)) {
        if (freshPress)
            setStepFlags(plus, !plus);
        freshPress = false;
        // Returning the displayed value keeps the parameter's value unchanged by the drag itself.
        return entry(0).displayedValue;
    }
    return controlrules::displayDrag(flip(entry(0).editValue), getLastPoint().v, where.v, fine);
}

void CPlusMinusDisplay::draw(CDrawContext* pContext)
{
    // A zero-width text rectangle means no text is drawn.
    if (textRect.width() > 0)
        controldrawing::drawText(pContext, getDisplayText().c_str(), textRect, getFont(), getFontColor(),
                                 getHoriAlign());
    CControlVk::draw(pContext);
}

void CPlusMinusDisplay::setViewSize(const CRect& rect, bool invalid)
{
    // The offsets are measured from the old rectangle, so the three areas must move before the
    // base takes the new one.
    const int dx = rect.left - size.left;
    const int dy = rect.top - size.top;
    textRect.offset(dx, dy);
    plusRect.offset(dx, dy);
    minusRect.offset(dx, dy);
    CControlVk::setViewSize(rect, invalid);
}
