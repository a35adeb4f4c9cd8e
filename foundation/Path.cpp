/*
 * Path_c keeps a sanitised Windows-style text and an absolute flag; each constructor and text
 * assignment runs sanitize() and then updateAbsolute(), so both agree after construction. Joining,
 * splitting and parent walks work only on backslashes in the text, and isBelow() climbs through
 * getParent() until the text stops changing.
 */
#include "foundation/Path.h"

#include "foundation/Strings.h"

namespace {
bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Needs at least three bytes, so "C:" alone is not a drive start but "C:\" is.
bool beginsWithDrive(const std::string& text)
{
    return text.size() > 2 && isAsciiLetter(text[0]) && text[1] == ':' && text[2] == '\\';
}
} // namespace

// A null pointer makes an empty, relative path.
Path_c::Path_c(const char* newText) : text(sanitize(newText ? newText : ""))
{
    updateAbsolute();
}

Path_c::Path_c(const std::string& newText) : text(sanitize(newText))
{
    updateAbsolute();
}

Path_c& Path_c::operator=(const char* newText)
{
    text = sanitize(newText ? newText : "");
    updateAbsolute();
    return *this;
}

Path_c operator+(const Path_c& left, const Path_c& right)
{
    // An absolute right side wins even over an empty left, and an empty left yields the right side
    // unchanged.
    if (right.absolute || left.text.empty())
        return right;
    if (right.text.empty())
        return left;
    std::string joined = left.text;
    // Adds a separator only when the left text lacks one, so "C:\" + "a" and "C:" + "a" both give
    // "C:\a".
    if (joined.back() != '\\')
        joined += '\\';
    // The joined text goes back through the constructor, so it is sanitised again and its flag
    // recomputed.
    return Path_c(joined + right.text);
}

void Path_c::append(const Path_c& other)
{
    if (other.absolute) {
        *this = other;
    } else if (!other.text.empty()) {
        text += '\\';
        text += other.text;
    }
}

void Path_c::appendText(const std::string& newText)
{
    append(Path_c(newText));
}

std::string Path_c::sanitize(const std::string& source)
{
    std::string result;
    result.reserve(source.size());
    for (char c : source) {
        if (c == '*' || c == '|' || c == '"' || c == '?')
            c = '_';
        else if (c == '/')
            c = '\\';
        // Colons survive only at index 0 or 1, which keeps a drive letter: "C:/a:b" becomes
        // "C:\ab".
        if (c == ':' && result.size() >= 2)
            continue;
        result += c;
    }
    if (!result.empty() && result[0] == ':') {
        result[0] = ' ';
        strTrim(result);
    }
    return result;
}

void Path_c::updateAbsolute()
{
    // A leading backslash counts only with a second character, so "\" alone is relative.
    absolute = beginsWithDrive(text) || (text.size() >= 2 && text[0] == '\\');
}

bool Path_c::isDriveRoot() const
{
    return absolute && text.size() == 3 && beginsWithDrive(text);
}

std::string Path_c::getExtension() const
{
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot + 1 == text.size())
        return {};
    return text.substr(dot + 1);
}

Path_c Path_c::getFileName() const
{
    const std::size_t slash = text.rfind('\\');
    if (slash == std::string::npos)
        return *this;
    return Path_c(text.substr(slash + 1));
}

Path_c Path_c::getParent() const
{
    if (isDriveRoot())
        return *this;
    const std::size_t slash = text.rfind('\\');
    if (slash == std::string::npos)
        return *this;
    return Path_c(text.substr(0, slash));
}

Path_c Path_c::removeExtension() const
{
    const std::size_t dot = text.rfind('.');
    const std::size_t slash = text.rfind('\\');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return Path_c(text.substr(0, dot));
    return Path_c(text);
}

Path_c Path_c::removeDrive() const
{
    // "C:\rest" keeps "\rest", which the constructor flags absolute again through its leading
    // backslash.
    if (absolute && beginsWithDrive(text))
        return Path_c(text.substr(2));
    return Path_c(text);
}

void Path_c::makeRootRelative()
{
    if (!absolute)
        return;
    text = removeDrive().text;
    // Drops the backslash that removeDrive() leaves in front, or that began a "\..." path.
    if (!text.empty())
        text.erase(0, 1);
    absolute = false;
}

Path_c Path_c::removeFirstComponent() const
{
    Path_c relative = *this;
    relative.makeRootRelative();
    const std::size_t slash = relative.text.find('\\');
    // A lone component, or one followed only by a trailing backslash, leaves an empty path.
    if (slash == std::string::npos || slash + 1 == relative.text.size())
        return Path_c();
    return Path_c(relative.text.substr(slash + 1));
}

bool Path_c::equals(const Path_c& a, const Path_c& b)
{
    return strCompare(a.text, b.text, false) == 0;
}

bool Path_c::isBelow(const Path_c& folder) const
{
    Path_c current = *this;
    // Ends when getParent() returns an equal path, which happens with no backslash left or at a
    // drive root; "C:\a\b" is below "c:\A" on the second step because equals() ignores case.
    for (;;) {
        if (equals(current, folder))
            return true;
        Path_c parent = current.getParent();
        if (equals(parent, current))
            return false;
        current = parent;
    }
}

const char* Path_c::charAt(int n) const
{
    if (text.empty())
        return text.c_str();
    const int last = static_cast<int>(text.size()) - 1;
    // Clamps n into 0..last, so -5 gives the first character and 99 on "abc" gives "c".
    return text.c_str() + (n < 0 ? 0 : (n > last ? last : n));
}
