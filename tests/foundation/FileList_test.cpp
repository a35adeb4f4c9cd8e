/*
 * Tests FileList_c, which lists a folder's entries whose extensions appear in a filter, sorted
 * without regard to case and capped at a count given with the filter. The fixture builds a
 * temporary folder of mixed-case files, a backup file and several folders. Entries are taken only
 * once a filter is set, so the tests call setFilter before setFolder. The tests also cover name
 * and base-name look-ups by index, negative results for missing entries, and indexOf moving the
 * list to the folder of the path it is given.
 */
#include "foundation/FileList.h"

#include "foundation/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Mixed-case extensions, a backup file, a sub-folder, a hidden folder and a
// folder whose name passes the filter.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.fxp", "B.FXP", "c.fxp.bak", "d.txt"})
            temp.file(name);
        for (const char* name : {"sub", ".hidden", "Folder.FXP"})
            temp.folder(name);
        temp.file("sub/x.fxp");
        temp.file("sub/y.FXP");
    }

    // Collects entry names without their folder, in list order.
    static std::vector<std::string> names(FileList_c& list)
    {
        std::vector<std::string> all;
        for (int i = 0; i < list.getCount(); ++i)
            all.push_back(list.getName(i, false).getText());
        return all;
    }

    static StringList_c filter(const char* text)
    {
        StringList_c list;
        list.setText(text);
        return list;
    }

    TempFolder temp;
};

// In file mode, a folder whose extension passes (Folder.FXP) is listed as well. Folder mode lists
// the sub-folders, here without .hidden. An empty filter lists every entry, . and .. included.
// Only the last extension counts, so c.fxp.bak matches only bak.
TEST_F(FileListTest, ListsAndSortsAsFilteredWithoutCase)
{
    const struct {
        const char* filter;
        bool folders;
        std::vector<std::string> expected;
    } cases[] = {
        {"FXP", false, {"a.fxp", "B.FXP", "Folder.FXP"}},
        {"fxp txt", false, {"a.fxp", "B.FXP", "d.txt", "Folder.FXP"}},
        {"FXP", true, {"Folder.FXP", "sub"}},
        {"", false, {".", "..", ".hidden", "a.fxp", "B.FXP", "c.fxp.bak", "d.txt", "Folder.FXP", "sub"}},
        {"bak", false, {"c.fxp.bak"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.folders ? " folders" : " files"));
        FileList_c list;
        // 208 is the cap on the count; the 300-file test below shows it taking effect.
        list.setFilter(filter(c.filter), 208);
        list.setFolder(temp.path(), c.folders);
        EXPECT_EQ(names(list), c.expected);
    }
}

// A folder set before any filter yields nothing, and a filter with a cap of 0 still yields nothing
// after a rescan.
TEST_F(FileListTest, TakesNoEntryBeforeAFilterIsSet)
{
    FileList_c list;
    list.setFolder(temp.path(), false);
    EXPECT_EQ(list.getCount(), 0);
    list.setFilter(filter("FXP"), 0);
    list.rescan(false);
    EXPECT_EQ(list.getCount(), 0);
}

TEST_F(FileListTest, NamesAndLookUps)
{
    FileList_c list;
    list.setFilter(filter("FXP"), 208);
    list.setFolder(temp.path(), false);
    ASSERT_EQ(list.getCount(), 3);

    EXPECT_TRUE(Path_c::equals(list.getName(0, true), temp.path("a.fxp")));
    EXPECT_EQ(list.getName(1, false).getText(), "B.FXP");
    // Indexes outside 0..count-1 give the name "empty" in both forms and an empty base name.
    EXPECT_EQ(list.getName(3, true).getText(), "empty");
    EXPECT_EQ(list.getName(-1, false).getText(), "empty");
    EXPECT_EQ(list.getBaseName(1).getText(), "B");
    EXPECT_TRUE(list.getBaseName(3).isEmpty());
    EXPECT_TRUE(list.getBaseName(-2).isEmpty());

    // find ignores case. An unlisted name and an empty path give negative results.
    EXPECT_EQ(list.find(Path_c("b.fxp")), 1);
    EXPECT_EQ(list.find(Path_c("c.fxp.bak")), -3);
    EXPECT_EQ(list.indexOf(Path_c(), false), -4);
}

// indexOf on a path in another folder moves the list there and rescans it. In folder mode it lists
// the parent instead and returns the index of the sub-folder holding the path.
TEST_F(FileListTest, IndexOfRetargetsTheList)
{
    FileList_c list;
    list.setFilter(filter("FXP"), 208);
    list.setFolder(temp.path(), false);

    EXPECT_EQ(list.indexOf(temp.path("sub/y.fxp"), false), 1);
    EXPECT_TRUE(Path_c::equals(list.getFolder(), temp.path("sub")));
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.indexOf(temp.path("sub/missing.fxp"), false), -3);

    // Folder mode: the index of the sub-folder that holds the path.
    EXPECT_EQ(list.indexOf(temp.path("sub/x.fxp"), true), 1);
    EXPECT_TRUE(Path_c::equals(list.getFolder(), temp.path()));
    EXPECT_EQ(names(list), (std::vector<std::string>{"Folder.FXP", "sub"}));
}

// stable_sort keeps A ahead of a because they compare equal and A came first; a then sorts before
// a2.
TEST(FileList, CaseInsensitiveOrder)
{
    std::vector<Path_c> paths = {Path_c("b"), Path_c("A"), Path_c("a2"), Path_c("C"), Path_c("a")};
    std::stable_sort(paths.begin(), paths.end(), FileList_c::lessNoCase);
    std::vector<std::string> sorted;
    for (const Path_c& p : paths)
        sorted.push_back(p.getText());
    EXPECT_EQ(sorted, (std::vector<std::string>{"A", "a", "a2", "b", "C"}));
}

// With 300 matching files and a cap of 208, exactly 208 distinct written names are listed, each
// strictly after the one before.
TEST(FileList, TheMaximumCapsAListOf300Files)
{
    TempFolder temp;
    std::set<std::string> written;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "p" + std::to_string(1000 + i) + ".fxp";
        temp.file(name);
        written.insert(name);
    }
    FileList_c list;
    StringList_c fxp;
    fxp.setText("fxp");
    list.setFilter(fxp, 208);
    list.setFolder(temp.path(), false);
    ASSERT_EQ(list.getCount(), 208);
    std::set<std::string> listed;
    for (int i = 0; i < list.getCount(); ++i) {
        const std::string name = list.getName(i, false).getText();
        EXPECT_TRUE(written.count(name)) << name;
        if (i > 0) {
            EXPECT_TRUE(FileList_c::lessNoCase(list.getName(i - 1, false), Path_c(name)));
        }
        listed.insert(name);
    }
    EXPECT_EQ(listed.size(), 208u);
}

TEST(FileList, MissingFolderHasNoEntries)
{
    FileList_c list;
    StringList_c fxp;
    fxp.setText("fxp");
    list.setFilter(fxp, 208);
    list.setFolder(Path_c("C:\\no such folder 7731"), false);
    EXPECT_EQ(list.getCount(), 0);
    // An empty path in folder mode gives no entries either.
    list.setFolder(Path_c(), true);
    EXPECT_EQ(list.getCount(), 0);
}

} // namespace
