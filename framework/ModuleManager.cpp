/*
 * Keeps one module's parameter row as a module file, on one of two in-memory clipboards, or back
 * at its defaults. Each path goes through the module's ParaSet_c: writeSection turns a row into
 * bytes, and readSectionInto brings bytes back into a row. doCommand drives the editor's commands
 * and wraps every change to a row in a ModuleChange, so the audio thread stays out of the engine
 * while it happens. After a load, paste or reset it calls refresh to update the module and redraw
 * the host.
 */
#include "framework/ModuleManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/File.h"
#include "foundation/FileDialog.h"
#include "foundation/UserFile.h"
#include "framework/ChunkSection.h"
#include "framework/ModuleHost.h"
#include "framework/Part.h"
#include "framework/SaveTarget.h"
#include "framework/SectionBlob.h"

namespace {
// A module file is one module's section; no section is larger than a whole
// bank chunk (4,000,000 bytes), so a longer file is no module file.
constexpr std::size_t kMaxModuleFileBytes = 4000000;
// A 4-byte type id followed by a 4-byte size word, read at offsets 0 and 4 by readModuleFile.
constexpr int kIdAndSizeBytes = 8;
constexpr const char* kModuleFilter = "*.mod";
} // namespace

ModuleManager_c::ModuleManager_c(ModuleHost_i* synth, FileDialogOwner_i* dialogOwner)
    : synth(synth), dialogOwner(dialogOwner)
{
}

ModuleManager_c::~ModuleManager_c() = default;

namespace {
// A module's data change between the host's audio blocks.
class ModuleChange {
public:
    // With no host there is nothing to hold off, so the change counts as held and goes ahead.
    explicit ModuleChange(ModuleHost_i* host) : host(host) { held = host == nullptr || host->beginModuleChange(); }
    ~ModuleChange()
    {
        // endModuleChange runs only to match a beginModuleChange that succeeded, so the two calls
        // stay paired.
        if (host != nullptr && held)
            host->endModuleChange();
    }
    // Copies are deleted so that one begin can never lead to two ends.
    ModuleChange(const ModuleChange&) = delete;
    ModuleChange& operator=(const ModuleChange&) = delete;
    bool isHeld() const { return held; }

private:
    ModuleHost_i* host;
    bool held = false;
};
} // namespace

unsigned char* ModuleManager_c::clipboardData(Clipboard clipboard)
{
    // Any value other than kClipboardA selects clipboard B.
    return clipboard == kClipboardA ? clipboardA.data() : clipboardB.data();
}

void ModuleManager_c::refresh(Part_c* module, int set)
{
    module->update(Part_c::kUpdateProgram, set, -1);
    synth->redrawAll();
}

// ---- Files ----

bool ModuleManager_c::writeFile(const std::string& path, const unsigned char* data, int length)
{
    if (data == nullptr || length <= 0 || path.empty())
        return false;
    {
        File_c file;
        if (!file.open(path, File_c::kForWriting, File_c::kBinary))
            return false;
        const bool written = file.write(data, length);
        file.close();
        if (!written)
            return false;
    }
    // A failure that only shows when the file is closed leaves it short.
    File_c check;
    // Reads the file back into a buffer one byte longer than the data. The read returns exactly
    // length only if the file is neither short nor long: for 100 bytes written, 101 are asked for
    // and 100 must come back.
    if (!check.open(path, File_c::kForReading, File_c::kBinary))
        return false;
    std::vector<unsigned char> back(static_cast<std::size_t>(length) + 1);
    return check.read(back.data(), length + 1) == length && std::memcmp(back.data(), data, length) == 0;
}

bool ModuleManager_c::saveFile(Part_c* module, const std::string& path, int set)
{
    ParaSet_c* paras = module != nullptr ? module->getParaSet() : nullptr;
    if (path.empty() || paras == nullptr || !paras->isValidSet(set) || !confirmSaveTarget(path))
        return false;
    const std::vector<unsigned char> section = writeSection(*paras, set);
    return writeFile(path, section.data(), static_cast<int>(section.size()));
}

// The whole section of a module file, after checking the type id and that
// the file really holds as many bytes as its size word says.
bool ModuleManager_c::readModuleFile(const std::string& path, std::int32_t typeId, std::vector<unsigned char>& data)
{
    // readUserFile refuses anything larger than kMaxModuleFileBytes. A file too short to hold an
    // id and size, or holding another module's type id, is refused here.
    if (readUserFile(path, kMaxModuleFileBytes, data) != FileRefusal::kNone || data.size() < kIdAndSizeBytes ||
        readLe32(data.data()) != typeId)
        return false;
    const std::int32_t size = readLe32(data.data() + 4);
    // The size word must cover at least a section header and fit within the bytes read. Any
    // trailing bytes are dropped: in a 500-byte file with size 300, only 300 bytes are kept; a
    // size of 600 is refused.
    if (size < kSectionHeaderBytes || static_cast<std::size_t>(size) > data.size())
        return false;
    data.resize(static_cast<std::size_t>(size));
    return true;
}

