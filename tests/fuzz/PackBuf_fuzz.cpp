// The compressor's unpack on arbitrary streams: never reads past the stream
// or writes past its block, and what it accepts stays within the stated
// slack. Inputs it may pack also go through a pack/unpack round trip.
#include "foundation/PackBuf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(PackBuf_c::kMaxInput))
        return 0;
    std::vector<unsigned char> stream(data, data + size);
    PackBuf_c packer;
    unsigned char* bytes = stream.data();
    int count = static_cast<int>(size);
    if (packer.unpack(&bytes, &count)) {
        const int declared = size >= 2 ? data[0] + 256 * data[1] : 0;
        if (count < 0 || count > declared + 512)
            std::abort();
    }

    bytes = stream.data();
    count = static_cast<int>(size);
    packer.pack(&bytes, &count);
    if (!bytes || !packer.unpack(&bytes, &count) || count != static_cast<int>(size) ||
        (size > 0 && std::memcmp(bytes, data, size) != 0))
        std::abort();
    return 0;
}
