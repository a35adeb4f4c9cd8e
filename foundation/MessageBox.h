// The plug-in's message boxes: an error box and two questions. They go
// through a replaceable handler: by default the system's box (on POSIX a line
// on stderr answered No); MsgBoxScript_c scripts the answers for tests.
#pragma once

#include <string>

// Button ids, as the system returns them.
constexpr int kMsgBoxOk = 1;
constexpr int kMsgBoxCancel = 2;
constexpr int kMsgBoxYes = 6;
constexpr int kMsgBoxNo = 7;

enum class MsgBoxKind { Error, YesNo, YesNoCancel };

// An error box (not a question) or a Yes/No(/Cancel) question; the button id.
int msgBox(const char* caption, const char* text, bool question, bool withCancel);
int msgBoxError(const std::string& caption, const std::string& text);
void msgBoxErrorC(const char* caption, const char* text);
// True when the user chose Yes.
bool msgBoxYesNo(const char* caption, const char* text);

class MsgBoxHandler_i {
public:
    virtual ~MsgBoxHandler_i() = default;
    // Shows (or answers) one box; returns the button id.
    virtual int show(const std::string& caption, const std::string& text, MsgBoxKind kind) = 0;
};

// Installs a handler (null: the system's own again); returns the previous one.
MsgBoxHandler_i* setMsgBoxHandler(MsgBoxHandler_i* handler);

// The system's own box, ownerless. Also on Windows, the environment variable
// MORVA_MSGBOX=stderr makes it a stderr line answered No, so that no run
// without a person ever waits for one.
int showSystemMsgBox(const std::string& caption, const std::string& text, MsgBoxKind kind);

// The stderr form: "[caption] text", answered OK for errors and No for questions.
int writeMsgBoxToStderr(const std::string& caption, const std::string& text, MsgBoxKind kind);
