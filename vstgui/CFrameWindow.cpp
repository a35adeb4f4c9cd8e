// The Win32 side of CFrame: the shared window class, the frame's child
// window and its window procedure, painting (through a back buffer before
// system version 6), mouse capture and leave tracking, the wheel, cursors,
// drop registration and resizing through the host's windows.
#include "vstgui/CFrame.h"

#include "vstgui/CDrawContext.h"
#include "vstgui/CDropTarget.h"

#include <cstdlib>

#include <windows.h>

#include <ole2.h>

namespace {

// Room for the class name, "Plugin" followed by the module address.
constexpr int kMaxClassNameChars = 64;
// Buffer for a parent's class name in isMdiClient.
constexpr int kMaxParentClassNameChars = 1024;
// One wheel notch in WM_MOUSEWHEEL's delta: a delta of 240 gives 2 and -120 gives -1.
constexpr int kWheelStep = 120;
// A host window more than this much larger than what it holds is not resized with the frame.
constexpr int kMaxHostMargin = 80;
// A window that differs from its parent by more than this is taken as the outer window.
constexpr int kOuterWindowMargin = 60;
// A visible child of the host window that keeps its painting out of sibling and child windows.
constexpr DWORD kFrameStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// Resizing leaves the host's windows where they are in position, stacking and activation.
constexpr UINT kResizeFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;

// Shared by all frames of this module.
wchar_t gClassName[kMaxClassNameChars] = {};
// Number of frames using the class: it is registered by the first and unregistered when the count
// returns to zero.
int32_t gClassUseCount = 0;
// Read when the class is registered; getCurrentMouseButtons uses it to turn physical buttons into
// logical ones.
bool gSwappedButtons = false;
// Read again by every createWindow; getSystemMajorVersion gives 0 before any frame was made.
OSVERSIONINFOEXW gSystemVersion = {};
// 0 leaves the real major version in force.
uint32_t gVersionOverride = 0;

// The module holding this code rather than the host's executable, found from a function's address
// without changing its reference count.
HMODULE ownModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownModule), &module);
    return module;
}

HWND asWindow(void* p)
{
    return static_cast<HWND>(p);
}

int widthOf(const RECT& r)
{
    return r.right - r.left;
}

int heightOf(const RECT& r)
{
    return r.bottom - r.top;
}

void readSystemVersion()
{
    gSystemVersion = {};
    gSystemVersion.dwOSVersionInfoSize = sizeof(gSystemVersion);
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&gSystemVersion));
    // Only the major version is replaced by the override.
    if (gVersionOverride != 0)
        gSystemVersion.dwMajorVersion = gVersionOverride;
}

LRESULT CALLBACK frameWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The frame pointer stored by createWindow; messages before it is stored and after
    // destroyWindow or windowDestroyed clear it go straight to DefWindowProc.
    auto* frame = reinterpret_cast<CFrame*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!frame)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // A handler may drop the last outside reference; the frame goes only after it returns.
    frame->remember();
    intptr_t result = 0;
    if (!frame->handleMessage(message, wParam, lParam, result))
        result = DefWindowProcW(hwnd, message, wParam, lParam);
    frame->forget();
    return result;
}

bool registerWindowClass()
{
    // Only the first user registers; later ones only count.
    if (gClassUseCount++ > 0)
        return true;
    HMODULE module = ownModule();
    // Naming the class after the module's address gives every module loaded into one host its own
    // class.
    wsprintfW(gClassName, L"Plugin%p", static_cast<void*>(module));
    WNDCLASSW windowClass = {};
    // CS_DBLCLKS makes the double-click messages that mouseMessage handles arrive at all.
    windowClass.style = CS_GLOBALCLASS | CS_DBLCLKS;
    windowClass.lpfnWndProc = frameWindowProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = gClassName;
    // A class that already exists counts as success; any other failure resets the count and the
    // name, so a later frame tries again while this one stays windowless.
    if (!RegisterClassW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        gClassUseCount = 0;
        gClassName[0] = 0;
        return false;
    }
    gSwappedButtons = GetSystemMetrics(SM_SWAPBUTTON) > 0;
    return true;
}

void releaseWindowClass()
{
    // A release at count zero is ignored.
    if (gClassUseCount > 0 && --gClassUseCount == 0) {
        UnregisterClassW(gClassName, ownModule());
        gClassName[0] = 0;
    }
}

