// The view-tree side of CFrame: focus, modal and mouse-over views, mouse,
// wheel and key dispatch, drawing and the editor forwarders.
#include "vstgui/CFrame.h"

#include "vstgui/CDrawContext.h"
#include "vstgui/GDIPlusGlobals.h"
#include "vstgui/VSTGUIEditorInterface.h"

#include <cstring>

namespace {

// Set while setFocusView runs, so any setFocusView call made from a looseFocus or a parent's
// notify during a focus change returns at once instead of recursing; one flag is shared by every
// frame of the process.
bool gInSetFocusView = false;

// True when `view` is `ancestor` or lies inside it.
bool isWithin(const CView* view, const CView* ancestor)
{
    // Walks up the parent chain from view; a null view gives false, so onViewRemoved also works
    // when nothing is tracked.
    for (; view; view = view->getParentView())
        if (view == ancestor)
            return true;
    return false;
}

void notifyParents(CView* view, CFrame* frame, const char* message)
{
    // Each ancestor strictly between the view and the frame is told, nearest first; the frame
    // itself is never notified.
    for (CView* parent = view->getParentView(); parent && parent != frame; parent = parent->getParentView())
        parent->notify(view, message);
}

CViewContainer* asContainer(CView* view)
{
    // Casts only after the isTypeOf check; a null view or a view that is not a container gives
    // null.
    return view && view->isTypeOf("CViewContainer") ? static_cast<CViewContainer*>(view) : nullptr;
}

CPoint toLocal(const CView* view, const CPoint& where)
{
    // Copies the point because frameToLocal converts in place; the caller's point stays in frame
    // coordinates.
    CPoint local(where);
    view->frameToLocal(local);
    return local;
}

} // namespace

// A null pSystemWindow gives a windowless frame; createWindow then makes no window.
CFrame::CFrame(const CRect& size, void* pSystemWindow, VSTGUIEditorInterface* pEditor)
    : CViewContainer(size, nullptr, nullptr), pEditor(pEditor), pSystemWindow(pSystemWindow)
{
    // The frame is its own parent frame and counts as attached, so views added to it are attached
    // at once and find the frame.
    pParentFrame = this;
    bIsAttached = true;
    // Takes a GDI+ reference before any window or drawing exists; the destructor gives it back
    // only after the window and the views are gone.
    GDIPlusGlobals::enter();
    createWindow();
}

CFrame::~CFrame()
{
    destroyWindow();
    GDIPlusGlobals::exit();
}

// ---- focus and modal view

void CFrame::setFocusView(CView* pView)
{
    // Setting the view that already has focus does nothing: no redraw, no notification.
    if (gInSetFocusView || pView == pFocusView)
        return;
    gInSetFocusView = true;
    CView* old = pFocusView;
    // The new focus is stored before anyone is told, so the parents' notify and the old view's
    // looseFocus already see the new view from getFocusView.
    pFocusView = pView;
    // Only views that want focus are redrawn and announced; any other view still becomes
    // pFocusView, silently.
    if (pFocusView && pFocusView->wantsFocus()) {
        pFocusView->setDirty();
        notifyParents(pFocusView, this, kMsgNewFocusView);
    }
    if (old) {
        if (old->wantsFocus()) {
            old->setDirty();
            notifyParents(old, this, kMsgOldFocusView);
        }
        // looseFocus reaches the old view whether or not it wants focus.
        old->looseFocus();
    }
    gInSetFocusView = false;
}

void CFrame::onViewRemoved(CView* pView)
{
    // The removed view may be the tracked view or contain it; either way the pointer is cleared,
    // and focus is dropped without looseFocus or notification.
    if (isWithin(pMouseOverView, pView))
        pMouseOverView = nullptr;
    if (isWithin(pFocusView, pView))
        pFocusView = nullptr;
}

bool CFrame::setModalView(CView* pView)
{
    // A new modal view is refused while another is set or when it already sits in a tree; null
    // clears the current one and succeeds.
    if (pView && (pModalView || pView->isAttached()))
        return false;
    // Removed without forget, so the frame does not drop the reference the caller holds.
    if (pModalView)
        removeView(pModalView, false);
    pModalView = pView;
    // The result of addView becomes the result here.
    if (pModalView)
        return addView(pModalView);
    return true;
}

