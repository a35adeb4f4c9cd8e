// Windows device names and namespaces: refused by name, in any folder, in
// any case and with any extension, before anything is opened; files whose
// names only begin like a device are read.
#include "foundation/UserFile.h"

#include "foundation/TempFolder.h"
#include "foundation/UserFileRead.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// One mebibyte, 1048576 bytes, as the read limit: far above the 13-byte files, so no read below is
// cut short by it.
constexpr std::size_t kBound = 1 << 20;

TEST(UserFileWin32, RefusesDeviceNames)
{
    const char* const devices[] = {
        "CON",
        "con",
        "NUL",
        "nul.tun",
        "Aux.txt",
        "PRN",
        "COM1",
        "com9.tun",
        "LPT1",
        "CONIN$",
        "CONOUT$",
        "CON .tun",
        "C:\\COM1",
        "C:NUL",
        "C:\\Users\\x\\nul.tun",
        "C:/tunings/con.tun",
        "\\\\.\\NUL",
        "\\\\.\\C:",
        "\\\\.\\COM1",
        "//./NUL",
        "\\\\?\\C:\\x.tun",
        "\\\\.\\pipe\\morva-tuning",
    };
    for (const char* path : devices) {
        SCOPED_TRACE(path);
        const UserFileRead read(path, kBound);
        EXPECT_EQ(read.refusal, FileRefusal::kNotRegularFile);
        EXPECT_TRUE(read.bytes.empty());
    }
}

TEST(UserFileWin32, RefusesAnOpenPipe)
{
    // The pipe server is created first, so the path names a live node and the refusal cannot come
    // from a missing file.
    const HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\morva-user-file-test", PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 64, 64, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const UserFileRead read("\\\\.\\pipe\\morva-user-file-test", kBound);
    EXPECT_EQ(read.refusal, FileRefusal::kNotRegularFile);
    CloseHandle(pipe);
}

TEST(UserFileWin32, ReadsFilesNamedLikeDevicesOnlyInPart)
{
    TempFolder temp;
    // These names only begin like a device or add to one, as com10 does, and are ordinary files.
    for (const char* name : {"console.tun", "nulled.tun", "com10.tun", "lpt.tun", "my con.tun"}) {
        SCOPED_TRACE(name);
        temp.file(name, "note 1 = 100\n");
        const UserFileRead read(temp.path(name).getText(), kBound);
        EXPECT_EQ(read.refusal, FileRefusal::kNone);
        // 13 is the length of "note 1 = 100\n", so the whole file was read.
        EXPECT_EQ(read.bytes.size(), 13u);
    }
}

} // namespace
