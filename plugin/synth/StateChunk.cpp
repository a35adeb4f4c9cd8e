/*
 * Builds the plug-in's state chunk as a chain of sections, each with a header of tag, size and
 * order words, and reads such a chain back. build walks the sections twice through a Sink, first
 * only adding up sizes, then writing into a buffer of kCapacity bytes that it keeps. readSections
 * steps through the headers, and readSection routes each by tag to stored programs, effect
 * programs, per-program and tuning parameter sets or matching module rows. BankRecalls notes which
 * slots a load set, so that refreshUnrecalled can refresh the others; findBankDamage checks a
 * chain before it is read.
 */
#include "plugin/synth/StateChunk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/MessageBox.h"
#include "plugin/synth/Synth.h"

namespace {

constexpr std::int32_t kTagProgram = makeTypeId('P', 'R', 'O', 'G');
constexpr std::int32_t kTagFxProgram = makeTypeId('F', 'X', 'P', 'G');
constexpr std::int32_t kTagControllers = makeTypeId('E', 'C', 'S', '1');
constexpr std::int32_t kTagMidi = makeTypeId('M', 'I', 'D', '1');
constexpr int kFirstProductRow = 2;
constexpr int kBankErrorTextBytes = 321;
constexpr const char* kBankErrorTitle = "Bank Load Error";

// A block as a 'PROG' or 'FXPG' section at out.
int writeBlockSection(unsigned char* out, std::int32_t tag, int order, const MemC_c& block)
{
    writeLe32(out + kSectionTagOffset, tag);
    // The size word counts the header too, and the return value is the section's full length.
    writeLe32(out + kSectionSizeOffset, block.getSize() + kSectionHeaderBytes);
    writeLe32(out + kSectionOrderOffset, order);
    std::memcpy(out + kSectionHeaderBytes, block.getData(), static_cast<std::size_t>(block.getSize()));
    return block.getSize() + kSectionHeaderBytes;
}

} // namespace

BankRecalls::BankRecalls(int programSlots, int fxSlots)
    : programs(static_cast<std::size_t>(std::max(programSlots, 0))),
      fxPrograms(static_cast<std::size_t>(std::max(fxSlots, 0)))
{
}

void BankRecalls::mark(std::vector<bool>& slots, int slot)
{
    // Slots outside the list are ignored, so a section whose order lands past the instance's slots
    // marks nothing.
    if (slot >= 0 && static_cast<std::size_t>(slot) < slots.size())
        slots[static_cast<std::size_t>(slot)] = true;
}

void StateChunk::showBankError(const SectionHeader& header)
{
    // The tag's four bytes, high byte first, become a four-character name for the message.
    const auto u = static_cast<std::uint32_t>(header.tag);
    const char tag[5] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                         static_cast<char>(u), '\0'};
    char text[kBankErrorTextBytes];
    std::snprintf(text, sizeof text, "format mismatch %s Order %d Size %d", tag, header.order, header.size);
    msgBoxErrorC(kBankErrorTitle, text);
}

bool StateChunk::findBankDamage(const unsigned char* data, std::int64_t size, SectionHeader& damaged)
{
    if (findChainDamage(data, size, ChainEnd::atLastSection, damaged))
        return true;
    // The chain is sound; the programs it carries are checked as their loads would check them.
    std::int64_t pos = 0;
    SectionHeader header;
    while (readSectionHeader(data + pos, size - pos, header)) {
        if (header.tag == kTagProgram || header.tag == kTagFxProgram) {
            const unsigned char* body = data + pos + kSectionHeaderBytes;
            const std::int64_t bodySize = header.size - kSectionHeaderBytes;
            if (findChainDamage(body, bodySize, ChainEnd::atZeroSize, damaged)) {
                // A body too short to hold a header of its own is reported as the outer section's
                // header.
                if (bodySize < kSectionHeaderBytes)
                    damaged = header;
                return true;
            }
        }
        pos += sectionStride(header.size);
    }
    return false;
}

// ---- Writing ----

// One walk over a chunk's sections serves both passes: sizing (no buffer)
// adds up what each section takes, writing puts the sections into the buffer.
class StateChunk::Sink {
public:
    // What a block that holds no bytes does to the chunk being written; the
    // sizing pass counts its header all the same.
    enum class EmptyBlock { endsChunk, leftOut };

    Sink() = default;
    Sink(unsigned char* out, std::int64_t capacity) : out(out), capacity(capacity) {}

    std::int64_t size() const { return pos; }

