// Event dispatch and keyboard focus of CViewContainer: mouse, wheel, key
// and drag events go to the children from the last added (topmost) down.
#include "vstgui/CViewContainer.h"

#include "vstgui/CControl.h"
#include "vstgui/CFrame.h"

namespace {

// Gives the view back as a container only when its type check names CViewContainer; null and any
// other view give null, so callers can descend into nested containers with one test.
CViewContainer* asContainer(CView* view)
{
    return view && view->isTypeOf("CViewContainer") ? static_cast<CViewContainer*>(view) : nullptr;
}

} // namespace

// ---- events

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons)
{
    // Walks from pLastView back through pPrevious, so a child added later over an earlier one gets
    // the click first; only the first child that is visible, mouse-enabled and hit is ever tried.
    for (CCView* node = pLastView; node; node = node->pPrevious) {
        CView* view = node->pView;
        CPoint local(where);
        // The point arrives in the parent's coordinates and is moved into the children's, e.g.
        // (120, 50) in a container whose size starts at (100, 40) becomes (20, 10).
        local.offset(-size.left, -size.top);
        if (!view->isVisible() || !view->getMouseEnabled() || !view->hitTest(local, buttons))
            continue;
        // Right button or a modifier: the control's listener may take the click first.
        if ((buttons & 0xFF) > 7 && view->isTypeOf("CControl")) {
            // kLButton alone masks to 2 and skips the listener; kLButton | kShift masks to 18,
            // which is over 7, so the listener is asked, but only for views whose type check names
            // CControl.
            auto* control = static_cast<CControl*>(view);
            CControlListener* listener = control->getListener();
            // A nonzero answer ends the event here: the control gets no onMouseDown and
            // mouseDownView is not set.
            if (listener && listener->controlModifierClicked(control, buttons) != 0)
                return kMouseEventHandled;
        }
        const CMouseEventResult result = view->onMouseDown(local, buttons);
        // Only a fully handled press captures the child for the moves and release that follow; any
        // other result is passed up without capturing.
        if (result == kMouseEventHandled)
            mouseDownView = view;
        // Even an unhandled result returns here, so children below the hit one are never tried.
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const long& buttons)
{
    if (!mouseDownView)
        return kMouseEventNotHandled;
    CPoint local(where);
    local.offset(-size.left, -size.top);
    CView* view = mouseDownView;
    // The capture is cleared before the child is called, so the release goes out once; the child's
    // result is ignored and the container always reports it handled.
    mouseDownView = nullptr;
    view->onMouseUp(local, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!mouseDownView)
        return kMouseEventNotHandled;
    CPoint local(where);
    local.offset(-size.left, -size.top);
    // Moves go only to the captured child; once it stops handling them the capture is dropped, and
    // the later release finds no target and returns not handled.
    if (mouseDownView->onMouseMoved(local, buttons) == kMouseEventHandled)
        return kMouseEventHandled;
    mouseDownView = nullptr;
    return kMouseEventNotHandled;
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                             const long& buttons)
{
    // The wheel goes to the child under the point as found by getViewAt; with none the event is
    // reported unhandled.
    CView* view = getViewAt(where);
    if (!view)
        return false;
    CPoint local(where);
    local.offset(-size.left, -size.top);
    return view->onWheel(local, axis, distance, buttons);
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    // The form without an axis treats the distance as vertical scrolling.
    return onWheel(where, kMouseWheelAxisY, distance, buttons);
}

long CViewContainer::onKeyDown(VstKeyCode& keyCode)
{
    for (CCView* node = pLastView; node; node = node->pPrevious) {
        // Keys are offered to every child, topmost first, regardless of position; -1 means not
        // handled, and the first other value ends the search and is returned.
        const long result = node->pView->onKeyDown(keyCode);
        if (result != -1)
            return result;
    }
    return -1;
}

long CViewContainer::onKeyUp(VstKeyCode& keyCode)
{
    for (CCView* node = pLastView; node; node = node->pPrevious) {
        const long result = node->pView->onKeyUp(keyCode);
        if (result != -1)
            return result;
    }
    return -1;
}

bool CViewContainer::onDrop(CDragContainer* drag, const CPoint& where)
{
    // All drag events are ignored while the container has no parent frame.
    if (!pParentFrame)
        return false;
    CPoint local(where);
    local.offset(-size.left, -size.top);
    CView* view = getViewAt(where);
    // When the drop lands on a different child from the one the drag moves tracked, the old one is
    // told the drag left before the new one gets the drop.
    if (view != currentDragView) {
        if (currentDragView)
            currentDragView->onDragLeave(drag, local);
        currentDragView = view;
    }
    bool result = false;
    if (currentDragView) {
        result = currentDragView->onDrop(drag, local);
        // After the drop its target also gets onDragLeave, and the tracking is cleared so the next
        // drag starts with no child.
        currentDragView->onDragLeave(drag, local);
    }
    currentDragView = nullptr;
    return result;
}

void CViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    if (!pParentFrame)
        return;
    CPoint local(where);
    local.offset(-size.left, -size.top);
    // A child still tracked from earlier gets onDragLeave before the child under the point is
    // entered.
    if (currentDragView)
        currentDragView->onDragLeave(drag, local);
    currentDragView = getViewAt(where);
    if (currentDragView)
        currentDragView->onDragEnter(drag, local);
}

void CViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where)
{
    if (!pParentFrame)
        return;
    CPoint local(where);
    local.offset(-size.left, -size.top);
    if (currentDragView)
        currentDragView->onDragLeave(drag, local);
    currentDragView = nullptr;
}

void CViewContainer::onDragMove(CDragContainer* drag, const CPoint& where)
{
    if (!pParentFrame)
        return;
    CPoint local(where);
    local.offset(-size.left, -size.top);
    CView* view = getViewAt(where);
    // Crossing to another child sends leave to the old and enter to the new; moves go only to a
    // child already tracked, so the first move over a child produces just its enter.
    if (view != currentDragView) {
        if (currentDragView)
            currentDragView->onDragLeave(drag, local);
        if (view)
            view->onDragEnter(drag, local);
        currentDragView = view;
    } else if (currentDragView) {
        currentDragView->onDragMove(drag, local);
    }
}

// ---- focus

void CViewContainer::looseFocus()
{
    // Focus loss and gain are passed to every child in insertion order, not only to a focused one.
    for (CCView* node = pFirstView; node; node = node->pNext)
        node->pView->looseFocus();
}

void CViewContainer::takeFocus()
{
    for (CCView* node = pFirstView; node; node = node->pNext)
        node->pView->takeFocus();
}

bool CViewContainer::advanceNextFocusView(CView* oldFocus, bool reverse)
{
    if (!pParentFrame)
        return false;
    // With no old focus the search starts at the first child in the chosen direction; otherwise
    // children are skipped up to and including oldFocus.
    bool foundOld = oldFocus == nullptr;
    for (CCView* node = reverse ? pLastView : pFirstView; node; node = reverse ? node->pPrevious : node->pNext) {
        CView* view = node->pView;
        if (!foundOld) {
            foundOld = view == oldFocus;
            continue;
        }
        // The first later child that wants focus becomes the frame's focus view; a container that
        // does not want focus is searched from its own first child, or its last in reverse.
        if (view->wantsFocus()) {
            pParentFrame->setFocusView(view);
            view->takeFocus();
            return true;
        }
        if (CViewContainer* container = asContainer(view))
            if (container->advanceNextFocusView(nullptr, reverse))
                return true;
    }
    // False when no child after oldFocus takes focus, and also when oldFocus is not one of this
    // container's direct children.
    return false;
}
