// A text: the display text the editor sets for its slot, drawn one pixel
// below the control's top. Labels take no mouse.
#pragma once

#include "editor/CControlVk.h"

class CLabelVk : public CControlVk {
public:
    CLabelVk(const CRect& size, CControlListenerVk* listener, long tag, CFontRef font, CColor colour,
             CHoriTxtAlign align);

    void draw(CDrawContext* pContext) override;
    CView* newCopy() const override { return new CLabelVk(*this); }
};
