// The platform half of readUserFile: the checks and the bounded read with
// the system's own calls. Used by UserFile.cpp only.
#pragma once

#include "foundation/UserFile.h"

// bytes arrives empty; on a refusal whatever it holds is discarded.
FileRefusal systemReadUserFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes);
// Never called with an empty path.
FileRefusal systemCheckSaveTarget(const std::string& path);
