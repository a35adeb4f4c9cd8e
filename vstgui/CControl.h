// The base of every view that edits a value: the value with its range,
// default and previous value, the tag (the parameter it stands for), the
// listener that hears of changes, modifier clicks and edits, and the
// begin/end-edit protocol that reaches the host through the frame and editor.
#pragma once

#include "vstgui/CView.h"

class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* pControl) = 0;
    // A right click or a click with a modifier; non-zero takes the click away from the control.
    virtual long controlModifierClicked(CControl* pControl, long button) { return 0; }
    virtual void controlBeginEdit(CControl* pControl) {}
    virtual void controlEndEdit(CControl* pControl) {}
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0, CBitmap* pBackground = nullptr);
    CControl(const CControl& other);

    void draw(CDrawContext* pContext) override = 0;
    CView* newCopy() const override = 0;
    bool isTypeOf(const char* className) const override;
    // The value differs from the one last drawn, or the view is marked dirty.
    bool isDirty() const override;
    // Marking dirty makes the old value differ from the value; clearing makes them equal.
    void setDirty(const bool state = true) override;

    // The frame's (so the editor's) paced idle, while attached.
    virtual void doIdleStuff();
    // Plain store: no clamping, not marked dirty.
    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    // Clamps the value into [vmin, vmax].
    virtual void bounceValue();
    // Left button with control and nothing else: an edit to the default value. True when done.
    virtual bool checkDefaultValue(long button);
    virtual void setTag(long val) { tag = val; }
    virtual long getTag() const { return tag; }
    // Tells the listener, takes the frame's focus and tells the host that an edit starts.
    virtual void beginEdit();
    // Tells the host, then the listener, that the edit ended.
    virtual void endEdit();
    virtual CControlListener* getListener() const { return listener; }
    virtual void setListener(CControlListener* l) { listener = l; }
    virtual void setBackOffset(const CPoint& offset) { backOffset = offset; }
    // The background offset becomes the view's top-left.
    virtual void copyBackOffset();
    virtual void setWheelInc(float val) { wheelInc = val; }
    virtual float getWheelInc() const { return wheelInc; }

    const CPoint& getBackOffset() const { return backOffset; }
    // The system's double-click time in milliseconds, never below 250.
    long getDoubleClickTime() const { return delta; }

protected:
    CControlListener* listener;
    long tag;
    float oldValue = 1.0f;
    float defaultValue = 0.5f;
    float value = 0.0f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float wheelInc = 0.1f;
    long lastTicks = -1;
    long delta;
    CPoint backOffset;
};
