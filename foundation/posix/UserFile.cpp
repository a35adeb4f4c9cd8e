// Checked with stat first (a FIFO or device is never opened), opened with
// O_NONBLOCK (a FIFO swapped in after the check cannot hold the opening
// up), then checked again on the descriptor itself.
#include "foundation/UserFileSystem.h"

#include "foundation/posix/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t kReadPiece = 65536;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

FileRefusal checkRegular(const struct stat& info, std::size_t maxBytes)
{
    if (!S_ISREG(info.st_mode))
        return FileRefusal::kNotRegularFile;
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes)
        return FileRefusal::kTooLarge;
    return FileRefusal::kNone;
}

// Up to maxBytes + 1 bytes, so that a file grown past the bound shows.
FileRefusal readAll(int fd, std::size_t maxBytes, std::vector<unsigned char>& bytes)
{
    for (;;) {
        const std::size_t at = bytes.size();
        const std::size_t want = std::min(kReadPiece, maxBytes + 1 - at);
        bytes.resize(at + want);
        const ssize_t got = ::read(fd, bytes.data() + at, want);
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        if (got < 0)
            return FileRefusal::kReadFailed;
        bytes.resize(at + static_cast<std::size_t>(got));
        if (bytes.size() > maxBytes)
            return FileRefusal::kTooLarge;
        if (got == 0)
            return FileRefusal::kNone;
    }
}
} // namespace

FileRefusal systemReadUserFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes)
{
    const std::string native = toNativePath(path);
    struct stat info;
    if (::stat(native.c_str(), &info) != 0)
        return FileRefusal::kCannotOpen;
    if (const FileRefusal refusal = checkRegular(info, maxBytes); refusal != FileRefusal::kNone)
        return refusal;
    const Descriptor file(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return FileRefusal::kCannotOpen;
    if (::fstat(file.get(), &info) != 0)
        return FileRefusal::kReadFailed;
    if (const FileRefusal refusal = checkRegular(info, maxBytes); refusal != FileRefusal::kNone)
        return refusal;
    return readAll(file.get(), maxBytes, bytes);
}

FileRefusal systemCheckSaveTarget(const std::string& path)
{
    struct stat info;
    if (::stat(toNativePath(path).c_str(), &info) != 0)
        return FileRefusal::kNone; // nothing there: the save creates it (or fails to)
    return S_ISREG(info.st_mode) ? FileRefusal::kNone : FileRefusal::kNotRegularFile;
}
