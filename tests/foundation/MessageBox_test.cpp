/*
 * Checks the message-box functions against MsgBoxScript_c. While a script is alive it takes every
 * box, records its caption, text and kind, and answers from a queue filled by answer(). Scripts
 * stack: the newest one gets the calls, and the one before it takes over again when the newest is
 * destroyed.
 */
#include "foundation/MessageBox.h"
#include "foundation/MsgBoxScript.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, ScriptRecordsEveryBoxAndAnswersFromItsQueue)
{
    MsgBoxScript_c script;
    script.answer(kMsgBoxYes);
    script.answer(kMsgBoxNo);
    script.answer(kMsgBoxCancel);

    EXPECT_TRUE(msgBoxYesNo("Save", "Overwrite existing file ?"));
    EXPECT_FALSE(msgBoxYesNo("Save", "again"));
    EXPECT_EQ(msgBox("Q", "three", true, true), kMsgBoxCancel);
    // Queue empty: errors are acknowledged, questions answered No.
    EXPECT_EQ(msgBoxError("Bank Load Error", "format mismatch"), kMsgBoxOk);
    // Null caption and text are recorded as empty strings, as the fifth expected entry shows.
    msgBoxErrorC(nullptr, nullptr);
    EXPECT_EQ(msgBox("Q", "four", true, false), kMsgBoxNo);

    const std::vector<MsgBoxCall> expected = {
        {"Save", "Overwrite existing file ?", MsgBoxKind::YesNo},
        {"Save", "again", MsgBoxKind::YesNo},
        {"Q", "three", MsgBoxKind::YesNoCancel},
        {"Bank Load Error", "format mismatch", MsgBoxKind::Error},
        {"", "", MsgBoxKind::Error},
        {"Q", "four", MsgBoxKind::YesNo},
    };
    EXPECT_EQ(script.getCalls(), expected);
}

TEST(MessageBox, ScriptsNestAndRestoreThePreviousHandler)
{
    MsgBoxScript_c outer;
    {
        MsgBoxScript_c inner;
        inner.answer(kMsgBoxYes);
        EXPECT_TRUE(msgBoxYesNo("inner", ""));
        EXPECT_EQ(inner.getCalls().size(), 1u);
    }
    // Outer has no answer queued, so this question is answered No.
    EXPECT_FALSE(msgBoxYesNo("outer", ""));
    ASSERT_EQ(outer.getCalls().size(), 1u);
    EXPECT_EQ(outer.getCalls()[0].caption, "outer");
}

TEST(MessageBox, StderrFormAnswersNo)
{
    // Written to stderr, every question is answered No and an error is answered Ok.
    EXPECT_EQ(writeMsgBoxToStderr("title", "question", MsgBoxKind::YesNo), kMsgBoxNo);
    EXPECT_EQ(writeMsgBoxToStderr("title", "question", MsgBoxKind::YesNoCancel), kMsgBoxNo);
    EXPECT_EQ(writeMsgBoxToStderr("title", "error", MsgBoxKind::Error), kMsgBoxOk);
}

} // namespace
