// The editor base: the host's editor opcodes through the effect's
// dispatcher, idle pacing on a test clock (wrap-around included), the knob
// mode shared by every editor, begin/end edit reaching the host in pairs,
// and drawing the host's rectangle.
#include "GuiWindowSupport.h"
#include "TestViews.h"

#include "plugin/vst/AudioEffectX.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace guitest;
using namespace vst;

namespace {

// Each entry packs the opcode times 1000 plus the index, so a begin edit for tag 12 becomes
// audioMasterBeginEdit * 1000 + 12. Version queries are answered but not recorded, which keeps the
// expected lists to idle and edit traffic; the fixture clears the list before each test.
std::vector<VstInt32> gHostCalls; // opcode * 1000 + index, idle and edits only
class TestGuiEditor;
// When set, the host's idle callback calls back into this editor's idle. The fixture resets it to
// null so that a later test's host idle cannot reach an editor that has already been deleted.
TestGuiEditor* gReenter = nullptr;

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float);

class TestGuiEffect : public AudioEffectX {
public:
    TestGuiEffect() : AudioEffectX(hostCallback, 1, 4) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// A frame that records what the editor asks of it.
class TestFrame : public CFrame {
public:
    // Built with no parent and no editor; its 300 by 200 size is what the editor is expected to
    // draw when the host passes no rectangle.
    TestFrame() : CFrame(CRect(0, 0, 300, 200), nullptr, nullptr) {}
    bool idle() override
    {
        ++idles;
        return true;
    }
    void drawRect(CDrawContext* context, const CRect& r) override { drawn.push_back(r); }
    // Both key handlers return keyAnswer unchanged, so the key test can feed the editor any
    // answer, negative ones included.
    long onKeyDown(VstKeyCode& key) override { return keyAnswer; }
    long onKeyUp(VstKeyCode& key) override { return keyAnswer; }
    int idles = 0;
    std::vector<CRect> drawn;
    long keyAnswer = -1;
};

uint32_t gNow = 0;
std::vector<uint32_t> gSleeps;
uint32_t fakeTicks()
{
    return gNow;
}
void fakeSleep(uint32_t ms)
{
    gSleeps.push_back(ms);
}
const GuiClock kFakeClock = {fakeTicks, fakeSleep};

// The constructor installs the fake clock, so pacing reads gNow instead of the system tick count.
// It also takes gNow as the last pass time, so pacing starts from the moment of construction.
class TestGuiEditor : public AEffGUIEditor {
public:
    explicit TestGuiEditor(AudioEffect* effect) : AEffGUIEditor(effect)
    {
        setClock(&kFakeClock);
        lLastTicks = gNow;
    }
    // Counts every call, including the ones the host makes from inside its own idle, before
    // handing on to the base.
    void idle() override
    {
        ++idles;
        AEffGUIEditor::idle();
    }
    // Sets the frame pointer directly and takes no reference, so callers detach the frame before
    // they forget it.
    void attach(CFrame* newFrame) { frame = newFrame; }
    // As if the editor were made now.
    void restartPacing() { lLastTicks = gNow; }
    // Exposes the base's re-entry flag, so a test can check that the flag is cleared once
    // doIdleStuff returns.
    bool isIdling() const { return inIdleStuff; }
    int idles = 0;
};

// Answers the version query, records idle, begin edit and end edit, and returns 0 for every other
// opcode.
VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterIdle:
        gHostCalls.push_back(opcode * 1000 + index);
        if (gReenter)
            gReenter->idle(); // the host idles the editor from inside its own idle
        return 1;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        gHostCalls.push_back(opcode * 1000 + index);
        return 1;
    default:
        return 0;
    }
}

// An effect whose editor is a TestGuiEditor with a TestFrame (windowless).
struct EditorFixture : testing::Test {
    // The effect member is already built by its initialiser when this body runs. The clock is set
    // to 1000 before the editor is made, so every test starts pacing from that tick.
    EditorFixture()
    {
        gHostCalls.clear();
        gSleeps.clear();
        gNow = 1000;
        editor = new TestGuiEditor(effect);
        frame = new TestFrame;
        editor->attach(frame);
    }
    // The frame is detached before it is forgotten and the effect is deleted last, so the editor
    // that goes with the effect no longer points at the released frame.
    ~EditorFixture() override
    {
        gReenter = nullptr;
        editor->attach(nullptr);
        frame->forget();
        delete effect; // deletes the editor
    }
    // Goes through the AEffect's dispatcher function, the same entry a host uses, so each opcode
    // is routed as it would be from a real host.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        AEffect* e = effect->getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }

