/*
 * Drops a leading letter-colon drive and turns each backslash into a slash: "C:\a\b" becomes
 * "/a/b".
 */
#include "foundation/posix/NativePath.h"

std::string toNativePath(const std::string& path)
{
    std::string native = path;
    const bool hasDrive = native.size() >= 2 && native[1] == ':' &&
                          ((native[0] >= 'a' && native[0] <= 'z') || (native[0] >= 'A' && native[0] <= 'Z'));
    if (hasDrive)
        native.erase(0, 2);
    for (char& c : native) {
        if (c == '\\')
            c = '/';
    }
    return native;
}
