// The controller-assignment menu: a parameter menu without text whose look
// is a two-state bitmap, the upper state for the lower half of the names.
#pragma once

#include "editor/controls/ControlDrawing.h"
#include "editor/menus/CMenuWithSub.h"

class CMenuECS : public CMenuWithSub {
public:
    // Holds a reference on the bitmap (upper half, lower half).
    CMenuECS(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, CFontRef font, CColor textColour,
             CBitmap* bitmap);

    // The upper half while the current name's value is below 0.5, else the lower half.
    void draw(CDrawContext* pContext) override;

    CBitmap* getBitmap() const { return bitmap.get(); }

private:
    controldrawing::HeldBitmap bitmap;
};
