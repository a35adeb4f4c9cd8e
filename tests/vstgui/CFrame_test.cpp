// The frame window: its class, styles and painting, real mouse and wheel
// messages, leave tracking, focus and modal views, cursors, resizing through
// the host's windows, drop registration, and a host window that dies first.
#include "GuiWindowSupport.h"
#include "TestViews.h"

#include "vstgui/CDrawContext.h"
#include "vstgui/CDropTarget.h"
#include "vstgui/CFrame.h"

#include <gtest/gtest.h>

#include <string>

using namespace guitest;

namespace {

using Calls = std::vector<std::string>;

// A host window of 300 x 200 with a frame of the same size in it.
struct WindowFrame : testing::Test {
    WindowFrame() { drainMessages(); }
    // frame is null when a test has already let it go; resetting the override to 0 returns later
    // tests to the real system version.
    ~WindowFrame() override
    {
        if (frame)
            frame->forget();
        CFrame::overrideSystemMajorVersion(0);
    }
    HWND frameWindow() const { return static_cast<HWND>(frame->getWindowHandle()); }
    // Sends a message straight to the frame's window procedure.
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        // SendMessageW runs the window procedure synchronously, so the handler has finished when
        // send returns.
        return SendMessageW(frameWindow(), message, wParam, lParam);
    }
    // The frame takes the view; all recorders share the fixture's log, so the order of calls
    // across views is kept.
    RecordingView* addRecorder(const CRect& r, const char* name)
    {
        auto* view = new RecordingView(r, name, &log);
        frame->addView(view);
        return view;
    }

    HostWindow host{300, 200};
    CFrame* frame = new CFrame(CRect(0, 0, 300, 200), host.hwnd, nullptr);
    CallLog log;
};

// GetClassInfoW returns nonzero only while the class is registered under this module.
bool windowClassExists(const wchar_t* name)
{
    WNDCLASSW info;
    return GetClassInfoW(GetModuleHandleW(nullptr), name, &info) != 0;
}

// The major version as GetVersionExW reports it to this process; case 0 uses it to predict the
// frame's choice when no override is set.
uint32_t realMajorVersion()
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    GetVersionExW(&info);
    return info.dwMajorVersion;
}

using CFrameWindow = WindowFrame;

TEST_F(CFrameWindow, IsAChildOfTheHostWithTheFramesSize)
{
    ASSERT_NE(frameWindow(), nullptr);
    EXPECT_EQ(GetParent(frameWindow()), host.hwnd);
    RECT client;
    GetClientRect(frameWindow(), &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    const LONG_PTR style = GetWindowLongPtrW(frameWindow(), GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    EXPECT_TRUE(frame->isOpen());
    EXPECT_TRUE(frame->isDropActive());
    EXPECT_EQ(frame->getSystemWindow(), host.hwnd);

    // A null parent gives a frame with no window, and thus no drop target to enable.
    CFrame windowless(CRect(0, 0, 10, 10), nullptr, nullptr);
    EXPECT_EQ(windowless.getWindowHandle(), nullptr);
    EXPECT_FALSE(windowless.setDropActive(true)) << "no window, no drop target";
    windowless.remember(); // a stack object: never let forget() delete it
}

// Both frames use one class whose name starts with "Plugin", registered with CS_GLOBALCLASS and
// CS_DBLCLKS; it stays while any frame lives and is unregistered with the last one.
TEST(CFrameClass, TwoFramesShareOneClassThatGoesWithTheLast)
{
    HostWindow host(200, 100);
    auto* first = new CFrame(CRect(0, 0, 100, 100), host.hwnd, nullptr);
    auto* second = new CFrame(CRect(0, 0, 50, 50), host.hwnd, nullptr);
    wchar_t firstClass[64] = {}, secondClass[64] = {};
    GetClassNameW(static_cast<HWND>(first->getWindowHandle()), firstClass, 64);
    GetClassNameW(static_cast<HWND>(second->getWindowHandle()), secondClass, 64);
    EXPECT_EQ(std::wstring(firstClass), std::wstring(secondClass));
    EXPECT_EQ(std::wstring(firstClass).rfind(L"Plugin", 0), 0u);
    const std::wstring name = firstClass;

    WNDCLASSW info;
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), name.c_str(), &info));
    EXPECT_EQ(info.style, UINT(CS_GLOBALCLASS | CS_DBLCLKS));
    first->forget();
    EXPECT_TRUE(windowClassExists(name.c_str())) << "the second frame still uses it";
    second->forget();
    EXPECT_FALSE(windowClassExists(name.c_str()));
}

