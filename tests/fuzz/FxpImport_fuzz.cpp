// Preset files: raw bytes, or a valid preset file with words of its header
// and chunk replaced and its length cut, imported into an instrument of the
// test product or of the product itself. An import must not crash, allocate
// what the file only claims, or read past it; after an accepted import the
// instance's chunk gives another instance the same sound.
// The first byte: bit 0 damaged valid file, bit 1 the product.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "StateFuzzSupport.h"
#include "support/StateChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const std::string path = statefuzz::tempFolder() + "/fuzz_input.fxp";
    const statefuzz::Product product = (data[0] & 2) ? statefuzz::Product::kMorva : statefuzz::Product::kTest;
    std::vector<unsigned char> bytes;
    if ((data[0] & 1) == 0)
        bytes.assign(data + 1, data + size);
    else
        bytes = statefuzz::mutate(statefuzz::validPresetFile(product), data + 1, size - 1);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    Synth& synth = statefuzz::instance(product);
    if (synth.importPatch(0, path) <= 0)
        return 0;
    void* saved = nullptr;
    const int savedSize = synth.getChunk(&saved, false);
    if (savedSize <= 0)
        return 0;
    const std::vector<unsigned char> bank(static_cast<const unsigned char*>(saved),
                                          static_cast<const unsigned char*>(saved) + savedSize);
    Synth& recaller = statefuzz::recallInstance(product);
    recaller.setChunk(const_cast<unsigned char*>(bank.data()), savedSize, false);
    const std::string difference = soundDifference(synth, recaller);
    if (!difference.empty()) {
        std::fprintf(stderr, "recalled sound differs: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
