// Controls and parameter displays: the default-value click, dirty tracking,
// the begin/end-edit path to the editor, the double-click time, the display's
// text and hooks, and the edges its frame styles paint.
#include "GuiTestSupport.h"
#include "TestViews.h"

#include "vstgui/CFrame.h"
#include "vstgui/CParamDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace guitest;

namespace {

using Calls = std::vector<std::string>;

// Logs each callback as text. valueChanged appends std::to_string of the value, which prints six
// decimals, so 0.25 appears as "valueChanged 0.250000".
class EditListener : public CControlListener {
public:
    explicit EditListener(CallLog* log) : log(log) {}
    void valueChanged(CControl* control) override { log->add("valueChanged " + std::to_string(control->getValue())); }
    void controlBeginEdit(CControl*) override { log->add("listener.begin"); }
    void controlEndEdit(CControl*) override { log->add("listener.end"); }
    CallLog* log;
};

// Stands in for the editor that the frame hands edits and idle calls to. It logs them into the
// same CallLog as the listener, so one list shows their order.
class EditorLog : public VSTGUIEditorInterface {
public:
    explicit EditorLog(CallLog* log) : log(log) {}
    void doIdleStuff() override { log->add("editor.idle"); }
    void beginEdit(long index) override { log->add("editor.begin " + std::to_string(index)); }
    void endEdit(long index) override { log->add("editor.end " + std::to_string(index)); }
    CallLog* log;
};

class PlainControl : public CControl {
public:
    using CControl::CControl;
    void draw(CDrawContext*) override {}
    CView* newCopy() const override { return new PlainControl(*this); }
};

// A windowless frame with an editor and a control (tag 7) in it.
struct ControlFixture : testing::Test {
    ControlFixture() { frame->addView(control); }
    ~ControlFixture() override { frame->forget(); }

