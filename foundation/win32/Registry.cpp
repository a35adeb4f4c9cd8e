/*
 * Reads and writes string values under kRegistryKey, in either the current user's hive or the
 * machine's. A read takes the user's value when there is one and otherwise falls back to the
 * machine's; writes and deletes each name their hive explicitly. Names and texts travel as UTF-16,
 * and a text that fails to convert makes the call fail.
 */
#include "foundation/Registry.h"

#include "foundation/Strings.h"

#include <windows.h>

namespace {
constexpr DWORD kReadBufferBytes = 32768;

const wchar_t* wide(const WideBlock& block)
{
    return reinterpret_cast<const wchar_t*>(block.get());
}

// The value's bytes into buffer (room kRegMaxReadBytes); false when absent or longer.
bool queryValue(HKEY root, const wchar_t* name, BYTE* buffer, DWORD* bytes)
{
    const WideBlock keyName(utf8ToWide(kRegistryKey));
    HKEY key = nullptr;
    if (!keyName || RegOpenKeyExW(root, wide(keyName), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    *bytes = kRegMaxReadBytes;
    // The size goes in and comes out in bytes; on success it holds the number of bytes stored,
    // which readRegString halves to place the terminator.
    const bool found = RegQueryValueExW(key, name, nullptr, nullptr, buffer, bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

bool writeValue(HKEY root, const std::string& valueName, const std::string& text)
{
    const WideBlock keyName(utf8ToWide(kRegistryKey));
    HKEY key = nullptr;
    // Opens the key and creates it when it is missing, so a first write needs no setup.
    if (!keyName ||
        RegCreateKeyExW(root, wide(keyName), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const WideBlock name(utf8ToWide(valueName));
    const WideBlock data(utf8ToWide(text));
    const bool written = name && data &&
                         RegSetValueExW(key, wide(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.get()),
                                        static_cast<DWORD>(utf16ByteLength(text))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

bool deleteValue(HKEY root, const std::string& valueName)
{
    const WideBlock keyName(utf8ToWide(kRegistryKey));
    const WideBlock name(utf8ToWide(valueName));
    HKEY key = nullptr;
    // This only opens the key: deleting from a key that does not exist fails rather than creating
    // the key.
    if (!keyName || !name || RegOpenKeyExW(root, wide(keyName), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const bool deleted = RegDeleteValueW(key, wide(name)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return deleted;
}
} // namespace

bool readRegString(const std::string& valueName, std::string* out)
{
    if (!out)
        return false;
    const WideBlock name(utf8ToWide(valueName));
    if (!name)
        return false;
    // The buffer is taken from the heap rather than as a 32 KB array on the stack.
    auto* buffer = static_cast<BYTE*>(std::malloc(kReadBufferBytes));
    if (!buffer)
        return false;
    // The output is cleared only after the checks above, so an early false leaves out untouched,
    // while a failed lookup leaves it empty.
    out->clear();
    DWORD bytes = 0;
    const bool found = queryValue(HKEY_CURRENT_USER, wide(name), buffer, &bytes) ||
                       queryValue(HKEY_LOCAL_MACHINE, wide(name), buffer, &bytes);
    if (found) {
        // bytes <= kRegMaxReadBytes, so the terminator fits the buffer.
        reinterpret_cast<char16_t*>(buffer)[bytes / 2] = 0;
        *out = wideToUtf8(reinterpret_cast<const char16_t*>(buffer));
    }
    std::free(buffer);
    return found;
}

bool writeRegString(const std::string& valueName, const std::string& text)
{
    return writeValue(HKEY_CURRENT_USER, valueName, text);
}

bool deleteRegValue(const std::string& valueName)
{
    return deleteValue(HKEY_CURRENT_USER, valueName);
}

// Writing to the machine hive generally needs administrator rights, so this can fail where
// writeRegString succeeds.
bool writeRegStringMachine(const std::string& valueName, const std::string& text)
{
    return writeValue(HKEY_LOCAL_MACHINE, valueName, text);
}

bool deleteRegValueMachine(const std::string& valueName)
{
    return deleteValue(HKEY_LOCAL_MACHINE, valueName);
}
