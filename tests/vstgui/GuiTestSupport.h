// Helpers for the GUI framework tests: reading pixels back from offscreen
// contexts and bitmaps, and counting pixels that changed.
#pragma once

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

#include <cstdint>

// Order matters: GDI+ needs the COM stream types, which need windows.h.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

namespace guitest {

struct Argb {
    uint8_t a, r, g, b;
    bool operator==(const Argb&) const = default;
};

inline Argb toArgb(uint32_t word)
{
    return Argb{uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
}

// The ARGB word of a pixel of a GDI+ bitmap (not premultiplied).
inline uint32_t pixelWord(void* gdiplusBitmap, int x, int y)
{
    Gdiplus::ARGB argb = 0;
    Gdiplus::DllExports::GdipBitmapGetPixel(static_cast<Gdiplus::GpBitmap*>(gdiplusBitmap), x, y, &argb);
    return argb;
}

inline uint32_t pixelWord(COffscreenContext& context, int x, int y)
{
    return pixelWord(context.getBitmap()->getGdiplusBitmap(), x, y);
}

inline Argb pixelAt(COffscreenContext& context, int x, int y)
{
    return toArgb(pixelWord(context, x, y));
}

// Fills the whole context with one colour.
inline void fill(COffscreenContext& context, const CColor& colour)
{
    context.setFillColor(colour);
    context.drawRect(CRect(0, 0, context.getWidth(), context.getHeight()), kDrawFilled);
}

// Number of pixels in `area` whose word differs from `background`.
inline int countChanged(COffscreenContext& context, const CRect& area, uint32_t background)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += pixelWord(context, x, y) != background;
    return count;
}

// A context of the given size, filled opaque black.
struct BlackCanvas {
    BlackCanvas(int width, int height) : context(new COffscreenContext(nullptr, width, height))
    {
        fill(*context, kBlackCColor);
    }
    ~BlackCanvas() { context->forget(); }
    BlackCanvas(const BlackCanvas&) = delete;

    COffscreenContext& operator*() { return *context; }
    COffscreenContext* operator->() { return context; }

    COffscreenContext* context;
};

constexpr uint32_t kOpaqueBlack = 0xFF000000;

} // namespace guitest