    // Members are declared in dependency order: log before listener and editor, and those before
    // the frame and control that keep pointers to them, so every pointer refers to a built object.
    // The destructor forgets only the frame, which was given the control.
    CallLog log;
    EditListener listener{&log};
    EditorLog editor{&log};
    CFrame* frame = new CFrame(CRect(0, 0, 100, 100), nullptr, &editor);
    PlainControl* control = new PlainControl(CRect(10, 10, 40, 40), &listener, 7);
};

using CControlEdit = ControlFixture;

TEST_F(CControlEdit, DefaultValueOnlyForLeftButtonWithControl)
{
    struct Case {
        long buttons;
        bool taken;
    };
    // Only 0x22 is taken. Each other value either lacks one of its two bits, as 0x2, 0x20 and 0x28
    // do, or adds another bit, as 0x62 and 0x32 do.
    const Case cases[] = {{0x22, true}, {0x2, false}, {0x62, false}, {0x20, false}, {0x32, false}, {0x28, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons 0x" << std::hex << c.buttons);
        log.calls.clear();
        control->setValue(0.9f);
        control->setDefaultValue(0.25f);
        control->setDirty(false);
        EXPECT_EQ(control->checkDefaultValue(c.buttons), c.taken);
        if (c.taken) {
            EXPECT_EQ(control->getValue(), 0.25f);
            // The editor's begin and end are nested inside the listener's, with the value change
            // reported in the middle.
            EXPECT_EQ(log.calls, (Calls{"listener.begin", "editor.begin 7", "valueChanged 0.250000", "editor.end 7",
                                        "listener.end"}));
            EXPECT_EQ(frame->getFocusView(), control);
        } else {
            EXPECT_EQ(control->getValue(), 0.9f);
            EXPECT_TRUE(log.calls.empty());
        }
        // The focus is cleared so the next case does not start with the focus that a taken click
        // left behind.
        frame->setFocusView(nullptr);
    }
}

TEST_F(CControlEdit, DefaultValueAlreadySetChangesNothingToReport)
{
    // The value is set to what the test expects to be the control's starting default, so the click
    // finds nothing to change. The begin and end calls still come in pairs, with no valueChanged
    // between them.
    control->setValue(0.5f);
    control->setDirty(false);
    EXPECT_TRUE(control->checkDefaultValue(kLButton | kControl));
    EXPECT_EQ(log.calls, (Calls{"listener.begin", "editor.begin 7", "editor.end 7", "listener.end"}));
}

TEST_F(CControlEdit, IdleAndEditsReachTheEditorOnlyWhileAttached)
{
    control->doIdleStuff();
    EXPECT_EQ(log.calls, (Calls{"editor.idle"}));
    // remember is called before removeView and balanced by forget at the end, so the control is
    // still usable after it leaves the frame.
    control->remember();
    frame->removeView(control);
    log.calls.clear();
    // Once detached, the control has no editor: the idle call logs nothing, and the edits reach
    // only the listener.
    control->doIdleStuff();
    control->beginEdit();
    control->endEdit();
    EXPECT_EQ(log.calls, (Calls{"listener.begin", "listener.end"}));
    control->forget();
}

TEST(CControl, DirtyTracksTheValueAgainstTheOldValue)
{
    PlainControl control(CRect(0, 0, 10, 10));
    control.remember();
    control.setValue(0.3f);
    // setDirty(false) copies the value into the old value, so a later setValue marks the control
    // dirty by the difference alone.
    control.setDirty(false);
    EXPECT_FALSE(control.isDirty());
    EXPECT_EQ(control.getOldValue(), 0.3f);
    control.setValue(0.4f);
    EXPECT_TRUE(control.isDirty()) << "a changed value is dirty without the flag";
    // setDirty(true) sets the old value to -1. When the value itself is -1, the old value becomes
    // 0 instead, so the two still differ.
    control.setDirty(true);
    EXPECT_EQ(control.getOldValue(), -1.0f);
    control.setValue(-1.0f);
    control.setDirty(true);
    EXPECT_EQ(control.getOldValue(), 0.0f) << "so that it still differs from the value";
    EXPECT_TRUE(control.isDirty());

    control.setMin(0.0f);
    control.setMax(1.0f);
    // bounceValue clamps the value into min..max: -1 goes up to 0, and 3 comes down to 1.
    control.bounceValue();
    EXPECT_EQ(control.getValue(), 0.0f);
    control.setValue(3.0f);
    control.bounceValue();
    EXPECT_EQ(control.getValue(), 1.0f);
    EXPECT_TRUE(control.isTypeOf("CControl"));
    EXPECT_TRUE(control.isTypeOf("CView"));
    EXPECT_TRUE(control.getMouseEnabled());
    EXPECT_FALSE(control.getTransparency());
}

TEST(CControl, DoubleClickTimeIsNeverBelow250)
{
    // The system setting is changed for the test and put back whatever happens.
    struct Restore {
        // The system setting is read when restore is built and written back in its destructor,
        // which runs on every exit from the test.
        ~Restore() { SetDoubleClickTime(system); }
        UINT system = GetDoubleClickTime();
    } restore;
    struct Case {
        UINT set;
        long expected;
    };
    // A system time below 250 ms is raised to 250, while 250 and above pass through. A copy
    // reports the same value as the control it was copied from.
    for (const Case c : {Case{100, 250}, Case{250, 250}, Case{640, 640}}) {
        SCOPED_TRACE(c.set);
        SetDoubleClickTime(c.set);
        PlainControl control(CRect(0, 0, 10, 10));
        control.remember();
        EXPECT_EQ(control.getDoubleClickTime(), c.expected);
        PlainControl copy(control);
        copy.remember();
        EXPECT_EQ(copy.getDoubleClickTime(), c.expected);
    }
}

TEST(CControl, CopyKeepsTheValuesButNotTheBackOffset)
{
    CallLog log;
    EditListener listener(&log);
    PlainControl control(CRect(5, 6, 20, 30), &listener, 9);
    control.remember();
    control.setValue(0.7f);
    control.setMin(-1.0f);
    control.setDefaultValue(0.1f);
    control.setWheelInc(0.05f);
    // copyBackOffset takes the view's top-left corner, (5, 6), as the back offset. The copy is
    // expected to keep value, limits, default, wheel step, tag and listener, but to start with a
    // zero offset.
    control.copyBackOffset();
    EXPECT_EQ(control.getBackOffset(), CPoint(5, 6));
    PlainControl copy(control);
    copy.remember();
    EXPECT_EQ(copy.getValue(), 0.7f);
    EXPECT_EQ(copy.getMin(), -1.0f);
    EXPECT_EQ(copy.getDefaultValue(), 0.1f);
    EXPECT_EQ(copy.getWheelInc(), 0.05f);
    EXPECT_EQ(copy.getTag(), 9);
    EXPECT_EQ(copy.getListener(), &listener);
    EXPECT_EQ(copy.getBackOffset(), CPoint(0, 0));
}

// ---- CParamDisplay

// Records the text that draw hands to drawText.
class TextCatcher : public CParamDisplay {
public:
    using CParamDisplay::CParamDisplay;
    void drawText(CDrawContext* context, const char* string, CBitmap* newBack) override
    {
        // A null string is recorded as "(null)" so it shows up in the comparison. The base
        // drawText still runs, so drawing happens as usual.
        text = string ? string : "(null)";
        CParamDisplay::drawText(context, string, newBack);
    }
    std::string text;
};

// The hooks record the buffer size and user data they were handed, so the test can check what the
// display passed them.
size_t gHookSize = 0;
void* gHookData = nullptr;

void hundredths(float value, char* string, size_t size)
{
    gHookSize = size;
    // For 0.25 this computes 0.25 * 100 + 0.5 = 25.5, which is truncated to 25 and printed as
    // "25%".
    std::snprintf(string, size, "%d%%", static_cast<int>(value * 100.0f + 0.5f));
}

void labelled(float value, char* string, size_t size, void* userData)
{
    gHookSize = size;
    gHookData = userData;
    std::snprintf(string, size, "%s %.1f", static_cast<const char*>(userData), value);
}

void fillsEverything(float, char* string, size_t size)
{
    // Fills the whole buffer without a terminator, so the display must end the string itself; the
    // test expects one character fewer than the buffer size.
    std::memset(string, 'w', size); // no terminator
}

TEST(CParamDisplay, ShowsTheValueThroughTheHooksWithTheBufferSize)
{
    BlackCanvas canvas(60, 20);
    TextCatcher display(CRect(0, 0, 60, 20));
    display.remember();
    display.setValue(0.5f);
    display.draw(canvas.context);
    EXPECT_EQ(display.text, "0.50");
    EXPECT_FALSE(display.isDirty());

    display.setValue(0.25f);
    display.setStringConvert(hundredths);
    display.draw(canvas.context);
    EXPECT_EQ(display.text, "25%");
    EXPECT_EQ(gHookSize, CParamDisplay::kTextBufferSize);

    char label[] = "Cutoff";
    display.setStringConvert(labelled, label);
    display.draw(canvas.context);
    EXPECT_EQ(display.text, "Cutoff 0.2") << "the hook with user data comes first";
    EXPECT_EQ(gHookData, label);
    EXPECT_EQ(gHookSize, CParamDisplay::kTextBufferSize);

    // The user-data hook has to be cleared first, since it would otherwise take precedence over
    // the plain hook set next.
    display.setStringConvert(nullptr, nullptr);
    display.setStringConvert(fillsEverything);
    display.draw(canvas.context);
    EXPECT_EQ(display.text.size(), CParamDisplay::kTextBufferSize - 1) << "terminated whatever the hook wrote";
}

TEST(CParamDisplay, SettersMarkDirtyOnlyOnChange)
{
    CParamDisplay display(CRect(0, 0, 10, 10));
    display.remember();
    EXPECT_EQ(display.getFont(), kNormalFont);
    EXPECT_EQ(display.getHoriAlign(), kCenterText);
    EXPECT_EQ(display.getFontColor(), kWhiteCColor);
    EXPECT_EQ(display.getShadowColor(), kRedCColor);
    EXPECT_TRUE(display.getTextTransparency());
    EXPECT_TRUE(display.isTypeOf("CParamDisplay"));

    display.setDirty(false);
    // Each of these setters is given the value the test expects it already holds, so nothing
    // becomes dirty. A frame colour that differs from the current one in a single byte then does
    // mark the display dirty.
    display.setBackColor(kBlackCColor);
    display.setFrameColor(kBlackCColor);
    display.setStyle(0);
    display.setHoriAlign(kCenterText);
    EXPECT_FALSE(display.isDirty());
    display.setFrameColor(MakeCColor(0, 0, 0, 254));
    EXPECT_TRUE(display.isDirty()) << "any byte counts";
    display.setDirty(false);
    display.setHoriAlign(kLeftText);
    EXPECT_TRUE(display.isDirty());

    const int32_t fontRefs = kNormalFontBig->getNbReference();
    // Setting a font takes a reference on it, so its count goes up by one.
    display.setFont(kNormalFontBig);
    EXPECT_EQ(kNormalFontBig->getNbReference(), fontRefs + 1);
    CParamDisplay noDraw(CRect(0, 0, 10, 10), nullptr, kNoDrawStyle);
    noDraw.remember();
    EXPECT_FALSE(noDraw.isDirty());
}

constexpr CColor kBack = {0, 0, 200, 255};
constexpr CColor kFrame = {200, 0, 0, 255};

// Packs a colour as 0xAARRGGBB with full opacity, the form pixelWord reads; kFrame becomes
// 0xFFC80000.
uint32_t word(const CColor& c)
{
    return 0xFF000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
}

TEST(CParamDisplay, FrameStylesPaintTheirEdgesInTheStatedColours)
{
    // Display at (10, 10, 70, 40): the 3D frame runs on x = 10 and x = 69,
    // y = 11 and y = 40.
    struct Case {
        long style;
        bool transparent;
        uint32_t left, top, right, bottom, inside;
    };
    const Case cases[] = {
        {k3DIn, true, word(kBack), word(kBack), word(kFrame), word(kFrame), kOpaqueBlack},
        {k3DOut, true, word(kFrame), word(kFrame), word(kBack), word(kBack), kOpaqueBlack},
        {0, false, word(kFrame), word(kFrame), word(kFrame), word(kFrame), word(kBack)},
        {kNoFrame, false, word(kBack), word(kBack), word(kBack), word(kBack), word(kBack)},
        {kNoDrawStyle, false, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
        BlackCanvas canvas(80, 50);
        // kNoTextStyle keeps text out of the middle pixel, so that pixel shows only background or
        // canvas. The transparent 3D displays leave the inside black.
        CParamDisplay display(CRect(10, 10, 70, 40), nullptr, c.style | kNoTextStyle);
        display.remember();
        display.setTransparency(c.transparent);
        display.setBackColor(kBack);
        display.setFrameColor(kFrame);
        display.draw(canvas.context);
        // A 3D frame has its top and bottom one row lower than a plain frame, on rows 11 and 40
        // instead of 10 and 39.
        const bool plain = !(c.style & (k3DIn | k3DOut));
        // A plain frame is a stroked rectangle on the view's own edges.
        EXPECT_EQ(pixelWord(*canvas, 10, 25), c.left);
        EXPECT_EQ(pixelWord(*canvas, 40, plain ? 10 : 11), c.top);
        EXPECT_EQ(pixelWord(*canvas, 69, 25), c.right);
        EXPECT_EQ(pixelWord(*canvas, 40, plain ? 39 : 40), c.bottom);
        EXPECT_EQ(pixelWord(*canvas, 40, 25), c.inside);
    }
}

TEST(CParamDisplay, AnEmptyTextDrawsBackgroundButNoText)
{
    // The empty string must leave the background untouched, while "88" must change more than ten
    // pixels away from the background colour.
    for (const char* text : {"", "88"}) {
        SCOPED_TRACE(text);
        BlackCanvas canvas(80, 30);
        CParamDisplay display(CRect(0, 0, 80, 30), nullptr, kNoFrame);
        display.remember();
        display.setBackColor(kBack);
        display.setFontColor(MakeCColor(255, 255, 0));
        display.drawText(canvas.context, text);
        const int changed = countChanged(*canvas, CRect(0, 0, 80, 30), word(kBack));
        if (text[0]) {
            EXPECT_GT(changed, 10) << "the text shows";
        } else {
            EXPECT_EQ(changed, 0);
        }
    }
}

} // namespace
