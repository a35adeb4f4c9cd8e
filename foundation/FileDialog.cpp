/*
 * Builds the request for an open, save or folder dialog from this object's filter, title and mode.
 * It hands the request to the installed presenter, or to showSystemFileDialog when none is set,
 * and turns the answer into a path. run() first picks the start folder: a set default path
 * resolved against the owner's library folder, or else the folder read from the registry under
 * name, and makes that folder current. askOverwrite may blank a save answer. A non-empty answer is
 * remembered in folder and the registry only when no default path is set, and the destructor
 * writes folder once more.
 */
#include "foundation/FileDialog.h"

#include "foundation/File.h"
#include "foundation/MessageBox.h"
#include "foundation/Registry.h"

#include <atomic>

namespace {
// Shared by every dialog in the process; exchange and load keep installing and reading it atomic.
std::atomic<FileDialogPresenter_i*> sPresenter{nullptr};

bool beginsWith(const std::string& text, const char* prefix)
{
    // rfind starting at position 0 can only match at 0, so this is a prefix test that never scans
    // the rest of the text.
    return text.rfind(prefix, 0) == 0;
}
} // namespace

FileDialogPresenter_i* setFileDialogPresenter(FileDialogPresenter_i* presenter)
{
    return sPresenter.exchange(presenter);
}

FileDialog_c::FileDialog_c(FileDialogOwner_i* newOwner) : owner(newOwner)
{
    // A fresh dialog accepts any file; run() refuses to show anything when the filter has no
    // items.
    filter.setText("*.*");
}

FileDialog_c::~FileDialog_c()
{
    // An empty folder is not written, so the stored value stays as it was.
    if (!folder.isEmpty())
        writeRegString(name, folder.getText());
}

void FileDialog_c::setDefaultName(const char* newName)
{
    if (newName)
        name = newName;
}

void FileDialog_c::setDefaultPath(const Path_c& path)
{
    startFolder = std::make_unique<Path_c>(path);
}

void FileDialog_c::setFilter(const StringList_c& list)
{
    filter.setText(list.getText());
}

void FileDialog_c::setFilter(const char* patterns)
{
    filter.setText(patterns);
}

std::string FileDialog_c::makeFilterBlock() const
{
    // The description is cut to 259 bytes, so with its NUL and the two closing NULs the block
    // never exceeds kFilterBlockBytes.
    std::string block = std::string(filterDescription ? filterDescription : "").substr(0, kMaxDescriptionBytes);
    block += '\0';
    std::string patterns;
    for (const std::string& pattern : filter.getItems()) {
        // A pattern that would overflow the block is skipped, not cut, and a later, shorter one
        // may still fit. With "Any File" and the patterns *.fxp and *.fxb the block is "Any File",
        // NUL, "*.fxp;*.fxb", NUL, NUL: 22 bytes.
        const std::string piece = (patterns.empty() ? "" : ";") + pattern;
        // Room must stay for the two closing NULs.
        if (block.size() + patterns.size() + piece.size() + 2 <= kFilterBlockBytes)
            patterns += piece;
    }
    block += patterns;
    block += '\0';
    // A 259-byte description brings the block to exactly 261 bytes here, so the second closing NUL
    // is left off to keep the limit.
    if (block.size() < kFilterBlockBytes)
        block += '\0';
    return block;
}

std::string FileDialog_c::makeDefaultExtension() const
{
    // The system dialog wants a bare extension; "*.*" names none.
    std::string extension = filter.get(0);
    // "*.fxp" gives "fxp"; "*.*" becomes "*" and is then rejected by the wildcard test, giving
    // empty.
    if (beginsWith(extension, "*."))
        extension.erase(0, 2);
    return extension.find_first_of("*?") == std::string::npos ? extension : std::string();
}

Path_c FileDialog_c::resolveStartFolder() const
{
    // Works on a copy: the start folder stays as set for the next run.
    Path_c resolved = owner->getLibraryPath();
    // Each leading ".." component climbs one folder up from the library path before the rest is
    // appended.
    Path_c rest = *startFolder;
    while (beginsWith(rest.getText(), "..")) {
        resolved = resolved.getParent();
        rest = rest.removeFirstComponent();
    }
    // Runs after the ".." loop because ".." also begins with "."; in the other order it would be
    // dropped without climbing.
    while (beginsWith(rest.getText(), "."))
        rest = rest.removeFirstComponent();
    if (!rest.isEmpty())
        resolved.append(rest);
    return resolved;
}

std::string FileDialog_c::askOverwrite(const std::string& chosen) const
{
    // Only a save whose answer names a file for which exists() returns exactly 1 asks the
    // question.
    if (mode != kFileDialogSave || chosen.empty() || Path_c(chosen).exists() != 1)
        return chosen;
    // No turns the answer into empty, which run() treats as nothing chosen, so no folder is
    // remembered either.
    return msgBoxYesNo(title, "Overwrite existing file ?") ? chosen : std::string();
}

void FileDialog_c::rememberFolder(const std::string& chosen)
{
    // A folder dialog's answer is itself the folder. For file dialogs, the chosen file's parent is
    // made current and then read back.
    if (mode == kFileDialogFolder) {
        folder = Path_c(chosen);
    } else {
        // The system's file dialogs leave the chosen file's folder current.
        File_c::setCurrentFolder(Path_c(chosen).getParent());
        folder = File_c::getCurrentFolder();
    }
    writeRegString(name, folder.getText());
}

Path_c FileDialog_c::run()
{
    // Without an owner or a pattern there is nothing to resolve or show; the empty path means
    // nothing was chosen.
    if (!owner || filter.getCount() == 0)
        return Path_c();
    // A set default path beats the remembered folder on every run, and the check after the dialog
    // then never stores the choice.
    if (startFolder)
        folder = resolveStartFolder();
    else
        folder.readFromRegistry(name);
    if (!folder.isEmpty())
        File_c::setCurrentFolder(folder);

    FileDialogRequest request;
    request.mode = mode;
    request.parentWindow = owner->getDialogParentWindow();
    request.title = title ? title : "";
    request.filterBlock = makeFilterBlock();
    request.defaultExtension = makeDefaultExtension();
    request.initialFolder = folder;
    // Loaded once, so a presenter swapped while the dialog is open does not change this run.
    FileDialogPresenter_i* presenter = sPresenter.load();
    const std::string chosen = askOverwrite(presenter ? presenter->present(request) : showSystemFileDialog(request));

    if (!chosen.empty() && !startFolder)
        rememberFolder(chosen);
    return Path_c(chosen);
}
