/*
 * Sets up a label that takes no mouse and shows its tag's display text, drawn with the stored
 * font, colour and alignment.
 */
#include "editor/controls/CLabelVk.h"

#include "editor/controls/ControlDrawing.h"

CLabelVk::CLabelVk(const CRect& size, CControlListenerVk* listener, long tag, CFontRef font, CColor colour,
                   CHoriTxtAlign align)
    : CControlVk(size, listener, tag)
{
    setFont(font);
    setFontColor(colour);
    setHoriAlign(align);
    setMouseEnabled(false);
    setTextByTagEnabled(true);
}

void CLabelVk::draw(CDrawContext* pContext)
{
    CRect rect(size);
    rect.offset(0, 1);
    controldrawing::drawText(pContext, getDisplayText().c_str(), rect, getFont(), getFontColor(), getHoriAlign());
    CControlVk::draw(pContext);
}