TEST(CFrameVersion, ExtendedStyleAndBackBufferFollowTheSystemVersion)
{
    struct Case {
        uint32_t override;
        bool composited;
        bool backBuffer;
    };
    const bool modern = realMajorVersion() >= 6;
    // Override 0 means the real version; version 5 gets a back buffer without WS_EX_COMPOSITED,
    // while 6 and above get the composited style and no buffer.
    const Case cases[] = {{0, modern, !modern}, {5, false, true}, {6, true, false}, {10, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version override " << c.override);
        CFrame::overrideSystemMajorVersion(c.override);
        HostWindow host(100, 100);
        auto* frame = new CFrame(CRect(0, 0, 100, 100), host.hwnd, nullptr);
        const LONG_PTR exStyle = GetWindowLongPtrW(static_cast<HWND>(frame->getWindowHandle()), GWL_EXSTYLE);
        EXPECT_EQ((exStyle & WS_EX_COMPOSITED) != 0, c.composited);
        COffscreenContext* buffer = frame->getBackBuffer();
        EXPECT_EQ(buffer != nullptr, c.backBuffer);
        if (buffer) {
            EXPECT_EQ(buffer->getWidth(), 100);
            EXPECT_EQ(buffer->getBackgroundColor(), kBlackCColor);
            // A second call must return the same buffer object.
            EXPECT_EQ(frame->getBackBuffer(), buffer) << "made once";
        }
        frame->forget();
    }
    CFrame::overrideSystemMajorVersion(0);
}

TEST(CFramePaint, PaintsTheTreeWithAndWithoutBackBuffer)
{
    for (uint32_t version : {5u, 6u}) {
        SCOPED_TRACE(testing::Message() << "system version " << version);
        CFrame::overrideSystemMajorVersion(version);
        HostWindow host(120, 80);
        auto* frame = new CFrame(CRect(0, 0, 120, 80), host.hwnd, nullptr);
        HWND hwnd = static_cast<HWND>(frame->getWindowHandle());
        frame->setBackgroundColor(MakeCColor(0, 160, 0));
        auto* view = new RecordingView(CRect(10, 10, 50, 40), "view");
        view->colour = MakeCColor(200, 0, 0);
        frame->addView(view);
        // bErase is FALSE, and UpdateWindow sends WM_PAINT at once, so drawing has finished by the
        // next line.
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        EXPECT_GE(view->drawCount, 1);
        EXPECT_EQ(windowPixel(hwnd, 20, 20), MakeCColor(200, 0, 0));
        EXPECT_EQ(windowPixel(hwnd, 80, 60), MakeCColor(0, 160, 0));

        // Only the update rectangle is redrawn.
        view->colour = MakeCColor(0, 0, 220);
        // The rectangle covers x 10 to 30, so pixel (20, 20) turns blue while (40, 20), still
        // inside the view, keeps the old red.
        const RECT part = {10, 10, 30, 40};
        InvalidateRect(hwnd, &part, FALSE);
        UpdateWindow(hwnd);
        EXPECT_EQ(windowPixel(hwnd, 20, 20), MakeCColor(0, 0, 220));
        EXPECT_EQ(windowPixel(hwnd, 40, 20), MakeCColor(200, 0, 0)) << "outside the update rectangle";
        frame->forget();
    }
    CFrame::overrideSystemMajorVersion(0);
}

TEST_F(CFrameWindow, PaintWithAnEmptyUpdateRegionDrawsNothing)
{
    RecordingView* view = addRecorder(CRect(0, 0, 100, 100), "view");
    // Empties the update region, so the WM_PAINT below has nothing to draw.
    ValidateRect(frameWindow(), nullptr);
    const int before = view->drawCount;
    EXPECT_EQ(send(WM_PAINT, 0, 0), 0);
    EXPECT_EQ(view->drawCount, before);
    // WM_ERASEBKGND returns 1, claiming the erase, so the system never paints the background under
    // the frame.
    EXPECT_EQ(send(WM_ERASEBKGND, 0, 0), 1) << "never erased";

    InvalidateRect(frameWindow(), nullptr, FALSE);
    EXPECT_EQ(send(WM_PAINT, 0, 0), 0);
    EXPECT_EQ(view->drawCount, before + 1);
    EXPECT_FALSE(frame->isFirstDraw());
}

TEST_F(CFrameWindow, WheelDistanceIsTheDeltaInWholeNotches)
{
    RecordingView* view = addRecorder(CRect(0, 0, 300, 200), "view");
    struct Case {
        short delta;
        float distance;
    };
    // The distance is the delta over 120, truncated toward zero: 60 gives 0, -119 gives 0, 240
    // gives 2 and 360 gives 3.
    const Case cases[] = {{60, 0.0f}, {240, 2.0f}, {-120, -1.0f}, {-119, 0.0f}, {360, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delta " << c.delta);
        // 99 is a sentinel: a case expecting 0 passes only if the view really received a distance
        // of 0.
        view->wheelDistance = 99.0f;
        // WM_MOUSEWHEEL carries screen coordinates, so the client point (30, 40) is converted
        // before sending.
        send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), screenPosition(frameWindow(), 30, 40));
        EXPECT_EQ(view->wheelDistance, c.distance);
        EXPECT_EQ(view->last, CPoint(30, 40)) << "screen position made relative to the frame window";
    }
}

