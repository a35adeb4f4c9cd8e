/*
 * The constructor copies the parameter's range, decimals and kind from the synth once. shownText
 * prefers the editor's display text and otherwise computes a text from entry 0's displayed value.
 * draw only paints that text. Without a synth the range stays 0..0 with kind 0.
 */
#include "editor/controls/CVarDisplay.h"

#include "editor/controls/ControlDrawing.h"
#include "editor/controls/ControlRules.h"
#include "foundation/Strings.h"
#include "plugin/synth/Synth.h"

CVarDisplay::CVarDisplay(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth)
    : CControlVk(size, listener, tag)
{
    setMode(kModeValueDisplay);
    setFontColor(kDefaultColour);
    setTextByTagEnabled(true);
    if (synth) {
        const int index = static_cast<int>(tag);
        paraMin = synth->getParaMin(index);
        paraMax = synth->getParaMax(index);
        decimals = synth->getParaFormat(index);
        kind = synth->getParaKind(index);
    }
}

float CVarDisplay::valueFromDrag(const CPoint& where, bool fine)
{
    // The drag starts from entry 0's edit value and moves by the vertical distance since the last
    // point.
    return controlrules::displayDrag(flip(entry(0).editValue), getLastPoint().v, where.v, fine);
}

std::string CVarDisplay::shownText() const
{
    std::string text = getDisplayText();
    if (text.empty())
        text = controlrules::varDisplayText(entry(0).displayedValue, paraMin, paraMax, decimals, kind);
    // Centred text is trimmed so that padding spaces do not shift it off centre.
    if (getHoriAlign() == kCenterText)
        strTrim(text);
    return text;
}

void CVarDisplay::draw(CDrawContext* pContext)
{
    const std::string text = shownText();
    controldrawing::drawText(pContext, text.c_str(), size, getFont(), getFontColor(), getHoriAlign());
    CControlVk::draw(pContext);
}
