/*
 * Draws a value as text inside the view rectangle. draw turns the value into text through a hook
 * or "%2.2f", then drawText paints the background, an optional 3D frame and the text, in that
 * order, each step read from the style bits. The colour, alignment and style setters mark the view
 * dirty only when the value changes; setFont always does. The font is reference-counted: each
 * constructor takes a reference and the destructor drops it.
 */
#include "vstgui/CParamDisplay.h"

#include "vstgui/CBitmap.h"

#include <cstdio>
#include <cstring>

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, const long style)
    : CControl(size, nullptr, 0, background), style(style), fontID(kNormalFont)
{
    // The default font gets a reference too, so the destructor's forget is balanced.
    if (fontID)
        fontID->remember();
    // With kNoDrawStyle the view starts clean, since drawText never paints it.
    if (style & kNoDrawStyle)
        setDirty(false);
}

CParamDisplay::CParamDisplay(const CParamDisplay& other)
    : CControl(other), stringConvert(other.stringConvert), stringConvert2(other.stringConvert2),
      string2FloatConvert(other.string2FloatConvert), userData(other.userData), horiTxtAlign(other.horiTxtAlign),
      style(other.style), fontID(other.fontID), fontColor(other.fontColor), backColor(other.backColor),
      frameColor(other.frameColor), shadowColor(other.shadowColor),
      bTextTransparencyEnabled(other.bTextTransparencyEnabled), bAntialias(other.bAntialias)
{
    if (fontID)
        fontID->remember();
}

CParamDisplay::~CParamDisplay()
{
    if (fontID)
        fontID->forget();
}

void CParamDisplay::setFont(CFontRef font)
{
    setDirty();
    // Remembering before forgetting keeps the font alive when the same font is set again.
    if (font)
        font->remember();
    if (fontID)
        fontID->forget();
    fontID = font;
}

void CParamDisplay::setFontColor(CColor color)
{
    if (color != fontColor)
        setDirty();
    fontColor = color;
}

void CParamDisplay::setBackColor(CColor color)
{
    if (color != backColor)
        setDirty();
    backColor = color;
}

void CParamDisplay::setFrameColor(CColor color)
{
    if (color != frameColor)
        setDirty();
    frameColor = color;
}

void CParamDisplay::setShadowColor(CColor color)
{
    if (color != shadowColor)
        setDirty();
    shadowColor = color;
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign hAlign)
{
    if (hAlign != horiTxtAlign)
        setDirty();
    horiTxtAlign = hAlign;
}

void CParamDisplay::setStyle(long val)
{
    if (val != style)
        setDirty();
    style = val;
}

// userData is handed back to this hook on each call; when set, this hook wins over the
// one-argument hook in draw.
void CParamDisplay::setStringConvert(CParamDisplayStringConvert2 convert, void* data)
{
    stringConvert2 = convert;
    userData = data;
}

void CParamDisplay::setStringConvert(CParamDisplayStringConvert convert)
{
    stringConvert = convert;
}

void CParamDisplay::setString2FloatConvert(CParamDisplayString2FloatConvert convert)
{
    string2FloatConvert = convert;
}

bool CParamDisplay::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CParamDisplay") == 0) || CControl::isTypeOf(className);
}

void CParamDisplay::draw(CDrawContext* pContext)
{
    char text[kTextBufferSize] = {};
    // Example: value 0.5 with no hook gives "0.50".
    if (stringConvert2)
        stringConvert2(value, text, sizeof text, userData);
    else if (stringConvert)
        stringConvert(value, text, sizeof text);
    else
        std::snprintf(text, sizeof text, "%2.2f", value);
    text[sizeof text - 1] = 0; // whatever a hook wrote
    drawText(pContext, text);
}

void CParamDisplay::drawText(CDrawContext* pContext, const char* string, CBitmap* newBack)
{
    // Cleared before the kNoDrawStyle check, so such a view never stays dirty.
    setDirty(false);
    if (style & kNoDrawStyle)
        return;
    drawBack(pContext, newBack);
    if (style & (k3DIn | k3DOut))
        draw3DFrame(pContext);
    // A null or empty string skips the text, but the background and frame are still drawn.
    if (!(style & kNoTextStyle) && string && string[0])
        drawTextOnly(pContext, string);
}

void CParamDisplay::drawBack(CDrawContext* pContext, CBitmap* newBack)
{
    // A given newBack replaces pBackground for this paint only; with transparency on and no
    // bitmap, nothing is painted.
    CBitmap* back = newBack ? newBack : pBackground;
    if (back) {
        if (bTransparencyEnabled)
            back->drawTransparent(pContext, size, backOffset);
        else
            back->draw(pContext, size, backOffset);
        return;
    }
    if (bTransparencyEnabled)
        return;
    pContext->setFillColor(backColor);
    pContext->drawRect(size, kDrawFilled);
    // The plain one-pixel border is drawn only when no 3D frame follows and kNoFrame is clear.
    if (!(style & (k3DIn | k3DOut | kNoFrame))) {
        pContext->setLineWidth(1);
        pContext->setFrameColor(frameColor);
        pContext->drawRect(size, kDrawStroked);
    }
}

// Top and left edges in the first colour, bottom and right in the second:
// back then frame colour for 3D in, the other way round for 3D out.
void CParamDisplay::draw3DFrame(CDrawContext* pContext)
{
    CRect r(size);
    // Example: size (0, 0, 100, 20) gives r (0, 1, 99, 20), so the lines run up x 0, across y 1
    // and down x 99.
    r.right--;
    r.top++;
    const bool in = (style & k3DIn) != 0;
    pContext->setLineWidth(1);
    pContext->setFrameColor(in ? backColor : frameColor);
    pContext->moveTo(CPoint(r.left, r.bottom));
    pContext->lineTo(CPoint(r.left, r.top));
    pContext->lineTo(CPoint(r.right, r.top));
    pContext->setFrameColor(in ? frameColor : backColor);
    pContext->moveTo(CPoint(r.right, r.top));
    pContext->lineTo(CPoint(r.right, r.bottom));
    pContext->lineTo(CPoint(r.left, r.bottom));
}

void CParamDisplay::drawTextOnly(CDrawContext* pContext, const char* string)
{
    CRect oldClip;
    pContext->getClipRect(oldClip);
    CRect newClip(size);
    // Clips to the view, bounded by the current clip so the text stays inside what the caller
    // allowed; the old clip is restored at the end.
    newClip.bound(oldClip);
    pContext->setClipRect(newClip);
    pContext->setFont(fontID);
    // The shadow is drawn first, one pixel right and down, so the text covers it.
    if (style & kShadowText) {
        CRect shadow(size);
        shadow.offset(1, 1);
        pContext->setFontColor(shadowColor);
        pContext->drawString(string, shadow, horiTxtAlign, bAntialias);
    }
    pContext->setFontColor(fontColor);
    pContext->drawString(string, size, horiTxtAlign, bAntialias);
    pContext->setClipRect(oldClip);
}
