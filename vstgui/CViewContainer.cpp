/*
 * Implements a view that owns an ordered, doubly linked list of child views, each held by a CCView
 * node that keeps a reference on it. The list order is both the paint order (first to last) and
 * the reverse of the hit order (last child on top). Drawing shifts the context offset, or renders
 * into an offscreen buffer, so children draw in container coordinates. Repaint requests from
 * children are offset into parent coordinates and clipped on their way to the frame. Attaching and
 * removing walk down the list so the whole subtree shares one frame pointer. Resizing moves
 * children by their autosize flags, or tiles them in columns and rows.
 */
#include "vstgui/CViewContainer.h"

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"

#include <cstring>

namespace {

// The same inclusive-edge test as CView::hitTest, applied to a child's mouseable area.
bool insideInclusive(const CRect& r, const CPoint& p)
{
    return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom;
}

CViewContainer* asContainer(CView* view)
{
    return view && view->isTypeOf("CViewContainer") ? static_cast<CViewContainer*>(view) : nullptr;
}

} // namespace

CViewContainer::CCView::CCView(CView* view, CCView* previous) : pView(view), pPrevious(previous)
{
    // The node's reference is dropped again in the destructor, when removeView deletes the node.
    pView->remember();
}

CViewContainer::CCView::~CCView()
{
    pView->forget();
}

CViewContainer::CViewContainer(const CRect& size, CFrame* pParent, CBitmap* pBackground) : CView(size)
{
    // A container can be built directly on a frame, before it is attached.
    pParentFrame = pParent;
    if (pBackground)
        setBackground(pBackground);
    // setBackground marks the view dirty, so a new container starts clean.
    setDirty(false);
}

CViewContainer::CViewContainer(const CViewContainer& other)
    : CView(other), backgroundColor(other.backgroundColor), backgroundOffset(other.backgroundOffset),
      bDrawInOffscreen(other.bDrawInOffscreen)
{
    // Deep copy: each child is copied through its virtual newCopy. The copy is detached, so
    // attachNewChild does nothing here.
    for (CCView* node = other.pFirstView; node; node = node->pNext)
        addView(node->pView->newCopy());
}

CViewContainer::~CViewContainer()
{
    // Releases every child (the list reference and one more each) before the offscreen buffer
    // goes.
    removeAll(true);
    dropOffscreenContext();
}

void CViewContainer::makeOffscreenContext()
{
    // The buffer matches the container's current width and height, so setViewSize rebuilds it
    // after a resize.
    pOffscreenContext = new COffscreenContext(pParentFrame, size.width(), size.height(), kBlackCColor);
}

void CViewContainer::dropOffscreenContext()
{
    if (pOffscreenContext)
        pOffscreenContext->forget();
    pOffscreenContext = nullptr;
}

// ---- child list

void CViewContainer::linkNode(CCView* node, CCView* before)
{
    // A null `before` appends the node as the new last, topmost child. Otherwise the node goes
    // just before `before`, becoming first when `before` was first.
    if (!before) {
        node->pPrevious = pLastView;
        node->pNext = nullptr;
        if (pLastView)
            pLastView->pNext = node;
        else
            pFirstView = node;
        pLastView = node;
        return;
    }
    node->pNext = before;
    node->pPrevious = before->pPrevious;
    if (before->pPrevious)
        before->pPrevious->pNext = node;
    else
        pFirstView = node;
    before->pPrevious = node;
}

bool CViewContainer::addView(CView* pView)
{
    // An already attached view is refused, so a view cannot belong to two attached containers.
    if (!pView || pView->isAttached())
        return false;
    linkNode(new CCView(pView, nullptr), nullptr);
    attachNewChild(pView);
    return true;
}

bool CViewContainer::addView(CView* pView, CView* pBefore)
{
    if (!pView || pView->isAttached())
        return false;
    // Before the named child; before the last child when it is not one of ours.
    CCView* before = pLastView;
    for (CCView* node = pFirstView; node; node = node->pNext) {
        if (node->pView == pBefore) {
            before = node;
            break;
        }
    }
    // When pBefore is not found, before stays pLastView, so the view lands before the current last
    // child. In an empty list before is null and the view is appended.
    linkNode(new CCView(pView, nullptr), before);
    attachNewChild(pView);
    return true;
}

