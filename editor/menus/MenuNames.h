// The names of a menu's parameter: a packed list of fixed-width fields, one
// per value from min to max, copied from the parameter so that a menu never
// reads past the list it was given. A "$" in a name splits it into a group
// prefix and an item title.
#pragma once

#include <string>

class MenuNames {
public:
    MenuNames() = default;
    // Copies the list; `count` names of `width` bytes (fields beyond the list are empty).
    MenuNames(const char* list, int width, int count);

    bool isEmpty() const { return list.empty() || width <= 0 || count <= 0; }
    int getCount() const { return count; }
    int getWidth() const { return width; }

    // The raw field of name i, at most `width` bytes; empty outside the list.
    std::string field(int i) const;
    // The bytes of name i from `skip` on, trailing blanks removed, the first "$" made a blank.
    std::string title(int i, int skip) const;
    // Position of the first "$" in name i; 0 when there is none.
    int prefixLength(int i) const;
    // Names i and i + 1 share a prefix ending in "$"; false at the end or without one.
    bool samePrefix(int i, int end) const;

private:
    std::string list;
    int width = 0;
    int count = 0;
};