    TestGuiEffect* effect = new TestGuiEffect;
    TestGuiEditor* editor = nullptr;
    TestFrame* frame = nullptr;
};

using AEffGUIEditorTest = EditorFixture;

TEST_F(AEffGUIEditorTest, IsTheEffectsEditorAndAnswersTheEditorOpcodes)
{
    EXPECT_EQ(effect->getEditor(), editor);
    EXPECT_NE(effect->getAeffect()->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    // The rectangle comes back through the pointer argument as a pointer to an ERect, with 1 as
    // the answer.
    EXPECT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_NE(rect, nullptr);
    EXPECT_EQ(editor->getEffect(), effect);

    int parent = 0;
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, &parent), 0) << "the base builds no frame";
    EXPECT_TRUE(editor->isOpen());
    dispatch(effEditIdle);
    EXPECT_EQ(frame->idles, 1);
    dispatch(effEditClose);
    EXPECT_FALSE(editor->isOpen());
}

TEST_F(AEffGUIEditorTest, KeysAreUsedOnlyWhenTheFrameHandlesThem)
{
    struct Case {
        long frameAnswer;
        VstIntPtr used;
    };
    // Any positive frame answer, 1 or 5, counts as used and gives 1; zero and negative answers
    // give 0.
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{-1, 0}, Case{5, 1}}) {
        SCOPED_TRACE(c.frameAnswer);
        frame->keyAnswer = c.frameAnswer;
        EXPECT_EQ(dispatch(effEditKeyDown, 'a', 0, nullptr, 0), c.used);
        EXPECT_EQ(dispatch(effEditKeyUp, 'a', 0, nullptr, 0), c.used);
    }
    editor->attach(nullptr);
    VstKeyCode key{};
    EXPECT_FALSE(editor->onKeyDown(key)) << "no frame";
    EXPECT_FALSE(editor->onKeyUp(key));
}

// Each step moves the fake clock and calls doIdleStuff once. The table gives whether that call
// makes a pass and the running total of sleeps requested. Every pass must also reach the host's
// idle and the frame's idle exactly once.
TEST_F(AEffGUIEditorTest, IdleIsPacedByTickDifferences)
{
    struct Step {
        uint32_t now;
        bool pass;
        size_t sleeps;
    };
    // Passes at 1000 (due at 1100) and 1064 (40 ms early: 4 ms sleep, then due at 1168).
    const Step steps[] = {
        {1000, true, 0}, {1010, false, 1}, {1060, true, 2}, {1070, false, 3}, {1118, true, 4}, {1300, true, 4},
    };
    int passes = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "at " << s.now);
        gNow = s.now;
        editor->doIdleStuff();
        passes += s.pass ? 1 : 0;
        EXPECT_EQ(editor->idles, passes);
        EXPECT_EQ(gSleeps.size(), s.sleeps);
        EXPECT_EQ(std::count(gHostCalls.begin(), gHostCalls.end(), audioMasterIdle * 1000), passes)
            << "the host's idle runs with every pass";
    }
    EXPECT_EQ(gSleeps.back(), 4u);
    EXPECT_EQ(frame->idles, passes);
}

TEST_F(AEffGUIEditorTest, IdlePacingSurvivesTheTickCounterWrapping)
{
    struct Step {
        uint32_t now;
        bool pass;
        bool restart;
    };
    // Tick differences are taken in unsigned 32-bit arithmetic, so 0x00000050 minus the base
    // 0xFFFFFF80 is 0xD0, which is 208, rather than a negative or huge number.
    const Step steps[] = {
        {0xFFFFFF80u, true, true},   // due next at 0xFFFFFFE4
        {0xFFFFFF90u, false, false}, // 16 ms later: too early
        {0x00000050u, true, false},  // 208 ms later, after the wrap: due
        {0x0000005Au, false, false}, // 10 ms later: too early again
        {0xFFFFFFC0u, true, true},   // due next at 0x00000024, beyond the wrap
        {0xFFFFFFD0u, false, false}, // 84 ms early
        {0x00000030u, true, false},
    };
    int passes = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << "at 0x" << s.now);
        gNow = s.now;
        // Restarting sets the base time to the current tick, as a new editor would. Each half of
        // the table therefore starts its own pacing from a tick just before the wrap.
        if (s.restart)
            editor->restartPacing();
        editor->doIdleStuff();
        passes += s.pass ? 1 : 0;
        EXPECT_EQ(editor->idles, passes);
    }
}

