/*
 * Without a desktop, a message box goes to stderr instead.
 */
#include "foundation/MessageBox.h"

int showSystemMsgBox(const std::string& caption, const std::string& text, MsgBoxKind kind)
{
    return writeMsgBoxToStderr(caption, text, kind);
}
