// Test mode for message boxes: while a MsgBoxScript_c lives it answers every
// box from its queue of button ids and records (caption, text, kind). With
// the queue empty, errors are answered OK and questions No. Nothing waits
// for a person.
#pragma once

#include "foundation/MessageBox.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct MsgBoxCall {
    std::string caption;
    std::string text;
    MsgBoxKind kind;
    bool operator==(const MsgBoxCall&) const = default;
};

class MsgBoxScript_c : public MsgBoxHandler_i {
public:
    MsgBoxScript_c();
    ~MsgBoxScript_c() override;
    MsgBoxScript_c(const MsgBoxScript_c&) = delete;
    MsgBoxScript_c& operator=(const MsgBoxScript_c&) = delete;

    // Queues the answer to a later box (kMsgBoxYes, kMsgBoxNo, ...).
    void answer(int buttonId);
    std::vector<MsgBoxCall> getCalls() const;
    int show(const std::string& caption, const std::string& text, MsgBoxKind kind) override;

private:
    mutable std::mutex mutex;
    std::deque<int> answers;
    std::vector<MsgBoxCall> calls;
    MsgBoxHandler_i* previous;
};
