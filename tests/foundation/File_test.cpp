/*
 * Tests File_c: reading lines, reading and writing bytes, the current and module folders, and the
 * static helpers for listed extensions and entries. LineReader_c, which cuts lines from bytes in
 * memory, must produce the same results as File_c for the same bytes. readAllLines drives either
 * reader with a chosen buffer size. It records each result and text up to the first negative
 * result.
 */
#include "foundation/File.h"

#include "foundation/LineReader.h"
#include "foundation/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Line {
    int result;
    std::string text;
};

// Lines from File_c or from LineReader_c, which must cut them alike.
template <class Reader> std::vector<Line> readAllLines(Reader& reader, int bufferSize)
{
    std::vector<Line> lines;
    // At least one byte is allocated so data() is valid, while the reader is still handed
    // bufferSize, 0 included.
    std::vector<char> buffer(static_cast<std::size_t>(std::max(bufferSize, 1)));
    // The guard stops after 20 calls, so a reader that never reports the end makes the test fail
    // instead of loop.
    for (int guard = 0; guard < 20; ++guard) {
        const int result = reader.readLine(buffer.data(), bufferSize);
        // Text is read only for results of zero or more; after a negative result the buffer is not
        // read.
        lines.push_back({result, result >= 0 ? std::string(buffer.data()) : std::string()});
        if (result < 0)
            break;
    }
    return lines;
}

// This operator and PrintTo let gtest compare and print vectors of Line.
bool operator==(const Line& a, const Line& b)
{
    return a.result == b.result && a.text == b.text;
}

void PrintTo(const Line& line, std::ostream* os)
{
    *os << "{" << line.result << ", \"" << line.text << "\"}";
}

// A result is the number of characters read, 0 for an empty line and -2 at the end. A 4-byte
// buffer holds 3 characters plus the NUL, so abcdef splits into abc and def, and the newline then
// ends an empty line. Sizes of 1 or 0 leave no room for a character and give -1 at once. After an
// embedded zero byte, the rest of the line (cd) is lost.
TEST(File, ReadLineStripsLineEndsAndReportsTheEnd)
{
    TempFolder temp;
    temp.file("crlf.txt", "abc\r\n\r\nlast");
    temp.file("long.txt", "abcdef\n");
    temp.file("embedded-zero.txt", std::string("ab\0cd\r\nxy\n\n", 11));
    const struct {
        const char* file;
        bool binary;
        int bufferSize;
        std::vector<Line> lines;
    } cases[] = {
        {"crlf.txt", true, 64, {{3, "abc"}, {0, ""}, {4, "last"}, {-2, ""}}},
        {"crlf.txt", false, 64, {{3, "abc"}, {0, ""}, {4, "last"}, {-2, ""}}},
        {"long.txt", true, 4, {{3, "abc"}, {3, "def"}, {0, ""}, {-2, ""}}},
        {"long.txt", true, 2, {{1, "a"}, {1, "b"}, {1, "c"}, {1, "d"}, {1, "e"}, {1, "f"}, {0, ""}, {-2, ""}}},
        {"long.txt", true, 1, {{-1, ""}}},
        {"long.txt", true, 0, {{-1, ""}}},
        {"embedded-zero.txt", true, 64, {{2, "ab"}, {2, "xy"}, {0, ""}, {-2, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.binary ? " binary " : " text ") + std::to_string(c.bufferSize));
        File_c file;
        ASSERT_TRUE(file.open(temp.path(c.file).getText(), true, c.binary));
        EXPECT_EQ(readAllLines(file, c.bufferSize), c.lines);

        // The same bytes read whole, then cut in memory.
        File_c whole;
        ASSERT_TRUE(whole.open(temp.path(c.file).getText(), true, true));
        unsigned char bytes[64];
        // All three files fit in the 64 bytes, so one read takes each file whole.
        const int size = whole.read(bytes, sizeof bytes);
        LineReader_c lines(bytes, static_cast<std::size_t>(size));
        EXPECT_EQ(readAllLines(lines, c.bufferSize), c.lines) << "in memory";
    }
}

// With nothing open, reads give -1 and a write fails. Opening an empty or unreachable path fails
// and leaves the file closed.
TEST(File, WithoutAnOpenFileNothingIsRead)
{
    File_c file;
    char buffer[8];
    EXPECT_EQ(file.readLine(buffer, 8), -1);
    EXPECT_EQ(file.read(buffer, 8), -1);
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_FALSE(file.open("", true, true));
    EXPECT_FALSE(file.open("C:\\no such folder 7731\\x.txt", true, true));
    EXPECT_FALSE(file.isOpen());
}

// LF, CR, 0xFF and 0x1A round-trip unchanged in binary mode. Reading again at the end gives 0, not
// -1.
TEST(File, WritesAndReadsBytes)
{
    TempFolder temp;
    const std::string path = temp.path("data.bin").getText();
    const unsigned char bytes[] = {0x00, 0x0A, 0x0D, 0xFF, 0x1A};
    {
        File_c file;
        ASSERT_TRUE(file.open(path, false, true));
        EXPECT_TRUE(file.write(bytes, 5));
    }
    File_c file;
    ASSERT_TRUE(file.open(path, true, true));
    unsigned char back[16] = {};
    EXPECT_EQ(file.read(back, 16), 5);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 5), std::vector<unsigned char>(bytes, bytes + 5));
    EXPECT_EQ(file.read(back, 16), 0);
    EXPECT_EQ(Path_c(path).exists(), 1);
    EXPECT_EQ(temp.path().exists(), 1);
}

