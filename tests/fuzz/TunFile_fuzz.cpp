// Tuning files: arbitrary text read as a ".tun" file through the file layer,
// and each of its lines through the line parser. Whatever is read, every
// table entry and every fractional note's frequency stays finite and above 0.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/File.h"
#include "framework/FakeModuleHost.h"
#include "framework/NoteFreqTable.h"

namespace {

constexpr const char* kFileName = "tun_fuzz_input.tun";

NoteFreqTable_c& tuning()
{
    static FakeModuleHost host;
    static ParaSet_c* set = nullptr;
    static NoteFreqTable_c* table = [] {
        auto* t = new NoteFreqTable_c();
        t->bind(&host, nullptr);
        t->defineGlobalParas(set);
        return t;
    }();
    return *table;
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (std::size_t start = 0; start <= size;) {
        std::size_t end = start;
        while (end < size && text[end] != '\n')
            ++end;
        const TunLine line = parseTunLine(text + start, static_cast<int>(end - start));
        check(line.kind != TunLine::kNote || (line.index >= 0 && line.index <= 127 && !std::isnan(line.cents)));
        start = end + 1;
    }

    NoteFreqTable_c& t = tuning();
    t.fillTable(false);
    {
        File_c file;
        if (!file.open(kFileName, false, true))
            return 0;
        if (size > 0)
            file.write(data, static_cast<int>(size));
    }
    t.loadTunFile(kFileName);
    t.analyseTable();
    for (int i = 0; i < NoteFreqTable_c::kNotes; ++i)
        check(std::isfinite(t.getEntry(i)) && t.getEntry(i) > 0.0f);
    for (float note : {-30.5f, -1.0f, 0.0f, 60.25f, 127.5f, 128.0f})
        check(std::isfinite(t.getFrequency(note)));
    check(std::isfinite(t.getEqualStep()));
    std::remove(kFileName);
    return 0;
}
