// Replacing a file as a whole: a new version is written next to it and
// then renamed over it, so that a failed write leaves the old file intact.
#pragma once

#include <string>

// Renames from over to (replacing it); false when that failed.
bool replaceFile(const std::string& from, const std::string& to);
// Deletes a file; false when it could not be deleted.
bool removeFile(const std::string& path);
