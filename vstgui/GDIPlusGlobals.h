// GDI+ for the whole process, started while at least one frame, bitmap or
// draw context needs it. enter() and exit() count the users; the first
// enter starts GDI+, the last exit shuts it down.
#pragma once

#include "vstgui/CBaseObject.h"

#include <cstdint>

class GDIPlusGlobals : public CBaseObject {
public:
    // Starts GDI+ on the first call, else takes one more reference.
    static void enter();
    // Gives back one reference; the last one shuts GDI+ down.
    static void exit();
    // True while GDI+ is started.
    static bool isStarted();
    // Number of the current GDI+ session; GDI+ objects made in an earlier one are gone.
    static uint32_t session();

private:
    GDIPlusGlobals();
    ~GDIPlusGlobals() override;

    uintptr_t gdiplusToken = 0;
    bool started = false;
};