TEST(File, CurrentAndModuleFolders)
{
    TempFolder temp;
    const Path_c before = File_c::getCurrentFolder();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(before.isAbsolute());

    File_c::setCurrentFolder(temp.path());
    EXPECT_TRUE(Path_c::equals(File_c::getCurrentFolder(), temp.path()));
    // An empty path leaves the current folder unchanged.
    File_c::setCurrentFolder(Path_c());
    EXPECT_TRUE(Path_c::equals(File_c::getCurrentFolder(), temp.path()));
    File_c::setCurrentFolder(before);
    EXPECT_TRUE(Path_c::equals(File_c::getCurrentFolder(), before));

    const Path_c moduleFolder = File_c::getModuleFolder(nullptr);
    EXPECT_TRUE(moduleFolder.isAbsolute());
    EXPECT_EQ(moduleFolder.exists(), 1);
    // The module folder's last component is expected to be foundation.
    EXPECT_EQ(moduleFolder.getFileName().getText(), "foundation");
}

// Only the last extension counts, and a bare "fxp" has none. An empty list accepts any non-empty
// name.
TEST(File, ListedExtensionsIgnoreCase)
{
    const std::vector<std::string> fxp = {"FXP"};
    EXPECT_TRUE(File_c::hasListedExtension(fxp, "a.fxp"));
    EXPECT_TRUE(File_c::hasListedExtension(fxp, "B.FxP"));
    EXPECT_FALSE(File_c::hasListedExtension(fxp, "c.fxp.bak"));
    EXPECT_FALSE(File_c::hasListedExtension(fxp, "fxp"));
    EXPECT_FALSE(File_c::hasListedExtension(fxp, ""));
    EXPECT_TRUE(File_c::hasListedExtension({}, "anything"));
    EXPECT_FALSE(File_c::hasListedExtension({}, ""));
}

TEST(File, FindListedEntryTakesTheFirstKnownKindInSortedOrder)
{
    TempFolder temp;
    temp.file("notes.txt");
    Path_c found("stale");
    EXPECT_FALSE(File_c::findListedEntry(temp.path(), &found, 208));
    EXPECT_TRUE(found.isEmpty());

    temp.file("zeta.tun");
    temp.file("Beta.FXB");
    temp.file("gamma.mod");
    EXPECT_TRUE(File_c::findListedEntry(temp.path(), &found, 208));
    EXPECT_TRUE(Path_c::equals(found, temp.path("Beta.FXB")));
    EXPECT_FALSE(File_c::findListedEntry(Path_c(), &found, 208));
}

} // namespace
