// The state chunk the host saves with a song. A bank is the synth-wide
// settings section ('SYG0'), one per-instrument settings section per program
// slot ('SYG1', order = slot), the sections of every global module row, the
// tuning ('TUN0'), then one 'PROG' section per stored program whose body is
// that program's block, and one 'FXPG' per stored effect program. A program
// chunk is one program block. Reading routes each bank section by its tag.
//
// Data from the host are checked before anything changes: a bank whose
// section chain is broken (a size below the header or past the end), or
// that of a program it carries, is refused as a whole with the message the
// reader shows for a section it cannot read. A program slot that the bank
// does not recall gets the reactions a recall gives, so that whatever a bank
// load leaves recalls into the same chunk.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/MessageBox.h"
#include "foundation/ProcessObjects.h"
#include "foundation/SystemTime.h"
#include "plugin/synth/HostKind.h"
#include "plugin/synth/Synth.h"

namespace {

constexpr std::int32_t kTagProgram = makeTypeId('P', 'R', 'O', 'G');
constexpr std::int32_t kTagFxProgram = makeTypeId('F', 'X', 'P', 'G');
constexpr std::int32_t kTagControllers = makeTypeId('E', 'C', 'S', '1');
constexpr std::int32_t kTagMidi = makeTypeId('M', 'I', 'D', '1');
constexpr int kFirstProductRow = 2;
constexpr int kBankErrorTextBytes = 321;
constexpr const char* kBankErrorTitle = "Bank Load Error";

void showBankError(const SectionHeader& header)
{
    const auto u = static_cast<std::uint32_t>(header.tag);
    const char tag[5] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                         static_cast<char>(u), '\0'};
    char text[kBankErrorTextBytes];
    std::snprintf(text, sizeof text, "format mismatch %s Order %d Size %d", tag, header.order, header.size);
    msgBoxErrorC(kBankErrorTitle, text);
}

// A block as a 'PROG' or 'FXPG' section at out.
int writeBlockSection(unsigned char* out, std::int32_t tag, int order, const MemC_c& block)
{
    writeLe32(out + kSectionTagOffset, tag);
    writeLe32(out + kSectionSizeOffset, block.getSize() + kSectionHeaderBytes);
    writeLe32(out + kSectionOrderOffset, order);
    std::memcpy(out + kSectionHeaderBytes, block.getData(), static_cast<std::size_t>(block.getSize()));
    return block.getSize() + kSectionHeaderBytes;
}

} // namespace

struct Synth::BankRecalls {
    BankRecalls(int programSlots, int fxSlots)
        : programs(static_cast<std::size_t>(std::max(programSlots, 0))),
          fxPrograms(static_cast<std::size_t>(std::max(fxSlots, 0)))
    {
    }
    static void mark(std::vector<bool>& slots, int slot)
    {
        if (slot >= 0 && static_cast<std::size_t>(slot) < slots.size())
            slots[static_cast<std::size_t>(slot)] = true;
    }
    std::vector<bool> programs;
    std::vector<bool> fxPrograms;
};

bool Synth::findBankDamage(const unsigned char* data, std::int64_t size, SectionHeader& damaged)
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
                if (bodySize < kSectionHeaderBytes)
                    damaged = header;
                return true;
            }
        }
        pos += sectionStride(header.size);
    }
    return false;
}

Synth::VstInt32 Synth::getChunk(void** data, bool isPreset)
{
    if (data == nullptr)
        return 0;
    *data = nullptr;
    if (!openFlag.load())
        return 0;
    int size = 0;
    {
        BusyScope busy(*this);
        if (hostKind == kHostKore)
            runIdleCmds();
        if (isPreset) {
            void* block = nullptr;
            size = getProgramData(currentInstrument, &block);
            if (size > 0 && block != nullptr)
                *data = block;
        } else {
            unsigned char* bytes = nullptr;
            size = buildChunk(bytes, ChunkScope::wholeState(config.storedPrograms, config.storedFxPrograms));
            if (size > 0)
                *data = bytes;
        }
        if (*data == nullptr)
            size = 0;
    }
    serviceIdleFromEntry();
    return size;
}

// One walk over a chunk's sections serves both passes: sizing (no buffer)
// adds up what each section takes, writing puts the sections into the buffer.
class Synth::ChunkSink {
public:
    // What a block that holds no bytes does to the chunk being written; the
    // sizing pass counts its header all the same.
    enum class EmptyBlock { endsChunk, leftOut };

    ChunkSink() = default;
    ChunkSink(unsigned char* out, std::int64_t capacity) : out(out), capacity(capacity) {}

    std::int64_t size() const { return pos; }

