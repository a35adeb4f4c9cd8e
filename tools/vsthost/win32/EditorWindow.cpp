// `vsthost editor` on Windows: a borderless top-level window of the
// editor's size holds the editor; mouse actions are posted to the deepest
// child window under the point, and the screenshot is read back from the
// window's device context.
#include "EditorWindow.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include <windows.h>

#include "PluginInstance.h"
#include "PngFile.h"

using namespace vst;

namespace {

constexpr wchar_t kWindowClass[] = L"MorvaVstHostEditor";
// Each pass of pumpWithIdle sleeps this long after its idle call, so a pump of 40 ms makes about
// two idle calls.
constexpr DWORD kIdleEveryMs = 20;
constexpr DWORD kAfterMouseMs = 40;
// A popup menu or other modal loop opened by a scripted click is cancelled after this.
constexpr UINT kMenuWatchdogMs = 1000;

// A top-down RGB copy of the window, three bytes per pixel, row after row; width 0 marks a failed
// capture.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool pixel(int x, int y, unsigned& r, unsigned& g, unsigned& b) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return false;
        // The offset counts whole pixels before the point: at width 100, pixel (3, 2) starts at
        // byte (2 × 100 + 3) × 3 = 609.
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3];
        r = p[0];
        g = p[1];
        b = p[2];
        return true;
    }
};

// Called for the thread timer set in runEditorWindow whenever its WM_TIMER is dispatched,
// including by a menu's own modal loop; it ends any menu in progress.
VOID CALLBACK cancelMenus(HWND, UINT, UINT_PTR, DWORD)
{
    EndMenu();
}

// Pumps messages for `ms`, calling effEditIdle every few milliseconds.
int pumpWithIdle(PluginInstance& plugin, DWORD ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int idleCalls = 0;
    // The body runs at least once, so a duration of 0 still drains the queue and makes one idle
    // call.
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        plugin.dispatch(effEditIdle);
        ++idleCalls;
        Sleep(kIdleEveryMs);
    } while (std::chrono::steady_clock::now() < end);
    return idleCalls;
}

// Walks down from the top window to the deepest visible child under the point, rewriting the point
// in place into each child's client coordinates.
HWND deepestChildAt(HWND top, POINT& point)
{
    HWND target = top;
    for (;;) {
        HWND child = ChildWindowFromPointEx(target, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        // The search returns the window itself when no child covers the point and null when the
        // point lies outside, so either ends the descent.
        if (!child || child == target)
            return target;
        MapWindowPoints(target, child, &point, 1);
        target = child;
    }
}

// `held`: the buttons the script holds down; a move carries them, as a real
// drag does.
void postMouse(HWND top, const MouseAction& action, WPARAM& held)
{
    POINT point = {action.x, action.y};
    HWND target = deepestChildAt(top, point);
    // These are client coordinates of the target found, truncated to 16 bits each as the mouse
    // messages carry them.
    const LPARAM position = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
    switch (action.kind) {
    case MouseAction::kLeftDown:
        held |= MK_LBUTTON;
        PostMessageW(target, WM_LBUTTONDOWN, held, position);
        break;
    case MouseAction::kLeftUp:
        held &= ~static_cast<WPARAM>(MK_LBUTTON);
        PostMessageW(target, WM_LBUTTONUP, held, position);
        break;
    case MouseAction::kRightDown:
        held |= MK_RBUTTON;
        PostMessageW(target, WM_RBUTTONDOWN, held, position);
        break;
    case MouseAction::kRightUp:
        held &= ~static_cast<WPARAM>(MK_RBUTTON);
        PostMessageW(target, WM_RBUTTONUP, held, position);
        break;
    case MouseAction::kMove:
        PostMessageW(target, WM_MOUSEMOVE, held, position);
        break;
    case MouseAction::kWheel: {
        POINT screen = {action.x, action.y};
        // WM_MOUSEWHEEL carries a screen position, unlike the button messages, so the script's
        // top-window point is converted rather than the child-relative one.
        ClientToScreen(top, &screen);
        // The low word reports no held buttons; a negative delta is stored as its 16-bit two's
        // complement and reads back as negative in the receiver.
        PostMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(action.wheelDelta)),
                     MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        break;
    }
    }
}

