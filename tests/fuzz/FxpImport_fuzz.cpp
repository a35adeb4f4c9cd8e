// Preset files: raw bytes, or a valid preset file with words of its header
// and chunk replaced and its length cut, imported into an instrument. An
// import must not crash, allocate what the file only claims, or read past it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "StateFuzzSupport.h"
#include "plugin/synth/FxpFile.h"

namespace {

std::vector<unsigned char> validFile()
{
    const std::vector<unsigned char>& chunk = statefuzz::validChunk(true);
    unsigned char header[kFxpHeaderBytes];
    writeFxpHeader(header, statetest::StateSynth::kUniqueId, "Fuzz", static_cast<std::int32_t>(chunk.size()));
    std::vector<unsigned char> file(header, header + kFxpHeaderBytes);
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const std::string path = statefuzz::tempFolder() + "/fuzz_input.fxp";
    static const std::vector<unsigned char> valid = validFile();
    std::vector<unsigned char> bytes;
    if ((data[0] & 1) == 0)
        bytes.assign(data + 1, data + size);
    else
        bytes = statefuzz::mutate(valid, data + 1, size - 1);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    statefuzz::instance().importPatch(0, path);
    return 0;
}
