/*
 * Tests FileDialog_c using a FakeOwner for the library folder and a ScriptedFileDialog that
 * records each request and returns its scripted answer. The tests cover the filter block and
 * default extension built from the pattern list, and how start folders resolve against the library
 * folder. They also cover the registry value that remembers the last folder under the dialog's
 * name, the overwrite question through MsgBoxScript_c, and the cases where no request is made.
 * Running a dialog can change the current folder and write registry values, so the fixture puts
 * the folder back and deletes every value it named.
 */
#include "foundation/FileDialog.h"

#include "foundation/File.h"
#include "foundation/MsgBoxScript.h"
#include "foundation/Registry.h"
#include "foundation/TempFolder.h"
#include "foundation/TestValueNames.h"
#include "support/ScriptedFileDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

class FakeOwner : public FileDialogOwner_i {
public:
    Path_c getLibraryPath() override { return libraryPath; }
    void* getDialogParentWindow() override { return nullptr; }
    // Three levels deep, so relative start folders can climb with .. and ..\...
    Path_c libraryPath{"C:\\Lib\\A\\B"};
};

class FileDialogTest : public ::testing::Test {
protected:
    // Saved here so TearDown can restore it after a test that changes it.
    void SetUp() override { currentFolder = File_c::getCurrentFolder(); }
    void TearDown() override
    {
        File_c::setCurrentFolder(currentFolder);
        for (const std::string& n : names)
            deleteRegValue(n);
    }
    // A dialog remembering its folder under a value private to this test.
    std::unique_ptr<FileDialog_c> makeDialog(const std::string& base)
    {
        names.push_back(testValueName(base));
        auto dialog = std::make_unique<FileDialog_c>(&owner);
        // The dialog's name is also the registry value its folder is stored under; getName returns
        // it.
        dialog->setDefaultName(names.back().c_str());
        return dialog;
    }
    std::string remembered(const std::string& valueName)
    {
        std::string text;
        return readRegString(valueName, &text) ? text : "<none>";
    }

    FakeOwner owner;
    ScriptedFileDialog presenter;
    TempFolder temp;

private:
    Path_c currentFolder;
    std::vector<std::string> names;
};

// The block is the description, a NUL, the patterns joined by ';', then two NULs. The default
// extension comes from the first pattern kept, and *.* gives none.
TEST_F(FileDialogTest, FilterBlockJoinsThePatterns)
{
    // The 250-byte description plus its NUL is 251 bytes. Adding *.a;*.bcdefgh and the two NULs
    // would make 266, over 261, so *.bcdefgh is dropped. The shorter *.c still fits: 251 + 7 + 2 =
    // 260.
    const std::string many = std::string(250, 'd');
    const struct {
        const char* description;
        const char* patterns;
        std::string block;
        std::string extension;
    } cases[] = {
        {"Presets", "*.fxp *.fxb", "Presets\0*.fxp;*.fxb\0\0"s, "fxp"},
        {"Any File", "*.*", "Any File\0*.*\0\0"s, ""},
        {"Tunings", "*.TUN", "Tunings\0*.TUN\0\0"s, "TUN"},
        // Only what fits 261 bytes with its two closing NULs.
        {many.c_str(), "*.a *.bcdefgh *.c", many + "\0*.a;*.c\0\0"s, "a"},
        {"x", "", "x\0\0\0"s, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patterns);
        FileDialog_c dialog(&owner);
        dialog.filterDescription = c.description;
        dialog.setFilter(c.patterns);
        EXPECT_EQ(dialog.makeFilterBlock(), c.block);
        EXPECT_EQ(dialog.makeDefaultExtension(), c.extension);
    }

    FileDialog_c dialog(&owner);
    EXPECT_EQ(dialog.makeFilterBlock(), "Any File\0*.*\0\0"s);
    dialog.filterDescription = nullptr;
    dialog.setFilter(std::string(300, 'p').c_str());
    // With a null description, the only pattern is 300 bytes and cannot fit, so just three NULs
    // remain.
    EXPECT_EQ(dialog.makeFilterBlock(), "\0\0\0"s);
    const std::string longDescription(400, 'L');
    dialog.filterDescription = longDescription.c_str();
    // The 400-byte description is cut to 259 bytes, so the two closing NULs bring it to exactly
    // 261.
    EXPECT_EQ(dialog.makeFilterBlock(), std::string(259, 'L') + "\0\0"s);
}

