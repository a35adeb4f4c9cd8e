// A menu whose own parameter switches between two readings of a value (the
// LFO's free rate and its tempo-synced note length): a two-state bitmap, and
// the display text of the second parameter while its own value is 0, else
// its own display text.
#pragma once

#include "editor/controls/ControlDrawing.h"
#include "editor/menus/CMenuWithSub.h"

class CMenuFreq : public CMenuWithSub {
public:
    // Holds a reference on the bitmap; `textSlot` is the second parameter,
    // `textOffset` moves the text to the right.
    CMenuFreq(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, CFontRef font, CColor textColour,
              CHoriTxtAlign align, CBitmap* bitmap, int textSlot, int textOffset);

    void draw(CDrawContext* pContext) override;

    CBitmap* getBitmap() const { return bitmap.get(); }
    int getTextSlot() const { return textSlot; }

private:
    controldrawing::HeldBitmap bitmap;
    int textSlot;
    int textOffset;
};
