// CControlVk: the base of every control of the editor, and the listener its
// controls report to (CControlListenerVk, implemented by the editor).
//
// A control holds one value entry per parameter slot it shows (most hold
// one). The mouse produces an entry's edit value and the control calls the
// listener's valueChanged; the editor reads the edited entries back
// (getChangedEntry) and sets the parameters. The editor's refresh comes back
// through setValueByTag / setTextByTag into the displayed values, which
// draw shows. Edit values are in the parameter's sense; displayed values
// are as drawn (1 - v for an inverted control).
//
// A press: mouse-down tells the listener touchBegin and the host begin-edit
// (through the frame), then either ends at once (reset, steps, double and
// right clicks) or tracks a drag until mouse-up, which sends end-edit and
// touchEnd. Every begin-edit sent is ended exactly once.
#pragma once

#include "vstgui/CControl.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

#include <string>
#include <vector>

class CFrame;
class CVSTGUITimer;

// What a control tells the editor besides valueChanged.
class CControlListenerVk : public CControlListener {
public:
    // A press begins (right: with the right button) and ends.
    virtual void touchBegin(CControl* /*control*/, bool /*right*/) {}
    virtual void touchEnd(CControl* /*control*/) {}
    // The mouse entered the control.
    virtual void controlEntered(CControl* /*control*/) {}
    // A coordinate scaled to the editor's zoom.
    virtual int scale(int coordinate) { return coordinate; }
};

class CControlVk : public CControl {
public:
    // Mode codes (setMode): how a control takes the wheel and what it is.
    enum Mode {
        kModeDefault = 0, // ignores the wheel
        kModeKnob = 2,
        kModeButton = 5,
        kModeRadio = 7,
        kModeValueDisplay = 11,
        kModePlusMinus = 12,
        kModeDepth = 13,
        kModeMultiEntry = 19,
    };

    // One parameter slot the control shows.
    struct ValueEntry {
        long tag = -1;
        float editValue = 0.0f;      // produced by the mouse (parameter sense)
        float reportedValue = 0.0f;  // edit value last handed to the listener
        float displayedValue = 0.0f; // set from the synth, shown by draw
        float drawnValue = 0.0f;     // displayed value at the last draw
        float defaultValue = 0.5f;   // what a Control-click sets
    };

    static constexpr long kRepeatMs = 200;
    static constexpr CColor kDefaultTextColour = {255, 0, 0, 255};

    // One entry with the tag.
    CControlVk(const CRect& size, CControlListenerVk* listener, long tag);
    // `entries` entries (at least 1; mode kModeMultiEntry when more), entry 0 with the tag.
    CControlVk(const CRect& size, CControlListenerVk* listener, long tag, int entries);
    // A copy with entries, texts, font and flags of its own; no timers, no press.
    CControlVk(const CControlVk& other);
    ~CControlVk() override;
    CControlVk& operator=(const CControlVk&) = delete;

    // ---- Entries (an index outside 0..n-1 is clamped) ----
    // Displayed value of the first entry with the tag, clamped to 0..1; dirty when it changed.
    virtual void setValueByTag(long tag, float v);
    // The first edited entry's tag and edit value; it counts as reported afterwards.
    virtual bool getChangedEntry(long& tag, float& v);
    // Edit value of every entry with the tag.
    virtual void setEditValueByTag(long tag, float v);
    // Default value of the first entry with the tag (clamped to 0..1).
    virtual void setLevelByTag(long tag, float v);
    virtual void setEntryTag(long tag, int i);
    virtual long getEntryTag(int i) const;
    // Default value of entry i (clamped to 0..1).
    virtual void setEntryLevel(float v, int i);
    virtual float getEntryEditValue(int i) const;

    // ---- Look (stored; drawn by the derived controls) ----
    // Holds a reference on the font; null keeps the current one.
    virtual void setFont(CFontRef newFont);
    virtual void setHoriAlign(CHoriTxtAlign align);
    virtual void setDoubleClick(bool on);

    // ---- Actions ----
    // The Control-click action: entry 0's edit value := v, reported without a delta.
    virtual void editValue(long buttons, float v);
    virtual void doubleClickAction() {}
    virtual void rightClickAction() {}
    // Ends a press in progress as a mouse-up at (0, 0) without buttons.
    virtual void releaseMouse();
    virtual void setRightClickAction(bool on);
    // The value (display sense) a drag to `where` gives; fine with Shift.
    virtual float valueFromDrag(const CPoint& where, bool fine);
    // The value (display sense) a press at `where` gives; 0 in the base.
    virtual float valueFromPosition(const CPoint& where);
    // The control's own text (what a text control hands to the synth).
    virtual std::string getText() const;
    // Replaces the display text when tag is entry 0's and the text differs
    // (text controls, or with text by tag on); dirty when it changed.
    virtual void setTextByTag(long tag, const std::string& newText);
    // Entry 0's tag: the slot the control reports under (the CControl tag stays).
    virtual void setTag0(long tag);
    virtual bool isTracking() const;
    virtual void setMode(int code);
    virtual void setFontColor(const CColor& colour);
    // The mouse moved over the control (while hovering); nothing in the base.
    virtual void hoverNotify(const CPoint& /*where*/) {}

