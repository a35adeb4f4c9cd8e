/*
 * Implements the base view of the GUI tree: painting its background bitmap, tracking its dirty
 * flag, hit testing its mouseable area and passing repaint requests up to its parent or frame.
 * attached and removed set the parent and frame pointers that invalidRect, getVisibleSize,
 * coordinate conversion and getEditor all depend on. Coordinate and visibility questions go to the
 * parent through isTypeOf ("CViewContainer").
 */
#include "vstgui/CView.h"

#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"
#include "vstgui/CViewContainer.h"

#include <cstring>

namespace {

// Recognises containers by name through the virtual isTypeOf, so a subclass that answers
// "CViewContainer" there is treated as a container.
CViewContainer* asContainer(CView* view)
{
    return view && view->isTypeOf("CViewContainer") ? static_cast<CViewContainer*>(view) : nullptr;
}

} // namespace

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

// The copy is detached with no parent or frame, and always visible. It shares the background
// bitmap, so it takes its own reference to match the forget in the destructor.
CView::CView(const CView& other)
    : CBaseObject(other), size(other.size), mouseableArea(other.mouseableArea), bMouseEnabled(other.bMouseEnabled),
      bTransparencyEnabled(other.bTransparencyEnabled), bWantsFocus(other.bWantsFocus), bVisible(true),
      autosizeFlags(other.autosizeFlags), pBackground(other.pBackground)
{
    if (pBackground)
        pBackground->remember();
}

CView::~CView()
{
    if (pBackground)
        pBackground->forget();
}

// Fills the view's own rectangle, which is in parent coordinates, with the bitmap's top-left
// corner (offset 0,0).
void CView::draw(CDrawContext* pContext)
{
    if (pBackground) {
        if (bTransparencyEnabled)
            pBackground->drawTransparent(pContext, size, CPoint(0, 0));
        else
            pBackground->draw(pContext, size, CPoint(0, 0));
    }
    setDirty(false);
}

void CView::drawRect(CDrawContext* pContext, const CRect& updateRect)
{
    draw(pContext);
}

bool CView::checkUpdate(const CRect& updateRect) const
{
    return updateRect.rectOverlap(size);
}

// A detached or hidden view asks for no repaint. rect goes up unchanged, in the parent's
// coordinates, where a container's invalidRect offsets and clips it further.
void CView::invalidRect(const CRect rect)
{
    if (!bIsAttached || !bVisible)
        return;
    if (pParentView)
        pParentView->invalidRect(rect);
    else if (pParentFrame)
        static_cast<CView*>(pParentFrame)->invalidRect(rect);
}

// The dirty flag is cleared because the repaint is requested directly, for the whole size in
// parent coordinates.
void CView::invalid()
{
    setDirty(false);
    invalidRect(size);
}

// Marks dirty only on a real change. Setting the same state twice leaves the flag alone.
void CView::setVisible(bool state)
{
    if (bVisible != state) {
        bVisible = state;
        setDirty();
    }
}

CMouseEventResult CView::onMouseDown(CPoint& where, const long& buttons)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseUp(CPoint& where, const long& buttons)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseMoved(CPoint& where, const long& buttons)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseEntered(CPoint& where, const long& buttons)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseExited(CPoint& where, const long& buttons)
{
    return kMouseEventNotImplemented;
}

// All four edges count, so an area (0, 0, 10, 10) hits the point (10, 10) but not (11, 10).
bool CView::hitTest(const CPoint& where, const long buttons)
{
    return where.h >= mouseableArea.left && where.h <= mouseableArea.right && where.v >= mouseableArea.top &&
           where.v <= mouseableArea.bottom;
}

bool CView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons)
{
    // A horizontal distance of 2 reaches the two-argument handler as -2.
    if (axis == kMouseWheelAxisX)
        return onWheel(where, -distance, buttons);
    return onWheel(where, distance, buttons);
}

bool CView::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    return false;
}

CRect& CView::getMouseableArea(CRect& rect) const
{
    rect = mouseableArea;
    return rect;
}

// Only the drawing rectangle changes. The mouseable area keeps its old value unless the caller
// sets it.
void CView::setViewSize(const CRect& rect, bool invalid)
{
    size = rect;
    if (invalid)
        setDirty();
}

CRect& CView::getViewSize(CRect& rect) const
{
    rect = size;
    return rect;
}

// A plain view clips nothing itself. It asks the enclosing container to clip its size, or the
// frame when the parent is no container.
CRect CView::getVisibleSize() const
{
    if (CViewContainer* parent = asContainer(pParentView))
        return parent->getVisibleSize(size);
    if (pParentFrame)
        return pParentFrame->getVisibleSize(size);
    return CRect();
}

CPoint& CView::frameToLocal(CPoint& point) const
{
    // A plain view adds no origin of its own, so it converts through its parent container alone
    // and returns the point unchanged without one.
    if (CViewContainer* parent = asContainer(pParentView))
        return parent->frameToLocal(point);
    return point;
}

CPoint& CView::localToFrame(CPoint& point) const
{
    if (CViewContainer* parent = asContainer(pParentView))
        return parent->localToFrame(point);
    return point;
}

void CView::setBackground(CBitmap* background)
{
    // Remembering before forgetting keeps the bitmap alive when the same bitmap is set again.
    if (background)
        background->remember();
    if (pBackground)
        pBackground->forget();
    pBackground = background;
    setDirty();
}

bool CView::removed(CView* parent)
{
    // Refusing a second call means each removed is paired with exactly one successful attached.
    if (!bIsAttached)
        return false;
    pParentView = nullptr;
    pParentFrame = nullptr;
    bIsAttached = false;
    return true;
}

bool CView::attached(CView* parent)
{
    if (bIsAttached)
        return false;
    pParentView = parent;
    // The frame comes from the parent, so a parent must already know its frame when it attaches
    // its children.
    pParentFrame = parent ? parent->getFrame() : nullptr;
    bIsAttached = true;
    return true;
}

VSTGUIEditorInterface* CView::getEditor() const
{
    return pParentFrame ? pParentFrame->getEditor() : nullptr;
}

bool CView::isTypeOf(const char* className) const
{
    // Matches only the exact name "CView". Subclasses add their own names and fall back to this
    // one.
    return className && std::strcmp(className, "CView") == 0;
}

CView* CView::newCopy() const
{
    return new CView(*this);
}
