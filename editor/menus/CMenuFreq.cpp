/*
 * Draws the bitmap state and a text, both chosen by whether the menu's own parameter is nonzero.
 * Both are read live from the synth on each draw. Without a synth nothing is drawn.
 */
#include "editor/menus/CMenuFreq.h"

#include "editor/controls/ControlDrawing.h"
#include "plugin/synth/Synth.h"

#include <string>

CMenuFreq::CMenuFreq(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, CFontRef font,
                     CColor textColour, CHoriTxtAlign align, CBitmap* bitmap, int textSlot, int textOffset)
    : CMenuWithSub(size, listener, tag, synth, font, textColour, align, false, false), bitmap(bitmap),
      textSlot(textSlot), textOffset(textOffset)
{
}

void CMenuFreq::draw(CDrawContext* pContext)
{
    setDirty(false);
    if (!synth)
        return;
    // Only an exact 0.0 selects the second parameter's text and state 0.
    const bool own = synth->getParameter(static_cast<int>(tag)) != 0.0f;
    controldrawing::drawFrame(pContext, bitmap.get(), size, own ? 1 : 0);
    std::string text;
    synth->getParaText(own ? static_cast<int>(tag) : textSlot, text);
    CRect textRect(size);
    // The text is moved right by textOffset and down one pixel, then clipped to the moved
    // rectangle.
    textRect.offset(textOffset, 1);
    controldrawing::drawText(pContext, text.c_str(), textRect, fontID, fontColor, horiTxtAlign);
}
