// The chunk section: the unit of the state chunk, of stored programs, module
// files and stored settings. A 12-byte header of three little-endian 32-bit
// words (tag, size in bytes including the header, order), then the payload.
// A negative order word holds the complement of the order, and then the size
// word is scrambled (encodeSectionSize / decodeSectionSize).
#pragma once

#include <cstdint>

constexpr int kSectionHeaderBytes = 12;
// Where the header's words lie in a section.
constexpr int kSectionTagOffset = 0;
constexpr int kSectionSizeOffset = 4;
constexpr int kSectionOrderOffset = 8;

// Sections follow each other on whole 32-bit words: the next one starts
// this many bytes on, the size rounded down to a word.
constexpr int kSectionWordBytes = 4;
constexpr std::int64_t sectionStride(std::int64_t size)
{
    return size / kSectionWordBytes * kSectionWordBytes;
}

// Four characters as a type id or section tag: 'E','C','S','2' -> 0x45435332.
constexpr std::int32_t makeTypeId(char a, char b, char c, char d)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

// Little-endian words at any alignment.
std::int32_t readLe32(const unsigned char* p);
void writeLe32(unsigned char* p, std::int32_t v);
float readLeFloat(const unsigned char* p);
void writeLeFloat(unsigned char* p, float v);

// The size-word scramble of sections with a negative order word.
std::uint32_t encodeSectionSize(std::uint32_t size);
std::uint32_t decodeSectionSize(std::uint32_t word);

struct SectionHeader {
    std::int32_t tag = 0;
    std::int32_t size = 0;  // plain size in bytes, header included
    std::int32_t order = 0; // plain order
    bool scrambled = false; // stored with a complemented order and a scrambled size
};

// Reads the header at data; false when fewer than 12 bytes are available.
// A negative order word is complemented and its size word decoded.
bool readSectionHeader(const void* data, std::int64_t available, SectionHeader& header);

// How a chain of sections ends besides at its last byte.
enum class ChainEnd {
    atLastSection, // bytes after the last section, fewer than a header, are never read
    atZeroSize,    // also at a plain zero size word (stored programs may end in zero padding)
};
// True when the chain of sections in size bytes is damaged: empty, or a
// section shorter than its header or running past the end. damaged is then
// that section's header as far as the data hold it (missing bytes read as 0).
bool findChainDamage(const unsigned char* data, std::int64_t size, ChainEnd end, SectionHeader& damaged);