    // ---- CView / CControl ----
    // The timers' "timer fired": the click timer drops the waiting press, the repeat timer steps again.
    CMessageResult notify(CBaseObject* sender, const char* message) override;
    // The base: every displayed value counts as drawn; derived controls draw first.
    void draw(CDrawContext* pContext) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    // One step per event (mode 0 ignores it but reports it handled).
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using CView::onWheel;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
    // Entry 0's displayed value := v (1 - v when inverted); dirty when it changed.
    void setValue(float v) override;
    // Entry 0's edit value, which counts as reported afterwards.
    float getValue() const override;
    long getTag() const override;
    void setListener(CControlListener* newListener) override;

    // ---- Non-virtual entry access ----
    void setEntryValue(int i, float v);
    void setEntryEditValue(int i, float v);
    void setEntryReported(int i, float v);
    float getEntryValue(int i) const;
    bool isEntryDirty(int i) const;
    bool isEntryEdited(int i) const;
    // Every entry's reported and edit value := its displayed value (parameter sense).
    void resetEditState();
    // Edit value := v, then valueChanged.
    void setEntryEditValueNotify(int i, float v);
    int getEntryCount() const { return static_cast<int>(entries.size()); }

    // ---- State the editor and the derived controls read ----
    int getMode() const { return mode; }
    CFontRef getFont() const { return font; }
    CColor getFontColor() const { return fontColor; }
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    const std::string& getDisplayText() const { return displayText; }
    CControlListenerVk* getListenerVk() const { return listenerVk; }
    bool isStepUp() const { return stepUp; }
    bool isStepDown() const { return stepDown; }
    bool isGroupEdit() const { return groupEdit; }
    bool isNoDelta() const { return noDelta; }
    bool isTextControl() const { return textControl; }
    bool isInverted() const { return inverted; }
    bool getDoubleClick() const { return doubleClick; }
    bool getRightClickAction() const { return rightClickActionOn; }
    bool isHovering() const { return hover; }
    void setInverted(bool on) { inverted = on; }
    void setHints(bool on) { hints = on; }
    void setTextByTagEnabled(bool on) { textByTag = on; }
    // The host begin-edit of the current press was sent and not yet ended.
    bool isEditOpen() const { return editFrame != nullptr; }

protected:
    int clampEntry(int i) const;
    ValueEntry& entry(int i) { return entries[static_cast<size_t>(clampEntry(i))]; }
    const ValueEntry& entry(int i) const { return entries[static_cast<size_t>(clampEntry(i))]; }
    // v in the parameter's sense from a display-sense value, and back (the same map).
    float flip(float v) const { return inverted ? 1.0f - v : v; }
    // The listener's valueChanged.
    void reportChange();
    // The frame's begin-edit for the control's tag (remembered, so that the end reaches the same frame).
    void frameBeginEdit();
    void frameEndEdit();
    void redrawIfDirty();
    void setText(const std::string& newText) { text = newText; }
    void setDisplayText(const std::string& newText) { displayText = newText; }
    void setTextControl(bool on)
    {
        textControl = on;
        textByTag = textByTag || on;
    }
    void setStepFlags(bool up, bool down)
    {
        stepUp = up;
        stepDown = down;
    }
    void setGroupEdit(bool on) { groupEdit = on; }
    void setNoDelta(bool on) { noDelta = on; }
    const CPoint& getDragStart() const { return dragStart; }
    const CPoint& getLastPoint() const { return lastPoint; }
    float getStartValue() const { return startValue; }
    bool isClickPending() const { return clickTimer != nullptr; }
    bool isRepeating() const { return repeatTimer != nullptr; }

    CControlListenerVk* listenerVk;
    std::vector<ValueEntry> entries;
    std::string text;
    std::string displayText;
    CFontRef font = nullptr;
    CColor fontColor = kDefaultTextColour;
    CHoriTxtAlign horiAlign = kCenterText;
    int mode = kModeDefault;

private:
    void beginPress(const CPoint& where, const long& buttons);
    // Step 7 of a press: what the buttons ask for; handled (still tracking) or ended.
    CMouseEventResult pressAction(CPoint& where, const long& buttons, bool doubleClicked);
    CMouseEventResult endPress();
    // One drag step: the edit value from the point, reported when it changed.
    void dragTo(const CPoint& where, const long& buttons);
    void startRepeat();
    void dropTimer(CVSTGUITimer*& timer);

    float startValue = -9.9f;
    CPoint dragStart;
    CPoint lastPoint;
    CVSTGUITimer* repeatTimer = nullptr;
    CVSTGUITimer* clickTimer = nullptr;
    CPoint clickPoint;
    long clickButtons = 0;
    CFrame* editFrame = nullptr;
    long editTag = -1;

    bool hints = true;
    bool rightClickActionOn = false;
    bool stepUp = false;
    bool stepDown = false;
    bool hover = false;
    bool textControl = false;
    bool textByTag = false;
    bool inverted = false;
    bool groupEdit = false;
    bool noDelta = false;
    bool doubleClick = false;
    bool tracking = false;
};
