/*
 * Shows a depth value as text and keeps one remembered value, -1 when none, which the
 * Control-click and double-click toggles share. A toggle that finds a remembered value returns to
 * it and clears it; a toggle that finds none stores the current edit value and jumps. A drag, or
 * an outside value that differs from the edit value, clears the memory, so the next toggle starts
 * over.
 */
#include "editor/controls/CModDepthDisp.h"

#include "editor/SynthEditor.h"
#include "editor/controls/ControlDrawing.h"
#include "editor/controls/ControlRules.h"

CModDepthDisp::CModDepthDisp(const CRect& size, CControlListenerVk* listener, long tag, int range)
    : CControlVk(size, listener, tag), range(range)
{
    setMode(kModeDepth);
    setDoubleClick(true);
    setFontColor(kDefaultColour);
}

void CModDepthDisp::setDepthRange(int newRange)
{
    if (newRange != range)
        setDirty();
    range = newRange;
}

std::string CModDepthDisp::shownText() const
{
    return controlrules::depthText(entry(0).displayedValue, range);
}

float CModDepthDisp::valueFromDrag(const CPoint& where, bool fine)
{
    remembered = -1.0f;
    // The centre is the control's vertical middle; depthDrag gets the value at the drag's start
    // and the pointer's height against that centre.
    const int centre = size.top + size.height() / 2;
    return controlrules::depthDrag(getStartValue(), centre, where.v, range, fine);
}

void CModDepthDisp::editValue(long buttons, float v)
{
    if (remembered >= 0.0f) {
        const float back = remembered;
        remembered = -1.0f;
        CControlVk::editValue(buttons, back);
        return;
    }
    remembered = entry(0).editValue;
    CControlVk::editValue(buttons, v);
}

void CModDepthDisp::doubleClickAction()
{
    if (remembered < 0.0f) {
        remembered = entry(0).editValue;
        setEntryEditValue(0, 0.5f);
        return;
    }
    setEntryEditValue(0, remembered);
    remembered = -1.0f;
}

void CModDepthDisp::rightClickAction()
{
    const float current = entry(0).editValue;
    // The edit value v is offered as 2v - 1, so 0.75 is offered as 0.5; semitones are asked for
    // whenever a range is set, and depthFromAnswer maps the answer back against the current value.
    const float answer = askValue(2.0f * current - 1.0f, range != 0);
    setEntryEditValue(0, controlrules::depthFromAnswer(answer, current));
}

float CModDepthDisp::askValue(float value, bool semitones)
{
    auto* editor = dynamic_cast<SynthEditor_c*>(getListenerVk());
    return editor ? editor->showValueDialog(value, semitones) : value;
}

void CModDepthDisp::setValue(float v)
{
    if (v != entry(0).editValue)
        remembered = -1.0f;
    CControlVk::setValue(v);
}

void CModDepthDisp::setValueByTag(long tag, float v)
{
    // Only a refresh for this control's own tag that changes the value clears the memory.
    if (tag == entry(0).tag && v != entry(0).editValue)
        remembered = -1.0f;
    CControlVk::setValueByTag(tag, v);
}

void CModDepthDisp::draw(CDrawContext* pContext)
{
    CRect textRect(size);
    // The text drops by the listener's scale(2) less 2, which is 0 when scale(2) returns 2 or
    // there is no listener.
    const int shift = getListenerVk() ? getListenerVk()->scale(2) - 2 : 0;
    textRect.offset(0, shift);
    const std::string text = shownText();
    controldrawing::drawText(pContext, text.c_str(), textRect, getFont(), getFontColor(), getHoriAlign());
    CControlVk::draw(pContext);
}
