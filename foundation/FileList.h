// FileList_c: a sorted listing of one folder, either its sub-folders or its
// entries whose extension passes a filter, capped at a maximum count. The
// preset and bank browsers keep one per list; the editor's file table shows
// one.
#pragma once

#include "foundation/Path.h"
#include "foundation/Strings.h"

#include <vector>

class FileList_c {
public:
    FileList_c() = default;

    // Copies the filter (bare extensions, compared without case) and the
    // maximum; until then the list takes no entry.
    void setFilter(const StringList_c& newFilter, int newMaximum);
    // What a listing holds: sub-folders, or the files that pass the filter.
    static constexpr bool kFolders = true;
    static constexpr bool kFiles = false;
    // Lists the folder (sub-folders when `folders`); ignored for an empty path.
    void setFolder(const Path_c& newFolder, bool folders);
    // Lists the folder again and sorts it without case.
    void rescan(bool folders);
    void fill(bool folders);
    void addIfMatches(const Path_c& path);
    // Case-insensitive order; a prefix comes first.
    static bool lessNoCase(const Path_c& a, const Path_c& b);

    // Index of the first entry equal to the name without case; -3 when none.
    int find(const Path_c& name) const;
    // Re-targets the list at the folder of path (folder mode: the folder
    // holding path's folder) and returns path's index there; -4 for an empty path.
    int indexOf(const Path_c& path, bool folders);
    // Entry n (joined to the folder when asked), or "empty" past the end.
    static constexpr bool kWithFolder = true;
    static constexpr bool kBareName = false;
    // The reference stays valid until the next getName/getBaseName.
    const Path_c& getName(int n, bool withFolder);
    // Entry n without its extension; empty past the end.
    const Path_c& getBaseName(int n);

    int getCount() const { return static_cast<int>(entries.size()); }
    // The most entries the list takes (-1 before setFilter).
    int getMaximum() const { return maximum; }
    const Path_c& getFolder() const { return folder; }

private:
    bool isIndex(int n) const { return n >= 0 && n < getCount(); }

    int maximum = -1;
    std::vector<Path_c> entries;
    Path_c result;
    Path_c folder;
    StringList_c filter;
};