bool CFrame::advanceNextFocusView(CView* oldFocus, bool reverse)
{
    // With a modal view, Tab moves only inside it: among its children when it is a container, else
    // the modal view takes focus once and any further advance returns false.
    if (pModalView) {
        if (CViewContainer* modal = asContainer(pModalView))
            return modal->advanceNextFocusView(oldFocus, reverse);
        if (pFocusView == pModalView)
            return false;
        setFocusView(pModalView);
        return true;
    }
    // Defaults to the current focus; with no focus at all the container search starts from its
    // first or last view.
    if (!oldFocus)
        oldFocus = pFocusView;
    if (!oldFocus)
        return CViewContainer::advanceNextFocusView(nullptr, reverse);
    if (isChild(oldFocus)) {
        // When the container cannot move past this child, focus is cleared and false is returned.
        if (CViewContainer::advanceNextFocusView(oldFocus, reverse))
            return true;
        setFocusView(nullptr);
        return false;
    }
    // Focus deeper down: each enclosing container in turn tries to move past the child holding the
    // focus, innermost first. Example: focus F in container B, B in the frame: B is asked to
    // advance past F; failing that, the loop stops at the frame and the frame advances past B.
    CView* child = oldFocus;
    for (CView* parent = oldFocus->getParentView(); parent && parent != this; parent = parent->getParentView()) {
        if (CViewContainer* container = asContainer(parent))
            if (container->advanceNextFocusView(child, reverse))
                return true;
        child = parent;
    }
    return CViewContainer::advanceNextFocusView(child, reverse);
}

bool CFrame::removeView(CView* pView, const bool& withForget)
{
    // Cleared before the base removal, also when removeView is called directly rather than through
    // setModalView, so pModalView never points at a removed view.
    if (pModalView == pView)
        pModalView = nullptr;
    return CViewContainer::removeView(pView, withForget);
}

bool CFrame::removeAll(const bool& withForget)
{
    pModalView = nullptr;
    return CViewContainer::removeAll(withForget);
}

// ---- mouse, wheel and keys

void CFrame::tellObserverExited(CView* view)
{
    if (pMouseObserver)
        pMouseObserver->onMouseExited(view, this);
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons)
{
    // Each press starts with no grabbing view; only a press the modal view takes sets it again
    // here.
    mouseDownView = nullptr;
    // A press anywhere first clears the keyboard focus.
    if (pFocusView)
        setFocusView(nullptr);
    // The hovered view gets an exit before the press, so the next move enters whichever view is
    // then under the mouse.
    if (pMouseOverView) {
        CPoint local = toLocal(pMouseOverView, where);
        pMouseOverView->onMouseExited(local, buttons);
        tellObserverExited(pMouseOverView);
        pMouseOverView = nullptr;
    }
    if (pMouseObserver)
        pMouseObserver->onMouseDown(this, where);
    // Without a modal view the container's own hit test and dispatch run; with one, presses
    // outside it are dropped.
    if (!pModalView)
        return CViewContainer::onMouseDown(where, buttons);
    if (!pModalView->hitTest(where, buttons))
        return kMouseEventNotHandled;
    if (pModalView->onMouseDown(where, buttons) != kMouseEventHandled)
        return kMouseEventNotHandled;
    // Remembered so that onMouseMoved passes the buttons on to the hovered view and onWheel
    // ignores the wheel while the press lasts.
    mouseDownView = pModalView;
    return kMouseEventHandled;
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons)
{
    // Passed straight on; mouseDownView is left as it is.
    return CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons)
{
    // Asks for WM_MOUSELEAVE once per entry into the window; onMouseExited clears the flag so the
    // next move asks again.
    if (!bMouseLeaveTracked)
        trackMouseLeave();
    if (pMouseObserver)
        pMouseObserver->onMouseMoved(this, where);
    // A modal view takes every move, and the hover tracking below does not run.
    if (pModalView)
        return pModalView->onMouseMoved(where, buttons);
    const CMouseEventResult result = CViewContainer::onMouseMoved(where, buttons);
    // When the container handles the move, the hover state stays unchanged.
    if (result != kMouseEventNotHandled)
        return result;
    CView* view = getViewAt(where, true);
    if (view == pMouseOverView) {
        if (!pMouseOverView)
            return kMouseEventNotHandled;
        CPoint local = toLocal(pMouseOverView, where);
        // Same view as before: it gets a plain move, with buttons only while a press from
        // onMouseDown lasts, else 0.
        return pMouseOverView->onMouseMoved(local, mouseDownView ? buttons : 0);
    }
    // A different view: the old one gets an exit and the new one an enter, the observer hearing of
    // each. Example: moving from a knob onto empty background gives the knob its exit, leaves
    // pMouseOverView null and returns handled.
    if (pMouseOverView) {
        CPoint local = toLocal(pMouseOverView, where);
        pMouseOverView->onMouseExited(local, buttons);
        tellObserverExited(pMouseOverView);
    }
    pMouseOverView = nullptr;
    if (!view)
        return kMouseEventHandled;
    CPoint local = toLocal(view, where);
    view->onMouseEntered(local, buttons);
    pMouseOverView = view;
    if (pMouseObserver)
        pMouseObserver->onMouseEntered(view, this);
    return kMouseEventHandled;
}

