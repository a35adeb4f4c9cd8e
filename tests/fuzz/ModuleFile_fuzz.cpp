// Module files: arbitrary bytes loaded as a ".mod" file into a module with
// text, list and array columns. Inputs whose first byte is odd get the
// module's type id in front, so that both the refusal and the reading paths
// are reached. A load must never allocate past what the file holds, nor read
// beyond it; whatever was read saves again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "FuzzModules.h"
#include "foundation/File.h"
#include "framework/ChunkSection.h"

namespace {

constexpr const char* kFileName = "module_fuzz_input.mod";
constexpr const char* kSavedName = "module_fuzz_saved.mod";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    FuzzModules& m = fuzzModules();
    Part_c& module = (data[0] & 2) ? static_cast<Part_c&>(m.tun) : static_cast<Part_c&>(m.ins);
    std::vector<unsigned char> bytes;
    if (data[0] & 1) {
        bytes.resize(4);
        writeLe32(bytes.data(), module.getTypeId());
    }
    bytes.insert(bytes.end(), data + 1, data + size);
    {
        File_c file;
        if (!file.open(kFileName, false, true))
            return 0;
        if (!bytes.empty())
            file.write(bytes.data(), static_cast<int>(bytes.size()));
    }
    const int set = (data[0] >> 2) & 1;
    if (m.manager.loadFile(&module, kFileName, set))
        m.manager.saveFile(&module, kSavedName, set);
    std::remove(kFileName);
    std::remove(kSavedName);
    return 0;
}
