// Damaged chunk sections fed to ParaSet_c::readChunk over a set with every
// parameter kind. Half the inputs are raw bytes; the other half patch and cut
// a valid section, which reaches the later entries quickly. Whatever was read
// must write back and read again to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/ChunkSection.h"
#include "framework/ParaSet.h"

namespace {

enum Col { cNumber, cList, cText, cArray, cString, cNone, cLevel, cSwitch, cChannel, cPan, cKey, cCurve, cCount };
constexpr int kSets = 3;

const char* const kOlderWaves[] = {"sin  saw  sqr  ", nullptr};

ParaSet_c& fuzzSet()
{
    static ParaSet_c* set = [] {
        auto* s = new ParaSet_c(makeTypeId('F', 'U', 'Z', '0'), kSets, cCount);
        Parameter_c* row = s->getParas(0);
        row[cNumber].initNumeric("Number", "", 0.0f, -1000, 1000, 2, 0);
        row[cList].initList("Wave", "", 0, 2, 5, 0, "Sine Saw  Pulse", kOlderWaves);
        row[cText].initText("Name", true, true, "Init");
        row[cArray].initArray("Table", 5);
        row[cString].initString("Path", false, false);
        row[cNone].initNoValue("Label");
        row[cLevel].initDb("Level", -60, 6, 0, true);
        row[cSwitch].initOnOff("Switch", 0);
        row[cChannel].initChannel("Channel", 0, 16, 0);
        row[cPan].initPan("Pan", -100, 100, 0);
        row[cKey].initKey("Key", 0, 128, 0, 60);
        row[cCurve].initNumeric("Time", "ms", 4.0f, 0, 10000, 0, 10);
        s->copyFirstSet();
        s->setValue(1, cList, 2);
        s->setFromText(1, cText, "C:\\Some\\Name.txt");
        s->getPara(1, cArray)->setArrayItem(3, 0.5f);
        s->setFromString(1, cString, "string\xFF");
        return s;
    }();
    return *set;
}

std::vector<unsigned char> writeRow(ParaSet_c& set, int row)
{
    std::vector<unsigned char> out(static_cast<std::size_t>(set.getChunkSizeAll(row)));
    out.resize(static_cast<std::size_t>(set.writeChunkAll(out.data(), row)));
    return out;
}

// A valid section with byte edits (offset, value pairs) and a new length.
std::vector<unsigned char> patchedSection(ParaSet_c& set, const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> section = writeRow(set, 1);
    if (size >= 1)
        section.resize(std::min<std::size_t>(section.size(), data[0] * 2u));
    for (std::size_t i = 1; i + 1 < size && !section.empty(); i += 2)
        section[data[i] % section.size()] = data[i + 1];
    return section;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    ParaSet_c& set = fuzzSet();
    const int first = data[1] % cCount;
    const int last = first + data[2] % (cCount - first);
    const int step = 1 + data[3] % 3;

    // An exact-size copy, so that any read past it is caught.
    std::vector<unsigned char> section =
        (data[0] & 1) ? patchedSection(set, data + 4, size - 4) : std::vector<unsigned char>(data + 4, data + size);
    const int available = static_cast<int>(section.size());
    SectionHeader header;
    int claimed = available;
    if (readSectionHeader(section.data(), available, header))
        claimed = header.size;
    set.readChunk(section.data(), claimed, 2, first, last, step, available);
    set.readChunkAll(section.data(), available, 0, available);

    // What was read writes back and reads again to the same bytes.
    const std::vector<unsigned char> once = writeRow(set, 2);
    set.readChunkAll(once.data(), static_cast<int>(once.size()), 0);
    if (writeRow(set, 0) != once)
        __builtin_trap();
    set.resetSet(0);
    set.resetSet(2);
    return 0;
}