TEST_F(CFrameWindow, ButtonMessagesGiveButtonAndModifierBits)
{
    RecordingView* view = addRecorder(CRect(0, 0, 300, 200), "view");
    struct Case {
        UINT down;
        UINT up;
        WPARAM keys;
        long buttons;
    };
    const Case cases[] = {
        {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON | MK_SHIFT, 0x18},
        {WM_LBUTTONDBLCLK, WM_LBUTTONUP, MK_LBUTTON, 0x402},
        {WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_CONTROL, 0x22},
        {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, 0x4},
        {WM_XBUTTONDOWN, WM_XBUTTONUP, MK_XBUTTON1 | MK_XBUTTON2, 0x300},
        {WM_RBUTTONDBLCLK, WM_RBUTTONUP, MK_RBUTTON, 0x408},
    };
    // Each press must be handled (return 0), record the expected button word and position, and
    // hold the capture until its release.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << c.down);
        view->lastButtons = 0;
        EXPECT_EQ(send(c.down, c.keys, clientPosition(12, 34)), 0);
        EXPECT_EQ(view->lastButtons, c.buttons);
        EXPECT_EQ(view->last, CPoint(12, 34));
        EXPECT_EQ(GetCapture(), frameWindow()) << "a handled press captures the mouse";
        send(c.up, 0, clientPosition(12, 34));
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // Each case logs one press and one release.
    EXPECT_EQ(log.calls.size(), 2 * std::size(cases));
}

