/*
 * Exercises readUserFile and checkSaveTarget on files placed in a TempFolder, with a 16-byte
 * bound. Each read goes through UserFileRead, which captures the refusal, the bytes and the trace
 * lines it left. The cases cover accepted files up to the bound, refused paths and the single
 * trace line some of them leave, and save targets that are new, existing, empty or nodes from
 * makeNodesThatAreNoRegularFile.
 */
#include "foundation/UserFile.h"

#include "foundation/SaveTargets.h"
#include "foundation/TempFolder.h"
#include "foundation/UserFileRead.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Small enough that 16 bytes are accepted and 17 refused.
constexpr std::size_t kBound = 16;

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

TEST(UserFile, ReadsRegularFilesUpToTheBound)
{
    TempFolder temp;
    // Contents of 0, 16 and 16 bytes: text.tun is exactly 16 bytes too, and the NUL file shows the
    // bound is inclusive and zero bytes come back unchanged.
    const struct {
        const char* name;
        std::string content;
    } files[] = {
        {"empty.tun", ""},
        {"text.tun", "note 69 = 6900\r\n"},
        {"exact.bin", std::string(kBound, '\0')},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        temp.file(f.name, f.content);
        const UserFileRead read(temp.path(f.name).getText(), kBound);
        EXPECT_EQ(read.refusal, FileRefusal::kNone);
        EXPECT_EQ(read.bytes, bytesOf(f.content));
        EXPECT_TRUE(read.traces.empty());
    }
}

TEST(UserFile, RefusesWhatIsNoBoundedRegularFile)
{
    TempFolder temp;
    temp.file("long.tun", std::string(kBound + 1, 'x'));
    temp.folder("folder.tun");
    const struct {
        std::string path;
        FileRefusal refusal;
        bool traced; // a missing file is the normal case and leaves no line
    } cases[] = {
        {temp.path("long.tun").getText(), FileRefusal::kTooLarge, true},
        {temp.path("folder.tun").getText(), FileRefusal::kNotRegularFile, true},
        {temp.path("missing.tun").getText(), FileRefusal::kCannotOpen, false},
        {"12 Tone Equal", FileRefusal::kCannotOpen, false},
        {"", FileRefusal::kCannotOpen, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const UserFileRead read(c.path, kBound);
        EXPECT_EQ(read.refusal, c.refusal);
        // UserFileRead seeds the buffer with old, so an empty result shows a refusal clears the
        // output.
        EXPECT_TRUE(read.bytes.empty());
        if (c.traced) {
            ASSERT_EQ(read.traces.size(), 1u);
            // The expected line is the function name, the path and the refusal text, joined by ':
            // '.
            EXPECT_EQ(read.traces[0], "readUserFile: " + c.path + ": " + describeRefusal(c.refusal));
        } else {
            EXPECT_TRUE(read.traces.empty());
        }
    }
}

TEST(UserFile, SavesGoOnlyOntoNewOrRegularFiles)
{
    TempFolder temp;
    temp.file("old.mod");
    const struct {
        std::string path;
        FileRefusal refusal;
    } cases[] = {
        {temp.path("old.mod").getText(), FileRefusal::kNone},
        {temp.path("new.mod").getText(), FileRefusal::kNone},
        {"", FileRefusal::kCannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(checkSaveTarget(c.path), c.refusal);
    }
    // Asserted non-empty because an empty list means the nodes could not be made, which would
    // otherwise pass with nothing checked.
    const std::vector<SpecialNode> nodes = makeNodesThatAreNoRegularFile(temp, "target.mod");
    ASSERT_FALSE(nodes.empty());
    for (const SpecialNode& node : nodes) {
        SCOPED_TRACE(node.what);
        EXPECT_EQ(checkSaveTarget(node.path), FileRefusal::kNotRegularFile);
    }
}

} // namespace
