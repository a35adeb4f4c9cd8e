// Tuning files: arbitrary text read as a ".tun" file through the file layer,
// and each of its lines through the line parser. Whatever is read, every
// table entry stays finite and above 0, and every note from far below
// hearing to the top of the table has a finite frequency of at least the
// smallest normal float.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "FuzzModules.h"
#include "foundation/File.h"

namespace {

constexpr const char* kFileName = "tun_fuzz_input.tun";
// Notes -1200..128 in steps of 0.75, which pass every quarter of a note in
// the interpolation and in each octave below note 0.
constexpr float kLowestNote = -1200.0f;
constexpr float kHighestNote = 128.0f;
constexpr float kNoteStep = 0.75f;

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

    NoteFreqTable_c& t = fuzzModules().tun;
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
    for (float note = kLowestNote; note <= kHighestNote; note += kNoteStep) {
        const float hz = t.getFrequency(note);
        check(std::isfinite(hz) && hz >= std::numeric_limits<float>::min());
    }
    check(std::isfinite(t.getEqualStep()));
    std::remove(kFileName);
    return 0;
}