// Each run resolves the start folder against C:\Lib\A\B afresh, so the second request gets the
// same folder as the first. Absolute paths pass through unchanged.
TEST_F(FileDialogTest, StartFolderResolvesAgainstTheLibraryFolderEveryTime)
{
    const struct {
        const char* start;
        const char* folder;
    } cases[] = {
        {"..\\..\\Sounds", "C:\\Lib\\Sounds"},
        {".\\Sounds", "C:\\Lib\\A\\B\\Sounds"},
        {"D:\\X", "D:\\X"},
        {"Sub\\Deeper", "C:\\Lib\\A\\B\\Sub\\Deeper"},
        {"..", "C:\\Lib\\A"},
        {".", "C:\\Lib\\A\\B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto dialog = makeDialog("Start");
        dialog->setDefaultPath(Path_c(c.start));
        presenter.requests.clear();
        // No answer is scripted, so run returns an empty path.
        EXPECT_TRUE(dialog->run().isEmpty());
        EXPECT_TRUE(dialog->run().isEmpty());
        ASSERT_EQ(presenter.requests.size(), 2u);
        EXPECT_EQ(presenter.requests[0].initialFolder.getText(), c.folder);
        EXPECT_EQ(presenter.requests[1].initialFolder.getText(), c.folder);
    }
}

// For a chosen file, its folder is remembered, not the file. A later dialog with the same name
// starts in that folder and makes it the current folder.
TEST_F(FileDialogTest, RemembersTheFolderUnderItsName)
{
    temp.file("presets/a.fxp");
    auto first = makeDialog("Mod_Filter");
    const std::string valueName = first->getName();
    presenter.answer = temp.path("presets/a.fxp").getText();
    EXPECT_TRUE(Path_c::equals(first->run(), temp.path("presets/a.fxp")));
    EXPECT_TRUE(Path_c::equals(Path_c(remembered(valueName)), temp.path("presets")));
    first.reset();

    // A new dialog of that name (as in a new process) starts there.
    FileDialog_c second(&owner);
    second.setDefaultName(valueName.c_str());
    presenter.answer.clear();
    EXPECT_TRUE(second.run().isEmpty());
    EXPECT_TRUE(Path_c::equals(presenter.requests.back().initialFolder, temp.path("presets")));
    EXPECT_TRUE(Path_c::equals(File_c::getCurrentFolder(), temp.path("presets")));
}

// In folder mode the chosen folder itself is remembered.
TEST_F(FileDialogTest, FolderChoiceRemembersTheChosenFolder)
{
    temp.folder("banks/one");
    auto dialog = makeDialog("Banks");
    dialog->mode = kFileDialogFolder;
    presenter.answer = temp.path("banks/one").getText();
    EXPECT_TRUE(Path_c::equals(dialog->run(), temp.path("banks/one")));
    EXPECT_EQ(presenter.requests.back().mode, kFileDialogFolder);
    EXPECT_TRUE(Path_c::equals(Path_c(remembered(dialog->getName())), temp.path("banks/one")));
}

// Answering No returns an empty path and keeps the old remembered value. Yes returns the file.
// Both questions use the dialog's title.
TEST_F(FileDialogTest, SavingOverAFileAsksFirst)
{
    temp.file("song.fxp");
    auto dialog = makeDialog("Save");
    const std::string valueName = dialog->getName();
    ASSERT_TRUE(writeRegString(valueName, "C:\\Before"));
    dialog->mode = kFileDialogSave;
    dialog->title = "Save Preset";
    presenter.answer = temp.path("song.fxp").getText();

    MsgBoxScript_c boxes;
    boxes.answer(kMsgBoxNo);
    EXPECT_TRUE(dialog->run().isEmpty());
    EXPECT_EQ(remembered(valueName), "C:\\Before");

    boxes.answer(kMsgBoxYes);
    EXPECT_TRUE(Path_c::equals(dialog->run(), temp.path("song.fxp")));
    const std::vector<MsgBoxCall> asked = {
        {"Save Preset", "Overwrite existing file ?", MsgBoxKind::YesNo},
        {"Save Preset", "Overwrite existing file ?", MsgBoxKind::YesNo},
    };
    EXPECT_EQ(boxes.getCalls(), asked);

    // A new file needs no question.
    presenter.answer = temp.path("new.fxp").getText();
    EXPECT_TRUE(Path_c::equals(dialog->run(), temp.path("new.fxp")));
    EXPECT_EQ(boxes.getCalls().size(), 2u);
}

// With no owner, or a filter of only spaces, run gives an empty path and no request reaches the
// presenter, even though an answer is scripted.
TEST_F(FileDialogTest, NothingToShowGivesAnEmptyPath)
{
    presenter.answer = "C:\\x.fxp";
    FileDialog_c noOwner(nullptr);
    EXPECT_TRUE(noOwner.run().isEmpty());
    auto dialog = makeDialog("Empty");
    dialog->setFilter("   ");
    EXPECT_TRUE(dialog->run().isEmpty());
    EXPECT_TRUE(presenter.requests.empty());

    // Cancelled: nothing chosen, nothing remembered.
    dialog->setFilter("*.fxp");
    presenter.answer.clear();
    EXPECT_TRUE(dialog->run().isEmpty());
    EXPECT_EQ(remembered(dialog->getName()), "<none>");
}

// A run with no answer stores nothing. Destroying the dialog then stores the start folder it used.
TEST_F(FileDialogTest, DestructionRemembersAStartedFolder)
{
    auto dialog = makeDialog("Destroyed");
    const std::string valueName = dialog->getName();
    dialog->setDefaultPath(Path_c("D:\\Start"));
    dialog->run();
    EXPECT_EQ(remembered(valueName), "<none>");
    dialog.reset();
    EXPECT_EQ(remembered(valueName), "D:\\Start");
}

} // namespace
