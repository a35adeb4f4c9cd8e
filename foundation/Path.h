// Path_c: the one path type. A Windows path held as UTF-8 in which characters
// a file name may not hold are already replaced, plus a flag for absolute
// paths. Every way of making a path from text sanitises it and recomputes the
// flag. Paths split and join at backslashes only; nothing but exists() looks
// at the file system (on POSIX the file layer maps '\' to '/').
#pragma once

#include <string>

class Path_c {
public:
    Path_c() = default;
    Path_c(const char* text);
    Path_c(const std::string& text);
    Path_c& operator=(const char* text);

    // The joining rule: an absolute or empty side wins, else left '\' right.
    friend Path_c operator+(const Path_c& left, const Path_c& right);
    // Absolute other replaces this path; a relative one is added after a backslash.
    void append(const Path_c& other);
    void appendText(const std::string& text);

    // '*', '|', '"', '?' -> '_'; '/' -> '\'; ':' removed from position 2 on;
    // a leading ':' becomes a blank and the text is trimmed.
    static std::string sanitize(const std::string& text);
    // "x:\..." (ASCII letter) or a leading backslash with 2+ characters is absolute.
    void updateAbsolute();

    const std::string& getText() const { return text; }
    const char* c_str() const { return text.c_str(); }
    bool isAbsolute() const { return absolute; }
    bool isEmpty() const { return text.empty(); }
    int length() const { return static_cast<int>(text.size()); }

    // Exactly "x:\" and flagged absolute.
    bool isDriveRoot() const;
    // After the last '.' of the whole text; empty when none or at the end.
    std::string getExtension() const;
    Path_c getFileName() const;
    Path_c getParent() const;
    Path_c removeExtension() const;
    // "x:\rest" -> "\rest" for absolute paths; others unchanged.
    Path_c removeDrive() const;
    // Drops the drive and the leading backslash; the flag becomes false.
    void makeRootRelative();
    // The root-relative form without its first component ("C:\a\b\c" -> "b\c").
    Path_c removeFirstComponent() const;
    // Texts equal without case; flags not compared.
    static bool equals(const Path_c& a, const Path_c& b);
    // This path or one of its parents equals the folder.
    bool isBelow(const Path_c& folder) const;
    // The character at n, clamped to the last one; the NUL of an empty path.
    const char* charAt(int n) const;

    // 1 exists, 0 missing or not convertible, -1 access denied, -2 other error.
    int exists() const;
    // Becomes the registry value's text; empty and false when it is missing.
    bool readFromRegistry(const std::string& valueName);

private:
    std::string text;
    bool absolute = false;
};
