/*
 * Tells whether a UTF-8 path exists: 1 when it does, 0 when it is absent or cannot be converted,
 * -1 when access is denied, and -2 on any other system error.
 */
#include "foundation/Path.h"

#include "foundation/Strings.h"

#include <windows.h>

int Path_c::exists() const
{
    const WideBlock wide(utf8ToWide(text));
    if (!wide)
        return 0;
    if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.get())) != INVALID_FILE_ATTRIBUTES)
        return 1;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return 0;
    case ERROR_ACCESS_DENIED:
        return -1;
    default:
        return -2;
    }
}
