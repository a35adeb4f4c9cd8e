// Device names (CON, NUL, COM1 ... in any folder and with any extension)
// and the device namespaces (\\.\ and \\?\) are refused by name, since
// opening a device can block; anything else is opened and read only when
// the system calls it a disk file that is no folder.
#include "foundation/UserFileSystem.h"

#include "foundation/Strings.h"

#include <algorithm>
#include <cctype>
#include <windows.h>

namespace {
// The number of bytes requested from each ReadFile call.
constexpr DWORD kReadPiece = 65536;
// Matched against the upper-cased base name: the last path element, cut at its first dot and
// stripped of trailing spaces.
constexpr const char* kDeviceNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
// Each prefix followed by exactly one entry of kDeviceNumbers, so COM9 is a device name but COM10
// is not.
constexpr const char* kNumberedDevices[] = {"COM", "LPT"};
// Digits 0-9 and the superscripts 1, 2 and 3 (UTF-8), which Windows also takes.
constexpr const char* kDeviceNumbers[] = {"0", "1", "2", "3",        "4",        "5",       "6",
                                          "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
// Compared after forward slashes have become backslashes, so //./ is caught as well.
constexpr const char* kDeviceNamespaces[] = {"\\\\.\\", "\\\\?\\", "\\??\\"};

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Only exact matches count, so CONSOLE or COMX are ordinary names.
bool isDeviceBaseName(const std::string& base)
{
    for (const char* name : kDeviceNames) {
        if (base == name)
            return true;
    }
    for (const char* prefix : kNumberedDevices) {
        for (const char* number : kDeviceNumbers) {
            if (base == std::string(prefix) + number)
                return true;
        }
    }
    return false;
}

// Owns a handle from CreateFileW and closes it unless it is INVALID_HANDLE_VALUE, which is what
// CreateFileW returns on failure.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle(handle) {}
    ~FileHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle; }

private:
    HANDLE handle;
};

FileRefusal checkDiskFile(HANDLE file, std::size_t maxBytes)
{
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER size;
    // Checked on the open handle, so a path that became a pipe, a console or a folder after the
    // attribute check is still refused.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return FileRefusal::kNotRegularFile;
    // A size that cannot be read counts as too large.
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > maxBytes)
        return FileRefusal::kTooLarge;
    return FileRefusal::kNone;
}

// Up to maxBytes + 1 bytes, so that a file grown past the bound shows.
FileRefusal readAll(HANDLE file, std::size_t maxBytes, std::vector<unsigned char>& bytes)
{
    for (;;) {
        const std::size_t at = bytes.size();
        // This is never zero, because a buffer already past maxBytes has returned. With maxBytes
        // 100, the first call asks for 101 bytes: a 101-byte file ends as kTooLarge, while a
        // 100-byte file reads 100, then asks for 1 and gets 0.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(kReadPiece, maxBytes + 1 - at));
        // The buffer is grown before the read and cut back to what actually arrived.
        bytes.resize(at + want);
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + at, want, &got, nullptr))
            return FileRefusal::kReadFailed;
        bytes.resize(at + got);
        if (bytes.size() > maxBytes)
            return FileRefusal::kTooLarge;
        if (got == 0)
            return FileRefusal::kNone;
    }
}
bool isWindowsDevicePath(const std::string& path)
{
    std::string text = path;
    std::replace(text.begin(), text.end(), '/', '\\');
    for (const char* prefix : kDeviceNamespaces) {
        if (text.rfind(prefix, 0) == 0)
            return true;
    }
    const std::size_t nameStart = text.find_last_of("\\:");
    std::string base = text.substr(nameStart == std::string::npos ? 0 : nameStart + 1);
    base = base.substr(0, base.find('.'));
    // When the base is all spaces, npos + 1 wraps to 0 and the whole base is erased.
    base.erase(base.find_last_not_of(' ') + 1);
    // Example: C:/work/nul.txt becomes C:\work\nul.txt, whose base nul.txt becomes nul, then NUL,
    // which is a device.
    return isDeviceBaseName(upper(base));
}
} // namespace

// A path is refused by name before any system call, then by its attributes, then again on the
// opened handle. The sharing flags let other programs keep writing to or deleting the file; growth
// during the read is caught by readAll's bound.
FileRefusal systemReadUserFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes)
{
    if (isWindowsDevicePath(path))
        return FileRefusal::kNotRegularFile;
    const WideBlock widePath(utf8ToWide(path));
    if (!widePath)
        return FileRefusal::kCannotOpen;
    const auto* name = reinterpret_cast<const wchar_t*>(widePath.get());
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileRefusal::kCannotOpen;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return FileRefusal::kNotRegularFile;
    const FileHandle file(CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                                      nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        return FileRefusal::kCannotOpen;
    if (const FileRefusal refusal = checkDiskFile(file.get(), maxBytes); refusal != FileRefusal::kNone)
        return refusal;
    return readAll(file.get(), maxBytes, bytes);
}

// Applies the same name and attribute checks as a read, without opening anything.
FileRefusal systemCheckSaveTarget(const std::string& path)
{
    if (isWindowsDevicePath(path))
        return FileRefusal::kNotRegularFile;
    const WideBlock widePath(utf8ToWide(path));
    if (!widePath)
        return FileRefusal::kCannotOpen;
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(widePath.get()));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileRefusal::kNone; // nothing there: the save creates it (or fails to)
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ? FileRefusal::kNotRegularFile
                                                                                  : FileRefusal::kNone;
}
