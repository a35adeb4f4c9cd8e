// The root of every view tree. This holds the frame's view-tree side: it is
// its own parent frame and attached from construction, keeps the focus,
// modal and mouse-over views and the editor pointer, and repaints through
// its window when it has one.
#pragma once

#include "vstgui/CViewContainer.h"

class CFrame : public CViewContainer {
public:
    // A frame over `size`; pSystemWindow is the host's parent window (HWND).
    CFrame(const CRect& size, void* pSystemWindow, VSTGUIEditorInterface* pEditor);
    ~CFrame() override;

    // Moves the keyboard focus, telling the old and new views' parents.
    virtual void setFocusView(CView* pView);
    virtual CView* getFocusView() const { return pFocusView; }
    // Forgets every frame-wide pointer to the view or to a view inside it.
    virtual void onViewRemoved(CView* pView);
    virtual CView* getModalView() const { return pModalView; }

    void draw(CDrawContext* pContext) override;
    void drawRect(CDrawContext* pContext, const CRect& updateRect) override;
    void invalidRect(const CRect rect) override;
    void invalid() override;
    bool removeView(CView* pView, const bool& withForget = true) override;
    bool removeAll(const bool& withForget = true) override;
    VSTGUIEditorInterface* getEditor() const override { return pEditor; }
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return nullptr; }

    void* getSystemWindow() const { return pSystemWindow; }

protected:
    VSTGUIEditorInterface* pEditor;
    void* pSystemWindow;
    CView* pModalView = nullptr;
    CView* pFocusView = nullptr;
    CView* pMouseOverView = nullptr;
    bool bFirstDraw = true;
    bool bOpenFlag = true;
    void* pHwnd = nullptr;
};
