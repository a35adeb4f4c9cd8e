// A rectangular view of the GUI tree. Views are reference-counted; a
// container's child list holds its own reference on each child. Sizes are
// in the parent container's coordinates; the frame (CFrame) is the root.
#pragma once

#include "plugin/vst/VstAbi.h"
#include "vstgui/CBaseObject.h"
#include "vstgui/GuiTypes.h"

class CBitmap;
class CDragContainer;
class CDrawContext;
class CFrame;
class VSTGUIEditorInterface;

using VstKeyCode = vst::VstKeyCode;

class CView : public CBaseObject {
public:
    CView(const CRect& size);
    CView(const CView& other);
    ~CView() override;

    // Draws the background bitmap, if any, and clears the dirty flag.
    virtual void draw(CDrawContext* pContext);
    virtual void drawRect(CDrawContext* pContext, const CRect& updateRect);
    // True when the update rectangle overlaps the view (touching edges count).
    virtual bool checkUpdate(const CRect& updateRect) const;
    virtual bool isDirty() const { return bDirty; }
    virtual void setDirty(const bool state = true) { bDirty = state; }
    // Asks the parent (or the frame) to repaint `rect`, while attached and visible.
    virtual void invalidRect(const CRect rect);
    // Clears the dirty flag and repaints the whole view.
    virtual void invalid();
    virtual void setVisible(bool state);
    bool isVisible() const { return bVisible; }

    // Mouse handlers answer a CMouseEventResult; the defaults are not implemented.
    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const long& buttons);
    // `where` inside the mouseable area, all four edges inclusive.
    virtual bool hitTest(const CPoint& where, const long buttons = -1);
    // The vertical axis goes to onWheel (where, distance, buttons), the horizontal one negated.
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons);
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);

    virtual void setMouseEnabled(const bool enable = true) { bMouseEnabled = enable; }
    virtual bool getMouseEnabled() const { return bMouseEnabled; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    virtual CRect getMouseableArea() const { return mouseableArea; }
    virtual CRect& getMouseableArea(CRect& rect) const;

    virtual bool onDrop(CDragContainer* drag, const CPoint& where) { return false; }
    virtual void onDragEnter(CDragContainer* drag, const CPoint& where) {}
    virtual void onDragLeave(CDragContainer* drag, const CPoint& where) {}
    virtual void onDragMove(CDragContainer* drag, const CPoint& where) {}

    // Key handlers answer -1 when they do not handle the key.
    virtual long onKeyDown(VstKeyCode& keyCode) { return -1; }
    virtual long onKeyUp(VstKeyCode& keyCode) { return -1; }

    // Stores the size; marks the view dirty when `invalid`.
    virtual void setViewSize(const CRect& rect, bool invalid = true);
    virtual CRect getViewSize() const { return size; }
    virtual CRect& getViewSize(CRect& rect) const;
    // The view size clipped by the enclosing containers; empty without a parent or frame.
    virtual CRect getVisibleSize() const;
    virtual void parentSizeChanged() {}
    // Converts a point between frame and view coordinates through the parent containers.
    virtual CPoint& frameToLocal(CPoint& point) const;
    virtual CPoint& localToFrame(CPoint& point) const;
    virtual void setAutosizeFlags(long flags) { autosizeFlags = flags; }
    virtual long getAutosizeFlags() const { return autosizeFlags; }

    virtual void looseFocus() {}
    virtual void takeFocus() {}
    virtual bool wantsFocus() const { return bWantsFocus; }
    virtual void setWantsFocus(bool state) { bWantsFocus = state; }

    // Holds a reference on the bitmap and marks the view dirty.
    virtual void setBackground(CBitmap* background);
    virtual CBitmap* getBackground() const { return pBackground; }
    virtual void setTransparency(bool state) { bTransparencyEnabled = state; }
    virtual bool getTransparency() const { return bTransparencyEnabled; }

    // Detaches from the parent; false when not attached.
    virtual bool removed(CView* parent);
    // Attaches to the parent and its frame; false when already attached.
    virtual bool attached(CView* parent);
    // The frame's editor; null without a frame.
    virtual VSTGUIEditorInterface* getEditor() const;
    virtual bool isTypeOf(const char* className) const;
    // A detached copy with the same size, areas, flags and background.
    virtual CView* newCopy() const;

    CFrame* getFrame() const { return pParentFrame; }
    CView* getParentView() const { return pParentView; }
    bool isAttached() const { return bIsAttached; }

protected:
    CRect size;
    CRect mouseableArea;
    CFrame* pParentFrame = nullptr;
    CView* pParentView = nullptr;
    bool bDirty = false;
    bool bMouseEnabled = true;
    bool bTransparencyEnabled = false;
    bool bWantsFocus = false;
    bool bIsAttached = false;
    bool bVisible = true;
    long autosizeFlags = kAutosizeNone;
    CBitmap* pBackground = nullptr;
};
