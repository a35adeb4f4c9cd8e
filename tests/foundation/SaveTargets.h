// Nodes that may stand where a user's file is to be saved and that a save
// must neither open nor replace, made in a test's folder: a folder
// everywhere; a FIFO without a reader (opening it for writing would wait
// for ever) and a link to the null device on POSIX; device names on Windows.
#pragma once

#include <string>
#include <vector>

#include "foundation/TempFolder.h"

struct SpecialNode {
    std::string what;
    std::string path;
};

// Each node in a sub-folder of its own, under the given file name where the
// system lets it choose the name (a device's name is the device's).
std::vector<SpecialNode> makeNodesThatAreNoRegularFile(const TempFolder& folder, const std::string& fileName);
