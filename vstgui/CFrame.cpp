#include "vstgui/CFrame.h"

#include "vstgui/CDrawContext.h"
#include "vstgui/GDIPlusGlobals.h"

#include <cstring>

#include <windows.h>

namespace {

bool gInSetFocusView = false;

// True when `view` is `ancestor` or lies inside it.
bool isWithin(const CView* view, const CView* ancestor)
{
    for (; view; view = view->getParentView())
        if (view == ancestor)
            return true;
    return false;
}

void notifyParents(CView* view, CFrame* frame, const char* message)
{
    for (CView* parent = view->getParentView(); parent && parent != frame; parent = parent->getParentView())
        parent->notify(view, message);
}

} // namespace

CFrame::CFrame(const CRect& size, void* pSystemWindow, VSTGUIEditorInterface* pEditor)
    : CViewContainer(size, nullptr, nullptr), pEditor(pEditor), pSystemWindow(pSystemWindow)
{
    pParentFrame = this;
    bIsAttached = true;
    GDIPlusGlobals::enter();
}

CFrame::~CFrame()
{
    if (pModalView)
        CViewContainer::removeView(pModalView, false);
    pModalView = nullptr;
    pParentFrame = nullptr;
    CViewContainer::removeAll(true);
    GDIPlusGlobals::exit();
}

void CFrame::setFocusView(CView* pView)
{
    if (gInSetFocusView || pView == pFocusView)
        return;
    gInSetFocusView = true;
    CView* old = pFocusView;
    pFocusView = pView;
    if (pFocusView && pFocusView->wantsFocus()) {
        pFocusView->setDirty();
        notifyParents(pFocusView, this, kMsgNewFocusView);
    }
    if (old) {
        if (old->wantsFocus()) {
            old->setDirty();
            notifyParents(old, this, kMsgOldFocusView);
        }
        old->looseFocus();
    }
    gInSetFocusView = false;
}

void CFrame::onViewRemoved(CView* pView)
{
    if (isWithin(pMouseOverView, pView))
        pMouseOverView = nullptr;
    if (isWithin(pFocusView, pView))
        pFocusView = nullptr;
}

void CFrame::draw(CDrawContext* pContext)
{
    drawRect(pContext, size);
}

void CFrame::drawRect(CDrawContext* pContext, const CRect& updateRect)
{
    bFirstDraw = false;
    if (!pContext)
        return;
    pContext->remember();
    CRect oldClip;
    pContext->getClipRect(oldClip);
    CRect newClip(updateRect);
    newClip.bound(oldClip);
    pContext->setClipRect(newClip);
    if (updateRect.width() > 0 && updateRect.height() > 0)
        CViewContainer::drawRect(pContext, updateRect);
    pContext->setClipRect(oldClip);
    pContext->forget();
}

void CFrame::invalidRect(const CRect rect)
{
    if (!bVisible || !pHwnd)
        return;
    const RECT r = {rect.left, rect.top, rect.right, rect.bottom};
    InvalidateRect(static_cast<HWND>(pHwnd), &r, TRUE);
}

void CFrame::invalid()
{
    invalidRect(size);
    bDirty = false;
}

bool CFrame::removeView(CView* pView, const bool& withForget)
{
    if (pModalView == pView)
        pModalView = nullptr;
    return CViewContainer::removeView(pView, withForget);
}

bool CFrame::removeAll(const bool& withForget)
{
    pModalView = nullptr;
    return CViewContainer::removeAll(withForget);
}

bool CFrame::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CFrame") == 0) || CViewContainer::isTypeOf(className);
}
