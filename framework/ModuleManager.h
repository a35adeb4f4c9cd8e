// ModuleManager_c: one module instance's parameters (one row of its set) as
// a module file ("*.mod": exactly one bare section, the type id first in
// little-endian order), on one of two clipboards, or back to defaults. The
// plug-in owns one and runs its commands for the editor (doCommand).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Path.h"

class FileDialogOwner_i;
class ModuleHost_i;
class Part_c;

class ModuleManager_c {
public:
    // A section on a clipboard stays below this size.
    static constexpr int kClipboardBytes = 0x4000;
    enum Command { kLoad, kSave, kCopyA, kPasteA, kReset, kCopyB, kPasteB };
    enum Clipboard { kClipboardA, kClipboardB };

    // The plug-in instance as module host and as owner of the file dialogs
    // (without one, no dialog opens).
    ModuleManager_c(ModuleHost_i* synth, FileDialogOwner_i* dialogOwner);
    virtual ~ModuleManager_c();

    // False for no data or length <= 0, when the file cannot be made, and
    // when it does not hold exactly the bytes afterwards.
    bool writeFile(const std::string& path, const unsigned char* data, int length);
    // Row set of the module as a module file.
    bool saveFile(Part_c* module, const std::string& path, int set);
    // A module file into row set. The file must start with the module's type
    // id and a size word from 12 up to the file's length; otherwise nothing
    // changes. The set's instrument is taken out of play while it changes.
    bool loadFile(Part_c* module, const std::string& path, int set);

    // Row set onto a clipboard; refused for sections of 16384 bytes or more.
    bool copy(Part_c* module, int set, Clipboard clipboard);
    // The clipboard into row set, only when it holds this kind of module.
    bool paste(Part_c* module, int set, Clipboard clipboard);
    bool copyA(Part_c* module, int set) { return copy(module, set, kClipboardA); }
    bool copyB(Part_c* module, int set) { return copy(module, set, kClipboardB); }
    bool pasteA(Part_c* module, int set) { return paste(module, set, kClipboardA); }
    bool pasteB(Part_c* module, int set) { return paste(module, set, kClipboardB); }

    // The module file's path from a file dialog remembered as product +
    // "_MOD_" + module name (or starting in folder when one is given).
    Path_c askFileName(const std::string& moduleName, const char* filter, bool load, const Path_c& folder);
    // Runs a Command for the module's row set; false when it did nothing.
    bool doCommand(Part_c* module, int set, int command, const std::string& moduleName, const Path_c& folder);

private:
    unsigned char* clipboardData(Clipboard clipboard);
    bool readModuleFile(const std::string& path, std::int32_t typeId, std::vector<unsigned char>& data);
    void refresh(Part_c* module, int set);

    ModuleHost_i* synth;
    FileDialogOwner_i* dialogOwner;
    std::array<unsigned char, kClipboardBytes> clipboardA{};
    std::array<unsigned char, kClipboardBytes> clipboardB{};
};
