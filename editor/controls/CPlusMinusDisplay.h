// A value display with a plus and a minus area: a press on either steps the
// parameter once; a drag elsewhere changes the value slowly. The three areas
// move with the control.
#pragma once

#include "editor/CControlVk.h"

class CPlusMinusDisplay : public CControlVk {
public:
    CPlusMinusDisplay(const CRect& size, CControlListenerVk* listener, long tag, const CRect& textRect,
                      const CRect& plusRect, const CRect& minusRect, CFontRef font, CColor colour);

    // Marks the press as fresh, then the base press.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // Plus or minus area: one step on a fresh press, the value unchanged; elsewhere a slow drag.
    float valueFromDrag(const CPoint& where, bool fine) override;
    void draw(CDrawContext* pContext) override;
    void setViewSize(const CRect& rect, bool invalid = true) override;
    CView* newCopy() const override { return new CPlusMinusDisplay(*this); }

    const CRect& getTextRect() const { return textRect; }
    const CRect& getPlusRect() const { return plusRect; }
    const CRect& getMinusRect() const { return minusRect; }

private:
    CRect textRect;
    CRect plusRect;
    CRect minusRect;
    bool freshPress = false;
};
