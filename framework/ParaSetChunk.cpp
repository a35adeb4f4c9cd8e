// ParaSet_c: one row as a chunk section and back. The reader takes data from
// the host and from files, so every length in it is checked against the
// section and the caller's buffer before anything is read.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/ChunkSection.h"
#include "framework/ParaSet.h"

namespace {

// Text length + 1 rounded up to a multiple of 4.
int paddedTextBytes(std::size_t length)
{
    // Adds 1 for the NUL and 3 before masking off the low two bits. Length 5 gives (5+1+3)&~3 = 8,
    // and length 3 gives 7&~3 = 4, so at least one NUL byte always fits.
    return static_cast<int>((length + 1 + 3) & ~static_cast<std::size_t>(3));
}

bool inColumns(int first, int last, int count)
{
    return first >= 0 && first <= last && last < count;
}

// A text stored in at most n bytes, ending at its first NUL.
std::string boundedText(const unsigned char* p, std::size_t n)
{
    const auto* text = reinterpret_cast<const char*>(p);
    // strnlen stops at n bytes, so a text with no NUL inside its stored length is cut there rather
    // than read past.
    return std::string(text, strnlen(text, n));
}

} // namespace

// ---- Writing ----

int ParaSet_c::entrySize(const Parameter_c& p) const
{
    switch (p.getKind()) {
    case kParaList:
    case kParaText:
        return 4 + paddedTextBytes(p.getStringValue().size());
    case kParaString:
        // One word per byte after the count word, as writeStringPara writes it.
        return 4 + 4 * static_cast<int>(p.getStringValue().size());
    case kParaArray:
        return 4 + 4 * p.getArrayLength();
    default:
        // A no-value parameter is counted although nothing is written for it.
        return 4;
    }
}

int ParaSet_c::writeStringPara(unsigned char* out, const Parameter_c& para) const
{
    const std::string& s = para.getStringValue();
    // The count is offset by kStringCountBase so the reader can tell this form from the older
    // byte-length form, whose first word lies below it.
    writeLe32(out, static_cast<std::int32_t>(s.size()) + kStringCountBase);
    for (std::size_t i = 0; i < s.size(); ++i)
        writeLe32(out + 4 + 4 * i, static_cast<std::int32_t>(static_cast<signed char>(s[i])));
    return 1 + static_cast<int>(s.size());
}

int ParaSet_c::writeEntry(unsigned char* out, const Parameter_c& p) const
{
    switch (p.getKind()) {
    case kParaList:
    case kParaText: {
        const std::string& s = p.getStringValue();
        const int padded = paddedTextBytes(s.size());
        writeLe32(out, padded);
        // Zeroing the whole padded area first leaves the NUL and the padding bytes zero after the
        // shorter copy.
        std::memset(out + 4, 0, static_cast<std::size_t>(padded));
        std::memcpy(out + 4, s.data(), s.size());
        return 4 + padded;
    }
    case kParaString:
        // writeStringPara returns words, so times 4 gives the bytes that entrySize counted.
        return 4 * writeStringPara(out, p);
    case kParaArray: {
        const int n = p.getArrayLength();
        writeLe32(out, n);
        for (int i = 0; i < n; ++i)
            writeLeFloat(out + 4 + 4 * i, p.getArrayItem(i));
        return 4 + 4 * n;
    }
    case kParaNoValue:
        return 0;
    default:
        writeLe32(out, p.getValue());
        return 4;
    }
}

int ParaSet_c::getChunkSize(int set, int first, int last, int step) const
{
    if (!valid || !inColumns(first, last, paraCount))
        return 0;
    step = std::max(step, 1);
    // The set is clamped, so any set number sizes some row; only a bad column range gives 0.
    const Parameter_c* row = rowTable[static_cast<std::size_t>(std::clamp(set, 0, setCount - 1))];
    int size = kSectionHeaderBytes;
    for (std::int64_t c = first; c <= last; c += step)
        size += entrySize(row[c]);
    return size;
}

int ParaSet_c::getChunkSizeAll(int set) const
{
    return getChunkSize(set, 0, paraCount - 1, 1);
}

int ParaSet_c::writeChunk(void* buffer, int set, int first, int last, int step, int capacity)
{
    const int needed = getChunkSize(set, first, last, step);
    // Nothing at all is written when the section would not fit, so a short buffer is never partly
    // filled.
    if (buffer == nullptr || needed == 0 || needed > capacity)
        return 0;
    step = std::max(step, 1);
    const Parameter_c* row = rowTable[static_cast<std::size_t>(std::clamp(set, 0, setCount - 1))];
    auto* out = static_cast<unsigned char*>(buffer);
    int pos = kSectionHeaderBytes;
    for (std::int64_t c = first; c <= last; c += step)
        pos += writeEntry(out + pos, row[c]);
    // The header comes last because its size word is the final write position.
    writeLe32(out + kSectionTagOffset, typeId);
    writeLe32(out + kSectionSizeOffset, pos);
    // An order still at its initial -1 is written as 0.
    writeLe32(out + kSectionOrderOffset, std::max(order, 0));
    return pos;
}

int ParaSet_c::writeChunkAll(void* buffer, int set, int capacity)
{
    return writeChunk(buffer, set, 0, paraCount - 1, 1, capacity);
}