// While captured, moves outside the client area still arrive; lParam coordinates must be read as
// signed 16-bit values, or -1 would become 65535.
TEST_F(CFrameWindow, CapturedDragsLeftOfAndAboveTheWindowReadNegative)
{
    RecordingView* view = addRecorder(CRect(0, 0, 300, 200), "view");
    send(WM_LBUTTONDOWN, MK_LBUTTON, clientPosition(20, 20));
    struct Case {
        int x, y;
    };
    // Points right of and below the window are covered too.
    for (const Case c : {Case{-5, 10}, Case{10, -30}, Case{-1, -1}, Case{-300, 150}, Case{310, 210}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        send(WM_MOUSEMOVE, MK_LBUTTON, clientPosition(c.x, c.y));
        EXPECT_EQ(view->last, CPoint(c.x, c.y));
        EXPECT_EQ(view->lastButtons, kLButton);
    }
    send(WM_LBUTTONUP, 0, clientPosition(-5, -5));
    EXPECT_EQ(view->last, CPoint(-5, -5));
}

// While a button is held, the frame's onWheel returns false and the view keeps its sentinel; after
// release the same wheel reaches the view.
TEST_F(CFrameWindow, WheelDuringADragReachesNoView)
{
    RecordingView* view = addRecorder(CRect(0, 0, 300, 200), "view");
    send(WM_LBUTTONDOWN, MK_LBUTTON, clientPosition(20, 20));
    view->wheelDistance = 99.0f;
    EXPECT_FALSE(frame->onWheel(CPoint(20, 20), 1.0f, 0));
    EXPECT_EQ(view->wheelDistance, 99.0f);
    send(WM_LBUTTONUP, 0, clientPosition(20, 20));
    EXPECT_TRUE(frame->onWheel(CPoint(20, 20), 1.0f, 0));
    EXPECT_EQ(view->wheelDistance, 1.0f);
}

class CountingObserver : public IMouseObserver {
public:
    explicit CountingObserver(CallLog* log) : log(log) {}
    void onMouseEntered(CView* view, CFrame*) override { log->add("observer.entered"); }
    void onMouseExited(CView* view, CFrame*) override { log->add("observer.exited"); }
    CallLog* log;
};

TEST_F(CFrameWindow, MouseOverViewsGetEnteredAndExitedAndTheLeaveMessageEndsIt)
{
    addRecorder(CRect(0, 0, 50, 50), "a");
    addRecorder(CRect(60, 0, 110, 50), "b");
    CountingObserver observer(&log);
    frame->setMouseObserver(&observer);
    // The views get entered, moved and exited as the mouse crosses them, the observer following
    // each enter and exit; WM_MOUSELEAVE exits b, and a move over empty space logs nothing.
    send(WM_MOUSEMOVE, 0, clientPosition(10, 10));
    send(WM_MOUSEMOVE, 0, clientPosition(20, 10));
    send(WM_MOUSEMOVE, 0, clientPosition(70, 10));
    send(WM_MOUSELEAVE, 0, 0);
    send(WM_MOUSEMOVE, 0, clientPosition(200, 150));
    EXPECT_EQ(log.calls, (Calls{"a.entered", "observer.entered", "a.moved", "a.exited", "observer.exited", "b.entered",
                                "observer.entered", "b.exited", "observer.exited"}));
    // Detached before the stack observer is destroyed, since the frame outlives this scope until
    // the fixture destructor runs.
    frame->setMouseObserver(nullptr);
}

TEST_F(CFrameWindow, AClickTakesTheFocusAwayAndTabMovesItOn)
{
    RecordingView* a = addRecorder(CRect(0, 0, 50, 50), "a");
    RecordingView* b = addRecorder(CRect(60, 0, 110, 50), "b");
    a->setWantsFocus(true);
    b->setWantsFocus(true);
    VstKeyCode tab{0, VKEY_TAB, 0};
    // Tab moves focus in the order the views were added, and shift-tab moves back.
    EXPECT_EQ(frame->onKeyDown(tab), 1);
    EXPECT_EQ(frame->getFocusView(), a);
    EXPECT_EQ(frame->onKeyDown(tab), 1);
    EXPECT_EQ(frame->getFocusView(), b);
    VstKeyCode backTab{0, VKEY_TAB, MODIFIER_SHIFT};
    EXPECT_EQ(frame->onKeyDown(backTab), 1);
    EXPECT_EQ(frame->getFocusView(), a);
    // Shift-tab from the first view returns -1 and clears the focus.
    EXPECT_EQ(frame->onKeyDown(backTab), -1) << "nothing before the first";
    EXPECT_EQ(frame->getFocusView(), nullptr);

    frame->setFocusView(b);
    b->keyResult = 1;
    VstKeyCode letter{'x', 0, 0};
    EXPECT_EQ(frame->onKeyDown(letter), 1) << "keys go to the focus view";
    // A click on empty space clears the focus; the release below ends the capture the press took.
    send(WM_LBUTTONDOWN, MK_LBUTTON, clientPosition(200, 150));
    EXPECT_EQ(frame->getFocusView(), nullptr);
    send(WM_LBUTTONUP, 0, clientPosition(200, 150));
}

TEST_F(CFrameWindow, ASecondModalViewIsRefusedAndTheModalViewTakesTheInput)
{
    RecordingView* under = addRecorder(CRect(0, 0, 300, 200), "under");
    auto* modal = new RecordingView(CRect(100, 50, 200, 150), "modal", &log);
    auto* second = new RecordingView(CRect(0, 0, 10, 10), "second", &log);
    EXPECT_TRUE(frame->setModalView(modal));
    // While one modal view is set, another is refused, and so is a view already attached to the
    // frame.
    EXPECT_FALSE(frame->setModalView(second));
    EXPECT_FALSE(frame->setModalView(under)) << "already attached";
    EXPECT_EQ(frame->getModalView(), modal);

    send(WM_LBUTTONDOWN, MK_LBUTTON, clientPosition(150, 100));
    send(WM_LBUTTONUP, 0, clientPosition(150, 100));
    send(WM_LBUTTONDOWN, MK_LBUTTON, clientPosition(10, 10));
    modal->keyResult = 1;
    VstKeyCode key{'a', 0, 0};
    EXPECT_EQ(frame->onKeyDown(key), 1);
    // The press outside the modal view reaches no one, not even the view beneath it.
    EXPECT_EQ(log.calls, (Calls{"modal.down", "modal.up", "modal.key"})) << "outside the modal view: nobody";

    EXPECT_TRUE(frame->setModalView(nullptr));
    EXPECT_FALSE(frame->isChild(modal));
    // Clearing the modal view detaches it without releasing it; the test still holds the only
    // reference and forgets it itself.
    EXPECT_EQ(modal->getNbReference(), 1) << "removed, not forgotten";
    EXPECT_TRUE(frame->setModalView(second));
    EXPECT_TRUE(frame->setModalView(nullptr));
    second->forget();
    modal->forget();
}

// The stack frame is remembered so its reference count never deletes it; each type maps to a
// system cursor, and kCursorCopy, kCursorDefault and an unknown type all restore the cursor that
// was current before.
TEST(CFrameCursor, TypesMapToSystemCursorsAndCopyRestoresTheFirst)
{
    CFrame frame(CRect(0, 0, 10, 10), nullptr, nullptr);
    frame.remember();
    HCURSOR original = LoadCursorW(nullptr, IDC_IBEAM);
    SetCursor(original);
    struct Case {
        CCursorType type;
        LPCWSTR id;
    };
    const Case cases[] = {
        {kCursorWait, IDC_WAIT},       {kCursorHSize, IDC_SIZEWE},      {kCursorVSize, IDC_SIZENS},
        {kCursorSizeAll, IDC_SIZEALL}, {kCursorNESWSize, IDC_SIZENESW}, {kCursorNWSESize, IDC_SIZENWSE},
        {kCursorNotAllowed, IDC_NO},   {kCursorHand, IDC_HAND},         {kCursorCopy, nullptr},
        {kCursorDefault, nullptr},     {CCursorType(15), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        frame.setCursor(c.type);
        EXPECT_EQ(GetCursor(), c.id ? LoadCursorW(nullptr, c.id) : original);
    }
}

TEST(CFrameSize, ResizesTheHostWindowsAroundIt)
{
    HostWindow host(200, 150);
    auto* frame = new CFrame(CRect(0, 0, 200, 150), host.hwnd, nullptr);
    HWND hwnd = static_cast<HWND>(frame->getWindowHandle());
    // Asking for the current size changes nothing and returns false.
    EXPECT_FALSE(frame->setSize(200, 150)) << "unchanged";
    EXPECT_TRUE(frame->setSize(260, 190));
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, 260);
    EXPECT_EQ(r.bottom - r.top, 190);
    GetWindowRect(host.hwnd, &r);
    EXPECT_EQ(r.right - r.left, 260);
    EXPECT_EQ(r.bottom - r.top, 190);
    EXPECT_EQ(frame->getViewSize(), CRect(0, 0, 260, 190));

    CRect hostArea;
    EXPECT_TRUE(frame->getSize(hostArea));
    // getSize returns the host's window rectangle in screen coordinates, and getPosition returns
    // its top-left corner.
    EXPECT_EQ(hostArea, CRect(r.left, r.top, r.right, r.bottom)) << "a top-level host, in screen coordinates";
    long x = 0, y = 0;
    EXPECT_TRUE(frame->getPosition(x, y));
    EXPECT_EQ(CPoint(x, y), CPoint(r.left, r.top)) << "the host is the outer window";
    // setPosition is refused here.
    EXPECT_FALSE(frame->setPosition(0, 0));
    frame->forget();
}

// The host is already much larger than the frame: the frame window grows to 250, but the host
// keeps its 400 width and getViewSize stays 200 by 200.
TEST(CFrameSize, AHostWindowMuchLargerThanTheFrameStopsTheWalk)
{
    HostWindow host(400, 400);
    auto* frame = new CFrame(CRect(0, 0, 200, 200), host.hwnd, nullptr);
    EXPECT_TRUE(frame->setSize(250, 220));
    RECT r;
    GetWindowRect(static_cast<HWND>(frame->getWindowHandle()), &r);
    EXPECT_EQ(r.right - r.left, 250);
    GetWindowRect(host.hwnd, &r);
    EXPECT_EQ(r.right - r.left, 400) << "the host's own window is left alone";
    EXPECT_EQ(frame->getViewSize(), CRect(0, 0, 200, 200));
    frame->forget();
}

// A drop target that a test registers on a window before the frame can.
class SquatterTarget : public IDropTarget {
public:
    // QueryInterface adds no reference and AddRef and Release return fixed counts, since this
    // stack object is never freed through COM.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    STDMETHODIMP DragLeave() override { return S_OK; }
    STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
};

TEST_F(CFrameWindow, ARefusedDropTargetIsReleased)
{
    const int32_t before = CDropTarget::getInstanceCount();
    // Revoking drop releases the frame's drop target, as the lowered instance count shows.
    EXPECT_TRUE(frame->setDropActive(false));
    EXPECT_EQ(CDropTarget::getInstanceCount(), before - 1) << "revoking frees the target";
    SquatterTarget squatter;
    // With the squatter registered, the frame's own RegisterDragDrop fails, so setDropActive(true)
    // must report false.
    ASSERT_EQ(RegisterDragDrop(frameWindow(), &squatter), S_OK);
    EXPECT_FALSE(frame->setDropActive(true));
    EXPECT_FALSE(frame->isDropActive());
    // The count does not grow: any target made for the refused registration was released.
    EXPECT_EQ(CDropTarget::getInstanceCount(), before - 1);
    RevokeDragDrop(frameWindow());
    EXPECT_TRUE(frame->setDropActive(true));
    EXPECT_EQ(CDropTarget::getInstanceCount(), before);
}

TEST(CFrameHost, AHostWindowDestroyedFirstLeavesAQuietFrame)
{
    // The class name and the instance count are captured before the host goes, to check that
    // cleanup still happens.
    const int32_t targets = CDropTarget::getInstanceCount();
    auto* host = new HostWindow(100, 100);
    auto* frame = new CFrame(CRect(0, 0, 100, 100), host->hwnd, nullptr);
    frame->addView(new RecordingView(CRect(0, 0, 50, 50), "view"));
    const std::wstring className = CFrame::getWindowClassName();
    delete host;

    EXPECT_FALSE(frame->isOpen());
    EXPECT_EQ(frame->getSystemWindow(), nullptr);
    EXPECT_EQ(frame->getWindowHandle(), nullptr);
    EXPECT_FALSE(frame->isDropActive());
    EXPECT_EQ(CDropTarget::getInstanceCount(), targets) << "the drop target went with the window";
    // Clearing the last error first lets the check below show that none of these calls touched a
    // dead window handle.
    SetLastError(0);
    EXPECT_FALSE(frame->setSize(120, 120));
    CRect area;
    EXPECT_FALSE(frame->getSize(area));
    long x = 0, y = 0;
    EXPECT_FALSE(frame->getPosition(x, y));
    EXPECT_FALSE(frame->setDropActive(true));
    frame->invalid();
    frame->idle();
    CPoint where;
    frame->getCurrentLocation(where);
    EXPECT_EQ(GetLastError(), 0u) << "no call on a dead window";
    frame->forget();
    // Forgetting a frame whose window is already gone still unregisters the class.
    EXPECT_FALSE(windowClassExists(className.c_str())) << "unregistered all the same";
}

TEST(CFrameEditor, ForwardsToTheEditor)
{
    struct Editor : VSTGUIEditorInterface {
        void doIdleStuff() override { ++idles; }
        long getKnobMode() const override { return 2; }
        void beginEdit(long index) override { edits.push_back(index); }
        // endEdit records the negated index, so one vector checks both the order and the kind of
        // each call.
        void endEdit(long index) override { edits.push_back(-index); }
        int idles = 0;
        std::vector<long> edits;
    } editor;
    CFrame frame(CRect(0, 0, 10, 10), nullptr, &editor);
    frame.remember();
    frame.doIdleStuff();
    frame.beginEdit(7);
    frame.endEdit(7);
    EXPECT_EQ(editor.idles, 1);
    EXPECT_EQ(frame.getKnobMode(), 2);
    EXPECT_EQ(editor.edits, (std::vector<long>{7, -7}));
    EXPECT_EQ(frame.getEditor(), &editor);
    CFrame lonely(CRect(0, 0, 10, 10), nullptr, nullptr);
    lonely.remember();
    // Without an editor, the knob mode is 0.
    EXPECT_EQ(lonely.getKnobMode(), 0);
}

// A view that closes the editor from its click: drops the frame's last reference.
class ClosingView : public CView {
public:
    // onMouseDown clears the caller's pointer before forgetting the frame; alive records that the
    // frame still had references while its window procedure was running.
    ClosingView(const CRect& size, CFrame** frame) : CView(size), frame(frame) {}
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        CFrame* last = *frame;
        *frame = nullptr;
        last->forget();
        alive = last->getNbReference() > 0; // still there while the window procedure runs
        return kMouseEventHandled;
    }
    CFrame** frame;
    bool alive = false;
};

