/*
 * Checks that on POSIX each dialog mode, open, save and folder, returns an empty path, as a
 * cancelled dialog does; the owner gives an empty library path and no parent window.
 */
#include "foundation/FileDialog.h"

#include <gtest/gtest.h>

namespace {

class Owner : public FileDialogOwner_i {
public:
    Path_c getLibraryPath() override { return Path_c(); }
    void* getDialogParentWindow() override { return nullptr; }
};

TEST(FileDialogPosix, TheSystemDialogCountsAsCancelled)
{
    Owner owner;
    for (int mode : {kFileDialogOpen, kFileDialogSave, kFileDialogFolder}) {
        SCOPED_TRACE(mode);
        FileDialog_c dialog(&owner);
        dialog.setDefaultName("MorvaTest_PosixDialog");
        dialog.mode = mode;
        EXPECT_TRUE(dialog.run().isEmpty());
    }
}

} // namespace
