// The root of every view tree and the editor's window. CFrame owns a Win32
// child window inside the host's window, turns its messages into the
// framework's paint, mouse, wheel and leave calls, and keeps the frame-wide
// state: focus, modal and mouse-over views, the editor, the drop target and,
// on old systems, a back buffer. A frame built without a parent window has
// no window of its own and never paints by itself.
//
// CFrame.cpp holds the view-tree side, CFrameWindow.cpp the Win32 side.
#pragma once

#include "vstgui/CViewContainer.h"
#include "vstgui/OleSession.h"
#include "vstgui/VSTGUIEditorInterface.h"

#include <cstdint>

class CDropTarget;
class CDrawContext;
class COffscreenContext;

// Told of the mouse entering, leaving and moving over the frame's views.
class IMouseObserver {
public:
    virtual ~IMouseObserver() = default;
    virtual void onMouseEntered(CView* view, CFrame* frame) = 0;
    virtual void onMouseExited(CView* view, CFrame* frame) = 0;
    virtual CMouseEventResult onMouseMoved(CFrame* frame, const CPoint& where) { return kMouseEventNotHandled; }
    virtual CMouseEventResult onMouseDown(CFrame* frame, const CPoint& where) { return kMouseEventNotHandled; }
};

class CFrame : public CViewContainer {
public:
    // A frame over `size` with its window inside pSystemWindow (the host's HWND);
    // windowless when pSystemWindow is null.
    CFrame(const CRect& size, void* pSystemWindow, VSTGUIEditorInterface* pEditor);
    ~CFrame() override;
    CFrame(const CFrame&) = delete;

    // False once the window was destroyed.
    virtual bool isOpen() const { return bOpenFlag; }
    // Repaints the dirty views (while open).
    virtual bool idle();
    // The editor's paced idle, keeping the host alive during long mouse tracking.
    virtual void doIdleStuff();
    // Milliseconds since the system started (wrapping).
    virtual unsigned long getTicks() const;
    virtual long getKnobMode() const;
    // Not supported: false.
    virtual bool setPosition(long x, long y);
    // Top-left of the outer window in its parent's client coordinates; false when not open.
    virtual bool getPosition(long& x, long& y) const;
    // Resizes the frame window and the host's windows around it; see CFrameWindow.cpp.
    virtual bool setSize(long width, long height);
    virtual bool getSize(CRect* pSize) const;
    // The rectangle of the host window that holds the frame; false when not open.
    virtual bool getSize(CRect& size) const;
    // The view that takes all mouse and key input; a second one is refused.
    virtual bool setModalView(CView* pView);
    virtual CView* getModalView() const { return pModalView; }
    virtual void beginEdit(long index);
    virtual void endEdit(long index);
    // The mouse position relative to the frame window.
    virtual bool getCurrentLocation(CPoint& where);
    // The buttons and modifiers held now, as CButton bits.
    virtual long getCurrentMouseButtons() const;
    virtual void setCursor(CCursorType type);
    // Moves the keyboard focus, telling the old and new views' parents.
    virtual void setFocusView(CView* pView);
    virtual CView* getFocusView() const { return pFocusView; }
    // Forgets every frame-wide pointer to the view or to a view inside it.
    virtual void onViewRemoved(CView* pView);
    // Registers (or revokes) the window's drop target; false without a window.
    virtual bool setDropActive(bool val);
    virtual bool isDropActive() const { return bDropActive; }
    virtual void setOpenFlag(bool val) { bOpenFlag = val; }
    virtual bool getOpenFlag() const { return bOpenFlag; }
    // Marks every direct child overlapping `rect` dirty.
    virtual void invalidate(const CRect& rect);
    virtual IMouseObserver* getMouseObserver() const { return pMouseObserver; }
    virtual void setMouseObserver(IMouseObserver* observer) { pMouseObserver = observer; }

    void draw(CDrawContext* pContext) override;
    void drawRect(CDrawContext* pContext, const CRect& updateRect) override;
    void invalidRect(const CRect rect) override;
    void invalid() override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;
    void setViewSize(const CRect& rect, bool invalid = true) override;
    VSTGUIEditorInterface* getEditor() const override { return pEditor; }
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return nullptr; }
    bool removeView(CView* pView, const bool& withForget = true) override;
    bool removeAll(const bool& withForget = true) override;
    bool advanceNextFocusView(CView* oldFocus, bool reverse = false) override;

    // A context for drawing into the window (the frame's own when set); the caller forgets it.
    CDrawContext* createDrawContext();
    // The back buffer that paints go through on systems before version 6; null from version 6 on.
    COffscreenContext* getBackBuffer();
    bool isFirstDraw() const { return bFirstDraw; }

    // The host's parent window (HWND), null once it was destroyed.
    void* getSystemWindow() const { return pSystemWindow; }
    // The frame's own child window (HWND), null when windowless or destroyed.
    void* getWindowHandle() const { return pHwnd; }
    // The window class all frames of this module share; empty while none exists.
    static const wchar_t* getWindowClassName();
    // The system's major version as the frames see it.
    static uint32_t getSystemMajorVersion();
    // For tests: frames made afterwards behave as on this major version (0: the real one).
    static void overrideSystemMajorVersion(uint32_t major);
    // Dispatches at most one pending paint message of the calling thread.
    static void dispatchPendingPaint();
    // The system's double-click time in milliseconds.
    static int32_t getDoubleClickTime();

    // The window procedure's side: handles one message; false leaves it to DefWindowProc.
    bool handleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result);

protected:
    void createWindow();
    void destroyWindow();
    bool mouseMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void wheelMessage(uintptr_t wParam, intptr_t lParam);
    void trackMouseLeave();
    void paint();
    void windowDestroyed();
    void tellObserverExited(CView* view);

    VSTGUIEditorInterface* pEditor;
    IMouseObserver* pMouseObserver = nullptr;
    void* pSystemWindow;
    CView* pModalView = nullptr;
    CView* pFocusView = nullptr;
    CView* pMouseOverView = nullptr;
    bool bFirstDraw = true;
    bool bOpenFlag = true;
    bool bDropActive = false;
    void* pHwnd = nullptr;
    CDropTarget* dropTarget = nullptr;
    COffscreenContext* backBuffer = nullptr;
    bool bMouseLeaveTracked = false;
    CDrawContext* pFrameContext = nullptr;
    void* defaultCursor = nullptr;

    OleSession oleSession;
    bool bUsesWindowClass = false;
};