    // Set `set` of a parameter set as a section; kOwnOrder keeps the set's
    // own order word. False (no chunk) for a missing parameter set.
    static constexpr int kOwnOrder = -1;
    bool addParaSection(ParaSet_c* paras, int set, int order = kOwnOrder)
    {
        if (paras == nullptr)
            return false;
        // Without a buffer this is the sizing pass, which adds what the set reports it takes.
        if (out == nullptr) {
            pos += paras->getChunkSizeAll(set);
            return true;
        }
        const int n = paras->writeChunkAll(out + pos, set, static_cast<int>(capacity - pos));
        // The set writes its own order word; a given order overwrites it, and only when something
        // was written.
        if (n > 0 && order != kOwnOrder)
            writeLe32(out + pos + kSectionOrderOffset, order);
        pos += n;
        return true;
    }

    // A stored block (null: none) as a section with its own header; false when it ends the chunk.
    bool addBlockSection(std::int32_t tag, int order, const MemC_c* block, EmptyBlock empty)
    {
        if (block == nullptr)
            return true;
        // Sizing counts header and body even for an empty block, so the sized total can exceed
        // what is written; build returns the written size.
        if (out == nullptr) {
            pos += kSectionHeaderBytes + block->getSize();
            return true;
        }
        // An empty block writes nothing: leftOut goes on, while endsChunk makes walk, and so
        // build, fail.
        if (block->getSize() <= 0)
            return empty == EmptyBlock::leftOut;
        pos += writeBlockSection(out + pos, tag, order, *block);
        return true;
    }

private:
    unsigned char* out = nullptr;
    std::int64_t capacity = 0;
    std::int64_t pos = 0;
};

bool StateChunk::walk(const ChunkScope& scope, Sink& sink)
{
    // Sections go out in a fixed order: global settings, per-program sets, global product rows,
    // tuning, program blocks, effect-program blocks.
    if (scope.withGlobalSettings && !sink.addParaSection(synth.getSynGlo().getParaSet(), 0))
        return false;
    for (int i = scope.firstProgram; i <= scope.lastProgram; ++i) {
        // The order word is the slot relative to firstProgram, so a reader adds its own base and
        // can place the slots elsewhere.
        if (!sink.addParaSection(synth.getSynGloIns().getParaSet(), i, i - scope.firstProgram))
            return false;
    }
    // Rows from kFirstProductRow on that store globally get one section each, taken from set 0.
    for (int r = kFirstProductRow; scope.withGlobalRows && r < synth.getModuleRowCount(); ++r) {
        const ModuleRow& row = *synth.getModuleRow(r);
        if (row.storageKind == Synth::kStoreGlobal && row.paraSet != nullptr)
            sink.addParaSection(row.paraSet, 0);
    }
    if (scope.withTuning && !sink.addParaSection(synth.getTuning().getParaSet(), 0, 0))
        return false;
    for (int j = scope.firstProgram; j <= scope.lastProgram; ++j) {
        const MemC_c* block = synth.getStoredProgram(j, Synth::kStorePerProgram);
        // An empty stored program ends the writing pass with failure, while a missing one is left
        // out.
        if (!sink.addBlockSection(kTagProgram, j - scope.firstProgram, block, Sink::EmptyBlock::endsChunk))
            return false;
    }
    for (int k = scope.firstFxProgram; k <= scope.lastFxProgram; ++k) {
        const MemC_c* block = synth.getStoredProgram(k, Synth::kStorePerFxProgram);
        // Effect programs never stop the walk; empty ones are left out.
        sink.addBlockSection(kTagFxProgram, k - scope.firstFxProgram, block, Sink::EmptyBlock::leftOut);
    }
    return true;
}

int StateChunk::build(unsigned char*& data, const ChunkScope& scope)
{
    data = nullptr;
    // Stored the way a program chunk is, so that the product stamps its
    // programs alike and each 'PROG' body equals that program's chunk.
    void* ignored = nullptr;
    for (int j = scope.firstProgram; j <= scope.lastProgram; ++j)
        synth.getProgramData(j, &ignored);
    for (int k = scope.firstFxProgram; k <= scope.lastFxProgram; ++k)
        synth.getFxProgramData(k, &ignored);
    // The sizing walk fails when a parameter set in scope is missing, and build then gives 0.
    Sink sizing;
    if (!walk(scope, sizing))
        return 0;
    const std::int64_t total = sizing.size();
    // A total of kCapacity or more gives 0 rather than a larger buffer.
    if (total <= 0 || total >= kCapacity)
        return 0;
    // The buffer is made once at kCapacity and kept for later builds; if it cannot be made it is
    // left empty and build gives 0.
    if (buffer.size() < static_cast<std::size_t>(kCapacity)) {
        try {
            buffer.assign(static_cast<std::size_t>(kCapacity), 0);
        } catch (const std::bad_alloc&) {
            buffer.clear();
            return 0;
        }
    }
    // The writing pass is bounded by the sized total, which caps what each parameter set may
    // write.
    Sink writing(buffer.data(), total);
    if (!walk(scope, writing))
        return 0;
    // data points into the kept buffer, whose bytes the next build overwrites.
    data = buffer.data();
    return static_cast<int>(writing.size());
}

