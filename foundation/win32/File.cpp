/*
 * Windows file services that take UTF-8 text: each path is converted to UTF-16 and handed to the
 * wide system call, and names that come back are converted to UTF-8. A failed conversion (a false
 * WideBlock) ends the call with the same result as a failed system call. Search handles are system
 * find handles cast to FindHandle, so each one returned by systemFindFirst must end in
 * systemFindClose. Folder queries use a fixed buffer and return an empty Path_c when the name does
 * not fit.
 */
#include "foundation/File.h"
#include "foundation/FileSystem.h"

#include <windows.h>

namespace {
// The system's buffers for folder and module names, in UTF-16 units.
constexpr DWORD kFolderNameUnits = 319;

const wchar_t* wide(const WideBlock& block)
{
    return reinterpret_cast<const wchar_t*>(block.get());
}

void fillRecord(const WIN32_FIND_DATAW& data, FindRecord_c* record)
{
    record->attributes = data.dwFileAttributes;
    record->name = wideToUtf8(reinterpret_cast<const char16_t*>(data.cFileName));
}

Path_c pathFromBuffer(const wchar_t* buffer)
{
    return Path_c(wideToUtf8(reinterpret_cast<const char16_t*>(buffer)));
}
} // namespace

std::FILE* openSystemFile(const std::string& path, const char* mode)
{
    const WideBlock widePath(utf8ToWide(path));
    const WideBlock wideMode(utf8ToWideZ(mode));
    std::FILE* file = nullptr;
    // Returns nullptr when either text fails to convert or the open fails; otherwise the returned
    // stream belongs to the caller.
    if (!widePath || !wideMode || _wfopen_s(&file, wide(widePath), wide(wideMode)) != 0)
        return nullptr;
    return file;
}

FindHandle systemFindFirst(const std::string& pattern, FindRecord_c* record)
{
    const WideBlock widePattern(utf8ToWide(pattern));
    if (!widePattern)
        return kNoSearch;
    WIN32_FIND_DATAW data;
    const HANDLE handle = FindFirstFileW(wide(widePattern), &data);
    if (handle == INVALID_HANDLE_VALUE)
        return kNoSearch;
    // The first match fills record; later matches come from systemFindNext, which leaves record
    // untouched once the search is exhausted.
    fillRecord(data, record);
    return reinterpret_cast<FindHandle>(handle);
}

bool systemFindNext(FindHandle handle, FindRecord_c* record)
{
    WIN32_FIND_DATAW data;
    if (!FindNextFileW(reinterpret_cast<HANDLE>(handle), &data))
        return false;
    fillRecord(data, record);
    return true;
}

void systemFindClose(FindHandle handle)
{
    FindClose(reinterpret_cast<HANDLE>(handle));
}

Path_c File_c::getCurrentFolder()
{
    wchar_t buffer[kFolderNameUnits];
    const DWORD units = GetCurrentDirectoryW(kFolderNameUnits, buffer);
    // When the buffer is too small, the call returns the size it needs, terminator included, so a
    // count at or above the buffer size means there is no usable name.
    if (units == 0 || units >= kFolderNameUnits)
        return Path_c();
    return pathFromBuffer(buffer);
}

void File_c::setCurrentFolder(const Path_c& folder)
{
    if (folder.isEmpty())
        return;
    const WideBlock wideFolder(utf8ToWide(folder.getText()));
    if (wideFolder)
        SetCurrentDirectoryW(wide(wideFolder));
}

Path_c File_c::getModuleFolder(void* moduleHandle)
{
    wchar_t buffer[kFolderNameUnits];
    const DWORD units = GetModuleFileNameW(static_cast<HMODULE>(moduleHandle), buffer, kFolderNameUnits);
    // A full buffer means the name was cut short: no usable path.
    if (units == 0 || units >= kFolderNameUnits)
        return Path_c();
    return pathFromBuffer(buffer).getParent();
}
