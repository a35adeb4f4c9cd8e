/*
 * Opens a DLL by its UTF-8 path with LoadLibraryW, keeps its module as the opaque handle and finds
 * entry points with GetProcAddress; load first frees any library held.
 */
#include "PluginLibrary.h"

#include <windows.h>

#include <vector>

namespace {

std::wstring widen(const std::string& text)
{
    // With -1 as the length the count includes the terminating null, so the buffer has room for
    // it; a zero count, meaning failure, yields an empty name.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, buffer.data(), length);
    return std::wstring(buffer.data());
}

} // namespace

bool PluginLibrary::load(const std::string& path)
{
    unload();
    HMODULE module = LoadLibraryW(widen(path).c_str());
    if (module == nullptr) {
        lastError = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return false;
    }
    handle = module;
    return true;
}

void PluginLibrary::unload()
{
    if (handle != nullptr)
        FreeLibrary(static_cast<HMODULE>(handle));
    handle = nullptr;
}

PluginEntryProc PluginLibrary::entry(const char* name) const
{
    if (handle == nullptr)
        return nullptr;
    FARPROC proc = GetProcAddress(static_cast<HMODULE>(handle), name);
    return reinterpret_cast<PluginEntryProc>(reinterpret_cast<void*>(proc));
}