// Signed 16-bit coordinates, so that a captured mouse left of or above the window reads negative.
CPoint pointFrom(LPARAM lParam)
{
    // Example: a raw word of 65531 reads as -5.
    return CPoint(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
}

// Maps the MK_ bits of a mouse message's wParam to CButton bits; Alt is not in wParam, so it comes
// from the thread's key state, where a negative value means down.
long buttonsFrom(WPARAM keyState)
{
    struct Bit {
        WPARAM key;
        long button;
    };
    constexpr Bit kBits[] = {
        {MK_LBUTTON, kLButton},  {MK_RBUTTON, kRButton}, {MK_MBUTTON, kMButton}, {MK_XBUTTON1, kButton4},
        {MK_XBUTTON2, kButton5}, {MK_CONTROL, kControl}, {MK_SHIFT, kShift},
    };
    static_assert(sizeof(kBits) / sizeof(kBits[0]) == 7);
    long buttons = 0;
    for (const Bit& bit : kBits)
        if (keyState & bit.key)
            buttons |= bit.button;
    if (GetKeyState(VK_MENU) < 0)
        buttons |= kAlt;
    return buttons;
}

// Modifier keys only, from the key state at the time the message is handled; no mouse buttons.
long modifiersNow()
{
    long buttons = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        buttons |= kShift;
    if (GetKeyState(VK_CONTROL) < 0)
        buttons |= kControl;
    if (GetKeyState(VK_MENU) < 0)
        buttons |= kAlt;
    return buttons;
}

// setSize stops climbing at an MDI client window and does not resize it.
bool isMdiClient(HWND window)
{
    wchar_t name[kMaxParentClassNameChars];
    return GetClassNameW(window, name, kMaxParentClassNameChars) > 0 && lstrcmpW(name, L"MDIClient") == 0;
}

LPCWSTR systemCursor(CCursorType type)
{
    switch (type) {
    case kCursorWait:
        return IDC_WAIT;
    case kCursorHSize:
        return IDC_SIZEWE;
    case kCursorVSize:
        return IDC_SIZENS;
    case kCursorSizeAll:
        return IDC_SIZEALL;
    case kCursorNESWSize:
        return IDC_SIZENESW;
    case kCursorNWSESize:
        return IDC_SIZENWSE;
    case kCursorNotAllowed:
        return IDC_NO;
    case kCursorHand:
        return IDC_HAND;
    default:
        // The null result makes setCursor restore the cursor it saved on its first call.
        return nullptr; // default, copy and unknown types: the cursor in force before
    }
}

} // namespace

// ---- process-wide

const wchar_t* CFrame::getWindowClassName()
{
    return gClassName;
}

uint32_t CFrame::getSystemMajorVersion()
{
    return gSystemVersion.dwMajorVersion;
}

void CFrame::overrideSystemMajorVersion(uint32_t major)
{
    gVersionOverride = major;
}

void CFrame::dispatchPendingPaint()
{
    MSG message;
    // Takes at most one WM_PAINT of any window of the calling thread and dispatches it.
    if (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&message);
}

int32_t CFrame::getDoubleClickTime()
{
    return static_cast<int32_t>(GetDoubleClickTime());
}

// ---- window lifetime

void CFrame::createWindow()
{
    // Read for every frame, windowless ones too, so an override set before construction takes
    // effect.
    readSystemVersion();
    // No parent window or no class: the frame stays windowless, and bUsesWindowClass stays false
    // so destroyWindow releases nothing.
    if (!pSystemWindow || !registerWindowClass())
        return;
    bUsesWindowClass = true;
    // From version 6 on the system composites the window; before that, paint goes through the back
    // buffer.
    const DWORD exStyle = getSystemMajorVersion() < 6 ? 0 : WS_EX_COMPOSITED;
    HWND hwnd = CreateWindowExW(exStyle, gClassName, L"Window", kFrameStyle, 0, 0, size.width(), size.height(),
                                asWindow(pSystemWindow), nullptr, ownModule(), nullptr);
    if (!hwnd)
        return;
    pHwnd = hwnd;
    // Stored only after creation, so messages sent during CreateWindowExW reach DefWindowProc
    // alone.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    setDropActive(true);
}

