/*
 * Shows a modal message box with no owner window and returns the button the user pressed. When the
 * environment variable MORVA_MSGBOX is exactly "stderr", it writes the message to stderr instead.
 */
#include "foundation/MessageBox.h"

#include "foundation/Strings.h"

#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace {
// Error, and any kind the switch does not name, gets the hand icon with the default OK button
// alone.
UINT styleOf(MsgBoxKind kind)
{
    switch (kind) {
    case MsgBoxKind::YesNo:
        return MB_YESNO;
    case MsgBoxKind::YesNoCancel:
        return MB_YESNOCANCEL;
    case MsgBoxKind::Error:
        break;
    }
    return MB_ICONHAND;
}

bool boxesGoToStderr()
{
    const char* mode = std::getenv("MORVA_MSGBOX");
    return mode && std::strcmp(mode, "stderr") == 0;
}
} // namespace

int showSystemMsgBox(const std::string& caption, const std::string& text, MsgBoxKind kind)
{
    if (boxesGoToStderr())
        return writeMsgBoxToStderr(caption, text, kind);
    // A text that cannot be converted is shown empty.
    const WideBlock wideCaption(utf8ToWide(caption));
    const WideBlock wideText(utf8ToWide(text));
    return MessageBoxW(nullptr, wideText ? reinterpret_cast<const wchar_t*>(wideText.get()) : L"",
                       wideCaption ? reinterpret_cast<const wchar_t*>(wideCaption.get()) : L"", styleOf(kind));
}
