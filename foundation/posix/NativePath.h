// The POSIX file layer's one mapping: our Windows-style path texts become
// native paths here and nowhere else. A drive prefix "x:" is dropped (the
// drive's root is the file system's root) and every '\' becomes '/'.
#pragma once

#include <string>

std::string toNativePath(const std::string& path);
