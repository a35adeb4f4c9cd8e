// File_c: the one small wrapper through which files are read and written,
// plus the folder utilities (module folder, current folder, listing a folder
// for its sub-folders or for the files whose extension is in a filter).
// Listings feed FileList_c.
#pragma once

#include "foundation/Path.h"
#include "foundation/Strings.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class FileList_c;

// One listed entry: its name and the system's attribute word.
struct FindRecord_c {
    std::uint32_t attributes = 0;
    std::string name;
};
constexpr std::uint32_t kFindSubFolder = 0x10;
// A folder listing in progress; kNoSearch when there is none.
using FindHandle = std::intptr_t;
constexpr FindHandle kNoSearch = -1;

class File_c {
public:
    File_c() = default;
    ~File_c();
    File_c(const File_c&) = delete;
    File_c& operator=(const File_c&) = delete;

    // Opens for reading or writing, binary or text; false for an empty path.
    static constexpr bool kForReading = true;
    static constexpr bool kForWriting = false;
    static constexpr bool kBinary = true;
    static constexpr bool kText = false;
    bool open(const std::string& path, bool forReading, bool binary);
    void close();
    bool isOpen() const { return file != nullptr; }
    // One line without its line end: its length, -1 without an open file or
    // a buffer under 2 bytes, -2 at the end of the file. A longer line comes
    // in pieces of size - 1 bytes.
    int readLine(char* buffer, int size);
    // Bytes read (0 at the end, -1 without an open file).
    int read(void* buffer, int size);
    // True when every byte was written.
    bool write(const void* data, int size);

    // The process's current folder; empty when it cannot be read.
    static Path_c getCurrentFolder();
    static void setCurrentFolder(const Path_c& folder);
    // The folder of the given module (null: the executable); empty on failure.
    static Path_c getModuleFolder(void* moduleHandle);

    // Sub-folders of a folder, except those whose name begins with ".".
    FindHandle findFirstFolder(const Path_c& folder, FindRecord_c* record);
    int findNextFolder(FindHandle handle, FindRecord_c* record);
    // Entries of any kind whose extension is in the filter.
    FindHandle findFirstMatching(const Path_c& folder, FindRecord_c* record, const std::vector<std::string>& filter);
    int findNextMatching(FindHandle handle, FindRecord_c* record, const std::vector<std::string>& filter);
    // True for an empty filter or an extension equal to an item without case.
    static bool hasListedExtension(const std::vector<std::string>& filter, const std::string& name);

    // Hands at most `maximum` entries, as the system lists them, to the list.
    static void scanFolder(FileList_c& list, const Path_c& folder, bool folders, const std::vector<std::string>& filter,
                           int maximum);
    // The folder's first file in sorted order that passes the filter.
    static bool findEntryInList(const Path_c& folder, Path_c* out, const StringList_c& filter, int maximum);
    // findEntryInList with the file kinds fxp, fxb, mod and tun.
    static bool findListedEntry(const Path_c& folder, Path_c* out, int maximum);

private:
    FindHandle startListing(const Path_c& folder, FindRecord_c* record);

    std::FILE* file = nullptr;
    std::string searchPattern;
};
