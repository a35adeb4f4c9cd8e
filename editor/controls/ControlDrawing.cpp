/*
 * HeldBitmap shares a reference on a bitmap and reports size 0 when it has none. drawFrame and
 * drawText return early on a missing context, bitmap or text, so controls can call them without
 * checking.
 */
#include "editor/controls/ControlDrawing.h"

#include "vstgui/CBitmap.h"

namespace controldrawing {

HeldBitmap::HeldBitmap(CBitmap* bitmap) : bitmap(Held<CBitmap>::share(bitmap)) {}

HeldBitmap::HeldBitmap(const HeldBitmap& other) = default;

HeldBitmap::~HeldBitmap() = default;

int HeldBitmap::width() const
{
    return bitmap ? bitmap->getWidth() : 0;
}

int HeldBitmap::height() const
{
    return bitmap ? bitmap->getHeight() : 0;
}

void drawFrame(CDrawContext* context, CBitmap* bitmap, const CRect& rect, int frame)
{
    if (!context || !bitmap || frame < 0)
        return;
    // Frame k starts k rectangle heights down the strip: with a 20-pixel rectangle, frame 1 starts
    // at y = 20.
    bitmap->drawTransparent(context, rect, CPoint(0, frame * rect.height()));
}

void drawText(CDrawContext* context, const char* text, const CRect& rect, CFontRef font, CColor colour,
              CHoriTxtAlign align)
{
    // An empty string or rectangle returns before the context's font and colour are touched.
    if (!context || !text || !text[0] || rect.isEmpty())
        return;
    context->setFont(font);
    context->setFontColor(colour);
    context->drawString(text, rect, align, true);
}

} // namespace controldrawing
