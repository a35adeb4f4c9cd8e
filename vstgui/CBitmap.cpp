/*
 * Loads and draws GUI images through GDI and GDI+. loadFromResource first looks for a resource of
 * type PNG and decodes it into a DIB section through DibTarget; without one it opens a DATA
 * resource, then a bitmap resource, through GDI+. An image is therefore held as a DIB with its
 * pixel pointer, as a GDI+ bitmap, or as both once getGdiplusBitmap has wrapped the pixels. Each
 * constructor enters GDIPlusGlobals and the destructor leaves it once; dispose frees every handle
 * and sets the size to zero.
 */
#include "vstgui/CBitmap.h"

#include "vstgui/CDrawContext.h"
#include "vstgui/GDIPlusGlobals.h"
#include "vstgui/PngDecoder.h"
#include "vstgui/ResourceStream.h"

// Order matters: GDI+ needs the COM stream types, which need windows.h.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

using namespace Gdiplus::DllExports;

namespace {

constexpr int kMaxResourceNameChars = 256;

// The library (or executable) this code is linked into: its resources are ours.
HMODULE ownModule()
{
    HMODULE module = nullptr;
    // The address of this function names the module holding this code; the unchanged reference
    // count means no FreeLibrary is owed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownModule), &module);
    return module;
}

Gdiplus::GpBitmap* asBitmap(void* p)
{
    return static_cast<Gdiplus::GpBitmap*>(p);
}

// Decoded PNG pixels live in a top-down-filled 32-bit DIB section.
class DibTarget final : public PngPixelTarget {
public:
    uint8_t* allocatePixels(int32_t w, int32_t h) override
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* memory = nullptr;
        handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        // On failure no size or pixel pointer is stored, and null goes back to the decoder.
        if (!handle)
            return nullptr;
        width = w;
        height = h;
        bits = static_cast<uint8_t*>(memory);
        return bits;
    }

    HBITMAP handle = nullptr;
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

void drawImage(Gdiplus::GpGraphics* g, Gdiplus::GpImage* image, const CRect& dest, const CPoint& source,
               const Gdiplus::GpImageAttributes* attributes)
{
    // Source and destination have the same size, so nothing is scaled: a 30 × 20 destination with
    // offset (0, 40) copies the 30 × 20 block whose top-left is at (0, 40).
    GdipDrawImageRectRectI(g, image, dest.left, dest.top, dest.width(), dest.height(), source.h, source.v, dest.width(),
                           dest.height(), Gdiplus::UnitPixel, attributes, nullptr, nullptr);
}

} // namespace

CBitmap::CBitmap(const CResourceDescription& desc) : resourceDesc(desc)
{
    GDIPlusGlobals::enter();
    loadFromResource(desc);
}

CBitmap::CBitmap(CFrame* frame, int32_t width, int32_t height)
{
    GDIPlusGlobals::enter();
    Gdiplus::GpBitmap* bitmap = nullptr;
    // A zero stride with no pixel pointer lets GDI+ allocate the pixels; if creation fails the
    // size stays 0 and isLoaded reports false.
    if (GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap) == Gdiplus::Ok) {
        gdiplusBitmap = bitmap;
        this->width = width;
        this->height = height;
    }
}

CBitmap::~CBitmap()
{
    dispose();
    GDIPlusGlobals::exit();
}

bool CBitmap::isLoaded() const
{
    // A size alone is not enough: one of the two image forms must also be held.
    return width > 0 && height > 0 && (pHandle || gdiplusBitmap);
}

void CBitmap::dispose()
{
    if (gdiplusBitmap)
        GdipDisposeImage(asBitmap(gdiplusBitmap));
    gdiplusBitmap = nullptr;
    if (pHandle)
        DeleteObject(static_cast<HBITMAP>(pHandle));
    pHandle = nullptr;
    bits = nullptr;
    if (pMask)
        DeleteObject(static_cast<HBITMAP>(pMask));
    pMask = nullptr;
    opaqueImage = false;
    width = 0;
    height = 0;
}

bool CBitmap::loadFromPath(const void* platformPath)
{
    dispose();
    return false;
}

bool CBitmap::loadFromResource(const CResourceDescription& desc)
{
    dispose();
    resourceDesc = desc;
    if (desc.type == CResourceDescription::kUnknownType)
        return false;
    const bool integerId = desc.type == CResourceDescription::kIntegerType;
    // A number keeps only its low 16 bits, as resource ids are 16-bit: 65541 becomes 5.
    LPCSTR name = integerId ? MAKEINTRESOURCEA(desc.u.id & 0xFFFF) : desc.u.name;
    if (!name)
        return false;

    HMODULE module = ownModule();
    // Once a PNG resource is found its outcome decides the load; GDI+ is tried only when none
    // exists.
    if (HRSRC info = FindResourceA(module, name, "PNG")) {
        const DWORD size = SizeofResource(module, info);
        HGLOBAL handle = LoadResource(module, info);
        const void* data = handle ? LockResource(handle) : nullptr;
        return data && loadPng(data, size);
    }
    return loadThroughGdiplus(name, integerId);
}

bool CBitmap::loadPng(const void* data, uint32_t size)
{
    DibTarget target;
    const bool decoded = decodePng(static_cast<const uint8_t*>(data), size, target);
    if (!decoded) {
        // Half-decoded pixels are never shown: the bitmap stays empty.
        if (target.handle)
            DeleteObject(target.handle);
        return false;
    }
    pHandle = target.handle;
    bits = target.bits;
    width = target.width;
    height = target.height;
    opaqueImage = false;
    return true;
}

