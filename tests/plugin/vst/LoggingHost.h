// A host callback that records every call and answers from a table, for
// tests of the effect shell.
#pragma once

#include <map>
#include <vector>

#include "plugin/vst/VstAbi.h"

struct HostCall {
    vst::VstInt32 opcode;
    vst::VstInt32 index;
    vst::VstIntPtr value;
    void* ptr;
    float opt;
};

class LoggingHost {
public:
    LoggingHost();
    ~LoggingHost();

    static vst::VstIntPtr VSTCALLBACK callback(vst::AEffect* effect, vst::VstInt32 opcode, vst::VstInt32 index,
                                               vst::VstIntPtr value, void* ptr, float opt);

    std::vector<HostCall> calls;
    std::map<vst::VstInt32, vst::VstIntPtr> answers; // opcode -> answer; missing answers 0
};
