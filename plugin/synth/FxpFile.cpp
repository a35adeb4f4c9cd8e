/*
 * Reads and writes the big-endian 32-bit words of the preset file header, builds a whole header
 * for one chunk and reads back the chunk size a header announces.
 */
#include "plugin/synth/FxpFile.h"

#include <algorithm>
#include <cstring>

#include "framework/ChunkSection.h"

std::int32_t readBe32(const unsigned char* p)
{
    // The bytes are joined as unsigned and cast only at the end, so a first byte of 0x80 or more
    // gives a negative value.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 24) |
                                     (static_cast<std::uint32_t>(p[1]) << 16) |
                                     (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]));
}

void writeBe32(unsigned char* p, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<unsigned char>(u >> 24);
    p[1] = static_cast<unsigned char>(u >> 16);
    p[2] = static_cast<unsigned char>(u >> 8);
    p[3] = static_cast<unsigned char>(u);
}

void writeFxpHeader(unsigned char (&out)[kFxpHeaderBytes], std::int32_t fxId, const std::string& name,
                    std::int32_t chunkSize)
{
    // Zeroing first leaves the name field NUL-padded, and copying at most 27 bytes keeps its last
    // byte 0.
    std::memset(out, 0, sizeof out);
    writeBe32(out + 0, makeTypeId('C', 'c', 'n', 'K'));
    writeBe32(out + 4, 0);
    writeBe32(out + 8, makeTypeId('F', 'P', 'C', 'h'));
    writeBe32(out + 12, 1);
    writeBe32(out + kFxpIdOffset, fxId);
    writeBe32(out + 20, 1);
    writeBe32(out + 24, 1);
    std::memcpy(out + 28, name.data(), std::min<std::size_t>(name.size(), kFxpNameBytes - 1));
    writeBe32(out + kFxpSizeOffset, chunkSize);
}

std::int32_t fxpChunkSize(const unsigned char (&header)[kFxpHeaderBytes])
{
    const std::int32_t n = readBe32(header + kFxpSizeOffset);
    // A negative announced size, such as one whose first byte is 0xFF, also comes out as 0.
    return n > 0 ? n : 0;
}