bool CBitmap::loadThroughGdiplus(const char* resourceName, bool integerId)
{
    HMODULE module = ownModule();
    Gdiplus::GpBitmap* bitmap = nullptr;
    // GDI+ reads the DATA resource through a COM stream first; the bitmap resource of the same
    // name is tried only when that gives nothing.
    if (ResourceStream* stream = ResourceStream::open(module, resourceName, "DATA")) {
        if (GdipCreateBitmapFromStreamICM(stream, &bitmap) != Gdiplus::Ok)
            bitmap = nullptr;
        stream->Release(); // GDI+ keeps its own reference while it needs the data
    }
    if (!bitmap) {
        wchar_t wideName[kMaxResourceNameChars];
        // For numbered resources the pointer value itself is the id, so its low 16 bits are reused
        // for the wide form.
        LPCWSTR name = MAKEINTRESOURCEW(reinterpret_cast<uintptr_t>(resourceName) & 0xFFFF);
        if (!integerId) {
            // Names longer than the buffer, 255 characters plus the terminator, fail conversion
            // and end the load.
            if (MultiByteToWideChar(CP_UTF8, 0, resourceName, -1, wideName, kMaxResourceNameChars) <= 0)
                return false;
            name = wideName;
        }
        if (GdipCreateBitmapFromResource(module, name, &bitmap) != Gdiplus::Ok)
            bitmap = nullptr;
    }
    if (!bitmap)
        return false;
    gdiplusBitmap = bitmap;
    UINT w = 0;
    UINT h = 0;
    GdipGetImageWidth(bitmap, &w);
    GdipGetImageHeight(bitmap, &h);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

void* CBitmap::getGdiplusBitmap()
{
    // A GDI+ bitmap already made is returned as is; without a DIB there is nothing to wrap, so the
    // result is null.
    if (gdiplusBitmap || !pHandle)
        return gdiplusBitmap;
    Gdiplus::GpBitmap* bitmap = nullptr;
    // The stride is four bytes a pixel, 256 for a width of 64; the pixels are premultiplied, hence
    // the PARGB format, and the GDI+ bitmap reads from the DIB's own memory.
    Gdiplus::GpStatus status =
        bits ? GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB, bits, &bitmap)
             : GdipCreateBitmapFromHBITMAP(static_cast<HBITMAP>(pHandle), nullptr, &bitmap);
    gdiplusBitmap = status == Gdiplus::Ok ? bitmap : nullptr;
    return gdiplusBitmap;
}

void CBitmap::draw(CDrawContext* pContext, const CRect& rect, const CPoint& offset)
{
    drawWithOpacity(pContext, rect, offset, 255);
}

void CBitmap::drawTransparent(CDrawContext* pContext, const CRect& rect, const CPoint& offset)
{
    drawWithOpacity(pContext, rect, offset, 255);
}

void CBitmap::drawWithOpacity(CDrawContext* pContext, const CRect& rect, const CPoint& offset, uint8_t opacity)
{
    Gdiplus::GpImage* image = pContext ? asBitmap(getGdiplusBitmap()) : nullptr;
    auto* g = pContext ? static_cast<Gdiplus::GpGraphics*>(pContext->getGraphics()) : nullptr;
    if (!image || !g || rect.width() <= 0 || rect.height() <= 0)
        return;
    CRect dest(rect);
    // The context's offset moves the rectangle into the context's own coordinates.
    dest.offset(pContext->getOffset().h, pContext->getOffset().v);
    if (opacity == 255) {
        drawImage(g, image, dest, offset, nullptr);
        return;
    }

    Gdiplus::ColorMatrix matrix = {};
    for (int i = 0; i < 5; ++i)
        matrix.m[i][i] = 1.0f;
    // The alpha diagonal entry scales each pixel's opacity by opacity / 255: 128 gives about
    // 0.502.
    matrix.m[3][3] = opacity * 0.003921569f;
    Gdiplus::GpImageAttributes* attributes = nullptr;
    if (GdipCreateImageAttributes(&attributes) != Gdiplus::Ok)
        return;
    GdipSetImageAttributesColorMatrix(attributes, Gdiplus::ColorAdjustTypeBitmap, TRUE, &matrix, nullptr,
                                      Gdiplus::ColorMatrixFlagsDefault);

    // The source part goes through a temporary image of the rectangle's size.
    const CRect local(0, 0, rect.width(), rect.height());
    Gdiplus::GpBitmap* temporary = nullptr;
    Gdiplus::GpGraphics* tg = nullptr;
    if (GdipCreateBitmapFromScan0(local.right, local.bottom, 0, PixelFormat32bppARGB, nullptr, &temporary) ==
            Gdiplus::Ok &&
        GdipGetImageGraphicsContext(temporary, &tg) == Gdiplus::Ok) {
        GdipSetPageUnit(tg, Gdiplus::UnitPixel);
        GdipSetInterpolationMode(tg, Gdiplus::InterpolationModeLowQuality);
        GdipSetPixelOffsetMode(tg, Gdiplus::PixelOffsetModeNone);
        // Copying the source part to the temporary first makes the colour matrix apply to exactly
        // the drawn area, starting at the temporary's origin.
        drawImage(tg, image, local, offset, nullptr);
        drawImage(g, temporary, dest, CPoint(0, 0), attributes);
    }
    // If the temporary or its graphics cannot be made nothing is drawn, and whichever was made is
    // released here.
    if (tg)
        GdipDeleteGraphics(tg);
    if (temporary)
        GdipDisposeImage(temporary);
    GdipDisposeImageAttributes(attributes);
}
