// The plug-in DLL loaded, used and unloaded 50 times, as a host scanning its
// plug-in folder does: the process-wide objects are built at load and freed
// at unload, so handles and memory stay level.
#include "foundation/File.h"
#include "plugin/vst/VstAbi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include <windows.h>
// psapi.h needs the types windows.h declares.
#include <psapi.h>

namespace {

constexpr int kRounds = 50;
// The 32-bit toolchain runtime itself leaves 2 handles behind per unload: its
// DWARF unwinder's frame registration takes a lock of the statically linked
// thread library, which is never freed (any 32-bit C++ DLL built this way
// shows it; the 64-bit one unwinds without it). Anything of ours comes on top.
constexpr DWORD kRuntimeHandlesPerRound = sizeof(void*) == 4 ? 2 : 0;

// The build passes a POSIX path when it runs under Wine.
std::wstring pluginPath()
{
    std::string path = MORVA_PLUGIN_PATH;
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    std::wstring wide(path.begin(), path.end());
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    return wide;
}

vst::VstIntPtr VSTCALLBACK hostCallback(vst::AEffect*, vst::VstInt32 opcode, vst::VstInt32, vst::VstIntPtr, void*,
                                        float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// Open handles of this process, found by probing the handle values (Wine
// answers GetProcessHandleCount with 0).
DWORD handleCount()
{
    constexpr ULONG_PTR kLastProbed = 0x8000;
    DWORD count = 0;
    DWORD flags = 0;
    for (ULONG_PTR value = 4; value < kLastProbed; value += 4) {
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

SIZE_T privateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    return counters.PrivateUsage;
}

// One host round: load, create an instance, open and close it, unload.
void loadUseAndUnload(const std::wstring& path)
{
    const HMODULE library = LoadLibraryW(path.c_str());
    ASSERT_NE(library, nullptr) << GetLastError();
    using Entry = vst::AEffect*(VSTCALLBACK*)(vst::audioMasterCallback);
    const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, "VSTPluginMain")));
    ASSERT_NE(entry, nullptr);
    vst::AEffect* effect = entry(hostCallback);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, vst::kEffectMagic);
    effect->dispatcher(effect, vst::effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "still loaded";
}

// A host has the system libraries the plug-in uses loaded for good; their
// own load and unload under Wine is not what this test measures.
void keepSystemLibrariesLoaded()
{
    for (const wchar_t* name : {L"user32.dll", L"gdi32.dll", L"advapi32.dll", L"ole32.dll", L"shell32.dll",
                                L"comdlg32.dll", L"winmm.dll", L"gdiplus.dll"})
        LoadLibraryW(name);
}

TEST(LibraryRounds, FiftyLoadAndUnloadRoundsStayClean)
{
    keepSystemLibrariesLoaded();
    const std::wstring path = pluginPath();
    // The first round lets the loader and the C runtime settle.
    loadUseAndUnload(path);
    const DWORD handlesBefore = handleCount();
    const SIZE_T bytesBefore = privateBytes();
    for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
        SCOPED_TRACE(round);
        loadUseAndUnload(path);
    }
    EXPECT_LE(handleCount(), handlesBefore + 2 + kRounds * kRuntimeHandlesPerRound);
    EXPECT_LT(privateBytes(), bytesBefore + 4 * 1024 * 1024);
}

// A module file name that fills the system's 319-unit buffer is cut short:
// no folder rather than a wrong one.
TEST(LibraryRounds, ModuleFolderOfATooLongPathIsEmpty)
{
    keepSystemLibrariesLoaded();
    const std::filesystem::path plugin(pluginPath());
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "morva-long-module";
    const std::filesystem::path deep =
        base / std::wstring(120, L'a') / std::wstring(120, L'b') / std::wstring(60, L'c');
    std::filesystem::create_directories(deep);
    const std::filesystem::path copy = deep / plugin.filename();
    std::filesystem::copy_file(plugin, copy, std::filesystem::copy_options::overwrite_existing);
    ASSERT_GT(copy.wstring().size(), 319u);

    const HMODULE library = LoadLibraryW(copy.c_str());
    if (!library) {
        std::filesystem::remove_all(base);
        GTEST_SKIP() << "the system loads no library from so long a path";
    }
    EXPECT_TRUE(File_c::getModuleFolder(library).isEmpty());
    const HMODULE ordinary = LoadLibraryW(plugin.c_str());
    ASSERT_NE(ordinary, nullptr);
    EXPECT_FALSE(File_c::getModuleFolder(ordinary).isEmpty());
    FreeLibrary(ordinary);
    FreeLibrary(library);
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
}

} // namespace
