#include "foundation/UserFile.h"

#include "foundation/ProcessObjects.h"
#include "foundation/UserFileSystem.h"

FileRefusal readUserFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    const FileRefusal refusal = path.empty() ? FileRefusal::kCannotOpen : systemReadUserFile(path, maxBytes, bytes);
    if (refusal == FileRefusal::kNone)
        return refusal;
    bytes.clear();
    // A missing file is the normal case of a name that is no file (a built-in
    // tuning's name, a value never stored); the others are worth a line.
    if (refusal != FileRefusal::kCannotOpen)
        gloLog().log("readUserFile", (path + ": " + describeRefusal(refusal)).c_str());
    return refusal;
}

FileRefusal checkSaveTarget(const std::string& path)
{
    return path.empty() ? FileRefusal::kCannotOpen : systemCheckSaveTarget(path);
}

const char* describeRefusal(FileRefusal refusal)
{
    switch (refusal) {
    case FileRefusal::kNone:
        return "read";
    case FileRefusal::kCannotOpen:
        return "cannot be opened";
    case FileRefusal::kNotRegularFile:
        return "not a regular file";
    case FileRefusal::kTooLarge:
        return "larger than the bound";
    case FileRefusal::kReadFailed:
        return "read failed";
    }
    return "refused";
}
