// Drawing through GDI+. A CDrawContext wraps a GDI+ graphics object made on a
// window's device context, with the current pen, fill and text brushes,
// font, clip rectangle and drawing offset; COffscreenContext draws into an
// empty CBitmap (a back buffer, or a container's offscreen buffer).
// Coordinates given to a context are moved by its offset.
#pragma once

#include "vstgui/CBaseObject.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/GuiTypes.h"

class CBitmap;
class CFrame;

enum CLineStyle {
    kLineSolid = 0,
    kLineOnOffDash,
};

enum CDrawMode {
    kCopyMode = 0,
    kOrMode,
    kXorMode,
    kAntialias,
};

enum CDrawStyle {
    kDrawStroked = 0,
    kDrawFilled,
    kDrawFilledAndStroked,
};

enum CHoriTxtAlign {
    kLeftText = 0,
    kCenterText,
    kRightText,
};

class CDrawContext : public CBaseObject {
public:
    // On a device context (HDC) and/or a window (HWND); without a device
    // context the window's is fetched and given back on destruction.
    CDrawContext(CFrame* frame, void* systemContext, void* window = nullptr);
    ~CDrawContext() override;
    CDrawContext(const CDrawContext&) = delete;

    // The pen position becomes the point.
    void moveTo(const CPoint& point);
    // A line from the pen position to the point, which becomes the pen position.
    void lineTo(const CPoint& point);
    void drawLine(const CPoint& start, const CPoint& end)
    {
        moveTo(start);
        lineTo(end);
    }
    // Fills and/or strokes the rectangle (given in either corner order).
    void drawRect(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
    void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }

    void setLineStyle(CLineStyle style);
    CLineStyle getLineStyle() const { return lineStyle; }
    void setLineWidth(int32_t width);
    int32_t getLineWidth() const { return frameWidth; }
    void setDrawMode(CDrawMode mode);
    CDrawMode getDrawMode() const { return drawMode; }

    // The clip in the caller's coordinates (the offset taken off).
    CRect& getClipRect(CRect& clip) const;
    void setClipRect(const CRect& clip);

    void setFrameColor(const CColor color);
    CColor getFrameColor() const { return frameColor; }
    void setFillColor(const CColor color);
    CColor getFillColor() const { return fillColor; }
    void setFontColor(const CColor color);
    CColor getFontColor() const { return fontColor; }

    // Sets the font; a size below 1 and a style of -1 keep the font's own.
    void setFont(const CFontRef font, const int32_t& size = 0, const int32_t& style = -1);
    CFontRef getFont() const { return font; }

    // Width in pixels of a UTF-8 text in the current font; -1 when it cannot be measured.
    int32_t getStringWidth(const char* text);
    // Draws a UTF-8 text in the rectangle with antialiasing; `opaque` has no effect.
    void drawString(const char* text, const CRect& rect, const short opaque = false,
                    const CHoriTxtAlign hAlign = kCenterText);
    // Draws a UTF-8 text in the rectangle, clipped to it.
    void drawString(const char* text, const CRect& rect, const CHoriTxtAlign hAlign, bool antialias);

    // The offset added to every coordinate; containers move it to their top-left.
    const CPoint& getOffset() const { return offset; }
    void setOffset(const CPoint& newOffset) { offset = newOffset; }
    const CPoint& getOffsetScreen() const { return offsetScreen; }
    const CPoint& getPenLocation() const { return penLoc; }

    CFrame* getFrame() const { return pFrame; }
    void* getSystemContext() const { return pSystemContext; }
    void* getWindow() const { return pWindow; }
    // The GDI+ graphics object (GpGraphics*), null when none could be made.
    void* getGraphics() const { return graphics; }
    // The last non-zero GDI+ status of the graphics object (0 when all went well).
    int32_t getGraphicsStatus() const { return graphicsStatus; }

protected:
    // Makes the graphics object on an image (GpImage*); for offscreen contexts.
    void createGraphicsOnImage(void* image);
    void releaseGraphics();
    void setupGraphics();

    CPoint offsetScreen;
    CPoint offset;
    void* pSystemContext;
    void* pWindow;
    CFrame* pFrame;
    CFontRef font = nullptr;
    CColor fontColor = {0, 0, 0, 0};
    CColor frameColor = {0, 0, 0, 0};
    CColor fillColor = {255, 255, 255, 0};
    CPoint penLoc;
    int32_t frameWidth = 1;
    CLineStyle lineStyle = kLineOnOffDash;
    CDrawMode drawMode = kAntialias;
    CRect clipRect;

    bool ownsSystemContext = false;
    void* graphics = nullptr;
    void* pen = nullptr;
    void* fillBrush = nullptr;
    void* textBrush = nullptr;
    int32_t graphicsStatus = 0;
    int32_t penStatus = 0;
    int32_t fillBrushStatus = 0;
    int32_t textBrushStatus = 0;
};

class COffscreenContext : public CDrawContext {
public:
    // A context drawing into a new empty bitmap of the given size; the
    // background colour is only stored.
    COffscreenContext(CFrame* frame, int32_t width, int32_t height, const CColor backgroundColor = kBlackCColor);
    ~COffscreenContext() override;

    // Draws this context's bitmap from srcOffset into destRect of the destination.
    void copyFrom(CDrawContext* pContext, CRect destRect, CPoint srcOffset = CPoint(0, 0));

    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    CColor getBackgroundColor() const { return backgroundColor; }
    CBitmap* getBitmap() const { return pBitmap; }

protected:
    CBitmap* pBitmap = nullptr;
    int32_t width;
    int32_t height;
    CColor backgroundColor;
    bool bDrawInBitmap = true;
};