// ---- Reading ----

bool StateChunk::readSections(const unsigned char* data, int size, int programBase, int fxBase, BankPrograms programs,
                              BankRecalls& recalled)
{
    int pos = 0;
    SectionHeader header;
    while (readSectionHeader(data + pos, size - pos, header)) {
        // A size smaller than a header or running past the data is reported, and readSections
        // stops there and still returns true.
        if (header.size < kSectionHeaderBytes || header.size > size - pos) {
            showBankError(header);
            return true;
        }
        const SectionRead result = readSection(data + pos, header, programBase, fxBase, programs, recalled);
        // failLoad, for a missing parameter set, makes the load fail; stopLoad, after an unknown
        // section's report, ends it with true.
        if (result == SectionRead::failLoad)
            return false;
        if (result == SectionRead::stopLoad)
            return true;
        pos += static_cast<int>(sectionStride(header.size));
    }
    return true;
}

StateChunk::SectionRead StateChunk::readSection(const unsigned char* section, const SectionHeader& header,
                                                int programBase, int fxBase, BankPrograms programs,
                                                BankRecalls& recalled)
{
    // With firstOnly, only order 0 of the program and per-program sections is read.
    const bool firstOnly = programs == BankPrograms::firstOnly;
    const unsigned char* body = section + kSectionHeaderBytes;
    const int bodySize = header.size - kSectionHeaderBytes;
    switch (header.tag) {
    // Controller and MIDI sections are passed over without reading.
    case kTagControllers:
    case kTagMidi:
        return SectionRead::next;
    case kTagFxProgram:
        // A slot counts as recalled only when the effect program took the bytes (a result above
        // 0).
        if (synth.setFxProgramData(fxBase + header.order, body, bodySize) > 0)
            recalled.mark(recalled.fxPrograms, fxBase + header.order);
        return SectionRead::next;
    case kTagProgram:
        if ((!firstOnly || header.order == 0) &&
            synth.setProgramData(programBase + header.order, body, bodySize, nullptr) > 0)
            recalled.mark(recalled.programs, programBase + header.order);
        return SectionRead::next;
    case SynGloIns_c::kTypeId: {
        ParaSet_c* set = synth.getSynGloIns().getParaSet();
        if (set == nullptr)
            return SectionRead::failLoad;
        // A slot this instance does not have is skipped.
        const int target = programBase + header.order;
        // The whole section, header included, goes to readChunkAll, and the target slot is the
        // base plus the order.
        if ((!firstOnly || header.order == 0) && target >= 0 && set->isValidSet(target))
            set->readChunkAll(section, header.size, target, header.size);
        return SectionRead::next;
    }
    case NoteFreqTable_c::kTypeId: {
        ParaSet_c* set = synth.getTuning().getParaSet();
        if (set == nullptr)
            return SectionRead::failLoad;
        // Tuning uses the order itself as its set, with no base added.
        if (set->isValidSet(header.order))
            set->readChunkAll(section, header.size, header.order, header.size);
        return SectionRead::next;
    }
    default:
        break;
    }
    // Any other tag is offered to the module rows; if none takes it, the bank error is shown and
    // the load stops here.
    if (readIntoRows(section, header))
        return SectionRead::next;
    showBankError(header);
    return SectionRead::stopLoad;
}

bool StateChunk::readIntoRows(const unsigned char* section, const SectionHeader& header)
{
    bool read = false;
    for (int r = 0; r < synth.getModuleRowCount(); ++r) {
        const ModuleRow& row = *synth.getModuleRow(r);
        // Every row with the tag and order is read, into its set 0, so one section can feed
        // several rows.
        if (row.typeId == header.tag && row.order == header.order && row.paraSet != nullptr) {
            row.paraSet->readChunkAll(section, header.size, 0, header.size);
            read = true;
        }
    }
    return read;
}

void StateChunk::refreshUnrecalled(const BankRecalls& recalled)
{
    for (int slot = 0; slot < synth.getConfig().storedPrograms; ++slot) {
        // Each slot of the configured count that no section set is refreshed.
        if (!recalled.programs[static_cast<std::size_t>(slot)])
            synth.refreshInstrumentPrg(slot);
    }
    for (int unit = 0; unit < synth.getConfig().storedFxPrograms; ++unit) {
        if (!recalled.fxPrograms[static_cast<std::size_t>(unit)])
            synth.refreshFxPrg(unit);
    }
}
