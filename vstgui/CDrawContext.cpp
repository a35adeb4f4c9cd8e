/*
 * Draws lines, rectangles and UTF-8 text through the GDI+ flat API. A CDrawContext turns caller
 * coordinates into device ones by adding its offset. It keeps a pen, a fill brush and a text brush
 * whose colours and styles its setters update, and it draws on a graphics object made either on a
 * device context or, for COffscreenContext, on a bitmap's GDI+ image. Each GDI+ call's status goes
 * through keep into a per-object status field, and drawing calls do nothing while there is no
 * graphics object. The GDI+ session is entered at construction and left at destruction, after
 * every object of the context is deleted.
 */
#include "vstgui/CDrawContext.h"

#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"
#include "vstgui/GDIPlusGlobals.h"

#include <algorithm>

// Order matters: GDI+ needs the COM stream types, which need windows.h.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

using namespace Gdiplus::DllExports;

namespace {

// Capacity in UTF-16 units of the stack buffers that text is converted into, terminator included.
constexpr int kMaxTextChars = 4096;

Gdiplus::GpGraphics* asGraphics(void* p)
{
    return static_cast<Gdiplus::GpGraphics*>(p);
}
Gdiplus::GpPen* asPen(void* p)
{
    return static_cast<Gdiplus::GpPen*>(p);
}
Gdiplus::GpSolidFill* asBrush(void* p)
{
    return static_cast<Gdiplus::GpSolidFill*>(p);
}

// Packs the colour as 0xAARRGGBB; for example alpha 255, red 255, green 0 and blue 0 give
// 0xFFFF0000.
Gdiplus::ARGB toArgb(const CColor& c)
{
    return (Gdiplus::ARGB(c.alpha) << 24) | (Gdiplus::ARGB(c.red) << 16) | (Gdiplus::ARGB(c.green) << 8) | c.blue;
}

// Only failures are written, so a later successful call does not clear an earlier failure; nothing
// here ever resets a slot.
void keep(int32_t& slot, Gdiplus::GpStatus status)
{
    if (status != Gdiplus::Ok)
        slot = status;
}

// UTF-8 to UTF-16; false when the text is too long or not convertible.
bool toWide(const char* text, wchar_t (&out)[kMaxTextChars])
{
    // With a length of -1 the terminator is converted too, so out is terminated on success; a text
    // needing more than 4096 UTF-16 units, terminator included, makes the call return 0.
    return MultiByteToWideChar(CP_UTF8, 0, text, -1, out, kMaxTextChars) > 0;
}

} // namespace

CDrawContext::CDrawContext(CFrame* frame, void* systemContext, void* window)
    : pSystemContext(systemContext), pWindow(window), pFrame(frame),
      clipRect(frame ? frame->getViewSize() : CRect(0, 0, 1000, 1000))
{
    // Entered before any GDI+ object is made, and balanced by exit at the end of the destructor.
    GDIPlusGlobals::enter();
    // With no device context but a window, the window's DC is fetched, and ownsSystemContext marks
    // that the destructor must release it.
    if (!pSystemContext && pWindow) {
        pSystemContext = GetDC(static_cast<HWND>(pWindow));
        ownsSystemContext = pSystemContext != nullptr;
    }
    if (pSystemContext) {
        Gdiplus::GpGraphics* g = nullptr;
        keep(graphicsStatus, GdipCreateFromHDC(static_cast<HDC>(pSystemContext), &g));
        graphics = g;
        setupGraphics();
    }
    // The pen and brushes are made even without a graphics object, so the setters below always
    // have objects to update.
    Gdiplus::GpPen* p = nullptr;
    keep(penStatus, GdipCreatePen1(0xFF000000, 1, Gdiplus::UnitWorld, &p));
    pen = p;
    Gdiplus::GpSolidFill* b = nullptr;
    keep(fillBrushStatus, GdipCreateSolidFill(0xFF000000, &b));
    fillBrush = b;
    b = nullptr;
    keep(textBrushStatus, GdipCreateSolidFill(0xFF000000, &b));
    textBrush = b;

    if (pWindow) {
        RECT r;
        // offsetScreen becomes the window's top-left corner in screen coordinates.
        if (GetWindowRect(static_cast<HWND>(pWindow), &r))
            offsetScreen = CPoint(r.left, r.top);
    }
    // The fields start at values that differ from these (lineStyle kLineOnOffDash, drawMode
    // kAntialias, frameColor transparent black), so each setter gets past its early return and
    // writes the state into the pen, brushes and graphics. setLineWidth(1) matches the default and
    // returns early, but the pen was already made 1 wide.
    setFrameColor(kWhiteCColor);
    setLineStyle(kLineSolid);
    setLineWidth(1);
    setFillColor(kBlackCColor);
    setFontColor(kWhiteCColor);
    setFont(kSystemFont);
    setDrawMode(kCopyMode);
}

