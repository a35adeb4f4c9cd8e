/*
 * Describes fonts by name, pixel size and style, and builds a matching GDI+ font only when one is
 * asked for. The built font and a shared sans-serif fallback family are tagged with the GDI+
 * session they were made in. One from an earlier session is dropped without being deleted, since
 * its session took it. Changing name, size or style frees the built font so that the next
 * getPlatformFont rebuilds it, and cleanup frees the fonts of the eight built-in descriptors.
 */
#include "vstgui/CFontDesc.h"

#include "vstgui/GDIPlusGlobals.h"

#include <cstring>
#include <initializer_list>

// Order matters: GDI+ needs the COM stream types, which need windows.h.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

using namespace Gdiplus::DllExports;

namespace {

constexpr int kMaxFontNameChars = 200;

char* copyText(const char* text)
{
    // A null text stays null; the copy includes the terminator.
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// The generic sans-serif family, fetched once per GDI+ session: its object
// belongs to the session in which it was made.
Gdiplus::GpFontFamily* gSansSerif = nullptr;
uint32_t gSansSerifSession = 0;

Gdiplus::GpFontFamily* sansSerifFamily()
{
    // A family from an earlier session is forgotten, not deleted.
    if (gSansSerif && gSansSerifSession != GDIPlusGlobals::session())
        gSansSerif = nullptr;
    if (!gSansSerif && GdipGetGenericFontFamilySansSerif(&gSansSerif) != Gdiplus::Ok)
        gSansSerif = nullptr;
    gSansSerifSession = GDIPlusGlobals::session();
    return gSansSerif;
}

void dropSansSerifFamily()
{
    if (gSansSerif && gSansSerifSession == GDIPlusGlobals::session())
        GdipDeleteFontFamily(gSansSerif);
    gSansSerif = nullptr;
}

Gdiplus::GpFont* makeFont(Gdiplus::GpFontFamily* family, int32_t size, int32_t style)
{
    Gdiplus::GpFont* font = nullptr;
    // style & 7 keeps only the low three style bits; the size is in pixels.
    if (!family ||
        GdipCreateFont(family, static_cast<Gdiplus::REAL>(size), style & 7, Gdiplus::UnitPixel, &font) != Gdiplus::Ok)
        return nullptr;
    return font;
}

// Statics: made at load in this order, destroyed at unload.
CFontDesc gSystemFont("Arial", 12);
CFontDesc gNormalFontVeryBig("Arial", 18);
CFontDesc gNormalFontBig("Arial", 14);
CFontDesc gNormalFont("Arial", 12);
CFontDesc gNormalFontSmall("Arial", 11);
CFontDesc gNormalFontSmaller("Arial", 10);
CFontDesc gNormalFontVerySmall("Arial", 9);
CFontDesc gSymbolFont("Symbol", 13);

} // namespace

CFontRef kSystemFont = &gSystemFont;
CFontRef kNormalFontVeryBig = &gNormalFontVeryBig;
CFontRef kNormalFontBig = &gNormalFontBig;
CFontRef kNormalFont = &gNormalFont;
CFontRef kNormalFontSmall = &gNormalFontSmall;
CFontRef kNormalFontSmaller = &gNormalFontSmaller;
CFontRef kNormalFontVerySmall = &gNormalFontVerySmall;
CFontRef kSymbolFont = &gSymbolFont;

// The name is copied, so the caller's string need not outlive the descriptor.
CFontDesc::CFontDesc(const char* name, int32_t size, int32_t style) : name(copyText(name)), size(size), style(style) {}

CFontDesc::~CFontDesc()
{
    freePlatformFont();
    delete[] name;
}

void CFontDesc::setName(const char* newName)
{
    // Setting the same name keeps the built font; any other name, or null, replaces the copy and
    // frees the font.
    if (name && newName && std::strcmp(name, newName) == 0)
        return;
    delete[] name;
    name = copyText(newName);
    freePlatformFont();
}

void CFontDesc::setSize(int32_t newSize)
{
    if (newSize != size) {
        size = newSize;
        freePlatformFont();
    }
}

void CFontDesc::setStyle(int32_t newStyle)
{
    if (newStyle != style) {
        style = newStyle;
        freePlatformFont();
    }
}

void CFontDesc::freePlatformFont()
{
    // A font of an earlier GDI+ session went with that session.
    if (platformFont && platformFontSession == GDIPlusGlobals::session())
        GdipDeleteFont(static_cast<Gdiplus::GpFont*>(platformFont));
    platformFont = nullptr;
}

void* CFontDesc::getPlatformFont()
{
    if (platformFont && platformFontSession != GDIPlusGlobals::session())
        platformFont = nullptr;
    // Before GDI+ is started, null is returned and nothing is cached, so a later call can still
    // build the font.
    if (platformFont || !GDIPlusGlobals::isStarted())
        return platformFont;

    wchar_t wideName[kMaxFontNameChars + 1] = {};
    Gdiplus::GpFontFamily* named = nullptr;
    // A name longer than 200 UTF-16 units, or no name, leaves named null, and the sans-serif
    // family is used.
    if (name && MultiByteToWideChar(CP_UTF8, 0, name, -1, wideName, kMaxFontNameChars) > 0) {
        if (GdipCreateFontFamilyFromName(wideName, nullptr, &named) != Gdiplus::Ok)
            named = nullptr;
    }
    Gdiplus::GpFont* font = makeFont(named ? named : sansSerifFamily(), size, style);
    // If the named family exists but cannot make this font, the sans-serif family is tried.
    if (!font && named)
        font = makeFont(sansSerifFamily(), size, style);
    if (named)
        GdipDeleteFontFamily(named);

    platformFont = font;
    platformFontSession = GDIPlusGlobals::session();
    return platformFont;
}

void CFontDesc::cleanup()
{
    for (CFontRef font : {kSystemFont, kNormalFontVeryBig, kNormalFontBig, kNormalFont, kNormalFontSmall,
                          kNormalFontSmaller, kNormalFontVerySmall, kSymbolFont})
        font->freePlatformFont();
    // Objects are deleted only while the session that made them is still current, so for them to
    // be deleted here, cleanup has to run before that session ends.
    dropSansSerifFamily();
}
