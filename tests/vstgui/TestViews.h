// Views for the view-tree tests: they record the calls they receive and fill
// their rectangle in a colour of their own when drawn.
#pragma once

#include "vstgui/CControl.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CViewContainer.h"

#include <string>
#include <vector>

namespace guitest {

// Records each call as a "name.event" string in arrival order. Several views can share one log, so
// a test can check the order of calls across views.
struct CallLog {
    std::vector<std::string> calls;
    void add(const std::string& call) { calls.push_back(call); }
};

// Each handler passes its point to record(), which stores it in last and appends to the log when
// one was given. The results of mouse down, mouse moved and key down come from public fields, so a
// test sets them before sending the event.
class RecordingView : public CView {
public:
    RecordingView(const CRect& size, const char* name, CallLog* log = nullptr, int* destroyed = nullptr)
        : CView(size), name(name), log(log), destroyed(destroyed)
    {
    }
    // The counter lets a test check that the view was deleted by whoever owns it, even after the
    // view itself is gone.
    ~RecordingView() override
    {
        if (destroyed)
            ++*destroyed;
    }

    // Fills the whole size rectangle in colour and clears the dirty flag after counting the call.
    // A test can read drawCount and the pixels to see whether and how the view was drawn.
    void draw(CDrawContext* context) override
    {
        ++drawCount;
        context->setFillColor(colour);
        context->drawRect(size, kDrawFilled);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        lastButtons = buttons;
        record("down", where);
        return downResult;
    }
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override
    {
        lastButtons = buttons;
        record("up", where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override
    {
        lastButtons = buttons;
        record("moved", where);
        return movedResult;
    }
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override
    {
        record("entered", where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override
    {
        record("exited", where);
        return kMouseEventHandled;
    }
    // Keeps the distance for the test to check and always reports the wheel as handled.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override
    {
        wheelDistance = distance;
        record("wheel", where);
        return true;
    }
    // Key events carry no position, so the origin is recorded. The return value is keyResult, -1
    // unless a test changes it.
    long onKeyDown(VstKeyCode& key) override
    {
        record("key", CPoint());
        return keyResult;
    }
    void onDragEnter(CDragContainer*, const CPoint& where) override { record("enter", where); }
    void onDragLeave(CDragContainer*, const CPoint& where) override { record("leave", where); }
    void onDragMove(CDragContainer*, const CPoint& where) override { record("move", where); }
    bool onDrop(CDragContainer*, const CPoint& where) override
    {
        record("drop", where);
        return true;
    }
    // Counts the call and still forwards it to CView, so the normal invalidation also takes place.
    void invalid() override
    {
        ++invalidCount;
        CView::invalid();
    }
    void takeFocus() override { record("takeFocus", CPoint()); }
    void looseFocus() override { record("looseFocus", CPoint()); }

    // last is updated even when there is no log. For a view named "pad", a mouse down adds
    // "pad.down".
    void record(const char* what, const CPoint& where)
    {
        last = where;
        if (log)
            log->add(name + "." + what);
    }

    std::string name;
    CallLog* log;
    int* destroyed;
    CColor colour = kWhiteCColor;
    CMouseEventResult downResult = kMouseEventHandled;
    CMouseEventResult movedResult = kMouseEventHandled;
    long keyResult = -1;
    CPoint last;
    long lastButtons = 0;
    float wheelDistance = 0;
    int invalidCount = 0;
    int drawCount = 0;
};

class TestControl : public CControl {
public:
    // Every TestControl gets tag 7.
    TestControl(const CRect& size, CControlListener* listener, CallLog* log) : CControl(size, listener, 7), log(log) {}
    void draw(CDrawContext*) override {}
    // The copy keeps the same log pointer, so a copy writes to the same log as the original.
    CView* newCopy() const override { return new TestControl(*this); }
    // Logs "control.down" without a position. log is dereferenced unchecked, so it must not be
    // null.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        log->add("control.down");
        return kMouseEventHandled;
    }
    CallLog* log;
};

// Returns answer from controlModifierClicked and stores the buttons it was given. valueChanged
// does nothing.
class TestListener : public CControlListener {
public:
    explicit TestListener(CallLog* log) : log(log) {}
    void valueChanged(CControl*) override {}
    long controlModifierClicked(CControl* control, long buttons) override
    {
        log->add("listener.modifierClicked");
        lastButtons = buttons;
        return answer;
    }
    CallLog* log;
    long answer = 1;
    long lastButtons = 0;
};

class RecordingContainer : public CViewContainer {
public:
    RecordingContainer(const CRect& size, CallLog* log) : CViewContainer(size), log(log) {}
    CMessageResult notify(CBaseObject* sender, const char* message) override
    {
        // The messages are compared by pointer, not by text, so only the kMsgNewFocusView and
        // kMsgOldFocusView constants themselves match.
        if (message == kMsgNewFocusView)
            log->add("container.newFocus");
        else if (message == kMsgOldFocusView)
            log->add("container.oldFocus");
        // The message is always forwarded, so the container's own focus handling still runs after
        // logging.
        return CViewContainer::notify(sender, message);
    }
    CallLog* log;
};

} // namespace guitest
