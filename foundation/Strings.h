// Text inside the plug-in is UTF-8 in std::string; the system's calls take
// UTF-16. This header holds the two conversions, the small in-place edits
// that paths, file lists and menus need, and StringList_c.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Wide blocks: UTF-16 from malloc, NUL-terminated, allocated 4 bytes larger
// than the converted text needs; the caller releases them with std::free.
struct WideBlockFree {
    void operator()(char16_t* block) const { std::free(block); }
};
using WideBlock = std::unique_ptr<char16_t, WideBlockFree>;

// Bytes of the UTF-16 form of the text including its NUL; 0 when refused.
int utf16ByteLength(const std::string& text);
// The whole text as a wide block; null on failure.
char16_t* utf8ToWide(const std::string& text);
// The first byteCount bytes (-1: up to the NUL) as a wide block; null on failure.
char16_t* utf8ToWideN(const char* text, int byteCount);
// utf8ToWideN with byteCount -1.
char16_t* utf8ToWideZ(const char* text);
// A NUL-terminated wide text (null allowed) as UTF-8; empty on failure.
std::string wideToUtf8(const char16_t* wide);

// Lower-cases A to Z in place; every other byte stays.
std::string& strToLower(std::string& text);
// Replaces every byte `from` at or after `start` by `to`.
void strReplaceChar(std::string& text, char from, char to, int start);
// Replaces each occurrence of `from` at or after `start`; inserted text is not searched again.
std::string& strReplaceAll(std::string& text, const std::string& from, const std::string& to, int start);
// strReplaceAll with C strings (null counts as empty).
void strReplaceAllC(std::string& text, const char* from, const char* to, int start);
void strAppendChar(std::string& text, char c);
// Removes spaces (only ' ') from both ends.
std::string& strTrim(std::string& text);
// The first n bytes.
std::string strLeft(const std::string& text, unsigned n);
// <0, 0, >0 like std::string::compare; without case on lower-cased copies.
int strCompare(const std::string& a, const std::string& b, bool caseSensitive);
// Position of needle in hay, -1 when absent, 0 for an empty needle.
int strFind(const std::string& hay, const std::string& needle, bool caseSensitive);
// Every maximal run of non-separator bytes, in order; empty pieces skipped.
void strSplit(const std::string& text, std::vector<std::string>& pieces, char separator);

// A text and the words split from it at blanks (file-type filters, name lists).
class StringList_c {
public:
    void setText(const std::string& text);
    void setText(const char* text);
    std::string getText() const { return text; }
    // Item i; empty for an index out of range.
    std::string get(int i) const;
    const std::vector<std::string>& getItems() const { return items; }
    int getCount() const { return static_cast<int>(items.size()); }
    void clear();

private:
    std::vector<std::string> items;
    std::string text;
};