CMouseEventResult CFrame::onMouseExited(CPoint& where, const long& buttons)
{
    if (pMouseOverView) {
        CPoint local = toLocal(pMouseOverView, where);
        pMouseOverView->onMouseExited(local, buttons);
        tellObserverExited(pMouseOverView);
    }
    pMouseOverView = nullptr;
    // The next move asks for leave tracking again.
    bMouseLeaveTracked = false;
    return kMouseEventHandled;
}

bool CFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons)
{
    if (mouseDownView)
        return false; // a drag is in progress
    // A modal view takes every wheel event wherever the mouse is; otherwise the view under the
    // mouse gets it, with where still in frame coordinates.
    CView* view = pModalView ? pModalView : getViewAt(where, false);
    return view ? view->onWheel(where, axis, distance, buttons) : false;
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    // The form without an axis is the vertical wheel.
    return onWheel(where, kMouseWheelAxisY, distance, buttons);
}

long CFrame::onKeyDown(VstKeyCode& keyCode)
{
    // -1 means not handled: the focus view goes first, then the modal view, then Tab handling.
    long result = pFocusView ? pFocusView->onKeyDown(keyCode) : -1;
    if (result == -1 && pModalView)
        result = pModalView->onKeyDown(keyCode);
    if (result == -1 && keyCode.virt == VKEY_TAB)
        result = advanceNextFocusView(pFocusView, (keyCode.modifier & MODIFIER_SHIFT) != 0) ? 1 : -1;
    return result;
}

long CFrame::onKeyUp(VstKeyCode& keyCode)
{
    // Key up has no Tab handling.
    long result = pFocusView ? pFocusView->onKeyUp(keyCode) : -1;
    if (result == -1 && pModalView)
        result = pModalView->onKeyUp(keyCode);
    return result;
}

// ---- drawing

void CFrame::draw(CDrawContext* pContext)
{
    drawRect(pContext, size);
}

void CFrame::drawRect(CDrawContext* pContext, const CRect& updateRect)
{
    // Cleared on the first call, even when nothing ends up drawn; isFirstDraw reads it.
    bFirstDraw = false;
    CDrawContext* context = pContext;
    // A borrowed context is remembered so the forget at the end balances it; a context made here
    // starts with one reference, and that forget frees it.
    if (context)
        context->remember();
    else
        context = createDrawContext();
    if (!context)
        return;
    // Clips to the part of the update rectangle inside the current clip and restores the old clip
    // afterwards, so the caller's context comes back unchanged.
    CRect oldClip;
    context->getClipRect(oldClip);
    CRect newClip(updateRect);
    newClip.bound(oldClip);
    context->setClipRect(newClip);
    // An empty update rectangle draws nothing, yet the clip is still set and restored.
    if (updateRect.width() > 0 && updateRect.height() > 0)
        CViewContainer::drawRect(context, updateRect);
    context->setClipRect(oldClip);
    context->forget();
}

void CFrame::invalid()
{
    invalidRect(size);
    // The whole window is invalidated, so the frame's own dirty mark is no longer needed.
    bDirty = false;
}

void CFrame::invalidate(const CRect& rect)
{
    // Only direct children are tested; a child that overlaps only partly is marked dirty whole.
    for (CCView* node = pFirstView; node; node = node->pNext)
        if (node->pView->getViewSize().rectOverlap(rect))
            node->pView->setDirty(true);
}

bool CFrame::idle()
{
    // After WM_DESTROY the open flag is false and idle draws nothing.
    if (!bOpenFlag)
        return false;
    return invalidateDirtyViews();
}

void CFrame::setViewSize(const CRect& rect, bool invalid)
{
    CViewContainer::setViewSize(rect, invalid);
}

// ---- the editor

void CFrame::doIdleStuff()
{
    if (pEditor)
        pEditor->doIdleStuff();
}

long CFrame::getKnobMode() const
{
    // 0 when there is no editor.
    return pEditor ? pEditor->getKnobMode() : 0;
}

void CFrame::beginEdit(long index)
{
    if (pEditor)
        pEditor->beginEdit(index);
}

void CFrame::endEdit(long index)
{
    if (pEditor)
        pEditor->endEdit(index);
}

bool CFrame::isTypeOf(const char* className) const
{
    // A null className gets only the base test; "CFrame" matches here, and any other name is
    // passed to the base chain, so a frame is also a CViewContainer.
    return (className && std::strcmp(className, "CFrame") == 0) || CViewContainer::isTypeOf(className);
}
