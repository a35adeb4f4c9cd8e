/*
 * Copies a packed list of fixed-width name fields and answers per-name queries: the raw field, a
 * display title, the prefix length up to the "$", and whether two neighbours share that prefix.
 * Every query goes through field, so an index outside the copy yields an empty string.
 */
#include "editor/menus/MenuNames.h"

#include <cstring>

MenuNames::MenuNames(const char* text, int width, int count) : width(width), count(count)
{
    if (text != nullptr && width > 0 && count > 0) {
        // Never read beyond what the fields can cover, nor beyond the text's end.
        const size_t limit = static_cast<size_t>(width) * static_cast<size_t>(count);
        // With width 8 and count 3, at most 24 bytes are copied; a 10-byte text leaves field 1 two
        // bytes long and field 2 empty.
        list.assign(text, strnlen(text, limit));
    }
}

std::string MenuNames::field(int i) const
{
    if (i < 0 || i >= count || width <= 0)
        return std::string();
    const size_t start = static_cast<size_t>(i) * static_cast<size_t>(width);
    if (start >= list.size())
        return std::string();
    return list.substr(start, static_cast<size_t>(width));
}

std::string MenuNames::title(int i, int skip) const
{
    std::string name = field(i);
    if (skip > 0)
        name.erase(0, static_cast<size_t>(skip));
    const size_t last = name.find_last_not_of(' ');
    // An all-blank name has no non-blank byte, so it becomes empty.
    name.erase(last == std::string::npos ? 0 : last + 1);
    const size_t dollar = name.find('$');
    if (dollar != std::string::npos)
        name[dollar] = ' ';
    return name;
}

int MenuNames::prefixLength(int i) const
{
    const size_t dollar = field(i).find('$');
    // A "$" in the first byte also gives 0, so samePrefix never groups that name.
    return dollar == std::string::npos ? 0 : static_cast<int>(dollar);
}

bool MenuNames::samePrefix(int i, int end) const
{
    if (i + 1 >= end || i + 1 >= count)
        return false;
    const int length = prefixLength(i);
    if (length <= 0)
        return false;
    // The "$" is compared too: a neighbour without one never joins the group.
    const std::string a = field(i).substr(0, static_cast<size_t>(length) + 1);
    const std::string b = field(i + 1).substr(0, static_cast<size_t>(length) + 1);
    return a == b;
}
