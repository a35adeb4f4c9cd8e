// Where presets live: the bank root (data folder \ product + " Banks") holds
// one sub-folder per bank, each holding preset files. After a file was
// loaded or saved the instrument's lists are pointed at it (rePL). The memo
// remembers the bank, preset and sound before browsing, so that the browser
// can return to them. Module files get a folder of their own per module.
#include <algorithm>

#include "foundation/File.h"
#include "foundation/ModuleHandle.h"
#include "foundation/Registry.h"
#include "plugin/synth/Synth.h"

namespace {

// rePL looks up this name under the bank folder in place of a file that lies outside it.
constexpr const char* kMissingPreset = "NotExistentPreset.FXP";

} // namespace

Path_c Synth::getDataFolder() const
{
    // With no data folder set, the folder of the plug-in module is used.
    if (!dataFolder.isEmpty())
        return dataFolder;
    return File_c::getModuleFolder(getModuleHandle());
}

Path_c Synth::getBankRoot() const
{
    const Path_c folder = getDataFolder();
    // An empty data folder gives an empty root, and callers then skip the lists.
    if (folder.isEmpty())
        return Path_c();
    return folder + Path_c(productName + " Banks");
}

void Synth::initPresetLists()
{
    const Path_c root = getBankRoot();
    // With an empty root the loop does not run at all.
    for (int i = 0; i < instrumentCount && !root.isEmpty(); ++i) {
        FileList_c& banks = getBankList(i);
        banks.setFolder(root, FileList_c::kFolders);
        const int bank = synGloIns.getValue(i, SynGloIns_c::kBank);
        // A stored bank index outside the list leaves the preset list's folder unchanged.
        // currentBank still takes the stored value.
        if (bank >= 0 && bank < banks.getCount())
            getPresetList(i).setFolder(banks.getName(bank, FileList_c::kWithFolder), FileList_c::kFiles);
        if (i == currentInstrument)
            currentBank = bank;
    }
}

std::string Synth::getPresetLoadPath(int instrument) const
{
    std::string text;
    synGloIns.valueToStore(clampInstrument(instrument), SynGloIns_c::kPresetLoadPath, text);
    return text;
}

void Synth::setPresetLoadPath(int instrument, const std::string& path)
{
    // An empty path keeps the stored one.
    if (!path.empty())
        synGloIns.setFromText(clampInstrument(instrument), SynGloIns_c::kPresetLoadPath, path.c_str());
}

Path_c Synth::relocateToLibrary(const Path_c& path)
{
    if (path.isEmpty())
        return path;
    const Path_c library = sysGlo.getLibraryPath();
    if (library.isEmpty())
        return path;
    // Only the bank folder's name and the file name are kept: a file Pad.fxp in folder BankA
    // becomes library, then BankA, then Pad.fxp.
    return library + path.getParent().getFileName() + path.getFileName();
}

void Synth::rePL(int instrument, const Path_c& path)
{
    if (path.isEmpty())
        return;
    instrument = clampInstrument(instrument);
    FileList_c& banks = getBankList(instrument);
    // A path not found among the bank folders falls back to bank 0.
    const int bank = std::max(banks.indexOf(path, FileList_c::kFolders), 0);
    // An empty bank list gives count 0, so bank 0 is out of range and the bank folder is empty.
    const Path_c bankFolder = bank < banks.getCount() ? banks.getName(bank, FileList_c::kWithFolder) : Path_c();
    // A file outside the bank folder selects nothing in it.
    Path_c target = path;
    if (bankFolder.isEmpty() || !path.isBelow(bankFolder))
        target = bankFolder + Path_c(kMissingPreset);
    // A preset not found in the list falls back to index 0.
    const int preset = std::max(getPresetList(instrument).indexOf(target, FileList_c::kFiles), 0);
    synGloIns.setValue(instrument, SynGloIns_c::kBank, bank);
    synGloIns.setValue(instrument, SynGloIns_c::kProgram, preset);
    // Only the current instrument's curProgram and currentBank follow.
    if (instrument == currentInstrument) {
        curProgram = preset;
        currentBank = bank;
    }
    // Redraws happen only while redrawSwitch is set.
    if (redrawSwitch) {
        redrawAll();
        requestUpdateDisplay();
    }
}

void Synth::backupPrg()
{
    // The backup always holds instrument 0's program. If reading it fails, the backup stays empty.
    programBackup.clear();
    void* data = nullptr;
    const int size = getProgramData(0, &data);
    if (size > 0 && data != nullptr) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        programBackup.assign(bytes, bytes + size);
    }
}

void Synth::restorePrg()
{
    // An empty backup restores nothing. No file path is given with the data.
    if (!programBackup.empty())
        setProgramData(0, programBackup.data(), static_cast<int>(programBackup.size()), nullptr);
}

void Synth::rememberBankPreset(int instrument)
{
    instrument = clampInstrument(instrument);
    rememberedBank = synGloIns.getValue(instrument, SynGloIns_c::kBank);
    rememberedPreset = synGloIns.getValue(instrument, SynGloIns_c::kProgram);
    backupPrg();
    memoSet = true;
    // Cleared here and set by readPresetFile, so a later applyBankIndex acts only if a preset file
    // was read after this memo.
    importedSinceMemo = false;
}

void Synth::clearBankPresetMemo()
{
    rememberedBank = -1;
    rememberedPreset = -1;
    memoSet = false;
    importedSinceMemo = false;
}

void Synth::applyBankIndex(int instrument)
{
    // Without a memo, or without an import since the memo was taken, the current bank and preset
    // stay.
    if (!memoSet || !importedSinceMemo)
        return;
    instrument = clampInstrument(instrument);
    if (rememberedBank >= 0 && rememberedBank != synGloIns.getValue(instrument, SynGloIns_c::kBank)) {
        synGloIns.setValue(instrument, SynGloIns_c::kBank, rememberedBank);
        FileList_c& banks = getBankList(instrument);
        // The preset list is pointed at the remembered bank only if that bank is still within the
        // list.
        if (rememberedBank < banks.getCount())
            getPresetList(instrument)
                .setFolder(banks.getName(rememberedBank, FileList_c::kWithFolder), FileList_c::kFiles);
    }
    if (rememberedPreset >= 0)
        selectPreset(instrument, rememberedPreset);
    // This runs last, so instrument 0's backed-up program is written after the preset selection.
    restorePrg();
}

void Synth::initModuleFolder(const std::string& moduleName)
{
    const Path_c data = getDataFolder();
    if (data.isEmpty() || moduleName.empty())
        return;
    const std::string valueName = productName + "_MOD_" + moduleName;
    std::string folder;
    // An existing registry value is left as it is. Only a missing one gets the default folder
    // under the bank root.
    if (readRegString(valueName, &folder))
        return;
    const Path_c fallback = data + Path_c(productName + " Banks") + Path_c("Modules") + Path_c(moduleName);
    writeRegString(valueName, fallback.getText());
}

void Synth::moduleFileDialog(Part_c* module, int set, int command, const std::string& name)
{
    // An empty path is passed, so no file is named in advance.
    moduleManager.doCommand(module, set, command, name, Path_c());
}

bool Synth::beginModuleChange()
{
    // A scope that is already in place is reused, so repeated calls do not stack.
    if (!moduleChange)
        moduleChange.emplace(*this);
    if (moduleChange->isHeld())
        return true;
    // A scope that did not get hold of the engine is dropped at once, and the caller must not go
    // on with the change.
    moduleChange.reset();
    return false;
}

void Synth::endModuleChange()
{
    // Destroying the scope ends the change. This is harmless when no scope is held.
    moduleChange.reset();
}
