#include "vstgui/GDIPlusGlobals.h"

#include "vstgui/CFontDesc.h"

// Order matters: GDI+ needs the COM stream types, which need windows.h.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

namespace {
GDIPlusGlobals* gGDIPlusGlobals = nullptr;
uint32_t gSession = 0;
} // namespace

void GDIPlusGlobals::enter()
{
    if (gGDIPlusGlobals)
        gGDIPlusGlobals->remember();
    else
        gGDIPlusGlobals = new GDIPlusGlobals;
}

void GDIPlusGlobals::exit()
{
    if (!gGDIPlusGlobals)
        return;
    if (gGDIPlusGlobals->getNbReference() == 1) {
        GDIPlusGlobals* last = gGDIPlusGlobals;
        gGDIPlusGlobals = nullptr;
        last->forget();
    } else {
        gGDIPlusGlobals->forget();
    }
}

bool GDIPlusGlobals::isStarted()
{
    return gGDIPlusGlobals && gGDIPlusGlobals->started;
}

uint32_t GDIPlusGlobals::session()
{
    return gSession;
}

GDIPlusGlobals::GDIPlusGlobals()
{
    Gdiplus::GdiplusStartupInput input; // version 1, no debug callback, background thread on
    ULONG_PTR token = 0;
    started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    gdiplusToken = token;
    ++gSession;
}

GDIPlusGlobals::~GDIPlusGlobals()
{
    CFontDesc::cleanup();
    if (started)
        Gdiplus::GdiplusShutdown(gdiplusToken);
    ++gSession; // whatever GDI+ objects still exist are gone with it
}
