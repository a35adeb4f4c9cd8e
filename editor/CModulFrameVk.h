// CModulFrameVk: a sub-frame of the editor, a named panel (a view container
// with its own background bitmap) that holds controls and other
// sub-frames. The editor keeps them in its sub-frame table by id; page
// groups move them in and out of their containers.
#pragma once

#include "vstgui/CViewContainer.h"

#include <string>

class CModulFrameVk : public CViewContainer {
public:
    // The rectangle (x, y, x + width, y + height) in the parent's coordinates;
    // holds a reference on the background.
    CModulFrameVk(int x, int y, int width, int height, CFrame* frame, CBitmap* background, const char* name);

    // True when the chain of parents from this sub-frame reaches `view`, each
    // parent holding the previous view as its child.
    virtual bool isAttachedTo(const CView* view) const;

    // Only a view that exists is added.
    bool addView(CView* view) override;
    using CViewContainer::addView;
    bool isTypeOf(const char* className) const override;

    const std::string& getName() const { return name; }

private:
    std::string name;
};
