// One readUserFile call as the tests look at it: the refusal, the bytes and
// the trace lines it left.
#pragma once

#include "foundation/ProcessObjects.h"
#include "foundation/UserFile.h"

#include <string>
#include <vector>

struct UserFileRead : TraceListener_i {
    UserFileRead(const std::string& path, std::size_t maxBytes)
    {
        bytes = {'o', 'l', 'd'};
        gloLog().setListener(this);
        refusal = readUserFile(path, maxBytes, bytes);
        gloLog().setListener(nullptr);
    }
    void trace(const char* where, const char* what) override { traces.push_back(std::string(where) + ": " + what); }

    FileRefusal refusal = FileRefusal::kNone;
    std::vector<unsigned char> bytes;
    std::vector<std::string> traces;
};
