// An image of the GUI: loaded from the library's own resources ("PNG"
// through libpng into premultiplied 32-bit pixels, "DATA" and bitmap
// resources through GDI+), or created empty as the surface of an offscreen
// context; drawn into a draw context with an opacity.
#pragma once

#include "vstgui/CBaseObject.h"
#include "vstgui/GuiTypes.h"

#include <cstdint>

class CDrawContext;
class CFrame;

struct CResourceDescription {
    enum { kIntegerType = 0, kStringType = 1, kUnknownType = 2 };

    CResourceDescription() : type(kUnknownType) { u.name = nullptr; }
    CResourceDescription(int32_t id) : type(kIntegerType) { u.id = id; }
    // The name is not copied: it must outlive the description.
    CResourceDescription(const char* name) : type(kStringType) { u.name = name; }

    int32_t type;
    union {
        int32_t id; // a 16-bit resource number
        const char* name;
    } u;
};

class CBitmap : public CBaseObject {
public:
    // Loads the image from the resources; check isLoaded() for the outcome.
    CBitmap(const CResourceDescription& desc);
    // An empty 32-bit ARGB image of the given size.
    CBitmap(CFrame* frame, int32_t width, int32_t height);
    ~CBitmap() override;
    CBitmap(const CBitmap&) = delete;

    // Draws the part of the image that starts at `offset` into `rect`.
    virtual void draw(CDrawContext* pContext, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    virtual void drawTransparent(CDrawContext* pContext, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    // As draw, with every pixel's opacity scaled by opacity / 255.
    virtual void drawWithOpacity(CDrawContext* pContext, const CRect& rect, const CPoint& offset, uint8_t opacity);
    // Frees the image; width and height become 0.
    virtual void dispose();
    // Replaces the image by a resource's; true when an image is held afterwards.
    virtual bool loadFromResource(const CResourceDescription& desc);
    // Loading from files is not supported: frees the image and returns false.
    virtual bool loadFromPath(const void* platformPath);

    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    // True while the bitmap holds an image.
    bool isLoaded() const;
    const CResourceDescription& getResourceDescription() const { return resourceDesc; }
    void setTransparentColor(const CColor color) { transparentCColor = color; }
    CColor getTransparentColor() const { return transparentCColor; }
    bool isOpaqueImage() const { return opaqueImage; }

    // The DIB section (HBITMAP) of a PNG image, else null.
    void* getHandle() const { return pHandle; }
    // The PNG pixels: blue, green, red, opacity, premultiplied, first row first; else null.
    const uint8_t* getBits() const { return bits; }
    // The GDI+ bitmap (GpBitmap*), made on demand over the PNG pixels; null without an image.
    void* getGdiplusBitmap();

protected:
    bool loadPng(const void* data, uint32_t size);
    bool loadThroughGdiplus(const char* resourceName, bool integerId);

    CResourceDescription resourceDesc;
    int32_t width = 0;
    int32_t height = 0;
    CColor transparentCColor = kTransparentCColor;
    bool opaqueImage = true;
    void* pHandle = nullptr;
    void* pMask = nullptr;
    void* gdiplusBitmap = nullptr;
    uint8_t* bits = nullptr;
};
