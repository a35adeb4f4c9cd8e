// Windows for the GUI tests: a top-level host window that frames and editors
// open in, a message pump with a time limit, and pixels read back from a
// window. Positions are read from the system, never assumed (there is no
// window manager under Xvfb).
#pragma once

#include "vstgui/GuiTypes.h"

#include <chrono>
#include <cstdint>

#include <windows.h>

namespace guitest {

// A borderless, visible top-level window standing for the host's window.
class HostWindow {
public:
    HostWindow(int width, int height, int x = 40, int y = 40)
    {
        static const bool registered = [] {
            WNDCLASSW windowClass = {};
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"MorvaGuiTestHost";
            return RegisterClassW(&windowClass) != 0;
        }();
        (void)registered;
        hwnd = CreateWindowExW(0, L"MorvaGuiTestHost", L"host", WS_POPUP | WS_CLIPCHILDREN, x, y, width, height,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Shown without activation: Wine then leaves the window to itself
        // instead of waiting for a window manager that Xvfb does not have.
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    }
    ~HostWindow()
    {
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
    }
    HostWindow(const HostWindow&) = delete;

    HWND hwnd;
};

// Dispatches the thread's messages for `ms` milliseconds.
inline void pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(1);
    } while (std::chrono::steady_clock::now() < end);
}

// Throws away the thread's pending input and paint requests.
inline void drainMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// The colour of a window pixel (client coordinates), as it is on screen.
inline CColor windowPixel(HWND hwnd, int x, int y)
{
    HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return MakeCColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A client-area point of a window in screen coordinates, as a message's position word.
inline LPARAM screenPosition(HWND hwnd, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(hwnd, &p);
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

inline LPARAM clientPosition(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

} // namespace guitest
