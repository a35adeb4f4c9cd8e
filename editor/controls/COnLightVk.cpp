/*
 * Builds a light that takes presses without editing and draws frame 1 of its bitmap while the
 * displayed value is above kOnThreshold, else frame 0.
 */
#include "editor/controls/COnLightVk.h"

COnLightVk::COnLightVk(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* bitmap, int lightMode)
    : CControlVk(size, listener, tag), bitmap(bitmap), lightMode(lightMode)
{
    setMode(kModeButton);
}

CMouseEventResult COnLightVk::onMouseDown(CPoint& /*where*/, const long& /*buttons*/)
{
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COnLightVk::draw(CDrawContext* pContext)
{
    controldrawing::drawFrame(pContext, bitmap.get(), size, entry(0).displayedValue > kOnThreshold ? 1 : 0);
    CControlVk::draw(pContext);
}
