// Program storage: per program slot (one per instrument) a block of module
// sections written by every module-table row that belongs to a program, and
// per effect program slot another. Storing builds a new block from the
// current parameters; recalling resets the slot's modules and reads the
// block's sections back with the engine handed over (LoadingScope), so that
// no block and no parameter set interleaves with it. Rows 0 and 1 (the
// settings modules) never take part: they travel in the bank.
#include <algorithm>
#include <cstdio>
#include <new>

#include "engine/voice/Instrument.h"
#include "foundation/ProcessObjects.h"
#include "plugin/synth/HostKind.h"
#include "plugin/synth/Synth.h"

namespace {

// Keeps one binary block per program slot and per effect program slot, built from the module rows
// whose storage kind matches. Storing sizes every stored row's sections first, writes them into a
// fresh block and only then swaps it in. Loading checks the incoming bytes, takes the engine,
// copies them into the slot's block and recalls it. Recalling clears the rows' parameter sets and
// walks the block's section chain, giving each section to the row with the same tag (or alias) and
// order, or else to the foreign-section reader. A refresh then tells modules, parts and the
// instrument that all values of the slot changed.
constexpr int kFirstProductRow = 2;
constexpr int kMismatchTextBytes = 321;
constexpr const char* kRecallTitle = "Vostrak Load Error";

// The four characters of a tag, most significant byte first.
void tagChars(std::int32_t tag, char (&out)[5])
{
    const auto u = static_cast<std::uint32_t>(tag);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((u >> (24 - 8 * i)) & 0xFFu);
    out[4] = '\0';
}

// Returns nullptr both when the object cannot be allocated and when it exists but its data buffer
// is missing, so callers need only one null check.
MemC_c* newBlock(int size)
{
    auto* block = new (std::nothrow) MemC_c(size, nullptr);
    if (block != nullptr && block->getData() == nullptr) {
        delete block;
        return nullptr;
    }
    return block;
}

} // namespace

// Returns the owning pointer itself, not the block, so callers can reset or replace the slot's
// block in place. The store vector is grown on demand to the configured count, e.g. storedPrograms
// 4 gives valid slots 0 to 3, and slot 4 or any unknown kind gives nullptr.
std::unique_ptr<MemC_c>* Synth::programBlock(int slot, int kind)
{
    if (kind != kStorePerProgram && kind != kStorePerFxProgram)
        return nullptr;
    const int count = kind == kStorePerProgram ? config.storedPrograms : config.storedFxPrograms;
    std::vector<std::unique_ptr<MemC_c>>& stores = kind == kStorePerProgram ? programStores : fxProgramStores;
    if (slot < 0 || slot >= count)
        return nullptr;
    if (stores.size() < static_cast<std::size_t>(count))
        stores.resize(static_cast<std::size_t>(count));
    return &stores[static_cast<std::size_t>(slot)];
}

const MemC_c* Synth::getStoredProgram(int slot, int kind)
{
    std::unique_ptr<MemC_c>* block = programBlock(slot, kind);
    return block != nullptr ? block->get() : nullptr;
}

// Rule 0 always stores, rule 2 stores only while the row's first instance is enabled, and any
// other rule never stores.
bool Synth::isStoredRow(const ModuleRow& row, int kind) const
{
    if (row.storageKind != kind)
        return false;
    if (row.storeRule == 0)
        return true;
    return row.storeRule == 2 && !row.instances.empty() && row.instances[0] != nullptr && row.instances[0]->isEnabled();
}

bool Synth::belongsToInstrument(const Part_c* part, int instrument) const
{
    // Instances without an instrument yet (no note played) belong to every one.
    return part != nullptr && (instrumentCount <= 1 || part->getInstance() < 0 || part->getInstance() == instrument);
}

// All owned blocks are released here; pointers handed out by getProgramData or getFxProgramData no
// longer point to live data afterwards.
void Synth::freeProgramStores()
{
    programStores.clear();
    fxProgramStores.clear();
    programBackup.clear();
}

