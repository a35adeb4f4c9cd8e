/*
 * Keeps the entries of one folder in a vector. setFolder and rescan clear it, and
 * File_c::scanFolder, given the filter's items and the maximum, calls addIfMatches for the entries
 * it takes. The result is then sorted without case. getName and getBaseName return a reference to
 * the shared result member, which the next such call overwrites.
 */
#include "foundation/FileList.h"

#include "foundation/File.h"

#include <algorithm>

namespace {
unsigned char lowerByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Only ASCII A-Z are folded; every other byte, UTF-8 ones included, compares by raw value.
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}
} // namespace

void FileList_c::setFilter(const StringList_c& newFilter, int newMaximum)
{
    filter = newFilter;
    maximum = newMaximum;
}

void FileList_c::setFolder(const Path_c& newFolder, bool folders)
{
    // An empty path leaves both the folder and the entries as they were.
    if (newFolder.isEmpty())
        return;
    folder = newFolder;
    rescan(folders);
}

void FileList_c::rescan(bool folders)
{
    fill(folders);
    // stable_sort keeps names that differ only in case in the order scanFolder gave them.
    std::stable_sort(entries.begin(), entries.end(), lessNoCase);
}

void FileList_c::fill(bool folders)
{
    entries.clear();
    File_c::scanFolder(*this, folder, folders, filter.getItems(), maximum);
}

void FileList_c::addIfMatches(const Path_c& path)
{
    // The filter and the maximum are applied by scanFolder, so every path handed here is kept.
    entries.push_back(path);
}

bool FileList_c::lessNoCase(const Path_c& a, const Path_c& b)
{
    const std::string& x = a.getText();
    const std::string& y = b.getText();
    const std::size_t common = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char cx = lowerByte(x[i]);
        const unsigned char cy = lowerByte(y[i]);
        if (cx != cy)
            return cx < cy;
    }
    // When the common part is equal the shorter text sorts first, so "Bank" comes before "bank1".
    return x.size() < y.size();
}

int FileList_c::find(const Path_c& name) const
{
    for (int i = 0; i < getCount(); ++i) {
        if (Path_c::equals(entries[static_cast<std::size_t>(i)], name))
            return i;
    }
    // -3 keeps "not found" apart from indexOf's -4 for an empty path.
    return -3;
}

int FileList_c::indexOf(const Path_c& path, bool folders)
{
    if (path.isEmpty())
        return -4;
    // For path A\B\x.fxp, file mode lists A\B and looks up x.fxp, while folder mode lists the
    // sub-folders of A and looks up B.
    const Path_c holder = folders ? path.getParent() : path;
    // Cleared first, so when setFolder ignores an empty parent no stale entries remain and find
    // returns -3.
    entries.clear();
    setFolder(holder.getParent(), folders);
    return find(holder.getFileName());
}

const Path_c& FileList_c::getName(int n, bool withFolder)
{
    // An out-of-range index yields the text "empty", not an empty path.
    if (!isIndex(n))
        result = "empty";
    else if (withFolder && !folder.isEmpty())
        result = folder + entries[static_cast<std::size_t>(n)];
    else
        result = entries[static_cast<std::size_t>(n)];
    return result;
}

const Path_c& FileList_c::getBaseName(int n)
{
    result = isIndex(n) ? entries[static_cast<std::size_t>(n)].removeExtension() : Path_c();
    return result;
}