CDrawContext::~CDrawContext()
{
    // The context gives up its font reference; the GDI+ objects are deleted before the session is
    // left below.
    if (font)
        font->forget();
    if (textBrush)
        GdipDeleteBrush(asBrush(textBrush));
    if (fillBrush)
        GdipDeleteBrush(asBrush(fillBrush));
    if (pen)
        GdipDeletePen(asPen(pen));
    // The graphics object goes before the DC it was made on is released.
    releaseGraphics();
    if (ownsSystemContext)
        ReleaseDC(static_cast<HWND>(pWindow), static_cast<HDC>(pSystemContext));
    GDIPlusGlobals::exit();
}

void CDrawContext::createGraphicsOnImage(void* image)
{
    // Any earlier graphics object is deleted first; a null image leaves the context without one,
    // so drawing calls return early.
    releaseGraphics();
    if (!image)
        return;
    Gdiplus::GpGraphics* g = nullptr;
    keep(graphicsStatus, GdipGetImageGraphicsContext(static_cast<Gdiplus::GpImage*>(image), &g));
    graphics = g;
    setupGraphics();
}

void CDrawContext::releaseGraphics()
{
    if (graphics)
        GdipDeleteGraphics(asGraphics(graphics));
    graphics = nullptr;
}

void CDrawContext::setupGraphics()
{
    if (!graphics)
        return;
    keep(graphicsStatus, GdipSetInterpolationMode(asGraphics(graphics), Gdiplus::InterpolationModeLowQuality));
    // Pixel page units make the integer coordinates passed to the draw calls map one to one to
    // pixels.
    keep(graphicsStatus, GdipSetPageUnit(asGraphics(graphics), Gdiplus::UnitPixel));
    keep(graphicsStatus, GdipSetPixelOffsetMode(asGraphics(graphics), Gdiplus::PixelOffsetModeNone));
}

void CDrawContext::moveTo(const CPoint& point)
{
    penLoc = CPoint(point.h + offset.h, point.v + offset.v);
}

void CDrawContext::lineTo(const CPoint& point)
{
    const CPoint to(point.h + offset.h, point.v + offset.v);
    // The pen position moves even when nothing is drawn, so the next lineTo continues from here.
    if (graphics && pen)
        keep(graphicsStatus, GdipDrawLineI(asGraphics(graphics), asPen(pen), penLoc.h, penLoc.v, to.h, to.v));
    penLoc = to;
}

void CDrawContext::drawRect(const CRect& rect, const CDrawStyle drawStyle)
{
    CRect r(rect);
    r.offset(offset.h, offset.v);
    // Normalising lets either corner order work: (10,10)-(0,0) becomes (0,0)-(10,10).
    r.normalize();
    if (!graphics)
        return;
    if ((drawStyle == kDrawFilled || drawStyle == kDrawFilledAndStroked) && fillBrush)
        keep(graphicsStatus,
             GdipFillRectangle(asGraphics(graphics), asBrush(fillBrush), r.left, r.top, r.width(), r.height()));
    // The stroke is one pixel smaller in each direction, so for (0,0)-(10,10) the outline's right
    // and bottom edges fall at 9 rather than 10.
    if ((drawStyle == kDrawStroked || drawStyle == kDrawFilledAndStroked) && pen)
        keep(graphicsStatus,
             GdipDrawRectangle(asGraphics(graphics), asPen(pen), r.left, r.top, r.width() - 1, r.height() - 1));
}