void CFrame::destroyWindow()
{
    // No message may reach the frame from here on.
    if (pHwnd)
        SetWindowLongPtrW(asWindow(pHwnd), GWLP_USERDATA, 0);
    // Views and contexts go before the window, and the window before the class, since a class is
    // unregistered only once its windows are gone.
    if (pModalView)
        removeView(pModalView, false);
    // Puts back the cursor saved by the first setCursor call.
    setCursor(kCursorDefault);
    setDropActive(false);
    if (pFrameContext)
        pFrameContext->forget();
    pFrameContext = nullptr;
    pParentFrame = nullptr;
    removeAll(true);
    if (backBuffer)
        backBuffer->forget();
    backBuffer = nullptr;
    if (pHwnd)
        DestroyWindow(asWindow(pHwnd));
    pHwnd = nullptr;
    if (bUsesWindowClass)
        releaseWindowClass();
    bUsesWindowClass = false;
}

// The host destroyed its window (and with it ours) before the frame went.
void CFrame::windowDestroyed()
{
    // WM_NCDESTROY is the window's last message; clearing the link stops frameWindowProc from
    // reaching the frame, and the null pHwnd lets destroyWindow skip DestroyWindow.
    SetWindowLongPtrW(asWindow(pHwnd), GWLP_USERDATA, 0);
    pHwnd = nullptr;
}

bool CFrame::setDropActive(bool val)
{
    // Turning off what is already off succeeds, even without a window.
    if (!bDropActive && !val)
        return true;
    if (!pHwnd)
        return false;
    // Any earlier target is revoked first, so the window never has two registrations.
    if (dropTarget) {
        dropTarget->forgetFrame();       // a drag in progress may still hold the target
        RevokeDragDrop(asWindow(pHwnd)); // gives back the registration's reference, which frees it
    }
    dropTarget = nullptr;
    bDropActive = false;
    if (!val)
        return true;
    auto* target = new CDropTarget(this);
    // This reference keeps the target alive across RegisterDragDrop; the Release below then leaves
    // a registered target owned by the registration alone.
    target->AddRef();
    if (RegisterDragDrop(asWindow(pHwnd), target) == S_OK) {
        dropTarget = target;
        bDropActive = true;
    }
    target->Release(); // a refused target goes here
    return bDropActive;
}

// ---- messages

bool CFrame::handleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result)
{
    // Unless set below, the message's result is 0.
    result = 0;
    switch (message) {
    case WM_PAINT:
        paint();
        return true;
    case WM_ERASEBKGND:
        result = 1; // never erased: the tree paints every pixel
        return true;
    case WM_MOUSEACTIVATE:
        // A click gives the frame window the keyboard focus; returning false lets DefWindowProc
        // still decide activation.
        SetFocus(asWindow(pHwnd));
        return false;
    case WM_MOUSEWHEEL:
        // Returning false also passes the message to DefWindowProc.
        wheelMessage(wParam, lParam);
        return false;
    case WM_MOUSELEAVE: {
        CPoint where;
        // WM_MOUSELEAVE carries no position, so the current cursor position and buttons are read
        // instead.
        getCurrentLocation(where);
        onMouseExited(where, getCurrentMouseButtons());
        return true;
    }
    case WM_DESTROY: // the host destroyed its window, and ours with it
        // The frame object lives on, closed and without a parent window, so idle, setSize and the
        // position and size queries stop working.
        setOpenFlag(false);
        pSystemWindow = nullptr;
        setDropActive(false); // while the window still exists
        return false;
    case WM_NCDESTROY:
        windowDestroyed();
        return false;
    default: // WM_CTLCOLOREDIT included: no view of ours owns an edit window
        // Every other message is tried as a mouse message; one that is not goes to DefWindowProc.
        return mouseMessage(message, wParam, lParam);
    }
}

bool CFrame::mouseMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    CPoint where = pointFrom(lParam);
    const long buttons = buttonsFrom(wParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        // Capture is taken only when the tree handles the press, so moves and the release outside
        // the window still reach the frame; pHwnd is checked again after the handler ran.
        if (onMouseDown(where, buttons) == kMouseEventHandled && pHwnd)
            SetCapture(asWindow(pHwnd));
        return true;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK:
        // The same as a press, with kDoubleClick added to the buttons.
        if (onMouseDown(where, buttons | kDoubleClick) == kMouseEventHandled && pHwnd)
            SetCapture(asWindow(pHwnd));
        return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
        onMouseUp(where, buttons);
        // Capture is released on every button release, even while another button is still down.
        ReleaseCapture();
        return true;
    case WM_MOUSEMOVE:
        onMouseMoved(where, buttons);
        return true;
    default:
        return false;
    }
}