int ParaSet_c::writeChunk(void* buffer, int set, int first, int last, int step)
{
    return writeChunk(buffer, set, first, last, step, getChunkSize(set, first, last, step));
}

int ParaSet_c::writeChunkAll(void* buffer, int set)
{
    return writeChunkAll(buffer, set, getChunkSizeAll(set));
}

int ParaSetMCFACT_c::writeChunkAll(void* buffer, int set, int capacity)
{
    const int size = ParaSet_c::writeChunkAll(buffer, set, capacity);
    if (size == 0)
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    // The plain size is returned unchanged; only the stored size word is encoded, and the order
    // word is bit-complemented, so order 0 becomes 0xFFFFFFFF.
    writeLe32(out + kSectionSizeOffset, static_cast<std::int32_t>(encodeSectionSize(static_cast<std::uint32_t>(size))));
    writeLe32(out + kSectionOrderOffset, ~readLe32(out + kSectionOrderOffset));
    return size;
}

// ---- Reading ----

int ParaSet_c::readStringPara(const unsigned char* in, int available, Parameter_c& para) const
{
    // Below 4 bytes there is no count word; -1 makes readChunk stop.
    if (available < 4)
        return -1;
    const std::int32_t first = readLe32(in);
    // wordsLeft counts the whole words after the count word, and count is compared in 64 bits.
    const std::int64_t wordsLeft = available / 4 - 1;
    if (first >= kStringCountBase) {
        const std::int64_t count = std::int64_t{first} - kStringCountBase;
        if (count > wordsLeft)
            return -1;
        std::string s(static_cast<std::size_t>(count), '\0');
        for (std::int64_t i = 0; i < count; ++i)
            s[static_cast<std::size_t>(i)] = static_cast<char>(readLe32(in + 4 + 4 * i) & 0xFF);
        para.setFromString(s);
        return 1 + static_cast<int>(count);
    }
    // The older form: a byte length as for a text, then the NUL-ended text.
    if (first < 0 || std::int64_t{first} > std::int64_t{available} - 4)
        return -1;
    // The text ends at its first NUL within first bytes, and 1 + first / 4 words are used, so a
    // length of 8 consumes 3 words.
    para.setFromString(boundedText(in + 4, static_cast<std::size_t>(first)));
    return 1 + first / 4;
}

// Reads one entry at in; the words used, or -1 where reading must stop.
int ParaSet_c::readEntry(const unsigned char* in, int available, Parameter_c& p) const
{
    switch (p.getKind()) {
    case kParaList:
    case kParaText: {
        const std::int32_t length = readLe32(in);
        if (length < 4 || std::int64_t{length} > std::int64_t{available} - 4)
            return -1;
        const std::string text = boundedText(in + 4, static_cast<std::size_t>(length));
        // A list entry is matched by its stored name, not by an index; a text parameter takes the
        // text as it is.
        if (p.getKind() == kParaList)
            p.setByName(text.c_str());
        else
            p.setFromText(text.c_str());
        return 1 + length / 4;
    }
    case kParaString:
        return readStringPara(in, available, p);
    case kParaArray: {
        const std::int32_t n = readLe32(in);
        // A count of 0 or below reads no items and uses only the count word.
        if (n > 0 && std::int64_t{n} > std::int64_t{available} / 4 - 1)
            return -1;
        const int length = p.getArrayLength();
        for (std::int32_t i = 0; i < n; ++i)
            p.setArrayItem(std::min(i, length - 1), readLeFloat(in + 4 + 4 * i));
        return 1 + std::max(n, 0);
    }
    case kParaNoValue:
        return 0;
    default:
        p.setValue(readLe32(in));
        return 1;
    }
}

int ParaSet_c::readChunk(const void* data, int size, int set, int first, int last, int step, int available)
{
    if (!valid || !inColumns(first, last, paraCount))
        return 0;
    // While locked or without data nothing is read, yet the stated size is returned as though the
    // section had been read.
    if (locked || data == nullptr)
        return std::max(size, 0);
    step = std::max(step, 1);
    // limit is the smaller of the section size and the readable bytes, and never negative, so
    // neither bound is passed.
    const int limit = std::max(std::min(size, available), 0);
    const auto* in = static_cast<const unsigned char*>(data);
    Parameter_c* row = rowTable[static_cast<std::size_t>(std::clamp(set, 0, setCount - 1))];
    int pos = kSectionHeaderBytes;
    for (std::int64_t c = first; c <= last; c += step) {
        // Stops once no whole word remains before limit: with limit 14 and pos 12, 3 >= 3 ends the
        // loop.
        if (pos / 4 >= limit / 4)
            break;
        Parameter_c& p = row[c];
        // Each column reached is reset first, so an entry that fails leaves its own column at the
        // default while the columns after it keep their old values.
        p.setDefault();
        const int words = readEntry(in + pos, limit - pos, p);
        if (words < 0)
            break;
        pos += 4 * words;
    }
    // The stated size is returned however far reading got.
    return std::max(size, 0);
}

int ParaSet_c::readChunkAll(const void* data, int size, int set, int available)
{
    return readChunk(data, size, set, 0, paraCount - 1, 1, available);
}
