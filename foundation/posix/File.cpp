/*
 * POSIX half of the file layer: opening regular files for stdio, listing a folder's entries and
 * reading or changing the current folder and the folder of the executable or a loaded module.
 * Every path text passes through toNativePath before it reaches a system call. A listing lives in
 * a heap object behind the opaque FindHandle: systemFindFirst creates it and reads its first
 * entry, systemFindNext reads on, and systemFindClose must be called once to close the folder and
 * free it.
 */
#include "foundation/File.h"
#include "foundation/FileSystem.h"

#include "foundation/posix/NativePath.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Folder is the native folder text, for example "c:\presets\*.*" gives "/presets/", so an entry's
// full path is folder plus its name.
struct Listing {
    DIR* dir;
    std::string folder; // native, ends in '/'
};

Listing* listingOf(FindHandle handle)
{
    return reinterpret_cast<Listing*>(handle);
}

// The entry's d_type answers without a stat; DT_UNKNOWN (a file system that does not fill it) and
// DT_LNK fall back to stat, which follows links, so a link to a folder counts as one and a broken
// link does not.
bool isFolder(const Listing& listing, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return false;
    struct stat info;
    return stat((listing.folder + entry.d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Returns "." and ".." like any other entry; false once readdir has no more.
bool readEntry(Listing& listing, FindRecord_c* record)
{
    const dirent* entry = readdir(listing.dir);
    if (!entry)
        return false;
    record->name = entry->d_name;
    record->attributes = isFolder(listing, *entry) ? kFindSubFolder : 0;
    return true;
}
} // namespace

// Regular files only, opened so that the opening cannot block: a FIFO is
// never opened (nor one swapped in after the check: O_NONBLOCK), and a
// device is never truncated.
std::FILE* openSystemFile(const std::string& path, const char* mode)
{
    // Any mode not starting with 'r' is opened for writing and truncated.
    const bool reading = mode[0] == 'r';
    const std::string native = toNativePath(path);
    struct stat info;
    // A path that stats must be a regular file; one that does not is refused only for reading,
    // since writing may create it.
    if (::stat(native.c_str(), &info) == 0 ? !S_ISREG(info.st_mode) : reading)
        return nullptr;
    constexpr int kCommon = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    constexpr mode_t kNewFileMode = 0666; // less the process's umask
    const int fd = reading ? ::open(native.c_str(), O_RDONLY | kCommon)
                           : ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kCommon, kNewFileMode);
    if (fd < 0)
        return nullptr;
    std::FILE* file = nullptr;
    // The fstat checks the object actually opened, not what the path named at the earlier stat;
    // O_NONBLOCK is then cleared so stdio reads and writes wait normally.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        file = ::fdopen(fd, reading ? "rb" : "wb");
    // On success the FILE owns the descriptor; otherwise it is closed here.
    if (file == nullptr)
        ::close(fd);
    return file;
}

FindHandle systemFindFirst(const std::string& pattern, FindRecord_c* record)
{
    // pattern is "<folder>\*.*", which every name matches.
    std::string folder = toNativePath(pattern.substr(0, pattern.size() - 3));
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return kNoSearch;
    auto* listing = new (std::nothrow) Listing{dir, folder};
    // The first entry is read at once, as the Windows call does; a folder that yields none gives
    // kNoSearch.
    if (!listing || !readEntry(*listing, record)) {
        closedir(dir);
        delete listing;
        return kNoSearch;
    }
    return reinterpret_cast<FindHandle>(listing);
}

bool systemFindNext(FindHandle handle, FindRecord_c* record)
{
    return readEntry(*listingOf(handle), record);
}

void systemFindClose(FindHandle handle)
{
    Listing* listing = listingOf(handle);
    closedir(listing->dir);
    delete listing;
}

Path_c File_c::getCurrentFolder()
{
    // An overlong or removed current folder makes getcwd fail and gives an empty path.
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer))
        return Path_c();
    return Path_c(buffer);
}

void File_c::setCurrentFolder(const Path_c& folder)
{
    if (folder.isEmpty())
        return;
    // Not checked, as on Windows: a failed change leaves the folder as it was.
    const int ignored = chdir(toNativePath(folder.getText()).c_str());
    (void)ignored;
}

Path_c File_c::getModuleFolder(void* moduleHandle)
{
    char buffer[PATH_MAX];
    if (!moduleHandle) {
        // A null handle means the running executable; readlink adds no NUL, and a result filling
        // the buffer may be cut, so it is refused.
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (length <= 0 || length >= static_cast<ssize_t>(sizeof buffer) - 1)
            return Path_c();
        buffer[length] = '\0';
        return Path_c(buffer).getParent();
    }
    // On POSIX the handle is any address inside the module.
    Dl_info info{};
    // dladdr names the file of the module holding the address; realpath makes it absolute and free
    // of links.
    if (!dladdr(moduleHandle, &info) || !info.dli_fname || !realpath(info.dli_fname, buffer))
        return Path_c();
    return Path_c(buffer).getParent();
}
