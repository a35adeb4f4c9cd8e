// The product's editor in a host window, driven by window messages: a press
// in a wave menu's end zone steps the wave without opening the menu, a press
// in its middle opens it; opening and closing again and again leaves no
// window and no GUI object behind.
#include "MorvaEditorFixture.h"

#include "plugin/synth/CommandCodes.h"
#include "vstgui/CBaseObject.h"
#include "vstgui/GuiWindowSupport.h"

#include <windows.h>

namespace morvaeditortest {
namespace {

using guitest::clientPosition;

// Set while a press is being handled; a timer that fires then runs inside a
// menu's own message loop, so the press opened a menu.
bool gPressing = false;
bool gMenuOpened = false;

VOID CALLBACK noteMenuAndCancel(HWND, UINT, UINT_PTR, DWORD)
{
    if (gPressing)
        gMenuOpened = true;
    EndMenu();
}

class MorvaEditorWindow : public MorvaEditorTest {
protected:
    void SetUp() override
    {
        MorvaEditorTest::SetUp();
        guitest::drainMessages();
        watchdog = SetTimer(nullptr, 0, 100, noteMenuAndCancel);
    }
    void TearDown() override
    {
        KillTimer(nullptr, watchdog);
        MorvaEditorTest::TearDown();
    }
    HWND editorWindow() const { return GetWindow(host.hwnd, GW_CHILD); }
    // A left click at a point of the editor; true when it opened a menu.
    bool click(int x, int y)
    {
        HWND frame = editorWindow();
        gMenuOpened = false;
        gPressing = true;
        SendMessageW(frame, WM_LBUTTONDOWN, MK_LBUTTON, clientPosition(x, y));
        gPressing = false;
        SendMessageW(frame, WM_LBUTTONUP, 0, clientPosition(x, y));
        return gMenuOpened;
    }
    bool stepQueued(int code)
    {
        CmdRecord expected;
        expected.code = static_cast<std::uint8_t>(code);
        expected.a = 0;
        expected.b = -1;
        return synth->getIdleQueue().contains(expected);
    }

    guitest::HostWindow host{798, 310};
    UINT_PTR watchdog = 0;
};

TEST_F(MorvaEditorWindow, APressInAWaveMenusEndZoneStepsWithoutOpeningTheMenu)
{
    ASSERT_TRUE(openEditor(host.hwnd));
    synth->setParaValue(0, 5);
    idle();
    struct Row {
        int x;
        bool opens;
        int code;
        int value;
    };
    // Menu slot 0 spans 38..120 at y 41..55; its zones are 14 pixels wide.
    const Row rows[] = {{38, false, kCmdWaveStepDown, 4},
                        {52, false, kCmdWaveStepDown, 3},
                        {53, true, 0, 3},
                        {79, true, 0, 3},
                        {106, false, kCmdWaveStepUp, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(click(row.x, 48), row.opens);
        EXPECT_EQ(stepQueued(kCmdWaveStepDown), row.code == kCmdWaveStepDown);
        EXPECT_EQ(stepQueued(kCmdWaveStepUp), row.code == kCmdWaveStepUp);
        idle();
        EXPECT_EQ(synth->getParaValue(0), row.value);
    }
}

TEST_F(MorvaEditorWindow, OpeningAndClosingFiveTimesLeavesNothingBehind)
{
    const int baseline = CBaseObject::getLiveObjectCount();
    for (int cycle = 0; cycle < 5; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(openEditor(host.hwnd));
        HWND frame = editorWindow();
        ASSERT_NE(frame, nullptr);
        RECT client;
        GetClientRect(frame, &client);
        EXPECT_EQ(client.right, 798);
        EXPECT_EQ(client.bottom, 310);
        showPage(cycle % MorvaEditor_c::kPageCount);
        RedrawWindow(host.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        idle();
        closeEditor();
        EXPECT_EQ(editorWindow(), nullptr) << "the frame window is gone";
        EXPECT_EQ(CBaseObject::getLiveObjectCount(), baseline) << "every panel, control and menu was released";
    }
}

} // namespace
} // namespace morvaeditortest
