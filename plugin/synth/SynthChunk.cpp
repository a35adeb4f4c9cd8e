// The state chunk the host saves with a song: the whole state as a bank
// (StateChunk.h holds its layout) or one program block.
//
// Data from the host are checked before anything changes: a bank whose
// section chain is broken (a size below the header or past the end), or
// that of a program it carries, is refused as a whole with the message the
// reader shows for a section it cannot read. A program slot that the bank
// does not recall gets the reactions a recall gives, so that whatever a bank
// load leaves recalls into the same chunk.
#include "foundation/ProcessObjects.h"
#include "foundation/SystemTime.h"
#include "plugin/synth/HostKind.h"
#include "plugin/synth/Synth.h"

Synth::VstInt32 Synth::getChunk(void** data, bool isPreset)
{
    if (data == nullptr)
        return 0;
    *data = nullptr;
    if (!openFlag.load())
        return 0;
    userInterfaceThreads.mark();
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

int Synth::loadBank(const unsigned char* data, int size, int programBase, int fxBase, BankPrograms programs)
{
    if (data == nullptr || size <= 0)
        return 0;
    BankRecalls recalled(config.storedPrograms, config.storedFxPrograms);
    readingBank = true;
    const bool read = stateChunk.readSections(data, size, programBase, fxBase, programs, recalled);
    readingBank = false;
    if (!read)
        return 0;
    stateChunk.refreshUnrecalled(recalled);
    {
        // Also after a stop: what was read names the instrument, and a bank
        // that selected none would not recall into its own chunk.
        LoadingScope load(*this);
        if (!load.isHeld())
            return 0;
        setCurInstrument(synGlo.getValue(0, SynGlo_c::kEditIns));
        curProgram = getCurrentProgram();
        recountSolo();
    }
    updateReady();
    return size;
}

int Synth::setBankChunk(const unsigned char* data, int size)
{
    if (data == nullptr || size <= 0)
        return 0;
    SectionHeader damaged;
    if (findBankDamage(data, size, damaged)) {
        gloLog().log("Synth::setChunk", "damaged bank refused");
        StateChunk::showBankError(damaged);
        return 0;
    }
    // No block renders while the modules are reset and read.
    LoadingScope load(*this);
    if (!load.isHeld())
        return 0;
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
    userInterfaceThreads.mark();
    int result = 0;
    {
        BusyScope busy(*this);
        runIdleCmds();
        const auto* bytes = static_cast<const unsigned char*>(data);
        if (isPreset) {
            // The program's fixed values too are set while no block renders.
            LoadingScope load(*this);
            if (load.isHeld()) {
                result = setProgramData(currentInstrument, bytes, size, nullptr);
                synGloIns.setValue(currentInstrument, SynGloIns_c::kNotesOn, 0);
                initPrgSound(currentInstrument);
            }
        } else {
            result = setBankChunk(bytes, size);
        }
        setChunkTime = getMilliseconds();
        setChunkSeen = true;
    }
    serviceIdleFromEntry();
    return result;
}