Capture captureWindow(HWND window, int width, int height)
{
    // Forces a synchronous repaint of the window and its children so the device context holds the
    // current drawing before it is copied.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Capture capture;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The blit fills the 32-bit DIB with blue, green, red and an unused byte per pixel; on
        // failure the capture keeps width 0.
        if (BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY)) {
            capture.width = width;
            capture.height = height;
            capture.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
            const auto* bgra = static_cast<const std::uint8_t*>(bits);
            // Repacks each four-byte pixel as red, green, blue, dropping the fourth byte.
            for (std::size_t i = 0; i < capture.rgb.size() / 3; ++i) {
                capture.rgb[i * 3] = bgra[i * 4 + 2];
                capture.rgb[i * 3 + 1] = bgra[i * 4 + 1];
                capture.rgb[i * 3 + 2] = bgra[i * 4];
            }
        }
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(window, screen);
    return capture;
}

BOOL CALLBACK countChild(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int childWindowCount(HWND window)
{
    int count = 0;
    EnumChildWindows(window, countChild, reinterpret_cast<LPARAM>(&count));
    return count;
}

void report(const Capture& capture, const EditorRunOptions& options)
{
    for (const auto& probe : options.probes) {
        unsigned r, g, b;
        if (capture.pixel(probe.first, probe.second, r, g, b))
            std::printf("pixel %d,%d: #%02X%02X%02X\n", probe.first, probe.second, r, g, b);
        else
            std::printf("pixel %d,%d: outside\n", probe.first, probe.second);
    }
    if (options.screenshot.empty())
        return;
    if (capture.width > 0 && writePngFile(options.screenshot, capture.width, capture.height, capture.rgb))
        std::printf("screenshot: %s (%dx%d)\n", options.screenshot.c_str(), capture.width, capture.height);
    else
        std::printf("screenshot: failed\n");
}

} // namespace

bool editorWindowsAvailable()
{
    return true;
}

bool runEditorWindow(PluginInstance& plugin, const EditorRunOptions& options)
{
    ERect* rect = nullptr;
    // The editor answers with a pointer to its rectangle; a zero result or a null pointer means it
    // gave none.
    if (plugin.dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) {
        std::printf("editor: no rectangle\n");
        return false;
    }
    // For example left 10 and right 410 give a width of 400; the window is made exactly that size
    // at the origin.
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    std::printf("editor rect: %dx%d (top %d, left %d)\n", width, height, rect->top, rect->left);
    if (width <= 0 || height <= 0)
        return false;

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    // The class uses the default window procedure: the host window itself reacts to nothing, and
    // posted mouse messages go to whichever window lies under each point.
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, kWindowClass, L"vsthost editor", WS_POPUP | WS_CLIPCHILDREN, 0, 0, width, height,
                                  nullptr, nullptr, instance, nullptr);
    if (!window) {
        std::printf("editor: no window (error %lu)\n", GetLastError());
        return false;
    }
    // Without activation Wine does not wait for a window manager (there is none under Xvfb).
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // A thread timer with no window: its procedure runs for each WM_TIMER dispatched on this
    // thread, every second until KillTimer.
    const UINT_PTR watchdog = SetTimer(nullptr, 0, kMenuWatchdogMs, cancelMenus);

    std::printf("editor open: %d\n", static_cast<int>(plugin.dispatch(effEditOpen, 0, 0, window)));
    // The run is split around the mouse script: 1.5 seconds gives 1500 ms, so 750 ms before the
    // first action and 750 ms after the last, plus 40 ms after each action.
    const DWORD totalMs = static_cast<DWORD>(options.seconds > 0 ? options.seconds * 1000.0 : 0.0);
    int idleCalls = pumpWithIdle(plugin, totalMs / 2);
    WPARAM held = 0;
    for (const MouseAction& action : options.mouse) {
        postMouse(window, action, held);
        idleCalls += pumpWithIdle(plugin, kAfterMouseMs);
    }
    idleCalls += pumpWithIdle(plugin, totalMs - totalMs / 2);
    std::printf("mouse events: %zu\n", options.mouse.size());
    std::printf("idle calls: %s\n", idleCalls > 0 ? "yes" : "no");

    report(captureWindow(window, width, height), options);

    plugin.dispatch(effEditClose);
    // Counted after effEditClose, so the number shows the child windows the editor did not remove.
    std::printf("editor closed: child windows left %d\n", childWindowCount(window));
    KillTimer(nullptr, watchdog);
    DestroyWindow(window);
    UnregisterClassW(kWindowClass, instance);
    return true;
}
