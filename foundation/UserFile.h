// Reading a file whose name came from outside: a bank's tuning path, a
// preset or module file from a list or dialog, a value of the settings
// store. Only a regular file of bounded size is read, and it is opened so
// that the opening itself cannot block. A device (the zero or random device;
// on Windows CON, NUL, COM1 and \\.\ paths), a FIFO or pipe, a folder or a
// file longer than the bound is refused before a byte is read, and a file
// that grows past the bound while it is read is refused too. Writing such a
// file: only a path where nothing stands yet, or a regular file, is written.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class FileRefusal {
    kNone,           // read in full
    kCannotOpen,     // missing, unreadable or an empty path
    kNotRegularFile, // a device, FIFO, pipe, socket or folder
    kTooLarge,       // longer than the bound
    kReadFailed,
};

// The whole file into bytes (emptied first); kNone when it was read. A
// refusal of an existing file leaves a trace-log line.
FileRefusal readUserFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes);
// Whether a file may be saved at the path: kNone when nothing stands there
// or a regular file does (a link counts as what it points at);
// kNotRegularFile for a device, FIFO, pipe, socket or folder, which a save
// would block on or replace; kCannotOpen for an empty path.
FileRefusal checkSaveTarget(const std::string& path);
// A few words for trace lines ("not a regular file" ...).
const char* describeRefusal(FileRefusal refusal);
