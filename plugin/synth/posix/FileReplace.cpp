/*
 * Replaces or removes a file through the C library after turning the path into native form; each
 * call answers true on success.
 */
#include "plugin/synth/FileReplace.h"

#include <cstdio>

#include "foundation/posix/NativePath.h"

bool replaceFile(const std::string& from, const std::string& to)
{
    return std::rename(toNativePath(from).c_str(), toNativePath(to).c_str()) == 0;
}

bool removeFile(const std::string& path)
{
    return std::remove(toNativePath(path).c_str()) == 0;
}
