/*
 * Wraps one stdio FILE handle for opening, reading lines or bytes and writing, and lists folder
 * entries through the system find calls. A listing starts from a wildcard pattern built from the
 * folder; when the first record does not pass, the matching find-next call advances. The find-next
 * calls close the handle themselves when the listing runs out, so a caller closes it only when
 * stopping early, as scanFolder does at its maximum. findEntryInList builds a FileList_c for the
 * folder and takes its first name.
 */
#include "foundation/File.h"

#include "foundation/FileList.h"
#include "foundation/FileSystem.h"
#include "foundation/LineReader.h"

#include <cstring>

namespace {
bool isListedFolder(const FindRecord_c& record)
{
    // The sub-folder attribute plus a name not starting with '.', which leaves out '.', '..' and
    // any dot-named folder.
    return (record.attributes & kFindSubFolder) != 0 && !record.name.empty() && record.name[0] != '.';
}
} // namespace

File_c::~File_c()
{
    close();
}

bool File_c::open(const std::string& path, bool forReading, bool binary)
{
    // Closing first lets one File_c be reopened without keeping the earlier handle.
    close();
    if (path.empty())
        return false;
    const char* mode = forReading ? (binary ? "rb" : "rt") : (binary ? "wb" : "wt");
    file = openSystemFile(path, mode);
    return file != nullptr;
}

void File_c::close()
{
    if (file)
        std::fclose(file);
    file = nullptr;
}

int File_c::readLine(char* buffer, int size)
{
    if (!file || !buffer || size < 2)
        return -1;
    // fgets gives null both at the end of the file and on a read error, so -2 covers both.
    if (!std::fgets(buffer, size, file))
        return -2;
    return static_cast<int>(trimLineEnd(buffer, std::strlen(buffer)));
}

int File_c::read(void* buffer, int size)
{
    if (!file || !buffer || size < 0)
        return -1;
    // A short count means end of file or an error; size 0 returns 0.
    return static_cast<int>(std::fread(buffer, 1, static_cast<std::size_t>(size), file));
}

bool File_c::write(const void* data, int size)
{
    if (!file || !data || size < 0)
        return false;
    // Size 0 writes nothing and counts as success.
    return std::fwrite(data, 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size);
}

FindHandle File_c::startListing(const Path_c& folder, FindRecord_c* record)
{
    searchPattern = folder.getText();
    if (searchPattern.back() != '\\')
        searchPattern += '\\';
    searchPattern += "*.*";
    return systemFindFirst(searchPattern, record);
}

FindHandle File_c::findFirstFolder(const Path_c& folder, FindRecord_c* record)
{
    if (folder.isEmpty() || !record)
        return kNoSearch;
    const FindHandle handle = startListing(folder, record);
    if (handle == kNoSearch || isListedFolder(*record))
        return handle;
    // If no later entry passes, findNextFolder has already closed the handle, so kNoSearch is
    // returned.
    return findNextFolder(handle, record) == 0 ? handle : kNoSearch;
}

int File_c::findNextFolder(FindHandle handle, FindRecord_c* record)
{
    if (handle == kNoSearch || !record)
        return -1;
    while (systemFindNext(handle, record)) {
        if (isListedFolder(*record))
            return 0;
    }
    // The listing ran out; the caller must not close the handle again.
    systemFindClose(handle);
    return -1;
}

FindHandle File_c::findFirstMatching(const Path_c& folder, FindRecord_c* record, const std::vector<std::string>& filter)
{
    if (folder.isEmpty() || !record)
        return kNoSearch;
    const FindHandle handle = startListing(folder, record);
    if (handle == kNoSearch || hasListedExtension(filter, record->name))
        return handle;
    return findNextMatching(handle, record, filter) == 0 ? handle : kNoSearch;
}

int File_c::findNextMatching(FindHandle handle, FindRecord_c* record, const std::vector<std::string>& filter)
{
    if (handle == kNoSearch || !record)
        return -1;
    while (systemFindNext(handle, record)) {
        if (hasListedExtension(filter, record->name))
            return 0;
    }
    systemFindClose(handle);
    return -1;
}

bool File_c::hasListedExtension(const std::vector<std::string>& filter, const std::string& name)
{
    if (name.empty())
        return false;
    // An empty filter lets every named entry through.
    if (filter.empty())
        return true;
    const std::string extension = Path_c(name).getExtension();
    for (const std::string& item : filter) {
        if (strCompare(extension, item, false) == 0)
            return true;
    }
    return false;
}

void File_c::scanFolder(FileList_c& list, const Path_c& folder, bool folders, const std::vector<std::string>& filter,
                        int maximum)
{
    if (folder.isEmpty())
        return;
    File_c lister;
    FindRecord_c record;
    FindHandle handle =
        folders ? lister.findFirstFolder(folder, &record) : lister.findFirstMatching(folder, &record, filter);
    for (int taken = 0; handle != kNoSearch; ++taken) {
        // At the maximum the listing is still open and is closed here; a maximum of 0 closes it
        // before taking any entry.
        if (taken >= maximum) {
            systemFindClose(handle);
            return;
        }
        // Only the bare entry name is passed on, without the folder.
        list.addIfMatches(Path_c(record.name));
        const int next =
            folders ? lister.findNextFolder(handle, &record) : lister.findNextMatching(handle, &record, filter);
        // On failure, find-next has already closed the handle.
        if (next != 0)
            handle = kNoSearch;
    }
}

bool File_c::findEntryInList(const Path_c& folder, Path_c* out, const StringList_c& filter, int maximum)
{
    if (folder.isEmpty() || !out)
        return false;
    *out = Path_c();
    // out was cleared above, so every later false leaves it empty.
    FileList_c list;
    list.setFilter(filter, maximum);
    list.setFolder(folder, false);
    if (list.getCount() == 0)
        return false;
    *out = list.getName(0, true);
    return true;
}

bool File_c::findListedEntry(const Path_c& folder, Path_c* out, int maximum)
{
    StringList_c kinds;
    kinds.setText("fxp fxb mod tun");
    return findEntryInList(folder, out, kinds, maximum);
}