void CViewContainer::attachNewChild(CView* pView)
{
    // While the container is detached the child stays detached too. The container's own attached
    // later attaches every child.
    if (bIsAttached) {
        pView->attached(this);
        // Attached first, because CView::invalidRect ignores a detached view.
        pView->invalid();
    }
}

bool CViewContainer::addView(CView* pView, CRect& mouseableArea, bool mouseEnabled)
{
    // The mouse settings are applied only after a successful add, so a refused view keeps its own.
    if (!addView(pView))
        return false;
    pView->setMouseEnabled(mouseEnabled);
    pView->setMouseableArea(mouseableArea);
    return true;
}

bool CViewContainer::removeView(CView* pView, const bool& withForget)
{
    CCView* node = pFirstView;
    while (node && node->pView != pView)
        node = node->pNext;
    if (!node)
        return false;

    // Repaint happens while the child is still attached, since a detached view requests no
    // repaint.
    pView->invalid();
    if (pParentFrame)
        pParentFrame->onViewRemoved(pView);
    if (bIsAttached)
        pView->removed(this);
    // The tracked mouse and drag views are cleared so no pointer to a view that may be freed is
    // kept.
    if (mouseDownView == pView)
        mouseDownView = nullptr;
    if (currentDragView == pView)
        currentDragView = nullptr;
    // With withForget the child loses two references: this one, and the node's when the node is
    // deleted below.
    if (withForget)
        pView->forget();

    if (node->pPrevious)
        node->pPrevious->pNext = node->pNext;
    else
        pFirstView = node->pNext;
    if (node->pNext)
        node->pNext->pPrevious = node->pPrevious;
    else
        pLastView = node->pPrevious;
    delete node;
    return true;
}

bool CViewContainer::removeAll(const bool& withForget)
{
    // Each removeView unlinks the current first node, so the loop ends when the list is empty.
    while (pFirstView)
        removeView(pFirstView->pView, withForget);
    return true;
}

bool CViewContainer::isChild(CView* pView) const
{
    for (CCView* node = pFirstView; node; node = node->pNext)
        if (node->pView == pView)
            return true;
    return false;
}

long CViewContainer::getNbViews() const
{
    // Counts by walking the list, so this costs one step per child.
    long count = 0;
    for (CCView* node = pFirstView; node; node = node->pNext)
        ++count;
    return count;
}

CView* CViewContainer::getView(long index) const
{
    long i = 0;
    // A negative or too-large index falls through to null. Index 0 is the first, bottom-most
    // child.
    for (CCView* node = pFirstView; node; node = node->pNext, ++i)
        if (i == index)
            return node->pView;
    return nullptr;
}

// ---- lookup

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    // Answers nothing for a container without a frame or one that is hidden. `where` is in parent
    // coordinates and is made local by subtracting the container's origin.
    if (!pParentFrame || !bVisible)
        return nullptr;
    CPoint local(where);
    local.offset(-size.left, -size.top);
    // Walks from the last child, so the topmost visible child whose mouseable area holds the point
    // wins.
    for (CCView* node = pLastView; node; node = node->pPrevious) {
        CView* view = node->pView;
        if (!view->isVisible() || !insideInclusive(view->getMouseableArea(), local))
            continue;
        // With deep, a hit container takes over the search with the same local point, because the
        // point is already in that container's parent coordinates. Its answer is returned.
        if (deep)
            if (CViewContainer* container = asContainer(view))
                return container->getViewAt(local, deep);
        return view;
    }
    return nullptr;
}

CViewContainer* CViewContainer::getContainerAt(const CPoint& where, bool deep) const
{
    CPoint local(where);
    local.offset(-size.left, -size.top);
    // The topmost hit child decides. A container is returned, or descended into with deep, while
    // any other hit view stops the walk and this container is the answer.
    for (CCView* node = pLastView; node; node = node->pPrevious) {
        CView* view = node->pView;
        if (!view->isVisible() || !insideInclusive(view->getMouseableArea(), local))
            continue;
        if (CViewContainer* container = asContainer(view))
            return deep ? container->getContainerAt(local, deep) : container;
        break;
    }
    return const_cast<CViewContainer*>(this);
}

bool CViewContainer::hitTestSubViews(const CPoint& where, const long buttons)
{
    CPoint local(where);
    local.offset(-size.left, -size.top);
    // Here visibility is not checked. Each child's own hitTest decides, with the point in
    // container coordinates.
    for (CCView* node = pLastView; node; node = node->pPrevious) {
        CView* view = node->pView;
        if (view->getMouseEnabled() && view->hitTest(local, buttons))
            return true;
    }
    return false;
}