void Synth::storePrgFromPara(int slot, int kind)
{
    std::unique_ptr<MemC_c>* block = programBlock(slot, kind);
    if (block == nullptr)
        return;
    // A program that may not be stored loses any earlier block rather than keeping stale data.
    if (kind == kStorePerProgram && !canStorePrg(slot)) {
        block->reset();
        return;
    }
    std::int64_t total = 0;
    for (int r = kFirstProductRow; r < rowCount; ++r) {
        const ModuleRow& row = rows[static_cast<std::size_t>(r)];
        // One product row without a parameter set clears the block, even if that row would not
        // have been stored.
        if (row.paraSet == nullptr) {
            block->reset();
            return;
        }
        if (isStoredRow(row, kind))
            total += row.paraSet->getChunkSizeAll(slot);
    }
    // An empty program and one at or beyond kChunkCapacity both leave the slot with no block.
    if (total <= 0 || total >= kChunkCapacity) {
        block->reset();
        return;
    }
    // The new block is built completely before it replaces the old one.
    std::unique_ptr<MemC_c> fresh(newBlock(static_cast<int>(total)));
    // On allocation failure the previous block stays in place.
    if (fresh == nullptr)
        return;
    int written = 0;
    for (int r = kFirstProductRow; r < rowCount; ++r) {
        const ModuleRow& row = rows[static_cast<std::size_t>(r)];
        if (!isStoredRow(row, kind))
            continue;
        const int n = row.paraSet->writeChunkAll(fresh->getData() + written, slot, static_cast<int>(total) - written);
        // A row that writes nothing stops the walk, so later rows are left out of the block.
        if (n <= 0)
            break;
        written += n;
    }
    // The counted size may exceed what was written (a no-value parameter is
    // counted but writes nothing): keep only the written sections.
    if (written < total) {
        std::unique_ptr<MemC_c> exact(written > 0 ? newBlock(written) : nullptr);
        if (exact != nullptr)
            exact->setData(fresh->getData(), written);
        fresh = std::move(exact);
    }
    *block = std::move(fresh);
}

// Out-of-range slots are clamped to the nearest stored slot, e.g. slot 9 with 4 programs stores
// slot 3.
void Synth::storeInstrumentPrg(int slot)
{
    if (config.storedPrograms > 0)
        storePrgFromPara(std::clamp(slot, 0, config.storedPrograms - 1), kStorePerProgram);
}

void Synth::storeFxPrg(int slot)
{
    if (config.storedFxPrograms > 0)
        storePrgFromPara(std::clamp(slot, 0, config.storedFxPrograms - 1), kStorePerFxProgram);
}

// Returns -1 for a bad slot, -2 for a null out pointer, 0 when no block exists, else the byte
// count. The block is rebuilt from the current parameters first, and the returned pointer belongs
// to the slot's block, so the next store or load for the slot replaces what it points to.
int Synth::getProgramData(int slot, void** data)
{
    if (slot < 0 || slot >= config.storedPrograms)
        return -1;
    if (data == nullptr)
        return -2;
    *data = nullptr;
    storeInstrumentPrg(slot);
    std::unique_ptr<MemC_c>* block = programBlock(slot, kStorePerProgram);
    if (block == nullptr || *block == nullptr)
        return 0;
    *data = (*block)->getData();
    return (*block)->getSize();
}

int Synth::getFxProgramData(int slot, void** data)
{
    if (slot < 0 || slot >= config.storedFxPrograms)
        return -1;
    if (data == nullptr)
        return -2;
    *data = nullptr;
    storeFxPrg(slot);
    std::unique_ptr<MemC_c>* block = programBlock(slot, kStorePerFxProgram);
    if (block == nullptr || *block == nullptr)
        return 0;
    *data = (*block)->getData();
    return (*block)->getSize();
}

// Accepts the data only if the section chain, ending at a zero-size section, shows no damage; the
// found header itself is not needed.
bool Synth::isWellFormedProgram(const unsigned char* data, std::int64_t size)
{
    SectionHeader ignored;
    return !findChainDamage(data, size, ChainEnd::atZeroSize, ignored);
}

// Returns -1 for empty or damaged data, 0 when the slot, its instrument or the engine is
// unavailable, and otherwise the size stored. Validation runs before the engine is taken, so
// rejected data never silence the voices.
int Synth::setProgramData(int slot, const void* data, int size, const char* path)
{
    if (data == nullptr || size <= 0)
        return -1;
    if (slot < 0 || slot >= config.storedPrograms)
        return 0;
    Instrument_c* instrument = instrumentAt(slot);
    if (instrument == nullptr)
        return 0;
    // Damaged data leave the sound as it is.
    if (!isWellFormedProgram(static_cast<const unsigned char*>(data), size))
        return -1;
    // The voices, the effects' state and the program's values change
    // together: no block renders meanwhile. MIDI that comes meanwhile waits
    // in the instrument's intake and plays after the load.
    LoadingScope load(*this);
    if (!load.isHeld())
        return 0;
    // Voices stop and undo history is dropped before the values change, so no note keeps sounding
    // with the old program's state.
    stopInstrumentVoices(slot);
    undo.reset();
    return storePrgData(slot, kStorePerProgram, data, size, path);
}

