/*
 * Draws only the bitmap state chosen from the current name index, never the menu's text. The dirty
 * flag is cleared after each draw.
 */
#include "editor/menus/CMenuECS.h"

#include "editor/controls/ControlDrawing.h"

CMenuECS::CMenuECS(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, CFontRef font,
                   CColor textColour, CBitmap* bitmap)
    : CMenuWithSub(size, listener, tag, synth, font, textColour, kCenterText, false, false), bitmap(bitmap)
{
}

void CMenuECS::draw(CDrawContext* pContext)
{
    const float value =
        paraMin < paraMax ? static_cast<float>(currentName) / static_cast<float>(paraMax - paraMin) : 0.0f;
    controldrawing::drawFrame(pContext, bitmap.get(), size, value < 0.5f ? 0 : 1);
    setDirty(false);
}
