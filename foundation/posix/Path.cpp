/*
 * Path_c::exists on POSIX gives 1 when stat succeeds, 0 when empty or absent, -1 when access is
 * denied, -2 otherwise.
 */
#include "foundation/Path.h"

#include "foundation/posix/NativePath.h"

#include <cerrno>
#include <sys/stat.h>

int Path_c::exists() const
{
    if (text.empty())
        return 0;
    struct stat info;
    if (stat(toNativePath(text).c_str(), &info) == 0)
        return 1;
    if (errno == ENOENT || errno == ENOTDIR)
        return 0;
    return errno == EACCES ? -1 : -2;
}