TEST_F(AEffGUIEditorTest, TheHostsIdleCannotReenterTheEditorsIdle)
{
    // With gReenter set, the host's idle, called during the pass, calls the editor's idle again.
    // The editor counts that call, but the test expects the base to return without idling the
    // frame a second time.
    gReenter = editor;
    editor->doIdleStuff();
    EXPECT_EQ(editor->idles, 2) << "the pass, and the host's call from inside";
    EXPECT_EQ(frame->idles, 1) << "only the pass reached the frame";
    EXPECT_FALSE(editor->isIdling());
}

TEST_F(AEffGUIEditorTest, BeginAndEndEditReachTheHostInPairs)
{
    // A minimal control. The frame below is given the editor, so the control's edits travel
    // through the editor to the host with the control's tag, 12, as the index.
    struct Knob : CControl {
        using CControl::CControl;
        void draw(CDrawContext*) override {}
        CView* newCopy() const override { return nullptr; }
    };
    auto* knob = new Knob(CRect(20, 20, 40, 40), nullptr, 12);
    CFrame* realFrame = new CFrame(CRect(0, 0, 100, 100), nullptr, editor);
    realFrame->addView(knob);
    knob->setValue(1.0f);
    // The default-value click sends one begin and end pair by itself, and the explicit calls that
    // follow send the second pair.
    EXPECT_TRUE(knob->checkDefaultValue(kLButton | kControl));
    knob->beginEdit();
    knob->endEdit();
    EXPECT_EQ(gHostCalls, (std::vector<VstInt32>{audioMasterBeginEdit * 1000 + 12, audioMasterEndEdit * 1000 + 12,
                                                 audioMasterBeginEdit * 1000 + 12, audioMasterEndEdit * 1000 + 12}));
    realFrame->forget();
}

TEST_F(AEffGUIEditorTest, TheKnobModeIsSharedByEveryEditor)
{
    auto* other = new TestGuiEffect;
    auto* otherEditor = new TestGuiEditor(other);
    // The mode travels in the value argument. It is read back through the other effect's editor,
    // then set through that editor and read through this one.
    EXPECT_EQ(dispatch(effSetEditKnobMode, 0, 2), 1);
    EXPECT_EQ(otherEditor->getKnobMode(), 2);
    EXPECT_TRUE(otherEditor->setKnobMode(1));
    EXPECT_EQ(editor->getKnobMode(), 1);
    CFrame* viewFrame = new CFrame(CRect(0, 0, 10, 10), nullptr, editor);
    EXPECT_EQ(viewFrame->getKnobMode(), 1) << "what the views see";
    viewFrame->forget();
    // The shared mode would outlast this test, so it is put back to 0. Deleting the other effect
    // takes its editor with it, as in the fixture.
    editor->setKnobMode(0);
    delete other;
}

TEST_F(AEffGUIEditorTest, DrawNormalisesTheHostsRectangle)
{
    struct Case {
        ERect host;
        CRect drawn;
    };
    // ERect lists top, left, bottom, right, while CRect takes left, top, right, bottom. In the
    // third case, top 5, left 50, bottom 25 and right 5 become left 5, top 5, right 50, bottom 25
    // once left and right are put in order.
    const Case cases[] = {
        {{10, 20, 30, 40}, CRect(20, 10, 40, 30)}, // top, left, bottom, right
        {{30, 40, 10, 20}, CRect(20, 10, 40, 30)}, // swapped edges
        {{5, 50, 25, 5}, CRect(5, 5, 50, 25)},
    };
    for (const Case& c : cases) {
        ERect host = c.host;
        editor->draw(&host);
        EXPECT_EQ(frame->drawn.back(), c.drawn);
    }
    editor->draw(nullptr);
    EXPECT_EQ(frame->drawn.back(), CRect(0, 0, 300, 200)) << "the whole frame";
    // Once the frame is detached, drawing must record nothing, so the count stays at one entry per
    // case plus the whole-frame draw.
    editor->attach(nullptr);
    editor->draw(nullptr);
    EXPECT_EQ(frame->drawn.size(), std::size(cases) + 1) << "no frame, no drawing";
}

} // namespace
