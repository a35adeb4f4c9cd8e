/*
 * Converts between UTF-8 and UTF-16 through the Windows converters. Each function returns the
 * units written, or the size needed when the target count is 0, and 0 on failure.
 */
#include "foundation/TextCodec.h"

#include <windows.h>

int utf8ToUtf16(const char* source, int sourceBytes, char16_t* target, int targetUnits)
{
    return MultiByteToWideChar(CP_UTF8, 0, source, sourceBytes, reinterpret_cast<wchar_t*>(target), targetUnits);
}

int utf16ToUtf8(const char16_t* source, int sourceUnits, char* target, int targetBytes)
{
    return WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(source), sourceUnits, target, targetBytes,
                               nullptr, nullptr);
}
