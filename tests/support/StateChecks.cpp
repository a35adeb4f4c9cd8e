/*
 * Helpers that compare two synths and inspect a saved state chunk. soundDifference reads host
 * parameters and the parameter sets of the rows and the tuning, appending a line of text for each
 * mismatch. listLengthWords walks the chunk's chain of sections, recursing into program sections.
 * It decodes each section's entries with the column kinds of the set that reads its tag,
 * collecting the offset of every list entry's length word.
 */
#include "support/StateChecks.h"

#include <algorithm>
#include <cstdint>

#include "framework/ChunkSection.h"
#include "framework/ParaSet.h"
#include "plugin/synth/Synth.h"

namespace {

constexpr std::int32_t kProgramTag = makeTypeId('P', 'R', 'O', 'G');
constexpr int kSettingsRow = 1; // the per-instrument settings

// The parameter set that reads sections of a tag: the columns are the same
// for every order, so the first row of that type serves.
const ParaSet_c* setOfTag(Synth& synth, std::int32_t tag)
{
    for (int r = 0; r < synth.getModuleRowCount(); ++r) {
        const ModuleRow* row = synth.getModuleRow(r);
        if (row != nullptr && row->typeId == tag && row->paraSet != nullptr)
            return row->paraSet;
    }
    // Tags held by no row may still be the tuning's; with neither, the caller skips the section.
    const ParaSet_c* tuning = synth.getTuning().getParaSet();
    return tuning != nullptr && tuning->getTypeId() == tag ? tuning : nullptr;
}

// Bytes the entry at `at` takes; 0 where reading would stop.
std::size_t entryBytes(int kind, const unsigned char* at, std::size_t left)
{
    // No-value columns take no bytes; collectEntries treats this 0 as a skip, not a stop.
    if (kind == kParaNoValue)
        return 0;
    if (left < 4)
        return 0;
    const std::int64_t word = readLe32(at);
    std::int64_t bytes = 4;
    switch (kind) {
    case kParaList:
    case kParaText:
        // List and text words are byte lengths rounded down to whole words plus the word itself:
        // 10 gives 4 + 8 = 12, and a length under 4 gives 0, which stops the walk.
        bytes = word < 4 ? 0 : 4 + word / 4 * 4;
        break;
    case kParaArray:
        bytes = 4 + 4 * std::max<std::int64_t>(word, 0);
        break;
    case kParaString:
        // From kStringCountBase up, the excess counts 4-byte units; below it the word is a byte
        // length, as for text.
        bytes = word >= ParaSet_c::kStringCountBase ? 4 + 4 * (word - ParaSet_c::kStringCountBase) : 4 + word / 4 * 4;
        break;
    default:
        break;
    }
    // A size of 0 or one past the bytes left yields 0, ending the section's walk.
    return bytes > 0 && static_cast<std::uint64_t>(bytes) <= left ? static_cast<std::size_t>(bytes) : 0;
}

void collectEntries(const ParaSet_c& set, const std::vector<unsigned char>& chunk, std::size_t from, std::size_t end,
                    std::vector<std::size_t>& out)
{
    const Parameter_c* columns = set.getParas(0);
    std::size_t pos = from + kSectionHeaderBytes;
    for (int c = 0; columns != nullptr && c < set.getParaCount() && pos < end; ++c) {
        const int kind = columns[c].getKind();
        const std::size_t bytes = entryBytes(kind, chunk.data() + pos, end - pos);
        if (bytes == 0 && kind != kParaNoValue)
            return;
        if (kind == kParaList)
            out.push_back(pos);
        pos += bytes;
    }
}

void collectChain(Synth& synth, const std::vector<unsigned char>& chunk, std::size_t from, std::size_t end,
                  std::vector<std::size_t>& out)
{
    SectionHeader header;
    // A header that fails to read, is smaller than a header or runs past end stops the chain, so
    // pos always advances and stays within end.
    for (std::size_t pos = from;
         end - pos >= static_cast<std::size_t>(kSectionHeaderBytes) &&
         readSectionHeader(chunk.data() + pos, static_cast<std::int64_t>(end - pos), header) &&
         header.size >= kSectionHeaderBytes && static_cast<std::size_t>(header.size) <= end - pos;
         pos += static_cast<std::size_t>(header.size)) {
        const std::size_t sectionEnd = pos + static_cast<std::size_t>(header.size);
        // A program section holds its own chain of sections after its header.
        if (header.tag == kProgramTag)
            collectChain(synth, chunk, pos + kSectionHeaderBytes, sectionEnd, out);
        else if (const ParaSet_c* set = setOfTag(synth, header.tag))
            collectEntries(*set, chunk, pos, sectionEnd, out);
    }
}

void compareSets(const std::string& what, const ParaSet_c* a, const ParaSet_c* b, std::string& out)
{
    if (a == nullptr || b == nullptr)
        return;
    // Counts come from a; b is read with the same indices.
    for (int set = 0; set < a->getSetCount(); ++set) {
        for (int para = 0; para < a->getParaCount(); ++para) {
            std::string textA, textB;
            a->valueToStore(set, para, textA);
            b->valueToStore(set, para, textB);
            // A mismatch in either the value or its stored text is reported with both.
            if (a->getValue(set, para) != b->getValue(set, para) || textA != textB)
                out += what + " set " + std::to_string(set) + " para " + std::to_string(para) + ": " +
                       std::to_string(a->getValue(set, para)) + " '" + textA + "' vs " +
                       std::to_string(b->getValue(set, para)) + " '" + textB + "'; ";
        }
    }
}

} // namespace

std::string soundDifference(Synth& a, Synth& b)
{
    std::string out;
    vst::AEffect* ea = a.getAeffect();
    vst::AEffect* eb = b.getAeffect();
    for (int i = 0; i < ea->numParams; ++i) {
        const float va = ea->getParameter(ea, i);
        const float vb = eb->getParameter(eb, i);
        if (va != vb)
            out +=
                "host parameter " + std::to_string(i) + ": " + std::to_string(va) + " vs " + std::to_string(vb) + "; ";
    }
    // Rows beyond the shorter row list, and the settings row, are never compared.
    for (int r = 0; r < a.getModuleRowCount() && r < b.getModuleRowCount(); ++r) {
        if (r != kSettingsRow)
            compareSets("row " + std::to_string(r), a.getModuleRow(r)->paraSet, b.getModuleRow(r)->paraSet, out);
    }
    compareSets("tuning", a.getTuning().getParaSet(), b.getTuning().getParaSet(), out);
    return out;
}

std::vector<std::size_t> listLengthWords(Synth& synth, const std::vector<unsigned char>& chunk)
{
    std::vector<std::size_t> out;
    collectChain(synth, chunk, 0, chunk.size(), out);
    return out;
}
