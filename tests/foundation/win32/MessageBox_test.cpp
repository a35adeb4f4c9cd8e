#include "foundation/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Without a handler the real box would wait for a person; MORVA_MSGBOX=stderr
// turns it into a line on stderr answered No.
TEST(MessageBoxWin32, StderrModeNeverWaits)
{
    ASSERT_EQ(_putenv_s("MORVA_MSGBOX", "stderr"), 0);
    EXPECT_FALSE(msgBoxYesNo("Morva", "Overwrite existing file ?"));
    EXPECT_EQ(msgBox("Morva", "three buttons", true, true), kMsgBoxNo);
    EXPECT_EQ(msgBoxError("Morva", "an error"), kMsgBoxOk);
    _putenv_s("MORVA_MSGBOX", "");
}

} // namespace
