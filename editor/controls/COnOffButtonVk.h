// A button of one state per parameter value, its states stacked in the
// bitmap: a left click steps to the next state and wraps to the first, a
// right click steps back and wraps to the last.
#pragma once

#include "editor/CControlVk.h"
#include "editor/controls/ControlDrawing.h"

class COnOffButtonVk : public CControlVk {
public:
    // `frames`: the parameter's max - min + 1.
    COnOffButtonVk(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* bitmap, int frames);

    // One step, reported at once; the press ends there.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void draw(CDrawContext* pContext) override;
    CView* newCopy() const override { return new COnOffButtonVk(*this); }

    int getFrames() const { return frames; }
    CBitmap* getBitmap() const { return bitmap.get(); }

protected:
    controldrawing::HeldBitmap bitmap;
    int frames;
};