void CDrawContext::setLineStyle(CLineStyle style)
{
    if (style == lineStyle)
        return;
    lineStyle = style;
    // Only kLineOnOffDash gives a dotted pen; any other style draws solid.
    if (pen)
        keep(penStatus, GdipSetPenDashStyle(asPen(pen),
                                            style == kLineOnOffDash ? Gdiplus::DashStyleDot : Gdiplus::DashStyleSolid));
}

void CDrawContext::setLineWidth(int32_t width)
{
    if (width == frameWidth)
        return;
    frameWidth = width;
    if (pen)
        keep(penStatus, GdipSetPenWidth(asPen(pen), static_cast<Gdiplus::REAL>(width)));
}

void CDrawContext::setDrawMode(CDrawMode mode)
{
    if (mode == drawMode)
        return;
    drawMode = mode;
    // Only kAntialias turns on smoothing; kOrMode and kXorMode are stored but draw like kCopyMode.
    if (graphics)
        keep(graphicsStatus,
             GdipSetSmoothingMode(asGraphics(graphics),
                                  mode == kAntialias ? Gdiplus::SmoothingModeAntiAlias : Gdiplus::SmoothingModeNone));
}

CRect& CDrawContext::getClipRect(CRect& clip) const
{
    // clipRect is held in device coordinates; with offset (20,30), a stored (20,30,30,40) is
    // returned as (0,0,10,10).
    clip = clipRect;
    clip.offset(-offset.h, -offset.v);
    return clip;
}

void CDrawContext::setClipRect(const CRect& clip)
{
    CRect r(clip);
    r.offset(offset.h, offset.v);
    // The comparison is made after the offset is added, so the same caller rectangle under a
    // different offset still updates the clip.
    if (r == clipRect)
        return;
    clipRect = r;
    if (graphics)
        keep(graphicsStatus,
             GdipSetClipRectI(asGraphics(graphics), r.left, r.top, r.width(), r.height(), Gdiplus::CombineModeReplace));
}

void CDrawContext::setFrameColor(const CColor color)
{
    if (color == frameColor)
        return;
    frameColor = color;
    if (pen)
        keep(penStatus, GdipSetPenColor(asPen(pen), toArgb(color)));
}

void CDrawContext::setFillColor(const CColor color)
{
    if (color == fillColor)
        return;
    fillColor = color;
    if (fillBrush)
        keep(fillBrushStatus, GdipSetSolidFillColor(asBrush(fillBrush), toArgb(color)));
}

void CDrawContext::setFontColor(const CColor color)
{
    // Unlike the other colour setters this one has no equality check, so the brush is written on
    // every call.
    fontColor = color;
    if (textBrush)
        keep(textBrushStatus, GdipSetSolidFillColor(asBrush(textBrush), toArgb(color)));
}

void CDrawContext::setFont(const CFontRef newFont, const int32_t& size, const int32_t& style)
{
    if (!newFont)
        return;
    // Remember before forgetting: the new font may be the current one.
    CFontRef previous = font;
    // The given font is shared only when neither size nor style asks for a change; otherwise a new
    // descriptor of the same name is made. Example: kNormalFont (size 12) with size 14 gives a new
    // 14-pixel descriptor with kNormalFont's style, while size 0 and style -1 share kNormalFont
    // itself.
    if ((size < 1 || size == newFont->getSize()) && (style == -1 || style == newFont->getStyle())) {
        newFont->remember();
        font = newFont;
    } else {
        font = new CFontDesc(newFont->getName(), size < 1 ? newFont->getSize() : size,
                             style == -1 ? newFont->getStyle() : style);
    }
    if (previous)
        previous->forget();
}

int32_t CDrawContext::getStringWidth(const char* text)
{
    if (!font || !text || !graphics)
        return -1;
    auto* gpFont = static_cast<Gdiplus::GpFont*>(font->getPlatformFont());
    wchar_t wide[kMaxTextChars];
    if (!gpFont || !toWide(text, wide))
        return -1;
    // A zero-sized layout rectangle lets GDI+ measure the text on one unbounded line; the width is
    // truncated to whole pixels.
    const Gdiplus::RectF layout(0, 0, 0, 0);
    Gdiplus::RectF bounds;
    keep(graphicsStatus,
         GdipMeasureString(asGraphics(graphics), wide, -1, gpFont, &layout, nullptr, &bounds, nullptr, nullptr));
    return static_cast<int32_t>(bounds.Width);
}

