/*
 * Shows either the system's folder browser or its open or save dialog, as request.mode selects,
 * owned by request.parentWindow. The request's texts are converted to UTF-16 before the call, and
 * the chosen path comes back as UTF-8; cancelling yields an empty result.
 */
#include "foundation/FileDialog.h"

#include <windows.h>

#include <commdlg.h>
#include <ole2.h>
#include <shlobj.h>

namespace {
// The system's file-name buffer, in UTF-16 units.
constexpr DWORD kFileBufferUnits = 260;
constexpr DWORD kFileDialogFlags = 0x80C04; // explorer, path must exist, extension differs, hide read-only
constexpr UINT kFolderDialogFlags = 0x41;   // file-system folders only, new dialog style

const wchar_t* wide(const WideBlock& block)
{
    return reinterpret_cast<const wchar_t*>(block.get());
}

std::string runFileDialog(const FileDialogRequest& request)
{
    // Converted by length rather than up to the first zero, because the filter is a run of
    // zero-terminated strings that a zero-terminated conversion would cut off after the first one.
    const WideBlock filter(utf8ToWideN(request.filterBlock.data(), static_cast<int>(request.filterBlock.size())));
    const WideBlock title(utf8ToWide(request.title));
    const WideBlock initialFolder(utf8ToWide(request.initialFolder.getText()));
    const WideBlock extension(utf8ToWide(request.defaultExtension));
    wchar_t file[kFileBufferUnits] = {};

    OPENFILENAMEW record{};
    // The record's own size: 152 bytes in the 64-bit build, less in the 32-bit one.
    record.lStructSize = sizeof record;
    record.hwndOwner = static_cast<HWND>(request.parentWindow);
    record.lpstrFilter = wide(filter);
    // Filter indexes count from 1, so this selects the first filter pair.
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = kFileBufferUnits;
    // A null folder or extension lets the dialog use its own default instead of an empty string.
    record.lpstrInitialDir = request.initialFolder.isEmpty() ? nullptr : wide(initialFolder);
    record.lpstrTitle = wide(title);
    record.Flags = kFileDialogFlags;
    record.lpstrDefExt = request.defaultExtension.empty() ? nullptr : wide(extension);
    const BOOL chosen = request.mode == kFileDialogSave ? GetSaveFileNameW(&record) : GetOpenFileNameW(&record);
    return chosen ? wideToUtf8(reinterpret_cast<const char16_t*>(file)) : std::string();
}

std::string runFolderDialog(const FileDialogRequest& request)
{
    const WideBlock title(utf8ToWide(request.title));
    // The new-style folder dialog needs OLE on this thread; OLE is uninitialised only when this
    // call succeeded, so the two calls stay balanced.
    const HRESULT ole = OleInitialize(nullptr);
    BROWSEINFOW info{};
    info.hwndOwner = static_cast<HWND>(request.parentWindow);
    info.lpszTitle = wide(title);
    info.ulFlags = kFolderDialogFlags;
    wchar_t folder[MAX_PATH] = {};
    if (LPITEMIDLIST item = SHBrowseForFolderW(&info)) {
        if (!SHGetPathFromIDListW(item, folder))
            folder[0] = 0;
        CoTaskMemFree(item);
    }
    if (SUCCEEDED(ole))
        OleUninitialize();
    return wideToUtf8(reinterpret_cast<const char16_t*>(folder));
}
} // namespace

std::string showSystemFileDialog(const FileDialogRequest& request)
{
    return request.mode == kFileDialogFolder ? runFolderDialog(request) : runFileDialog(request);
}