// Unlike setProgramData, the slot is checked only through getEffectUnit, and the unit is reset
// instead of stopping instrument voices.
int Synth::setFxProgramData(int slot, const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return -1;
    Instrument_c* unit = getEffectUnit(slot);
    if (unit == nullptr)
        return 0;
    if (!isWellFormedProgram(static_cast<const unsigned char*>(data), size))
        return -1;
    LoadingScope load(*this);
    if (!load.isHeld())
        return 0;
    unit->reset();
    return storePrgData(slot, kStorePerFxProgram, data, size, nullptr);
}

// The bytes are copied into a fresh block, so the caller keeps ownership of data. An allocation
// failure returns -1 and keeps the old block and the current sound. Recall, refresh and sound
// initialisation follow in that order, each working on the values the previous step set.
int Synth::storePrgData(int slot, int kind, const void* data, int size, const char* path)
{
    if (data == nullptr || size <= 0)
        return -1;
    std::unique_ptr<MemC_c>* block = programBlock(slot, kind);
    if (block == nullptr)
        return 0;
    std::unique_ptr<MemC_c> fresh(newBlock(size));
    if (fresh == nullptr)
        return -1;
    fresh->setData(data, size);
    *block = std::move(fresh);
    if (path != nullptr && path[0] != '\0')
        gloLog().log("Synth::storePrgData", path);
    if (kind == kStorePerProgram) {
        setParaFromPrg(slot);
        refreshInstrumentPrg(slot);
        initPrgSound(slot);
    } else {
        setFxParaFromPrg(slot);
        refreshFxPrg(slot);
        initFxPrgSound(slot);
    }
    // The redraw and display request happen only when redrawing is switched on, and the display
    // request is skipped for one host kind.
    if (redrawSwitch) {
        redrawAll();
        if (hostKind != kHostCubase)
            requestUpdateDisplay();
    }
    updateReady();
    return size;
}

// Unlike recall, the block is dropped and the rows' sets are reset with nothing read back, so the
// slot returns to its defaults.
void Synth::clearPrgData(int slot, int kind)
{
    std::unique_ptr<MemC_c>* block = programBlock(slot, kind);
    if (block == nullptr)
        return;
    block->reset();
    for (int r = kFirstProductRow; r < rowCount; ++r) {
        const ModuleRow& row = rows[static_cast<std::size_t>(r)];
        if (row.storageKind == kind && row.paraSet != nullptr && row.paraSet->isValidSet(slot))
            row.paraSet->resetSet(slot);
    }
    refreshPrgModules(slot, kind);
    if (kind == kStorePerProgram)
        initPrgSound(slot);
    else
        initFxPrgSound(slot);
}

// Returns false when the slot has no block or the engine cannot be taken, leaving the parameters
// untouched.
bool Synth::recallHandedOver(int slot, int kind)
{
    std::unique_ptr<MemC_c>* block = programBlock(slot, kind);
    if (block == nullptr || *block == nullptr)
        return false;
    // Held already by every load; a recall on its own takes the engine here.
    LoadingScope load(*this);
    if (!load.isHeld())
        return false;
    readPrgSections(slot, kind);
    return true;
}

bool Synth::setParaFromPrg(int slot)
{
    if (config.storedPrograms <= 0)
        return false;
    return recallHandedOver(std::clamp(slot, 0, config.storedPrograms - 1), kStorePerProgram);
}

bool Synth::setFxParaFromPrg(int slot)
{
    if (config.storedFxPrograms <= 0)
        return false;
    return recallHandedOver(std::clamp(slot, 0, config.storedFxPrograms - 1), kStorePerFxProgram);
}

