/*
 * Checks message boxes on POSIX with no handler installed: questions answer no, error boxes answer
 * OK.
 */
#include "foundation/MessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxPosix, WithoutAHandlerBoxesGoToStderrAnsweredNo)
{
    EXPECT_FALSE(msgBoxYesNo("Morva", "Overwrite existing file ?"));
    EXPECT_EQ(msgBox("Morva", "a question", true, true), kMsgBoxNo);
    EXPECT_EQ(msgBoxError("Morva", "an error"), kMsgBoxOk);
}

} // namespace
