// Geometry, colour and input records shared by every part of the GUI:
// CPoint, CRect, CColor, the mouse-button and modifier bits, and the result
// codes of mouse events.
#pragma once

#include <algorithm>
#include <cstdint>

struct CPoint {
    constexpr CPoint(int32_t h = 0, int32_t v = 0) : h(h), v(v) {}

    CPoint& offset(int32_t x, int32_t y)
    {
        h += x;
        v += y;
        return *this;
    }
    constexpr bool operator==(const CPoint&) const = default;

    int32_t h; // x
    int32_t v; // y
};

struct CRect {
    constexpr CRect(int32_t left = 0, int32_t top = 0, int32_t right = 0, int32_t bottom = 0)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    int32_t getWidth() const { return width(); }
    int32_t getHeight() const { return height(); }
    CPoint getTopLeft() const { return CPoint(left, top); }

    CRect& offset(int32_t x, int32_t y)
    {
        left += x;
        right += x;
        top += y;
        bottom += y;
        return *this;
    }
    // Moves the rectangle so that its top-left is (x, y), keeping its size.
    CRect& moveTo(int32_t x, int32_t y) { return offset(x - left, y - top); }
    CRect& setWidth(int32_t w)
    {
        right = left + w;
        return *this;
    }
    CRect& setHeight(int32_t h)
    {
        bottom = top + h;
        return *this;
    }
    CRect& inset(int32_t x, int32_t y)
    {
        left += x;
        right -= x;
        top += y;
        bottom -= y;
        return *this;
    }
    // Swaps the edges so that left <= right and top <= bottom.
    CRect& normalize()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
        return *this;
    }
    // Intersection; an empty result keeps right = left (bottom = top) rather than inverting.
    CRect& bound(const CRect& other)
    {
        left = std::max(left, other.left);
        top = std::max(top, other.top);
        right = std::min(right, other.right);
        bottom = std::min(bottom, other.bottom);
        if (bottom < top)
            bottom = top;
        if (right < left)
            right = left;
        return *this;
    }
    // Left and top inclusive, right and bottom exclusive.
    bool pointInside(const CPoint& p) const { return p.h >= left && p.h < right && p.v >= top && p.v < bottom; }
    // Touching edges count as overlap.
    bool rectOverlap(const CRect& other) const
    {
        return !(right < other.left || left > other.right || bottom < other.top || top > other.bottom);
    }
    bool isEmpty() const { return left >= right || top >= bottom; }
    constexpr bool operator==(const CRect&) const = default;

    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Red, green, blue and opacity bytes (255 = opaque), in this order in memory.
struct CColor {
    constexpr bool operator==(const CColor&) const = default;

    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};
static_assert(sizeof(CColor) == 4);

constexpr CColor MakeCColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
{
    return CColor{red, green, blue, alpha};
}

constexpr CColor kTransparentCColor = {255, 255, 255, 0};
constexpr CColor kBlackCColor = {0, 0, 0, 255};
constexpr CColor kWhiteCColor = {255, 255, 255, 255};
constexpr CColor kGreyCColor = {127, 127, 127, 255};
constexpr CColor kRedCColor = {255, 0, 0, 255};
constexpr CColor kGreenCColor = {0, 255, 0, 255};
constexpr CColor kBlueCColor = {0, 0, 255, 255};
constexpr CColor kYellowCColor = {255, 255, 0, 255};

// Mouse-button and modifier bits of a 32-bit buttons word.
enum CButton : long {
    kLButton = 0x2,
    kMButton = 0x4,
    kRButton = 0x8,
    kShift = 0x10,
    kControl = 0x20,
    kAlt = 0x40,
    kApple = 0x80,
    kButton4 = 0x100,
    kButton5 = 0x200,
    kDoubleClick = 0x400,
};

enum CMouseEventResult {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

enum CMouseWheelAxis {
    kMouseWheelAxisX = 0,
    kMouseWheelAxisY,
};

// Which edges of a child follow its container when the container is resized.
enum CViewAutosizing : long {
    kAutosizeNone = 0,
    kAutosizeLeft = 0x1,
    kAutosizeTop = 0x2,
    kAutosizeRight = 0x4,
    kAutosizeBottom = 0x8,
    kAutosizeColumn = 0x10,
    kAutosizeRow = 0x20,
    kAutosizeAll = kAutosizeLeft | kAutosizeTop | kAutosizeRight | kAutosizeBottom,
};

// Cursor shapes a view can ask the frame for (CFrame::setCursor).
enum CCursorType {
    kCursorDefault = 0,
    kCursorWait,
    kCursorHSize,
    kCursorVSize,
    kCursorSizeAll,
    kCursorNESWSize,
    kCursorNWSESize,
    kCursorCopy,
    kCursorNotAllowed,
    kCursorHand,
};

// The host's key codes (VstKeyCode::virt and ::modifier) that the framework reads.
enum VstVirtualKey : unsigned char {
    VKEY_TAB = 2,
};

enum VstModifierKey : unsigned char {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};