void CFrame::wheelMessage(uintptr_t wParam, intptr_t lParam)
{
    CPoint where = pointFrom(lParam); // screen coordinates
    RECT r;
    // Made relative to the window's rectangle, as in getCurrentLocation.
    if (GetWindowRect(asWindow(pHwnd), &r))
        where.offset(-r.left, -r.top);
    // Whole notches only: a delta below 120 in size gives 0.
    const float distance = static_cast<float>(static_cast<int16_t>(HIWORD(wParam)) / kWheelStep);
    // Modifiers only from the key state, no buttons; the form without an axis is the vertical
    // wheel.
    onWheel(where, distance, modifiersNow());
}

void CFrame::paint()
{
    HWND hwnd = asWindow(pHwnd);
    // The update region is checked before BeginPaint, so an empty one is neither drawn nor
    // validated; the region is deleted on both paths.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetUpdateRgn(hwnd, region, FALSE) == NULLREGION) {
        DeleteObject(region);
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const CRect updateRect(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
    // Before version 6 the tree draws into the back buffer, and the updated rectangle is then
    // copied to the same place on screen; from version 6 on it draws straight into the window's
    // DC.
    if (COffscreenContext* buffer = getBackBuffer()) {
        drawRect(buffer, updateRect);
        auto* screen = new CDrawContext(this, dc, hwnd);
        buffer->copyFrom(screen, updateRect, CPoint(updateRect.left, updateRect.top));
        screen->forget();
    } else {
        auto* context = new CDrawContext(this, dc, hwnd);
        drawRect(context, updateRect);
        context->forget();
    }
    EndPaint(hwnd, &ps);
    DeleteObject(region);
}

void CFrame::trackMouseLeave()
{
    if (!pHwnd)
        return;
    TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, asWindow(pHwnd), 0};
    // The flag is set only when the request succeeded, so a failed one is tried again on the next
    // move.
    bMouseLeaveTracked = TrackMouseEvent(&track) != FALSE;
}

// ---- drawing

void CFrame::invalidRect(const CRect rect)
{
    // A hidden frame or a missing window invalidates nothing; the erase asked for here is answered
    // in WM_ERASEBKGND without erasing.
    if (!bVisible || !pHwnd)
        return;
    const RECT r = {rect.left, rect.top, rect.right, rect.bottom};
    InvalidateRect(asWindow(pHwnd), &r, TRUE);
}

CDrawContext* CFrame::createDrawContext()
{
    // The frame's own context is handed out with an extra reference; otherwise a new context on
    // the window, without a DC.
    if (pFrameContext) {
        pFrameContext->remember();
        return pFrameContext;
    }
    return new CDrawContext(this, nullptr, pHwnd);
}

COffscreenContext* CFrame::getBackBuffer()
{
    // Built on first use at the frame's current size; setSize drops it, so the next paint builds
    // it at the new size.
    if (getSystemMajorVersion() > 5)
        return nullptr;
    if (!backBuffer)
        backBuffer = new COffscreenContext(this, size.width(), size.height(), kBlackCColor);
    return backBuffer;
}

// ---- system queries

unsigned long CFrame::getTicks() const
{
    return GetTickCount();
}

bool CFrame::getCurrentLocation(CPoint& where)
{
    POINT p;
    RECT r;
    // The window rectangle serves as the client area, since the frame style has no border.
    if (!GetCursorPos(&p) || !pHwnd || !GetWindowRect(asWindow(pHwnd), &r))
        return false;
    where = CPoint(p.x - r.left, p.y - r.top);
    return true;
}

long CFrame::getCurrentMouseButtons() const
{
    // The state of the keys now, not at the time of any message; physical buttons become logical
    // ones through gSwappedButtons, so with swapped buttons the physical left button reads as
    // kRButton.
    const auto down = [](int key) { return GetAsyncKeyState(key) < 0; };
    long buttons = 0;
    if (down(VK_LBUTTON))
        buttons |= gSwappedButtons ? kRButton : kLButton;
    if (down(VK_MBUTTON))
        buttons |= kMButton;
    if (down(VK_RBUTTON))
        buttons |= gSwappedButtons ? kLButton : kRButton;
    if (down(VK_SHIFT))
        buttons |= kShift;
    if (down(VK_CONTROL))
        buttons |= kControl;
    if (down(VK_MENU))
        buttons |= kAlt;
    return buttons;
}

