// Drawing steps the editor's controls share: one state of a bitmap whose
// states are stacked vertically, and a text in a rectangle.
#pragma once

#include "vstgui/CDrawContext.h"
#include "vstgui/Held.h"

class CBitmap;

namespace controldrawing {

// A reference on a bitmap, taken and given back with the holder; copies take their own.
class HeldBitmap {
public:
    explicit HeldBitmap(CBitmap* bitmap = nullptr);
    HeldBitmap(const HeldBitmap& other);
    HeldBitmap& operator=(const HeldBitmap&) = delete;
    ~HeldBitmap();

    CBitmap* get() const { return bitmap.get(); }
    // The bitmap's size, 0 without one.
    int width() const;
    int height() const;

private:
    Held<CBitmap> bitmap;
};

// State `frame` of a strip whose states are `rect`'s height each; nothing without a bitmap.
void drawFrame(CDrawContext* context, CBitmap* bitmap, const CRect& rect, int frame);
// The text in the rectangle with the font, colour and alignment, clipped to it.
void drawText(CDrawContext* context, const char* text, const CRect& rect, CFontRef font, CColor colour,
              CHoriTxtAlign align);

} // namespace controldrawing
