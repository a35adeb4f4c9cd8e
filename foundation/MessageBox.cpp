/*
 * Every box goes through msgBox, which turns null texts into empty strings, picks the kind, and
 * asks the installed handler or, without one, the system box. The handler pointer is swapped and
 * read atomically.
 */
#include "foundation/MessageBox.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<MsgBoxHandler_i*> sHandler{nullptr};

MsgBoxKind kindOf(bool question, bool withCancel)
{
    // An error box never offers Cancel; withCancel only matters for questions.
    if (!question)
        return MsgBoxKind::Error;
    return withCancel ? MsgBoxKind::YesNoCancel : MsgBoxKind::YesNo;
}
} // namespace

int msgBox(const char* caption, const char* text, bool question, bool withCancel)
{
    const std::string captionText = caption ? caption : "";
    const std::string bodyText = text ? text : "";
    const MsgBoxKind kind = kindOf(question, withCancel);
    if (MsgBoxHandler_i* handler = sHandler.load())
        return handler->show(captionText, bodyText, kind);
    return showSystemMsgBox(captionText, bodyText, kind);
}

int msgBoxError(const std::string& caption, const std::string& text)
{
    return msgBox(caption.c_str(), text.c_str(), false, false);
}

void msgBoxErrorC(const char* caption, const char* text)
{
    msgBox(caption, text, false, false);
}

bool msgBoxYesNo(const char* caption, const char* text)
{
    // Any answer but Yes, including the No of a stderr run, gives false.
    return msgBox(caption, text, true, false) == kMsgBoxYes;
}

MsgBoxHandler_i* setMsgBoxHandler(MsgBoxHandler_i* handler)
{
    return sHandler.exchange(handler);
}

int writeMsgBoxToStderr(const std::string& caption, const std::string& text, MsgBoxKind kind)
{
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return kind == MsgBoxKind::Error ? kMsgBoxOk : kMsgBoxNo;
}
