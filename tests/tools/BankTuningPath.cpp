// Writes a copy of a bank chunk whose tuning section names another file:
//   bank_tuning_path <bank in> <tuning path> <bank out>
// The tuning section is read into a tuning module, its file path is replaced
// (without loading anything) and the section written back in its place.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/UserFile.h"
#include "framework/ChunkSection.h"
#include "framework/FakeModuleHost.h"
#include "framework/NoteFreqTable.h"
#include "framework/SectionBlob.h"

namespace {

constexpr std::size_t kMaxBankBytes = 4000000;

// The tuning section of the bank, as offset and size; false when it has none.
bool findTuningSection(const std::vector<unsigned char>& bank, std::size_t& at, std::size_t& size)
{
    SectionHeader header;
    for (at = 0; readSectionHeader(bank.data() + at, static_cast<std::int64_t>(bank.size() - at), header);
         at += static_cast<std::size_t>(header.size)) {
        if (header.size < kSectionHeaderBytes || static_cast<std::size_t>(header.size) > bank.size() - at)
            return false;
        if (header.tag == NoteFreqTable_c::kTypeId) {
            size = static_cast<std::size_t>(header.size);
            return true;
        }
    }
    return false;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bank_tuning_path <bank in> <tuning path> <bank out>\n");
        return 2;
    }
    std::vector<unsigned char> bank;
    std::size_t at = 0;
    std::size_t size = 0;
    if (readUserFile(argv[1], kMaxBankBytes, bank) != FileRefusal::kNone || !findTuningSection(bank, at, size)) {
        std::fprintf(stderr, "bank_tuning_path: no bank with a tuning section in %s\n", argv[1]);
        return 1;
    }
    FakeModuleHost host;
    ParaSet_c* set = nullptr;
    NoteFreqTable_c tuning;
    tuning.bind(&host, nullptr);
    tuning.defineGlobalParas(set);
    readSectionInto(*tuning.getParaSet(), 0, bank.data() + at, static_cast<std::int64_t>(size));
    tuning.getParaSet()->setFromText(0, NoteFreqTable_c::kFilePath, argv[2]);
    const std::vector<unsigned char> section = writeSection(*tuning.getParaSet(), 0);
    bank.erase(bank.begin() + static_cast<std::ptrdiff_t>(at), bank.begin() + static_cast<std::ptrdiff_t>(at + size));
    bank.insert(bank.begin() + static_cast<std::ptrdiff_t>(at), section.begin(), section.end());
    if (!writeFile(argv[3], bank)) {
        std::fprintf(stderr, "bank_tuning_path: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("tuning path: %s\n", argv[2]);
    return 0;
}
