/*
 * Installs itself as the handler on construction and puts back the previous handler on
 * destruction, so nested scripts must end in reverse order. One mutex guards both the queued
 * answers and the recorded calls.
 */
#include "foundation/MsgBoxScript.h"

MsgBoxScript_c::MsgBoxScript_c() : previous(setMsgBoxHandler(this)) {}

MsgBoxScript_c::~MsgBoxScript_c()
{
    setMsgBoxHandler(previous);
}

void MsgBoxScript_c::answer(int buttonId)
{
    std::lock_guard<std::mutex> hold(mutex);
    answers.push_back(buttonId);
}

std::vector<MsgBoxCall> MsgBoxScript_c::getCalls() const
{
    std::lock_guard<std::mutex> hold(mutex);
    return calls;
}

int MsgBoxScript_c::show(const std::string& caption, const std::string& text, MsgBoxKind kind)
{
    std::lock_guard<std::mutex> hold(mutex);
    calls.push_back({caption, text, kind});
    // The same defaults as writeMsgBoxToStderr: OK for errors and No for questions.
    if (answers.empty())
        return kind == MsgBoxKind::Error ? kMsgBoxOk : kMsgBoxNo;
    const int id = answers.front();
    answers.pop_front();
    return id;
}
