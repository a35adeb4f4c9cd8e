/*
 * Converts between UTF-8 strings and malloc'd UTF-16 blocks by calling utf8ToUtf16() or
 * utf16ToUtf8() once without a buffer to measure, then again to fill a block sized with
 * kWideSlackBytes to spare. The other functions edit std::string byte by byte, lower-casing only
 * ASCII, and StringList_c keeps its text together with the words strSplit() finds in it.
 */
#include "foundation/Strings.h"

#include "foundation/TextCodec.h"

namespace {
// Extra bytes each converted block gets beyond its measured size; utf8ToWideN() writes its own NUL
// into them.
constexpr int kWideSlackBytes = 4;

char lowerAscii(char c)
{
    // Only A to Z: a host that switches the C locale must not make us touch
    // the bytes of multi-byte UTF-8 sequences.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::size_t clampStart(int start)
{
    // A negative start counts from the beginning.
    return start < 0 ? 0 : static_cast<std::size_t>(start);
}
} // namespace

int utf16ByteLength(const std::string& text)
{
    // With a count of -1 the measured units include the NUL, so "ab" gives 3 units and 6 bytes.
    return utf8ToUtf16(text.c_str(), -1, nullptr, 0) * 2;
}

char16_t* utf8ToWide(const std::string& text)
{
    const int bytes = utf16ByteLength(text);
    if (bytes <= 0)
        return nullptr;
    auto* block = static_cast<char16_t*>(std::malloc(static_cast<std::size_t>(bytes) + kWideSlackBytes));
    if (!block)
        return nullptr;
    // The capacity is passed in UTF-16 units, hence the halving of the byte count.
    if (utf8ToUtf16(text.c_str(), -1, block, (bytes + kWideSlackBytes) / 2) == 0) {
        std::free(block);
        return nullptr;
    }
    return block;
}

char16_t* utf8ToWideN(const char* text, int byteCount)
{
    if (!text || byteCount < -1)
        return nullptr;
    // The system refuses a count of 0; an empty piece is an empty text.
    const int units = byteCount == 0 ? 0 : utf8ToUtf16(text, byteCount, nullptr, 0);
    if (units <= 0 && byteCount != 0)
        return nullptr;
    // Two units of slack: with byteCount -1 the measured units already include the converted NUL,
    // so block[units] lands in the slack.
    const std::size_t capacityUnits = static_cast<std::size_t>(units) + kWideSlackBytes / 2;
    auto* block = static_cast<char16_t*>(std::malloc(capacityUnits * 2));
    if (!block)
        return nullptr;
    if (units > 0 && utf8ToUtf16(text, byteCount, block, static_cast<int>(capacityUnits)) == 0) {
        std::free(block);
        return nullptr;
    }
    // An explicit count converts no NUL; callers hand the block to calls that
    // expect one.
    block[units] = 0;
    return block;
}

char16_t* utf8ToWideZ(const char* text)
{
    return utf8ToWideN(text, -1);
}

std::string wideToUtf8(const char16_t* wide)
{
    if (!wide || wide[0] == 0)
        return {};
    // Measured with -1, so the count includes the NUL that the assignment from block below stops
    // at.
    const int bytes = utf16ToUtf8(wide, -1, nullptr, 0);
    if (bytes <= 0)
        return {};
    char* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(bytes) + kWideSlackBytes));
    if (!block)
        return {};
    std::string result;
    if (utf16ToUtf8(wide, -1, block, bytes + kWideSlackBytes) != 0)
        result = block;
    std::free(block);
    return result;
}

std::string& strToLower(std::string& text)
{
    for (char& c : text)
        c = lowerAscii(c);
    return text;
}

void strReplaceChar(std::string& text, char from, char to, int start)
{
    for (std::size_t i = clampStart(start); i < text.size(); ++i) {
        if (text[i] == from)
            text[i] = to;
    }
}

std::string& strReplaceAll(std::string& text, const std::string& from, const std::string& to, int start)
{
    if (from.empty())
        return text;
    std::size_t pos = clampStart(start);
    // Stops once fewer bytes remain than `from` holds, before a search that cannot succeed.
    while (pos < text.size() && text.size() - pos >= from.size()) {
        pos = text.find(from, pos);
        if (pos == std::string::npos)
            break;
        text.replace(pos, from.size(), to);
        // Moving past the inserted text keeps replacing "a" with "aa" in "aaa" finite: the result
        // is "aaaaaa".
        pos += to.size();
    }
    return text;
}

void strReplaceAllC(std::string& text, const char* from, const char* to, int start)
{
    strReplaceAll(text, from ? from : "", to ? to : "", start);
}

void strAppendChar(std::string& text, char c)
{
    text.push_back(c);
}

std::string& strTrim(std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return text;
    }
    const std::size_t last = text.find_last_not_of(' ');
    // Keeps first..last inclusive, so "  a b " becomes "a b".
    text = text.substr(first, last - first + 1);
    return text;
}

std::string strLeft(const std::string& text, unsigned n)
{
    // A count beyond the size yields the whole text, since substr clamps it.
    return text.substr(0, n);
}

int strCompare(const std::string& a, const std::string& b, bool caseSensitive)
{
    if (caseSensitive)
        return a.compare(b);
    std::string lowerA = a;
    std::string lowerB = b;
    // Both sides are lowered copies, so "ABC" and "abc" compare as 0 and the arguments stay
    // unchanged.
    return strToLower(lowerA).compare(strToLower(lowerB));
}

int strFind(const std::string& hay, const std::string& needle, bool caseSensitive)
{
    std::size_t pos;
    if (caseSensitive) {
        pos = hay.find(needle);
    } else {
        std::string lowerHay = hay;
        std::string lowerNeedle = needle;
        pos = strToLower(lowerHay).find(strToLower(lowerNeedle));
    }
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

void strSplit(const std::string& text, std::vector<std::string>& pieces, char separator)
{
    pieces.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Skipping separators first drops empty pieces: "  a  b " gives "a" and "b".
        const std::size_t begin = text.find_first_not_of(separator, pos);
        if (begin == std::string::npos)
            break;
        std::size_t end = text.find(separator, begin);
        if (end == std::string::npos)
            end = text.size();
        pieces.push_back(text.substr(begin, end - begin));
        pos = end;
    }
}

void StringList_c::setText(const std::string& newText)
{
    items.clear();
    text = newText;
    // Items come from the stored copy split at single blanks, so runs of blanks give no empty
    // items.
    strSplit(text, items, ' ');
}

void StringList_c::setText(const char* newText)
{
    setText(std::string(newText ? newText : ""));
}

std::string StringList_c::get(int i) const
{
    if (i < 0 || i >= getCount())
        return {};
    return items[static_cast<std::size_t>(i)];
}

void StringList_c::clear()
{
    text.clear();
    // Swapping with an empty vector releases the items' storage, which clear() alone would keep.
    std::vector<std::string>().swap(items);
}
