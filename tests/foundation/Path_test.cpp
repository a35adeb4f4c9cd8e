/*
 * Checks Path_c, which keeps a sanitised backslash path with a flag for absoluteness. Forward
 * slashes become backslashes, characters such as *, |, " and ? become underscores, and a colon
 * survives only as the second character; a trailing space is trimmed. A path is flagged absolute
 * when it starts with a letter, colon and backslash, or with a backslash followed by more text.
 * The tests then check joining, parent and file name, extensions, drive removal, case-insensitive
 * comparison and clamped character access, each against a table of inputs.
 */
#include "foundation/Path.h"

#include <gtest/gtest.h>

namespace {

TEST(Path, SanitisesTextAndSetsTheAbsoluteFlag)
{
    const struct {
        const char* in;
        const char* text;
        bool absolute;
    } cases[] = {
        {"a/b*c", "a\\b_c", false},
        {"x|y\"z?", "x_y_z_", false},
        {"C:\\x:y", "C:\\xy", true},
        {":abc ", "abc", false},
        {"C:", "C:", false},
        {"\\", "\\", false},
        {"\\x", "\\x", true},
        {"c:\\", "c:\\", true},
        {"Z:\\Data", "Z:\\Data", true},
        {"1:\\x", "1:\\x", false},
        {"//server/share", "\\\\server\\share", true},
        {"a<b>\x01\xC3\xA4", "a<b>\x01\xC3\xA4", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Construction and assignment from text must agree, so each case goes through both.
        const Path_c path(c.in);
        EXPECT_EQ(path.getText(), c.text);
        EXPECT_EQ(path.isAbsolute(), c.absolute);
        Path_c assigned;
        assigned = c.in;
        EXPECT_EQ(assigned.getText(), c.text);
        EXPECT_EQ(assigned.isAbsolute(), c.absolute);
    }
}

TEST(Path, JoinsByTheJoiningRule)
{
    const struct {
        const char* left;
        const char* right;
        const char* text;
        bool absolute;
    } cases[] = {
        {"C:\\", "a", "C:\\a", true},
        {"C:\\x", "a", "C:\\x\\a", true},
        {"C:\\x", "D:\\y", "D:\\y", true},
        {"", "a", "a", false},
        {"a", "", "a", false},
        {"a", "b\\c", "a\\b\\c", false},
        {"x", "\\abs", "\\abs", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " + " + c.right);
        // An absolute right side replaces the left, and an empty side leaves the other as it is.
        // Otherwise one backslash joins the two, unless the left already ends in one.
        const Path_c joined = Path_c(c.left) + Path_c(c.right);
        EXPECT_EQ(joined.getText(), c.text);
        EXPECT_EQ(joined.isAbsolute(), c.absolute);
    }
}

TEST(Path, AppendAlwaysInsertsTheBackslash)
{
    Path_c path;
    // Unlike +, append adds the backslash even to an empty path, giving \a, which is not flagged
    // absolute.
    path.append(Path_c("a"));
    EXPECT_EQ(path.getText(), "\\a");
    EXPECT_FALSE(path.isAbsolute());

    path = "C:\\temp";
    path.appendText("synth_ErrLog.txt");
    EXPECT_EQ(path.getText(), "C:\\temp\\synth_ErrLog.txt");
    // Empty text is not appended at all, and absolute text such as D:/other replaces the whole
    // path.
    path.appendText("");
    EXPECT_EQ(path.getText(), "C:\\temp\\synth_ErrLog.txt");
    path.appendText("D:/other");
    EXPECT_EQ(path.getText(), "D:\\other");
    EXPECT_TRUE(path.isAbsolute());
}

TEST(Path, ParentAndFileName)
{
    const struct {
        const char* in;
        const char* parent;
        bool parentAbsolute;
        const char* fileName;
    } cases[] = {
        {"C:\\Data\\x.fxp", "C:\\Data", true, "x.fxp"},
        {"C:\\Data\\", "C:\\Data", true, ""},
        {"C:\\Data", "C:", false, "Data"},
        {"C:\\", "C:\\", true, ""},
        {"\\Data", "", false, "Data"},
        {"name", "name", false, "name"},
        {"", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const Path_c path(c.in);
        // The parent ends before the last backslash, but a drive root is its own parent, and
        // C:\Data gives C:, which is not absolute. Text with no backslash is both its own parent
        // and its own file name.
        EXPECT_EQ(path.getParent().getText(), c.parent);
        EXPECT_EQ(path.getParent().isAbsolute(), c.parentAbsolute);
        EXPECT_EQ(path.getFileName().getText(), c.fileName);
        EXPECT_FALSE(path.getFileName().isAbsolute());
    }
    EXPECT_TRUE(Path_c("c:\\").isDriveRoot());
    EXPECT_FALSE(Path_c("C:").isDriveRoot());
    EXPECT_FALSE(Path_c("C:\\a").isDriveRoot());
    EXPECT_FALSE(Path_c("1:\\").isDriveRoot());
}

TEST(Path, ExtensionsSearchTheWholeText)
{
    const struct {
        const char* in;
        const char* extension;
        const char* withoutExtension;
    } cases[] = {
        {"C:\\ver1.2\\file", "2\\file", "C:\\ver1.2\\file"},
        {"name.", "", "name"},
        {".fxp", "fxp", ""},
        {"C:\\a\\b.FXP", "FXP", "C:\\a\\b"},
        {"a.tar.gz", "gz", "a.tar"},
        {"plain", "", "plain"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const Path_c path(c.in);
        // The extension is whatever follows the last dot anywhere in the text, even inside a
        // folder name, yet removeExtension leaves such a path whole.
        EXPECT_EQ(path.getExtension(), c.extension);
        EXPECT_EQ(path.removeExtension().getText(), c.withoutExtension);
    }
}

TEST(Path, DriveAndFirstComponent)
{
    const struct {
        const char* in;
        const char* withoutDrive;
        const char* rootRelative;
        const char* withoutFirst;
    } cases[] = {
        {"C:\\a\\b\\c", "\\a\\b\\c", "a\\b\\c", "b\\c"},
        {"C:\\a", "\\a", "a", ""},
        {"\\a", "\\a", "a", ""},
        {"..\\..\\Sounds", "..\\..\\Sounds", "..\\..\\Sounds", "..\\Sounds"},
        {".\\Sounds", ".\\Sounds", ".\\Sounds", "Sounds"},
        {"a\\", "a\\", "a\\", ""},
        {"C:", "C:", "C:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const Path_c path(c.in);
        // removeDrive drops a leading drive only when a backslash follows it, and the result stays
        // absolute. makeRootRelative also drops the leading backslash. removeFirstComponent drops
        // everything up to and including the first backslash after the root, or the whole text
        // when there is none.
        EXPECT_EQ(path.removeDrive().getText(), c.withoutDrive);
        Path_c relative = path;
        relative.makeRootRelative();
        EXPECT_EQ(relative.getText(), c.rootRelative);
        EXPECT_FALSE(relative.isAbsolute());
        EXPECT_EQ(path.removeFirstComponent().getText(), c.withoutFirst);
    }
    EXPECT_TRUE(Path_c("C:\\a").removeDrive().isAbsolute());
}

TEST(Path, IsBelowWalksTheParentsWithoutCase)
{
    const Path_c path("C:\\Data\\Sub\\x");
    // isBelow compares the argument, without case, against the path and each of its parents. The
    // path itself and C: count as matches, but C:\Dat, only a prefix of a component, does not.
    EXPECT_TRUE(path.isBelow(Path_c("c:\\data")));
    EXPECT_TRUE(path.isBelow(Path_c("C:\\DATA\\SUB\\X")));
    EXPECT_TRUE(path.isBelow(Path_c("C:")));
    EXPECT_FALSE(path.isBelow(Path_c("C:\\Other")));
    EXPECT_FALSE(path.isBelow(Path_c("C:\\Dat")));
    EXPECT_FALSE(Path_c("\\a\\b").isBelow(Path_c("x")));
    // equals ignores case but not a leading backslash.
    EXPECT_FALSE(Path_c::equals(Path_c("A\\b"), Path_c("\\a\\B")));
    EXPECT_TRUE(Path_c::equals(Path_c("a\\B"), Path_c("A\\b")));
}

TEST(Path, CharAtClampsTheIndex)
{
    const Path_c path("abc");
    EXPECT_EQ(*path.charAt(0), 'a');
    EXPECT_EQ(*path.charAt(2), 'c');
    // Indexes past either end clamp to the first or last character, and an empty path gives its
    // terminating NUL.
    EXPECT_EQ(*path.charAt(99), 'c');
    EXPECT_EQ(*path.charAt(-5), 'a');
    EXPECT_EQ(*Path_c().charAt(3), '\0');
}

TEST(Path, ExistsReportsMissingPaths)
{
    // exists returns 0 for an empty path just as for a missing one.
    EXPECT_EQ(Path_c("").exists(), 0);
    EXPECT_EQ(Path_c("C:\\no such folder 7731\\file.fxp").exists(), 0);
}

} // namespace
