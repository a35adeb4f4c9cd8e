// FileDialog_c: the open, save and folder-choice dialogs of one plug-in
// instance. It turns a list of file patterns into the dialog's filter,
// starts in a folder resolved against the library folder or remembered under
// the dialog's name (a settings value), asks before a save overwrites a file
// and answers the chosen path, or an empty path when nothing was chosen.
// The system dialog sits behind a replaceable presenter: tests script it,
// and on POSIX the default answers "cancelled".
#pragma once

#include "foundation/Path.h"
#include "foundation/Strings.h"

#include <memory>
#include <string>

// What a dialog needs of the plug-in instance that owns it.
class FileDialogOwner_i {
public:
    virtual ~FileDialogOwner_i() = default;
    // The system settings' library folder.
    virtual Path_c getLibraryPath() = 0;
    // The editor frame's window, or null when no editor is open.
    virtual void* getDialogParentWindow() = 0;
};

enum FileDialogMode { kFileDialogOpen = 0, kFileDialogSave = 1, kFileDialogFolder = 2 };

// What the system dialog is shown with.
struct FileDialogRequest {
    int mode = kFileDialogOpen;
    void* parentWindow = nullptr;
    std::string title;
    // Description, NUL, patterns joined by ';', NUL, NUL (at most 261 bytes).
    std::string filterBlock;
    // Pattern 0 without its "*." ("fxp"); empty when it names no extension.
    std::string defaultExtension;
    Path_c initialFolder;
};

class FileDialogPresenter_i {
public:
    virtual ~FileDialogPresenter_i() = default;
    // Shows the dialog; the chosen path (UTF-8), empty when cancelled or failed.
    virtual std::string present(const FileDialogRequest& request) = 0;
};

// Installs a presenter (null: the system's own again); returns the previous one.
FileDialogPresenter_i* setFileDialogPresenter(FileDialogPresenter_i* presenter);
// The system's dialog (POSIX: always cancelled).
std::string showSystemFileDialog(const FileDialogRequest& request);

class FileDialog_c {
public:
    static constexpr const char* kDefaultName = "FileDialog";
    static constexpr int kFilterBlockBytes = 261;
    static constexpr int kMaxDescriptionBytes = 259;

    explicit FileDialog_c(FileDialogOwner_i* newOwner);
    // Remembers a non-empty folder under the dialog's name.
    virtual ~FileDialog_c();
    FileDialog_c(const FileDialog_c&) = delete;
    FileDialog_c& operator=(const FileDialog_c&) = delete;

    // The chosen path; empty when cancelled, refused or impossible.
    virtual Path_c run();
    // The settings value that remembers the last folder; null is ignored.
    virtual void setDefaultName(const char* newName);
    // A start folder: relative to the library folder ("..\" steps up), or absolute.
    virtual void setDefaultPath(const Path_c& path);
    virtual void setFilter(const StringList_c& list);
    // Blank-separated patterns ("*.fxp *.fxb").
    virtual void setFilter(const char* patterns);

    std::string makeFilterBlock() const;
    std::string makeDefaultExtension() const;
    const std::string& getName() const { return name; }
    const Path_c& getFolder() const { return folder; }

    // Set directly by the owner.
    const char* title = "File Dialog";
    const char* filterDescription = "Any File";
    int mode = kFileDialogOpen;

private:
    Path_c resolveStartFolder() const;
    std::string askOverwrite(const std::string& chosen) const;
    void rememberFolder(const std::string& chosen);

    StringList_c filter;
    std::string name = kDefaultName;
    std::unique_ptr<Path_c> startFolder;
    Path_c folder;
    FileDialogOwner_i* owner;
};
