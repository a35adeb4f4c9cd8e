// The platform half of File_c: opening a file and listing a folder. Used by
// File.cpp only.
#pragma once

#include "foundation/File.h"

// mode is one of "rb", "rt", "wb", "wt"; null on failure.
std::FILE* openSystemFile(const std::string& path, const char* mode);
// Lists the entries matching pattern (a folder followed by "\*.*"), starting
// with the first; kNoSearch when nothing can be listed.
FindHandle systemFindFirst(const std::string& pattern, FindRecord_c* record);
// The next entry; false at the end.
bool systemFindNext(FindHandle handle, FindRecord_c* record);
void systemFindClose(FindHandle handle);
