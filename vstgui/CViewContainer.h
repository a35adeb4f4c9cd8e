// A view holding an ordered list of child views: it draws them (directly or
// through an offscreen buffer), dispatches mouse, wheel, key and drag events
// to them (the last added child is on top), resizes them by their autosize
// flags and moves the keyboard focus among them.
#pragma once

#include "vstgui/CView.h"

class COffscreenContext;

class CViewContainer : public CView {
public:
    CViewContainer(const CRect& size, CFrame* pParent = nullptr, CBitmap* pBackground = nullptr);
    CViewContainer(const CViewContainer& other);
    ~CViewContainer() override;

    // Appends the view (the container takes a reference of its own); false for
    // a null or already attached view.
    virtual bool addView(CView* pView, CView* pBefore);
    virtual bool addView(CView* pView, CRect& mouseableArea, bool mouseEnabled = true);
    virtual bool addView(CView* pView);
    // Detaches the child and drops the list's reference (and one more when withForget).
    virtual bool removeView(CView* pView, const bool& withForget = true);
    virtual bool removeAll(const bool& withForget = true);
    virtual bool isChild(CView* pView) const;
    virtual long getNbViews() const;
    virtual CView* getView(long index) const;
    // The topmost visible child whose mouseable area holds the point (in parent coordinates).
    virtual CView* getViewAt(const CPoint& where, bool deep = false) const;
    virtual CViewContainer* getContainerAt(const CPoint& where, bool deep = true) const;
    virtual void setBackgroundColor(const CColor color);
    virtual CColor getBackgroundColor() const { return backgroundColor; }
    virtual void setBackgroundOffset(const CPoint& p) { backgroundOffset = p; }
    virtual const CPoint& getBackgroundOffset() const { return backgroundOffset; }
    // Draws the background bitmap or colour into `rect` (container coordinates).
    virtual void drawBackgroundRect(CDrawContext* pContext, CRect& updateRect);
    virtual void setDrawInOffscreen(bool state);
    virtual bool getDrawInOffscreen() const { return bDrawInOffscreen; }
    // Gives the focus to the next child that wants it after oldFocus; false at the end.
    virtual bool advanceNextFocusView(CView* oldFocus, bool reverse = false);
    // Repaints the dirty children (or the whole container when it is dirty itself).
    virtual bool invalidateDirtyViews();
    // `rect` (container coordinates) clipped through this container and its parents.
    virtual CRect getVisibleSize(const CRect rect) const;
    using CView::getVisibleSize;
    virtual bool checkUpdateRect(CView* view, const CRect& rect);
    // Some mouse-enabled child, last to first, is hit by the point (parent coordinates).
    virtual bool hitTestSubViews(const CPoint& where, const long buttons = -1);

    void draw(CDrawContext* pContext) override;
    void drawRect(CDrawContext* pContext, const CRect& updateRect) override;
    bool isDirty() const override;
    void invalid() override;
    void invalidRect(const CRect rect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    void looseFocus() override;
    void takeFocus() override;
    CMessageResult notify(CBaseObject* sender, const char* message) override;
    void setViewSize(const CRect& rect, bool invalid = true) override;
    void parentSizeChanged() override;
    CPoint& frameToLocal(CPoint& point) const override;
    CPoint& localToFrame(CPoint& point) const override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    // One node of the child list; it holds a reference on its view.
    struct CCView {
        CCView(CView* view, CCView* previous);
        ~CCView();
        CCView(const CCView&) = delete;

        CView* pView;
        CCView* pNext = nullptr;
        CCView* pPrevious;
    };

    // The child under a point in local coordinates, for drag tracking.
    CView* dragViewAt(const CPoint& where) const;
    void linkNode(CCView* node, CCView* before);
    void attachNewChild(CView* pView);
    void resizeChildren(int32_t dw, int32_t dh);
    void makeOffscreenContext();
    void dropOffscreenContext();

    CCView* pFirstView = nullptr;
    CCView* pLastView = nullptr;
    COffscreenContext* pOffscreenContext = nullptr;
    CColor backgroundColor = kBlackCColor;
    CPoint backgroundOffset;
    bool bDrawInOffscreen = false;
    CView* currentDragView = nullptr;
    CView* mouseDownView = nullptr;
};