void CDrawContext::drawString(const char* text, const CRect& rect, const short opaque, const CHoriTxtAlign hAlign)
{
    drawString(text, rect, hAlign, true);
}

void CDrawContext::drawString(const char* text, const CRect& rect, const CHoriTxtAlign hAlign, bool antialias)
{
    if (!text || !graphics || !font)
        return;
    auto* gpFont = static_cast<Gdiplus::GpFont*>(font->getPlatformFont());
    wchar_t wide[kMaxTextChars];
    if (!gpFont || !toWide(text, wide))
        return;

    int32_t x = rect.left;
    // With rect left 0 and right 100 and a text 40 wide, right alignment gives x = 60 and centring
    // gives x = 50 - 20 = 30.
    if (hAlign == kRightText)
        x = rect.right - getStringWidth(text);
    else if (hAlign == kCenterText)
        x = static_cast<int32_t>((rect.right - rect.left) * 0.5 + rect.left - getStringWidth(text) * 0.5);
    // y acts as a baseline: for rect top 0, bottom 20 and font size 12 it is 20 + 6 - 10 - 1 = 15.
    const int32_t y = rect.bottom + font->getSize() / 2 - (rect.bottom - rect.top) / 2 - 1;

    // The clip is narrowed to the text rectangle, bounded by the current clip, for this call only.
    // Both rectangles are in caller coordinates, since getClipRect takes the offset off and
    // setClipRect adds it back.
    CRect oldClip;
    getClipRect(oldClip);
    CRect newClip(rect);
    newClip.bound(oldClip);
    setClipRect(newClip);

    Gdiplus::GpGraphics* g = asGraphics(graphics);
    keep(graphicsStatus, GdipSetTextRenderingHint(g, antialias ? Gdiplus::TextRenderingHintClearTypeGridFit
                                                               : Gdiplus::TextRenderingHintSystemDefault));
    // 96 stays if the DPI query fails; the status of the font height query is not kept.
    Gdiplus::REAL dpiY = 96;
    Gdiplus::REAL fontHeight = 0;
    keep(graphicsStatus, GdipGetDpiY(g, &dpiY));
    GdipGetFontHeightGivenDPI(gpFont, dpiY, &fontHeight);
    // The layout box's top is the baseline plus one, minus the font's line height, all moved by
    // the offset; zero width and height let the text run unbounded from that point.
    const Gdiplus::RectF layout(static_cast<Gdiplus::REAL>(x + offset.h),
                                static_cast<Gdiplus::REAL>(y + offset.v + 1) - fontHeight, 0, 0);
    keep(graphicsStatus, GdipDrawString(g, wide, -1, gpFont, &layout, nullptr, asBrush(textBrush)));

    setClipRect(oldClip);
}

COffscreenContext::COffscreenContext(CFrame* frame, int32_t width, int32_t height, const CColor backgroundColor)
    : CDrawContext(frame, nullptr, nullptr), width(width), height(height), backgroundColor(backgroundColor)
{
    // min and max keep the clip well formed for either sign: a width of -5 gives left -5 and right
    // 0. It is set directly, without a GDI+ clip.
    clipRect = CRect(std::min(0, width), std::min(0, height), std::max(0, width), std::max(0, height));
    pBitmap = new CBitmap(frame, width, height);
    // The base constructor had no DC or window, so this is the only graphics object this context
    // gets.
    createGraphicsOnImage(pBitmap->getGdiplusBitmap());
}

COffscreenContext::~COffscreenContext()
{
    releaseGraphics(); // the graphics object draws on the bitmap: it goes first
    // The base destructor runs after this one and finds no graphics object left to delete.
    if (pBitmap)
        pBitmap->forget();
}

void COffscreenContext::copyFrom(CDrawContext* pContext, CRect destRect, CPoint srcOffset)
{
    if (pContext && pBitmap)
        pBitmap->draw(pContext, destRect, srcOffset);
}