CRect CViewContainer::getVisibleSize(const CRect rect) const
{
    // The rect is moved into parent coordinates, clipped by the container's rectangle, clipped
    // further up the tree, then moved back. For a container at (10, 20, 110, 120), the rect (0, 0,
    // 200, 50) becomes (10, 20, 210, 70), then (10, 20, 110, 70), then (0, 0, 100, 50).
    CRect result(rect);
    result.offset(size.left, size.top);
    result.bound(size);
    // A container whose frame pointer is itself stops the walk here.
    if (static_cast<const CView*>(pParentFrame) == this) {
        // the frame ends the walk
    } else if (CViewContainer* parent = asContainer(pParentView)) {
        result = parent->getVisibleSize(result);
    } else if (pParentFrame) {
        result = pParentFrame->getVisibleSize(result);
    }
    result.offset(-size.left, -size.top);
    return result;
}

CPoint& CViewContainer::frameToLocal(CPoint& point) const
{
    // The container's origin is removed first, then each ancestor's. For a parent at (10, 10) and
    // this container at (5, 5) inside it, the point (20, 20) becomes (15, 15), then (5, 5).
    point.offset(-size.left, -size.top);
    if (CViewContainer* parent = asContainer(pParentView))
        return parent->frameToLocal(point);
    return point;
}

CPoint& CViewContainer::localToFrame(CPoint& point) const
{
    point.offset(size.left, size.top);
    if (CViewContainer* parent = asContainer(pParentView))
        return parent->localToFrame(point);
    return point;
}

bool CViewContainer::isTypeOf(const char* className) const
{
    // Accepts both "CViewContainer" and "CView", so asContainer and CView-level checks both
    // succeed.
    return (className && std::strcmp(className, "CViewContainer") == 0) || CView::isTypeOf(className);
}

CMessageResult CViewContainer::notify(CBaseObject* sender, const char* message)
{
    // The message is compared by pointer, so only the kMsgCheckIfViewContainer constant itself is
    // recognised, not an equal string.
    return message == kMsgCheckIfViewContainer ? kMessageNotified : kMessageUnknown;
}

CView* CViewContainer::newCopy() const
{
    return new CViewContainer(*this);
}

// ---- drawing

void CViewContainer::setBackgroundColor(const CColor color)
{
    backgroundColor = color;
    setDirty();
}

void CViewContainer::setDrawInOffscreen(bool state)
{
    bDrawInOffscreen = state;
    // Turning the buffer off frees it at once. Turning it on allocates nothing until drawRect or
    // attached needs it.
    if (!state)
        dropOffscreenContext();
}

void CViewContainer::drawBackgroundRect(CDrawContext* pContext, CRect& updateRect)
{
    // The bitmap's clip is narrowed to the update rect within the current clip, then restored. The
    // bitmap is drawn at its own size from the origin, shifted by backgroundOffset.
    if (pBackground) {
        CRect oldClip;
        pContext->getClipRect(oldClip);
        CRect newClip(updateRect);
        newClip.bound(oldClip);
        pContext->setClipRect(newClip);
        const CRect target(0, 0, pBackground->getWidth(), pBackground->getHeight());
        if (bTransparencyEnabled)
            pBackground->drawTransparent(pContext, target, backgroundOffset);
        else
            pBackground->draw(pContext, target, backgroundOffset);
        pContext->setClipRect(oldClip);
    } else if (!bTransparencyEnabled || backgroundColor.alpha != 255) {
        pContext->setFillColor(backgroundColor);
        pContext->setFrameColor(backgroundColor);
        pContext->drawRect(CRect(0, 0, size.width(), size.height()), kDrawFilled);
    }
}

void CViewContainer::draw(CDrawContext* pContext)
{
    // The container's whole rectangle, in parent coordinates, serves as the update rect.
    drawRect(pContext, size);
}

