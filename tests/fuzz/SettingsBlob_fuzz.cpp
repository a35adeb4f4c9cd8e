// Stored settings read back from the registry: arbitrary blobs read as the
// section of the system settings, the per-instrument globals, the tuning and
// the controller assignments. Half the inputs patch a valid section of the
// chosen module (size word and entries), which reaches the later columns
// quickly. Whatever was read must write back as a section again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzModules.h"
#include "framework/ChunkSection.h"
#include "framework/SectionBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    ParaSet_c& set = fuzzModules().pick(data[0]);
    std::vector<unsigned char> blob;
    if (data[0] & 0x80) {
        // A valid section with the input written over it from offset 4 on.
        blob = writeSection(set, 0);
        const std::size_t n = std::min(size - 1, blob.size() - 4);
        std::memcpy(blob.data() + 4, data + 1, n);
        if (size - 1 < blob.size() - 4 && (data[0] & 0x40))
            blob.resize(4 + n);
    } else {
        blob.assign(data + 1, data + size);
    }
    readSectionInto(set, 0, blob.data(), static_cast<std::int64_t>(blob.size()));
    const std::vector<unsigned char> again = writeSection(set, 0);
    if (again.size() < static_cast<std::size_t>(kSectionHeaderBytes))
        __builtin_trap();
    set.resetAll();
    return 0;
}
