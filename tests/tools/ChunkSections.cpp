/*
 * Reads and edits one entry of a top-level chunk section in place. Each section is a 12-byte
 * header of little-endian words (tag, size including the header, order). findEntry walks sections
 * by size until tag and order match, then steps over the layout's earlier entries by their kinds.
 * The value calls read or overwrite one word; setSectionText splices in a new length word and
 * padded text, then rewrites that section's size.
 */
#include "ChunkSections.h"

#include <cstring>

namespace {

constexpr std::size_t kWord = 4;
constexpr std::size_t kHeaderBytes = 12;

std::uint32_t readWord(const std::vector<unsigned char>& bytes, std::size_t at)
{
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < kWord; ++b)
        word |= static_cast<std::uint32_t>(bytes[at + b]) << (8 * b);
    return word;
}

void writeWord(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t word)
{
    for (std::size_t b = 0; b < kWord; ++b)
        bytes[at + b] = static_cast<unsigned char>(word >> (8 * b));
}

// The first character becomes the high byte of the code, which is how it is compared with the
// section's first word as readWord assembles it.
std::uint32_t tagCode(const char* tag)
{
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | static_cast<unsigned char>(tag[i]);
    return code;
}

// Bytes an entry of this layout letter takes, starting at `at`.
std::size_t entryBytes(const std::vector<unsigned char>& chunk, std::size_t at, char kind)
{
    // Any letter other than 'i' and 'a' is taken as 't'. Example: an 'a' entry with count 3 takes
    // 4 + 12 = 16 bytes, and a 't' entry with length word 8 takes 12.
    if (kind == 'i')
        return kWord;
    const std::uint32_t count = readWord(chunk, at);
    return kWord + (kind == 'a' ? kWord * count : count);
}

// The section's start and the entry's offset within the chunk, or false.
bool findEntry(const std::vector<unsigned char>& chunk, const SectionEntry& entry, std::size_t& section,
               std::size_t& at)
{
    const std::uint32_t wanted = tagCode(entry.tag);
    for (section = 0; section + kHeaderBytes <= chunk.size();) {
        const std::uint32_t size = readWord(chunk, section + 4);
        const auto order = static_cast<std::int32_t>(readWord(chunk, section + 8));
        // A size below the header would never advance the walk, and one past the end could not be
        // read; either stops the search.
        if (size < kHeaderBytes || section + size > chunk.size())
            return false;
        if (readWord(chunk, section) == wanted && order == entry.order) {
            at = section + kHeaderBytes;
            const std::size_t layoutLength = std::strlen(entry.layout);
            // Every letter but the last is stepped over, and each step must leave a whole word
            // inside the section for the next entry's first word.
            for (std::size_t i = 0; i + 1 < layoutLength; ++i) {
                at += entryBytes(chunk, at, entry.layout[i]);
                if (at + kWord > section + size)
                    return false;
            }
            // An empty layout names no entry.
            return layoutLength > 0;
        }
        section += size;
    }
    return false;
}

} // namespace

bool setSectionValue(std::vector<unsigned char>& chunk, const SectionEntry& entry, std::int32_t value)
{
    std::size_t section = 0, at = 0;
    if (!findEntry(chunk, entry, section, at))
        return false;
    writeWord(chunk, at, static_cast<std::uint32_t>(value));
    return true;
}

bool setSectionText(std::vector<unsigned char>& chunk, const SectionEntry& entry, const std::string& text)
{
    std::size_t section = 0, at = 0;
    if (!findEntry(chunk, entry, section, at))
        return false;
    // A length word (text, NUL and zero padding to a whole word), then the text.
    const std::size_t padded = (text.size() + 1 + kWord - 1) / kWord * kWord;
    std::vector<unsigned char> replacement(kWord + padded, 0);
    writeWord(replacement, 0, static_cast<std::uint32_t>(padded));
    std::memcpy(replacement.data() + kWord, text.data(), text.size());
    // The old entry is measured as text whatever its layout letter.
    const std::size_t old = entryBytes(chunk, at, 't');
    const std::uint32_t sectionSize = readWord(chunk, section + 4);
    chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin() + static_cast<std::ptrdiff_t>(at + old));
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(at), replacement.begin(), replacement.end());
    // Only this section's size word changes, so only top-level sections can be edited this way.
    writeWord(chunk, section + 4, static_cast<std::uint32_t>(sectionSize - old + replacement.size()));
    return true;
}

bool sectionValue(const std::vector<unsigned char>& chunk, const SectionEntry& entry, std::int32_t& value)
{
    std::size_t section = 0, at = 0;
    if (!findEntry(chunk, entry, section, at))
        return false;
    value = static_cast<std::int32_t>(readWord(chunk, at));
    return true;
}

bool sectionText(const std::vector<unsigned char>& chunk, const SectionEntry& entry, std::string& text)
{
    std::size_t section = 0, at = 0;
    if (!findEntry(chunk, entry, section, at))
        return false;
    const std::size_t length = readWord(chunk, at);
    const char* start = reinterpret_cast<const char*>(chunk.data() + at + kWord);
    if (at + kWord + length > chunk.size())
        return false;
    // strnlen stops at the first NUL, so padding is not part of the text; a length with no NUL
    // takes all its bytes.
    text.assign(start, strnlen(start, length));
    return true;
}