void CViewContainer::drawRect(CDrawContext* pContext, const CRect& updateRect)
{
    if (!pContext)
        return;
    if (bDrawInOffscreen && !pOffscreenContext)
        makeOffscreenContext();
    // The offscreen path is used only when the buffer exists. Otherwise the caller's context is
    // offset by the container's origin, so children draw in container coordinates.
    const bool offscreen = bDrawInOffscreen && pOffscreenContext;
    CDrawContext* pC = offscreen ? pOffscreenContext : pContext;
    const CPoint savedOffset = pContext->getOffset();
    if (!offscreen)
        pContext->setOffset(CPoint(savedOffset.h + size.left, savedOffset.v + size.top));

    // The update rect is clipped to the container in parent coordinates, then shifted to container
    // coordinates. For size (10, 10, 60, 60) and update (0, 0, 30, 30), boundedUpdate is (10, 10,
    // 30, 30) and clientRect is (0, 0, 20, 20).
    CRect boundedUpdate(updateRect);
    boundedUpdate.bound(size);
    CRect clientRect(boundedUpdate);
    clientRect.offset(-size.left, -size.top);

    CRect savedClip;
    pC->getClipRect(savedClip);
    CRect oldClip(savedClip);
    // In a buffer owned by a non-frame container, the clip limit becomes the buffer's full extent
    // instead of the context's saved clip.
    if (offscreen && static_cast<const CView*>(pParentFrame) != this)
        oldClip = CRect(0, 0, pOffscreenContext->getWidth(), pOffscreenContext->getHeight());
    CRect newClip(clientRect);
    newClip.bound(oldClip);
    pC->setClipRect(newClip);

    drawBackgroundRect(pC, clientRect);
    // Children paint first to last, so later children cover earlier ones. Each is clipped to its
    // own rectangle within the container clip and skipped when that leaves nothing.
    for (CCView* node = pFirstView; node; node = node->pNext) {
        CView* view = node->pView;
        if (!checkUpdateRect(view, clientRect))
            continue;
        CRect viewSize(view->getViewSize());
        viewSize.bound(newClip);
        if (viewSize.isEmpty())
            continue;
        pC->setClipRect(viewSize);
        view->drawRect(pC, clientRect);
    }

    // The clip is restored before the buffer is copied out, or before the caller's offset is put
    // back. The copy puts the clientRect corner of the buffer at boundedUpdate in the caller's
    // context.
    pC->setClipRect(savedClip);
    if (offscreen)
        pOffscreenContext->copyFrom(pContext, boundedUpdate, CPoint(clientRect.left, clientRect.top));
    else
        pContext->setOffset(savedOffset);
    setDirty(false);
}

bool CViewContainer::checkUpdateRect(CView* view, const CRect& rect)
{
    // A child counts only when it overlaps the rect and is visible.
    return view->checkUpdate(rect) && view->isVisible();
}

bool CViewContainer::isDirty() const
{
    if (bDirty)
        return true;
    // A dirty child counts only when its rectangle overlaps the container's extent. A child at
    // (120, 0, 140, 10) in a container 100 wide is ignored.
    const CRect local(0, 0, size.width(), size.height());
    for (CCView* node = pFirstView; node; node = node->pNext) {
        if (!node->pView->isDirty())
            continue;
        CRect r(node->pView->getViewSize());
        r.bound(local);
        if (!r.isEmpty())
            return true;
    }
    return false;
}

bool CViewContainer::invalidateDirtyViews()
{
    if (!bVisible)
        return true;
    // CView::isDirty reads only the own flag. A dirty container repaints its whole rectangle, and
    // no per-child work is needed.
    if (CView::isDirty()) {
        if (pParentView)
            pParentView->invalidRect(size);
        else if (pParentFrame)
            static_cast<CView*>(pParentFrame)->invalidRect(size);
        return true;
    }
    // Hidden or clean children are skipped. Dirty containers recurse, and other views call
    // invalid, which clears their flag.
    for (CCView* node = pFirstView; node; node = node->pNext) {
        CView* view = node->pView;
        if (!view->isDirty() || !view->isVisible())
            continue;
        if (view->notify(this, kMsgCheckIfViewContainer))
            static_cast<CViewContainer*>(view)->invalidateDirtyViews();
        else
            view->invalid();
    }
    return true;
}

void CViewContainer::invalid()
{
    if (!bVisible)
        return;
    if (pParentView)
        pParentView->invalidRect(size);
    else if (pParentFrame)
        static_cast<CView*>(pParentFrame)->invalidRect(size);
}