TEST_F(CFrameWindow, AFrameReleasedDuringAMessageGoesAfterIt)
{
    // The view is remembered so it can still be read after the frame has released it.
    auto* view = new ClosingView(CRect(0, 0, 300, 200), &frame);
    view->remember(); // read after the frame is gone
    frame->addView(view);
    HWND hwnd = frameWindow();
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, clientPosition(10, 10));
    EXPECT_TRUE(view->alive);
    EXPECT_EQ(frame, nullptr);
    // The frame and its window are destroyed only after the message returns, and the view is
    // detached; frame is null, so the fixture destructor skips forget().
    EXPECT_FALSE(IsWindow(hwnd)) << "destroyed once the message was handled";
    EXPECT_FALSE(view->isAttached());
    view->forget();
}

TEST_F(CFrameWindow, InvalidateMarksTheOverlappingChildrenDirty)
{
    RecordingView* a = addRecorder(CRect(0, 0, 50, 50), "a");
    RecordingView* b = addRecorder(CRect(100, 100, 150, 150), "b");
    a->setDirty(false);
    b->setDirty(false);
    // The rectangle's corner (50, 50) only touches a's edge, which still counts as overlap; b
    // starts at 100 and stays clean.
    frame->invalidate(CRect(50, 50, 60, 60));
    EXPECT_TRUE(a->isDirty()) << "touching edges count";
    EXPECT_FALSE(b->isDirty());
    // Once the frame is marked closed, idle returns false.
    frame->setOpenFlag(false);
    EXPECT_FALSE(frame->idle());
}

} // namespace