// A matching row reads the section with its declared size and the bytes left in the block. With no
// match, the foreign reader gets the size clamped to what is left. A failed read that the mismatch
// check allows counts as 0 bytes, so the caller still steps over the section by its header size.
// Any other failure posts a message naming the tag and its alias and returns -1, which ends the
// whole recall.
int Synth::readProgramSection(const unsigned char* section, const SectionHeader& header, int available, int slot,
                              int kind)
{
    const std::int32_t alias = getTagAlias(header.tag, section);
    for (int r = kFirstProductRow; r < rowCount; ++r) {
        const ModuleRow& row = rows[static_cast<std::size_t>(r)];
        if (row.storageKind == kind && (row.typeId == header.tag || row.typeId == alias) && row.order == header.order &&
            row.paraSet != nullptr)
            return row.paraSet->readChunkAll(section, header.size, slot, available);
    }
    const int read = readForeignSection(header.tag, header.order, section, std::min(header.size, available), slot);
    if (read >= 0 || ignoreFormatMismatch(header.tag, header.order))
        return std::max(read, 0);
    char tag[5];
    char aliasText[5];
    tagChars(header.tag, tag);
    tagChars(alias, aliasText);
    char text[kMismatchTextBytes];
    std::snprintf(text, sizeof text, "format mismatch %s (%s) Order %d", tag, aliasText, header.order);
    postMessageBox(text, kRecallTitle, slot, slot, kPushReplace);
    return -1;
}

void Synth::readPrgSections(int slot, int kind)
{
    std::unique_ptr<MemC_c>* block = programBlock(slot, kind);
    if (block == nullptr || *block == nullptr)
        return;
    // Modules missing from the data keep their defaults.
    for (int r = kFirstProductRow; r < rowCount; ++r) {
        const ModuleRow& row = rows[static_cast<std::size_t>(r)];
        if (row.storageKind == kind && row.paraSet != nullptr && row.paraSet->isValidSet(slot))
            row.paraSet->resetSet(slot);
    }
    const unsigned char* data = (*block)->getData();
    const int size = (*block)->getSize();
    int pos = 0;
    SectionHeader header;
    // Each pass reads one header at pos; a header that cannot be read ends the loop.
    while (readSectionHeader(data + pos, size - pos, header)) {
        // A section shorter than its own header ends the program.
        if (header.size < kSectionHeaderBytes)
            return;
        const int consumed = readProgramSection(data + pos, header, size - pos, slot, kind);
        if (consumed < 0)
            return;
        // The step is taken from whichever is larger, the declared size or the bytes the reader
        // used. Example: size 100, pos 60, step 40 gives 40 >= 40, so that section was the last
        // and the loop returns instead of reading past the end.
        const std::int64_t step = sectionStride(std::max(header.size, consumed));
        if (step >= size - pos)
            return;
        pos += static_cast<int>(step);
    }
}

// Parameter -1 stands for the whole set; through onParaChanged it also reruns tuning, controller
// mode and the on-set callbacks for the new program.
void Synth::refreshInstrumentPrg(int instrument)
{
    onParaChanged(instrument, nullptr, -1);
    synGlo.paraChanged(instrument, -1);
    synGloIns.paraChanged(instrument, -1);
    if (programGlobals != nullptr)
        programGlobals->paraChanged(instrument, -1);
    refreshPrgModules(instrument, kStorePerProgram);
    if (Instrument_c* owner = instrumentAt(instrument))
        owner->refresh();
    applyPatch(instrument);
    onPrgReset(instrument);
    redrawAll();
}

void Synth::refreshFxPrg(int unit)
{
    refreshPrgModules(unit, kStorePerFxProgram);
    if (Instrument_c* owner = getEffectUnit(unit))
        owner->refresh();
    redrawAll();
}

// The controller-map command replaces any pending one, so several refreshes send the maps once.
// Only the first instance of a row gets the effect reset and change notice, while every ready part
// of the instrument (or of any instrument while it has none) gets a program update.
void Synth::refreshPrgModules(int slot, int kind)
{
    pushProcessCmd(kCmdControllerMaps, -1, -1, nullptr, nullptr, kPushReplace);
    for (int r = 0; r < rowCount; ++r) {
        const ModuleRow& row = rows[static_cast<std::size_t>(r)];
        if (row.storageKind != kind || row.instances.empty() || row.instances[0] == nullptr)
            continue;
        row.instances[0]->resetEffect();
        row.instances[0]->paraChanged(slot, -1);
        for (Part_c* part : row.instances) {
            if (part != nullptr && part->isReady() && belongsToInstrument(part, slot))
                part->update(Part_c::kUpdateProgram, slot, -1);
        }
    }
}
