/*
 * Builds a named view container from an origin and a size, and refuses null views when adding. It
 * checks whether it hangs under a given view by walking up parents that each really list the
 * previous view as a child, and answers its own class name in type checks.
 */
#include "editor/CModulFrameVk.h"

#include <cstring>

CModulFrameVk::CModulFrameVk(int x, int y, int width, int height, CFrame* frame, CBitmap* background, const char* name)
    : CViewContainer(CRect(x, y, x + width, y + height), frame, background), name(name ? name : "")
{
}

bool CModulFrameVk::isAttachedTo(const CView* view) const
{
    const CView* child = this;
    for (CView* parent = child->getParentView(); parent; parent = parent->getParentView()) {
        // A parent that is not a container, or that does not list the child, ends the walk with
        // false.
        if (!parent->isTypeOf("CViewContainer") ||
            !static_cast<CViewContainer*>(parent)->isChild(const_cast<CView*>(child)))
            return false;
        if (parent == view)
            return true;
        child = parent;
    }
    return false;
}

bool CModulFrameVk::addView(CView* view)
{
    return view != nullptr && CViewContainer::addView(view);
}

bool CModulFrameVk::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CModulFrameVk") == 0) || CViewContainer::isTypeOf(className);
}
