// The editor plumbing from a host's side: the test plug-in (plugin/) is
// loaded as a DLL, its editor opened in a parent window through the effect's
// dispatcher, clicked with real window messages, idled and closed, and
// nothing of the GUI is left behind.
#include "GuiWindowSupport.h"
#include "plugin/EditorTestPluginLayout.h"

#include "plugin/vst/VstAbi.h"

#include <gtest/gtest.h>

#include <vector>

using namespace guitest;
using namespace vst;

namespace {

// Cleared by the fixture's constructor, so each test sees only the calls made during that test, in
// arrival order.
std::vector<VstInt32> gCalls; // host opcodes other than version and idle-type queries

// Answers the version query, logs automation, edit begin and end, and idle requests, and returns 1
// only for edit begin and end.
VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit ||
        opcode == audioMasterIdle)
        gCalls.push_back(opcode);
    return opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit ? 1 : 0;
}

using EntryProc = AEffect*(VSTCALLBACK*)(audioMasterCallback);
using CountProc = int (*)();

// Members are built before the constructor body runs, so the host window already exists when the
// DLL is loaded; if loading or the entry point fails, effect stays null and each test's first
// assertion stops it.
struct PluginFixture : testing::Test {
    PluginFixture()
    {
        gCalls.clear();
        // Pending messages from an earlier test are dispatched first so they cannot reach the new
        // windows.
        drainMessages();
        library = LoadLibraryW(L"vstgui_editor_plugin.dll");
        if (!library)
            return;
        // GetProcAddress returns a generic procedure pointer; the cast through void* turns it into
        // the typed entry and counter functions.
        auto entry = reinterpret_cast<EntryProc>(reinterpret_cast<void*>(GetProcAddress(library, "VSTPluginMain")));
        liveObjects =
            reinterpret_cast<CountProc>(reinterpret_cast<void*>(GetProcAddress(library, "editorPluginLiveObjects")));
        effect = entry ? entry(hostCallback) : nullptr;
    }
    ~PluginFixture() override
    {
        // Closing the effect before FreeLibrary keeps the plug-in's code loaded while it shuts
        // down; the host window, a member, is destroyed only after this body.
        if (effect)
            dispatch(effClose);
        if (library)
            FreeLibrary(library);
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        // Requires effect to be non-null; each test asserts that before dispatching.
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // The editor's frame is the host window's first child window; null once the editor is closed.
    HWND editorWindow() const { return GetWindow(host.hwnd, GW_CHILD); }
    // RDW_UPDATENOW paints synchronously and RDW_ALLCHILDREN reaches the editor frame, so pixels
    // can be read right after.
    void paint() { RedrawWindow(host.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); }

    HMODULE library = nullptr;
    AEffect* effect = nullptr;
    CountProc liveObjects = nullptr;
    HostWindow host{editortest::kWidth, editortest::kHeight};
};

using EditorPlugin = PluginFixture;

TEST_F(EditorPlugin, OpensInTheHostsWindowDrawsTakesClicksAndClosesClean)
{
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(liveObjects, nullptr);
    EXPECT_NE(effect->flags & effFlagsHasEditor, 0);
    // Taken before the editor opens so the close can be checked for leaks against it.
    const int baseline = liveObjects();

    ERect* rect = nullptr;
    // The plug-in writes a pointer to its own rectangle into `rect` and returns 1.
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, editortest::kWidth);
    EXPECT_EQ(rect->bottom - rect->top, editortest::kHeight);

    EXPECT_EQ(dispatch(effEditOpen, 0, 0, host.hwnd), 1);
    HWND frame = editorWindow();
    ASSERT_NE(frame, nullptr);
    RECT client;
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right, editortest::kWidth);
    EXPECT_EQ(client.bottom, editortest::kHeight);
    paint();
    EXPECT_EQ(windowPixel(frame, 5, 5), editortest::kBackground);
    EXPECT_EQ(windowPixel(frame, 40, 40), editortest::kPadOff);

    // SendMessageW delivers synchronously, so every host callback from the click is in gCalls when
    // the two calls return.
    SendMessageW(frame, WM_LBUTTONDOWN, MK_LBUTTON, clientPosition(40, 40));
    SendMessageW(frame, WM_LBUTTONUP, 0, clientPosition(40, 40));
    EXPECT_EQ(gCalls,
              (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate, audioMasterIdle, audioMasterEndEdit}))
        << "the pad's edit, with one paced idle pass inside it";
    // The click switched parameter 0 on.
    EXPECT_EQ(effect->getParameter(effect, 0), 1.0f);
    dispatch(effEditIdle); // the frame repaints what changed
    paint();
    EXPECT_EQ(windowPixel(frame, 40, 40), editortest::kPadOn);

    effect->setParameter(effect, 0, 0.0f); // the host automates: the editor follows on its next idle
    dispatch(effEditIdle);
    paint();
    EXPECT_EQ(windowPixel(frame, 40, 40), editortest::kPadOff);

    dispatch(effEditClose);
    EXPECT_EQ(editorWindow(), nullptr) << "the frame window is gone";
    EXPECT_EQ(liveObjects(), baseline) << "every view, frame and context was released";

    // A second open and close behaves the same.
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, host.hwnd), 1);
    EXPECT_NE(editorWindow(), nullptr);
    dispatch(effEditClose);
    EXPECT_EQ(liveObjects(), baseline);
}

// The host window is destroyed while the editor is still open inside it; idling and closing
// afterwards must still run and release every object.
TEST_F(EditorPlugin, AHostWindowDestroyedBeforeCloseIsSurvived)
{
    ASSERT_NE(effect, nullptr);
    const int baseline = liveObjects();
    auto* doomed = new HostWindow(editortest::kWidth, editortest::kHeight);
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, doomed->hwnd), 1);
    delete doomed;
    dispatch(effEditIdle);
    dispatch(effEditClose);
    EXPECT_EQ(liveObjects(), baseline);
}

} // namespace
