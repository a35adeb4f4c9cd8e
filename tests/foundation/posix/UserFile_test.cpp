// The system's endless and blocking files: each is refused at once, before
// a byte is read (a FIFO without a writer would hold a plain open forever).
#include "foundation/UserFile.h"

#include "foundation/File.h"
#include "foundation/HangGuard.h"
#include "foundation/Registry.h"
#include "foundation/SaveTargets.h"
#include "foundation/TempFolder.h"
#include "foundation/UserFileRead.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBound = 1 << 20;

TEST(UserFilePosix, RefusesDevicesAndFifos)
{
    TempFolder temp;
    const std::string fifo = (temp.native() / "writerless.tun").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = (temp.native() / "zero.tun").string();
    ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/urandom"), std::string("/dev/null"),
                                    std::string("/dev/tty"), fifo, link}) {
        SCOPED_TRACE(path);
        const UserFileRead read(path, kBound);
        if (path == "/dev/tty" && read.refusal == FileRefusal::kCannotOpen)
            continue; // no terminal here at all
        EXPECT_EQ(read.refusal, FileRefusal::kNotRegularFile);
        EXPECT_TRUE(read.bytes.empty());
        EXPECT_EQ(read.traces.size(), 1u);
    }
}

TEST(UserFilePosix, ReadsThroughALinkToARegularFile)
{
    TempFolder temp;
    temp.file("real.tun", "note 1 = 100\n");
    const std::string link = (temp.native() / "link.tun").string();
    ASSERT_EQ(symlink((temp.native() / "real.tun").c_str(), link.c_str()), 0);
    const UserFileRead read(link, kBound);
    EXPECT_EQ(read.refusal, FileRefusal::kNone);
    EXPECT_EQ(read.bytes.size(), 13u);
}

// A FIFO in the settings store's folder reads as a missing value; the
// machine-wide value behind it is read instead.
TEST(UserFilePosix, SettingsValueThatIsAFifoReadsAsMissing)
{
    const std::filesystem::path user = std::filesystem::path(std::getenv("MORVA_SETTINGS_DIR")) / "user";
    std::filesystem::create_directories(user);
    ASSERT_EQ(mkfifo((user / "morva_fifo_value").c_str(), 0600), 0);
    ASSERT_TRUE(writeRegStringMachine("Morva_Fifo_Value", "machine"));
    std::string value = "old";
    EXPECT_TRUE(readRegString("Morva_Fifo_Value", &value));
    EXPECT_EQ(value, "machine");
    deleteRegValue("Morva_Fifo_Value");
    deleteRegValueMachine("Morva_Fifo_Value");
}

// The file layer opens regular files only, and never waits in the opening:
// a FIFO without a reader is not opened for writing (nor for reading), and
// the null device is not taken for a file.
TEST(UserFilePosix, FileOpensNoFifoOrDevice)
{
    TempFolder temp;
    const std::vector<SpecialNode> nodes = makeNodesThatAreNoRegularFile(temp, "target.mod");
    ASSERT_FALSE(nodes.empty());
    for (const SpecialNode& node : nodes) {
        SCOPED_TRACE(node.what);
        const HangGuard guard("opening " + node.what);
        for (bool forReading : {File_c::kForWriting, File_c::kForReading}) {
            File_c file;
            EXPECT_FALSE(file.open(node.path, forReading, File_c::kBinary));
        }
        std::error_code ignored;
        EXPECT_FALSE(std::filesystem::is_regular_file(node.path, ignored));
    }
}

} // namespace
