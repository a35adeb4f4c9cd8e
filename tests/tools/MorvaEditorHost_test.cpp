// The product's plug-in library as a host loads it: its editor opens in the
// host's window at its size and closes five times in a row, every close
// takes the editor's window away, and the process does not grow from one
// cycle to the next (the artwork is decoded once, not per opening).
#include "plugin/vst/VstAbi.h"
#include "vstgui/GuiWindowSupport.h"

#include <gtest/gtest.h>

#include <cstddef>

#include <psapi.h>
#include <windows.h>

using namespace vst;

namespace {

constexpr int kWidth = 798;
constexpr int kHeight = 310;
constexpr int kCycles = 5;
// Growth allowed over cycles 2..5: the heap's own slack, far below one
// background bitmap (798 x 310 x 4 bytes).
constexpr std::size_t kAllowedGrowth = 256 * 1024;

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

std::wstring widen(const char* text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    return wide.c_str();
}

std::size_t processMemory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PagefileUsage : 0;
}

BOOL CALLBACK countChild(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int childWindows(HWND window)
{
    int count = 0;
    EnumChildWindows(window, countChild, reinterpret_cast<LPARAM>(&count));
    return count;
}

using EntryProc = AEffect*(VSTCALLBACK*)(audioMasterCallback);

struct MorvaLibrary : testing::Test {
    MorvaLibrary()
    {
        guitest::drainMessages();
        library = LoadLibraryW(widen(MORVA_PLUGIN_FILE).c_str());
        if (!library)
            return;
        auto entry = reinterpret_cast<EntryProc>(reinterpret_cast<void*>(GetProcAddress(library, "VSTPluginMain")));
        effect = entry ? entry(hostCallback) : nullptr;
        if (!effect)
            return;
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 512);
        dispatch(effMainsChanged, 0, 1);
    }
    ~MorvaLibrary() override
    {
        if (effect) {
            dispatch(effMainsChanged, 0, 0);
            dispatch(effClose);
        }
        if (library)
            FreeLibrary(library);
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // Opens the editor in the host window, idles and paints it for a while, closes it.
    void cycle()
    {
        ASSERT_EQ(dispatch(effEditOpen, 0, 0, host.hwnd), 1);
        HWND frame = GetWindow(host.hwnd, GW_CHILD);
        ASSERT_NE(frame, nullptr);
        RECT client;
        GetClientRect(frame, &client);
        EXPECT_EQ(client.right, kWidth);
        EXPECT_EQ(client.bottom, kHeight);
        for (int i = 0; i < 5; ++i) {
            dispatch(effEditIdle);
            RedrawWindow(host.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            guitest::pump(20);
        }
        dispatch(effEditClose);
        EXPECT_EQ(childWindows(host.hwnd), 0);
    }

    HMODULE library = nullptr;
    AEffect* effect = nullptr;
    guitest::HostWindow host{kWidth, kHeight};
};

TEST_F(MorvaLibrary, TheEditorOpensAndClosesFiveTimesWithoutGrowing)
{
    ASSERT_NE(effect, nullptr) << MORVA_PLUGIN_FILE;
    EXPECT_NE(effect->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, kWidth);
    EXPECT_EQ(rect->bottom - rect->top, kHeight);

    std::size_t afterFirst = 0;
    for (int i = 0; i < kCycles; ++i) {
        SCOPED_TRACE(i);
        cycle();
        if (i == 0)
            afterFirst = processMemory();
    }
    const std::size_t afterLast = processMemory();
    ASSERT_GT(afterFirst, 0u);
    EXPECT_LT(afterLast, afterFirst + kAllowedGrowth) << "grew by " << afterLast - afterFirst << " bytes";
}

} // namespace
