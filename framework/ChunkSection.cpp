/*
 * Provides little-endian 32-bit and float access to section bytes, and reads section headers whose
 * size may be stored scrambled. A negative order word marks a scrambled header: its true order is
 * the bitwise complement, and its size passes through decodeSectionSize, the inverse of
 * encodeSectionSize. findChainDamage walks a buffer header by header and reports the first header
 * that breaks the chain.
 */
#include "framework/ChunkSection.h"

#include <algorithm>
#include <cstring>

namespace {

// Where each moving bit of the size goes; bits 11-13 and 19-31 stay.
struct BitMove {
    int from;
    int to;
};
// The source bits and the target bits are the same sixteen positions, so the moves form a
// permutation that decodeSectionSize can run backwards.
constexpr BitMove kSizeBitMoves[] = {
    {0, 17}, {1, 9},  {2, 4},  {3, 7},  {4, 0},  {5, 15}, {6, 1},  {7, 14},
    {8, 18}, {9, 16}, {10, 5}, {14, 3}, {15, 8}, {16, 2}, {17, 6}, {18, 10},
};
static_assert(sizeof(kSizeBitMoves) / sizeof(kSizeBitMoves[0]) == 16, "one move per scrambled bit");

constexpr std::uint32_t kFixedBits = 0xFFF83800u; // bits 11, 12, 13 and 19-31
constexpr std::uint32_t kSizeXor = 0x8AD0u;

} // namespace

std::int32_t readLe32(const unsigned char* p)
{
    const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(u);
}

void writeLe32(unsigned char* p, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}

float readLeFloat(const unsigned char* p)
{
    const std::int32_t bits = readLe32(p);
    float f;
    // The bits are copied rather than converted, so the float carries exactly the stored pattern.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void writeLeFloat(unsigned char* p, float v)
{
    std::int32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeLe32(p, bits);
}

std::uint32_t encodeSectionSize(std::uint32_t size)
{
    std::uint32_t e = size & kFixedBits;
    for (const BitMove& m : kSizeBitMoves)
        e |= ((size >> m.from) & 1u) << m.to;
    // Example: size 16 has only bit 4 set, which moves to bit 0, so e is 1 and the result is 1 ^
    // kSizeXor.
    return e ^ kSizeXor;
}

std::uint32_t decodeSectionSize(std::uint32_t word)
{
    // The XOR is undone first, the reverse of the encoding order.
    const std::uint32_t e = word ^ kSizeXor;
    std::uint32_t s = e & kFixedBits;
    for (const BitMove& m : kSizeBitMoves)
        s |= ((e >> m.to) & 1u) << m.from;
    return s;
}

bool readSectionHeader(const void* data, std::int64_t available, SectionHeader& header)
{
    if (data == nullptr || available < kSectionHeaderBytes)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);
    header.tag = readLe32(p + kSectionTagOffset);
    header.size = readLe32(p + kSectionSizeOffset);
    header.order = readLe32(p + kSectionOrderOffset);
    header.scrambled = header.order < 0;
    if (header.scrambled) {
        // Complement rather than negation: order -1 gives 0 and -6 gives 5, so order 0 can be
        // marked as well.
        header.order = ~header.order;
        header.size = static_cast<std::int32_t>(decodeSectionSize(static_cast<std::uint32_t>(header.size)));
    }
    return true;
}

namespace {

// The header at data, with bytes beyond the available ones read as zero.
SectionHeader paddedHeader(const unsigned char* data, std::int64_t available)
{
    unsigned char padded[kSectionHeaderBytes] = {};
    // Any available bytes short of a full header are copied over zeros; a null or empty buffer
    // gives a header of zeros.
    if (data != nullptr && available > 0)
        std::memcpy(padded, data, static_cast<std::size_t>(std::min<std::int64_t>(available, kSectionHeaderBytes)));
    SectionHeader header;
    readSectionHeader(padded, kSectionHeaderBytes, header);
    return header;
}

} // namespace

bool findChainDamage(const unsigned char* data, std::int64_t size, ChainEnd end, SectionHeader& damaged)
{
    if (data == nullptr || size < kSectionHeaderBytes) {
        damaged = paddedHeader(data, size);
        return true;
    }
    std::int64_t pos = 0;
    SectionHeader header;
    while (readSectionHeader(data + pos, size - pos, header)) {
        // An unscrambled zero size ends the chain without damage, except in the very first header,
        // where it is reported.
        if (end == ChainEnd::atZeroSize && header.size == 0 && !header.scrambled) {
            if (pos > 0)
                return false;
            damaged = header;
            return true;
        }
        // A size smaller than the header itself, or larger than the remaining bytes, cannot be
        // walked.
        if (header.size < kSectionHeaderBytes || header.size > size - pos) {
            damaged = header;
            return true;
        }
        pos += sectionStride(header.size);
    }
    // Fewer bytes than a header remain after the last stride, so the chain counts as whole.
    return false;
}