void CFrame::setCursor(CCursorType type)
{
    // The first call saves the cursor in use as the default, which types without a system cursor
    // restore.
    if (!defaultCursor)
        defaultCursor = GetCursor();
    LPCWSTR id = systemCursor(type);
    SetCursor(id ? LoadCursorW(nullptr, id) : static_cast<HCURSOR>(defaultCursor));
}

// ---- size and position

bool CFrame::setSize(long width, long height)
{
    // Refused when closed, windowless or when the size does not change.
    if (!bOpenFlag || !pHwnd || (width == size.width() && height == size.height()))
        return false;
    if (backBuffer)
        backBuffer->forget();
    backBuffer = nullptr;

    // Grow the frame window and each enclosing host window by the same amount,
    // keeping each window's margin around what it holds.
    const int frameMargin = 2 * GetSystemMetrics(SM_CYDLGFRAME);
    HWND window = asWindow(pHwnd);
    int extraWidth = 0;
    int extraHeight = 0;
    // Example, with a frame margin of 6: a wrapper window the frame's size inside an outer window
    // 6 wider and 6 taller; the frame and the wrapper get width by height, the loop stops with
    // extra 6, and the outer window gets width+6 by height+6.
    while (extraWidth != frameMargin && window) {
        HWND parent = GetParent(window);
        if (!parent || isMdiClient(parent))
            break;
        RECT windowRect, parentRect;
        GetWindowRect(window, &windowRect);
        GetWindowRect(parent, &parentRect);
        SetWindowPos(window, nullptr, 0, 0, width + extraWidth, height + extraHeight, kResizeFlags);
        extraWidth += widthOf(parentRect) - widthOf(windowRect);
        extraHeight += heightOf(parentRect) - heightOf(windowRect);
        if (extraWidth > kMaxHostMargin || extraHeight > kMaxHostMargin)
            return true; // the parent belongs to the host: leave it and the view size alone
        // A parent smaller than its child adds no negative margin.
        extraWidth = std::max(extraWidth, 0);
        extraHeight = std::max(extraHeight, 0);
        window = parent;
    }
    // The last window reached, whether the loop stopped on the margin, a missing parent or an MDI
    // client parent, is sized as well.
    if (window)
        SetWindowPos(window, nullptr, 0, 0, width + extraWidth, height + extraHeight, kResizeFlags);
    // The view size changes last and keeps the frame's left and top.
    setViewSize(CRect(size.left, size.top, size.left + width, size.top + height), true);
    return true;
}

bool CFrame::setPosition(long x, long y)
{
    return false;
}

bool CFrame::getPosition(long& x, long& y) const
{
    if (!bOpenFlag || !pHwnd)
        return false;
    // The outer window: the first, going up, with a caption, without a parent,
    // or clearly larger or smaller than its parent.
    HWND outer = asWindow(pHwnd);
    while (!(GetWindowLongW(outer, GWL_STYLE) & WS_CAPTION)) {
        HWND parent = GetParent(outer);
        if (!parent)
            break;
        RECT outerRect, parentRect;
        GetWindowRect(outer, &outerRect);
        GetWindowRect(parent, &parentRect);
        if (std::abs(widthOf(outerRect) - widthOf(parentRect)) > kOuterWindowMargin ||
            std::abs(heightOf(outerRect) - heightOf(parentRect)) > kOuterWindowMargin)
            break;
        outer = parent;
    }
    RECT r;
    GetWindowRect(outer, &r);
    POINT p = {r.left, r.top};
    // The outer window's screen top-left is mapped into its parent's client coordinates, or stays
    // in screen coordinates when it has no parent.
    MapWindowPoints(HWND_DESKTOP, GetParent(outer), &p, 1);
    x = p.x;
    y = p.y;
    return true;
}

bool CFrame::getSize(CRect* pSize) const
{
    // A null pointer gives false.
    return pSize && getSize(*pSize);
}

bool CFrame::getSize(CRect& result) const
{
    if (!bOpenFlag || !pHwnd)
        return false;
    // The host window holding the frame; its rectangle is given in the coordinates of its
    // grandparent, or of the screen when there is none.
    HWND holder = GetParent(asWindow(pHwnd));
    if (!holder)
        return false;
    HWND holderParent = GetParent(holder);
    HWND reference = holderParent ? GetParent(holderParent) : nullptr;
    RECT r;
    GetWindowRect(holder, &r);
    POINT p = {r.left, r.top};
    MapWindowPoints(HWND_DESKTOP, reference, &p, 1);
    result = CRect(p.x, p.y, p.x + widthOf(r), p.y + heightOf(r));
    return true;
}
