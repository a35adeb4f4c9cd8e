/*
 * Replaces or removes a file through the Windows wide-character calls, converting each UTF-8 path
 * first; a failed conversion counts as failure.
 */
#include "plugin/synth/FileReplace.h"

#include <windows.h>

#include "foundation/Strings.h"

namespace {

const wchar_t* wide(const WideBlock& block)
{
    return reinterpret_cast<const wchar_t*>(block.get());
}

} // namespace

bool replaceFile(const std::string& from, const std::string& to)
{
    const WideBlock source(utf8ToWide(from));
    const WideBlock target(utf8ToWide(to));
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite a target that already exists.
    return source && target && MoveFileExW(wide(source), wide(target), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool removeFile(const std::string& path)
{
    const WideBlock target(utf8ToWide(path));
    return target && DeleteFileW(wide(target)) != 0;
}
