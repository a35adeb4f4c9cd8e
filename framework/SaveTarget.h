// Saving a user's file (a module file, a preset file): only onto a path
// where nothing stands yet or a regular file does. Anything else standing
// there (a FIFO, a device, a folder) is refused with a message box before
// anything is opened, so that a save neither blocks on it nor replaces it.
#pragma once

#include <string>

constexpr const char* kSaveErrorTitle = "Vostrak Save Error";

// The refusal's text: "Could not save to this file: it is not a regular
// file!" and the path on a line of its own.
std::string saveTargetRefusalText(const std::string& path);
// True when a save to the path may go ahead. A path that is no regular
// file is refused with the message; an empty one quietly.
bool confirmSaveTarget(const std::string& path);
