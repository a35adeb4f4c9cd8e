/*
 * Moves one row of a ParaSet_c between section bytes and the registry. writeSection and
 * readSectionInto convert a row to and from bytes, and the blob functions wrap them around
 * readRegHex and writeRegHex.
 */
#include "framework/SectionBlob.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/Registry.h"
#include "framework/ChunkSection.h"
#include "framework/ParaSet.h"

namespace {
// Room beyond the computed size when writing a section.
constexpr int kWriteSlack = 65;
} // namespace

int readSectionInto(ParaSet_c& paras, int set, const unsigned char* data, std::int64_t length)
{
    SectionHeader header;
    if (data == nullptr || !readSectionHeader(data, length, header))
        return 0;
    // A size word larger than the buffer is cut to the buffer length, so a header claiming 500
    // bytes over a 120-byte buffer reads 120.
    const std::int64_t size = std::min<std::int64_t>(header.size, length);
    if (size < kSectionHeaderBytes)
        return 0;
    const int bounded = static_cast<int>(size);
    paras.readChunkAll(data, bounded, set, bounded);
    return bounded;
}

std::vector<unsigned char> writeSection(ParaSet_c& paras, int set)
{
    const int capacity = paras.getChunkSizeAll(set) + kWriteSlack;
    std::vector<unsigned char> section(static_cast<std::size_t>(capacity));
    const int written = paras.writeChunkAll(section.data(), set, capacity);
    // A negative write count becomes an empty section, which saveSectionBlob treats as failure.
    section.resize(static_cast<std::size_t>(std::max(written, 0)));
    return section;
}

bool loadSectionBlob(ParaSet_c& paras, int set, const std::string& valueName)
{
    unsigned char* block = nullptr;
    int length = 0;
    if (!readRegHex(valueName, &block, &length))
        return false;
    const int read = readSectionInto(paras, set, block, length);
    // The block that readRegHex handed out is released with free once it has been read.
    std::free(block);
    return read > 0;
}

bool saveSectionBlob(ParaSet_c& paras, int set, const std::string& valueName)
{
    const std::vector<unsigned char> section = writeSection(paras, set);
    if (section.empty())
        return false;
    return writeRegHex(valueName, section.data(), static_cast<int>(section.size()));
}