bool ModuleManager_c::loadFile(Part_c* module, const std::string& path, int set)
{
    ParaSet_c* paras = module != nullptr ? module->getParaSet() : nullptr;
    if (paras == nullptr || synth == nullptr || !synth->hasInstrument(set) || path.empty() || !paras->isValidSet(set))
        return false;
    std::vector<unsigned char> data;
    if (!readModuleFile(path, module->getTypeId(), data))
        return false;
    // The instrument is out of MIDI processing and silent while its row is rewritten. Only after
    // paraChanged and initPrgSound have brought the module and program slot up to date does it
    // play again.
    synth->setInstrumentActive(set, false);
    synth->stopInstrumentVoices(set);
    readSectionInto(*paras, set, data.data(), static_cast<std::int64_t>(data.size()));
    module->paraChanged(set, -1);
    synth->initPrgSound(set);
    synth->setInstrumentActive(set, true);
    return true;
}

// ---- Clipboards ----

bool ModuleManager_c::copy(Part_c* module, int set, Clipboard clipboard)
{
    ParaSet_c* paras = module != nullptr ? module->getParaSet() : nullptr;
    // Checks the row's chunk size first so that no oversized section is built; the built section
    // is then checked again against the same limit.
    if (paras == nullptr || !paras->isValidSet(set) || paras->getChunkSizeAll(set) >= kClipboardBytes)
        return false;
    const std::vector<unsigned char> section = writeSection(*paras, set);
    if (section.empty() || section.size() >= static_cast<std::size_t>(kClipboardBytes))
        return false;
    std::memcpy(clipboardData(clipboard), section.data(), section.size());
    return true;
}

bool ModuleManager_c::paste(Part_c* module, int set, Clipboard clipboard)
{
    ParaSet_c* paras = module != nullptr ? module->getParaSet() : nullptr;
    const unsigned char* data = clipboardData(clipboard);
    // Pastes only when the clipboard begins with this module's type id, so another module's
    // section is never read into this row.
    if (paras == nullptr || !paras->isValidSet(set) || readLe32(data) != module->getTypeId())
        return false;
    readSectionInto(*paras, set, data, kClipboardBytes);
    if (synth != nullptr)
        synth->initPrgSound(set);
    return true;
}

// ---- Commands ----

Path_c ModuleManager_c::askFileName(const std::string& moduleName, const char* filter, bool load, const Path_c& folder)
{
    if (synth == nullptr || moduleName.empty())
        return Path_c();
    // "%s%s%s", "%s %s Parameters" and "%s Parameters" of the dialog texts.
    const std::string name = synth->getProductString() + "_MOD_" + moduleName;
    // title and text are declared before dialog, so the pointers taken from them stay valid until
    // run() returns.
    const std::string title = std::string(load ? "Load" : "Save") + " " + moduleName + " Parameters";
    const std::string text = moduleName + " Parameters";
    FileDialog_c dialog(dialogOwner);
    // With no folder the dialog starts from the remembered name; otherwise it starts in folder.
    if (folder.isEmpty())
        dialog.setDefaultName(name.c_str());
    else
        dialog.setDefaultPath(folder);
    dialog.title = title.c_str();
    dialog.filterDescription = text.c_str();
    dialog.setFilter(filter);
    dialog.mode = load ? kFileDialogOpen : kFileDialogSave;
    return dialog.run();
}

bool ModuleManager_c::doCommand(Part_c* module, int set, int command, const std::string& moduleName,
                                const Path_c& folder)
{
    if (synth == nullptr || module == nullptr || moduleName.empty())
        return false;
    switch (command) {
    case kLoad:
    case kSave: {
        // With no folder given, the host first makes sure the registry names one for this module.
        if (folder.isEmpty())
            synth->initModuleFolder(moduleName);
        // The dialog runs before any ModuleChange, so the engine is not held while the user
        // chooses a file. Save only reads the row, so it takes no ModuleChange at all.
        const Path_c path = askFileName(moduleName, kModuleFilter, command == kLoad, folder);
        if (command == kSave)
            return !path.isEmpty() && saveFile(module, path.getText(), set);
        ModuleChange change(synth);
        if (!change.isHeld())
            return false;
        const bool loaded = !path.isEmpty() && loadFile(module, path.getText(), set);
        // refresh runs even when the dialog was cancelled or the load failed.
        refresh(module, set);
        return loaded;
    }
    case kCopyA:
        return copyA(module, set);
    case kCopyB:
        return copyB(module, set);
    case kPasteA:
    case kPasteB: {
        ModuleChange change(synth);
        if (!change.isHeld())
            return false;
        const bool pasted = paste(module, set, command == kPasteA ? kClipboardA : kClipboardB);
        refresh(module, set);
        return pasted;
    }
    case kReset: {
        ModuleChange change(synth);
        if (!change.isHeld())
            return false;
        // Resets the single row set, as the half-open range set to set + 1.
        module->resetSets(set, set + 1);
        refresh(module, set);
        return true;
    }
    default:
        return false;
    }
}