void CViewContainer::invalidRect(const CRect rect)
{
    if (!bVisible)
        return;
    CRect r(rect);
    // The rect moves from container to parent coordinates and is clipped to the container. For
    // size (10, 10, 60, 60), (40, 40, 80, 80) becomes (50, 50, 90, 90), then (50, 50, 60, 60). An
    // empty result asks for nothing.
    r.offset(size.left, size.top);
    r.bound(size);
    if (r.isEmpty())
        return;
    if (pParentView)
        pParentView->invalidRect(r);
    else if (pParentFrame)
        static_cast<CView*>(pParentFrame)->invalidRect(r);
}

// ---- size and attachment

void CViewContainer::setViewSize(const CRect& rect, bool invalid)
{
    // An unchanged size does nothing at all, and children are not told.
    if (rect == size)
        return;
    const CRect old(size);
    CView::setViewSize(rect, invalid);
    const int32_t dw = size.width() - old.width();
    const int32_t dh = size.height() - old.height();
    // Only a change in width or height moves children. A pure move of the container leaves their
    // coordinates, which are relative to it, alone.
    if (dw != 0 || dh != 0)
        resizeChildren(dw, dh);
    parentSizeChanged();
    // An existing buffer is rebuilt at the new size.
    if (pOffscreenContext && bDrawInOffscreen) {
        dropOffscreenContext();
        makeOffscreenContext();
    }
}

void CViewContainer::resizeChildren(int32_t dw, int32_t dh)
{
    const int32_t count = static_cast<int32_t>(getNbViews());
    int32_t i = 0;
    for (CCView* node = pFirstView; node; node = node->pNext, ++i) {
        CView* view = node->pView;
        const long flags = view->getAutosizeFlags();
        const CRect old(view->getViewSize());
        // Edge moves (left, right, top, bottom) shared by the view size and the mouseable area.
        int32_t moves[4] = {0, 0, 0, 0};
        // With the container's column flag, dw is split evenly. For dw 30 and 3 children, child 1
        // moves left by 10 and right by 20, so each child grows by 10. Integer division drops the
        // remainder: dw 10 gives 3 per child.
        if (autosizeFlags & kAutosizeColumn) {
            moves[0] = (dw / count) * i;
            moves[1] = (dw / count) * (i + 1);
        } else if (dw != 0 && (flags & kAutosizeRight)) {
            moves[0] = (flags & kAutosizeLeft) ? 0 : dw;
            moves[1] = dw;
        }
        if (autosizeFlags & kAutosizeRow) {
            moves[2] = (dh / count) * i;
            moves[3] = (dh / count) * (i + 1);
        } else if (dh != 0 && (flags & kAutosizeBottom)) {
            moves[2] = (flags & kAutosizeTop) ? 0 : dh;
            moves[3] = dh;
        }
        const auto moved = [&moves](CRect r) {
            return CRect(r.left + moves[0], r.top + moves[2], r.right + moves[1], r.bottom + moves[3]);
        };
        const CRect resized = moved(old);
        // The mouseable area gets the same edge moves, but only when the view's size actually
        // changed.
        if (resized != old) {
            view->setViewSize(resized, true);
            view->setMouseableArea(moved(view->getMouseableArea()));
        }
    }
}

void CViewContainer::parentSizeChanged()
{
    // Each child is told after its own size has been adjusted.
    for (CCView* node = pFirstView; node; node = node->pNext)
        node->pView->parentSizeChanged();
}

bool CViewContainer::attached(CView* parent)
{
    if (bIsAttached)
        return false;
    // The frame is set before the children attach, because CView::attached reads it through
    // getFrame on this container.
    pParentFrame = parent ? parent->getFrame() : nullptr;
    if (bDrawInOffscreen && !pOffscreenContext)
        makeOffscreenContext();
    for (CCView* node = pFirstView; node; node = node->pNext)
        node->pView->attached(this);
    // Refuses a second attach before touching the children. The base call then records the parent
    // and sets the attached flag.
    return CView::attached(parent);
}

bool CViewContainer::removed(CView* parent)
{
    if (!bIsAttached)
        return false;
    // The buffer belongs to the frame it was made for, so it goes, and attached makes a new one.
    dropOffscreenContext();
    pParentFrame = nullptr;
    for (CCView* node = pFirstView; node; node = node->pNext)
        node->pView->removed(this);
    mouseDownView = nullptr;
    currentDragView = nullptr;
    return CView::removed(parent);
}
