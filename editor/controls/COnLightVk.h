// A light: the lower state of its bitmap while the value is above 0.00001,
// else the upper one. It only shows its parameter; a press changes nothing.
#pragma once

#include "editor/CControlVk.h"
#include "editor/controls/ControlDrawing.h"

class COnLightVk : public CControlVk {
public:
    static constexpr float kOnThreshold = 0.00001f;

    COnLightVk(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* bitmap, int lightMode = 0);

    // Taken, and nothing more: no edit, no further events.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void draw(CDrawContext* pContext) override;
    CView* newCopy() const override { return new COnLightVk(*this); }

    int getLightMode() const { return lightMode; }

private:
    controldrawing::HeldBitmap bitmap;
    int lightMode;
};