    // Set `set` of a parameter set as a section; kOwnOrder keeps the set's
    // own order word. False (no chunk) for a missing parameter set.
    static constexpr int kOwnOrder = -1;
    bool addParaSection(ParaSet_c* paras, int set, int order = kOwnOrder)
    {
        if (paras == nullptr)
            return false;
        if (out == nullptr) {
            pos += paras->getChunkSizeAll(set);
            return true;
        }
        const int n = paras->writeChunkAll(out + pos, set, static_cast<int>(capacity - pos));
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
        if (out == nullptr) {
            pos += kSectionHeaderBytes + block->getSize();
            return true;
        }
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

bool Synth::walkChunk(const ChunkScope& scope, ChunkSink& sink)
{
    if (scope.withGlobalSettings && !sink.addParaSection(synGlo.getParaSet(), 0))
        return false;
    for (int i = scope.firstProgram; i <= scope.lastProgram; ++i) {
        if (!sink.addParaSection(synGloIns.getParaSet(), i, i - scope.firstProgram))
            return false;
    }
    for (int r = kFirstProductRow; scope.withGlobalRows && r < rowCount; ++r) {
        const ModuleRow& row = rows[static_cast<std::size_t>(r)];
        if (row.storageKind == kStoreGlobal && row.paraSet != nullptr)
            sink.addParaSection(row.paraSet, 0);
    }
    if (scope.withTuning && !sink.addParaSection(tuning.getParaSet(), 0, 0))
        return false;
    for (int j = scope.firstProgram; j <= scope.lastProgram; ++j) {
        const MemC_c* block = storedBlock(j, kStorePerProgram);
        if (!sink.addBlockSection(kTagProgram, j - scope.firstProgram, block, ChunkSink::EmptyBlock::endsChunk))
            return false;
    }
    for (int k = scope.firstFxProgram; k <= scope.lastFxProgram; ++k) {
        const MemC_c* block = storedBlock(k, kStorePerFxProgram);
        sink.addBlockSection(kTagFxProgram, k - scope.firstFxProgram, block, ChunkSink::EmptyBlock::leftOut);
    }
    return true;
}

const MemC_c* Synth::storedBlock(int slot, int kind)
{
    std::unique_ptr<MemC_c>* block = programBlock(slot, kind);
    return block != nullptr ? block->get() : nullptr;
}

int Synth::buildChunk(unsigned char*& data, const ChunkScope& scope)
{
    data = nullptr;
    // Stored the way a program chunk is, so that the product stamps its
    // programs alike and each 'PROG' body equals that program's chunk.
    void* ignored = nullptr;
    for (int j = scope.firstProgram; j <= scope.lastProgram; ++j)
        getProgramData(j, &ignored);
    for (int k = scope.firstFxProgram; k <= scope.lastFxProgram; ++k)
        getFxProgramData(k, &ignored);
    ChunkSink sizing;
    if (!walkChunk(scope, sizing))
        return 0;
    const std::int64_t total = sizing.size();
    if (total <= 0 || total >= kChunkCapacity)
        return 0;
    if (chunkBuffer.size() < static_cast<std::size_t>(kChunkCapacity)) {
        try {
            chunkBuffer.assign(static_cast<std::size_t>(kChunkCapacity), 0);
        } catch (const std::bad_alloc&) {
            chunkBuffer.clear();
            return 0;
        }
    }
    ChunkSink writing(chunkBuffer.data(), total);
    if (!walkChunk(scope, writing))
        return 0;
    data = chunkBuffer.data();
    return static_cast<int>(writing.size());
}

Synth::BankSectionRead Synth::readBankSection(const unsigned char* section, const SectionHeader& header,
                                              int programBase, int fxBase, BankPrograms programs, BankRecalls& recalled)
{
    const bool firstOnly = programs == BankPrograms::firstOnly;
    const unsigned char* body = section + kSectionHeaderBytes;
    const int bodySize = header.size - kSectionHeaderBytes;
    switch (header.tag) {
    case kTagControllers:
    case kTagMidi:
        return BankSectionRead::next;
    case kTagFxProgram:
        if (setFxProgramData(fxBase + header.order, body, bodySize) > 0)
            recalled.mark(recalled.fxPrograms, fxBase + header.order);
        return BankSectionRead::next;
    case kTagProgram:
        if ((!firstOnly || header.order == 0) &&
            setProgramData(programBase + header.order, body, bodySize, nullptr) > 0)
            recalled.mark(recalled.programs, programBase + header.order);
        return BankSectionRead::next;
    case SynGloIns_c::kTypeId: {
        ParaSet_c* set = synGloIns.getParaSet();
        if (set == nullptr)
            return BankSectionRead::failLoad;
        // A slot this instance does not have is skipped.
        const int target = programBase + header.order;
        if ((!firstOnly || header.order == 0) && target >= 0 && set->isValidSet(target))
            set->readChunkAll(section, header.size, target, header.size);
        return BankSectionRead::next;
    }
    case NoteFreqTable_c::kTypeId: {
        ParaSet_c* set = tuning.getParaSet();
        if (set == nullptr)
            return BankSectionRead::failLoad;
        if (set->isValidSet(header.order))
            set->readChunkAll(section, header.size, header.order, header.size);
        return BankSectionRead::next;
    }
    default:
        break;
    }
    bool read = false;
    for (int r = 0; r < rowCount; ++r) {
        const ModuleRow& row = rows[static_cast<std::size_t>(r)];
        if (row.typeId == header.tag && row.order == header.order && row.paraSet != nullptr) {
            row.paraSet->readChunkAll(section, header.size, 0, header.size);
            read = true;
        }
    }
    if (read)
        return BankSectionRead::next;
    showBankError(header);
    return BankSectionRead::stopLoad;
}

int Synth::loadBank(const unsigned char* data, int size, int programBase, int fxBase, BankPrograms programs)
{
    if (data == nullptr || size <= 0)
        return 0;
    BankRecalls recalled(config.storedPrograms, config.storedFxPrograms);
    int pos = 0;
    SectionHeader header;
    while (readSectionHeader(data + pos, size - pos, header)) {
        if (header.size < kSectionHeaderBytes || header.size > size - pos) {
            showBankError(header);
            break;
        }
        const BankSectionRead result = readBankSection(data + pos, header, programBase, fxBase, programs, recalled);
        if (result == BankSectionRead::failLoad)
            return 0;
        if (result == BankSectionRead::stopLoad)
            break;
        pos += static_cast<int>(sectionStride(header.size));
    }
    refreshUnrecalledPrograms(recalled);
    {
        // Also after a stop: what was read names the instrument, and a bank
        // that selected none would not recall into its own chunk.
        LoadingScope load(*this);
        setCurInstrument(synGlo.getValue(0, SynGlo_c::kEditIns));
        curProgram = getCurrentProgram();
        recountSolo();
    }
    updateReady();
    return size;
}

void Synth::refreshUnrecalledPrograms(const BankRecalls& recalled)
{
    for (int slot = 0; slot < config.storedPrograms; ++slot) {
        if (!recalled.programs[static_cast<std::size_t>(slot)])
            refreshInstrumentPrg(slot);
    }
    for (int unit = 0; unit < config.storedFxPrograms; ++unit) {
        if (!recalled.fxPrograms[static_cast<std::size_t>(unit)])
            refreshFxPrg(unit);
    }
}

int Synth::setBankChunk(const unsigned char* data, int size)
{
    if (data == nullptr || size <= 0)
        return 0;
    SectionHeader damaged;
    if (findBankDamage(data, size, damaged)) {
        gloLog().log("Synth::setChunk", "damaged bank refused");
        showBankError(damaged);
        return 0;
    }
    // No block renders while the modules are reset and read.
    LoadingScope load(*this);
    resetModules();
    const int result = loadBank(data, size, 0, 0, BankPrograms::all);
    outputCheckDone.store(false);
    updateReady();
    for (int i = 0; i < instrumentCount; ++i) {
        synGloIns.setValue(i, SynGloIns_c::kNotesOn, 0);
        const Path_c moved = relocateToLibrary(Path_c(getPresetLoadPath(i)));
        setPresetLoadPath(i, moved.getText());
        rePL(i, moved);
    }
    startupDone.store(true);
    initPrgSounds(0, config.storedPrograms);
    initFxPrgSounds(0, config.storedFxPrograms);
    tuning.checkTable();
    tuning.analyseTable();
    tuning.paraChanged(0, -1);
    return result;
}

Synth::VstInt32 Synth::setChunk(void* data, VstInt32 size, bool isPreset)
{
    if (!openFlag.load())
        return 0;
    int result = 0;
    {
        BusyScope busy(*this);
        runIdleCmds();
        const auto* bytes = static_cast<const unsigned char*>(data);
        if (isPreset) {
            // The program's fixed values too are set while no block renders.
            LoadingScope load(*this);
            result = setProgramData(currentInstrument, bytes, size, nullptr);
            synGloIns.setValue(currentInstrument, SynGloIns_c::kNotesOn, 0);
            initPrgSound(currentInstrument);
        } else {
            result = setBankChunk(bytes, size);
        }
        setChunkTime = getMilliseconds();
        setChunkSeen = true;
    }
    serviceIdleFromEntry();
    return result;
}
