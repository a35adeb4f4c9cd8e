/*
 * Logs host callbacks for tests. The static callback works as a plain function pointer, records
 * each call into the most recently constructed live LoggingHost, and answers from that host's
 * table, or 0.
 */
#include "plugin/vst/LoggingHost.h"

namespace {
LoggingHost* sCurrent = nullptr;
}

LoggingHost::LoggingHost()
{
    sCurrent = this;
    // Preset so the plug-in entry's host version check passes.
    answers[vst::audioMasterVersion] = vst::kVstVersion;
}

LoggingHost::~LoggingHost()
{
    // After this, callbacks record nothing and answer 0, even while another host is alive.
    sCurrent = nullptr;
}

vst::VstIntPtr VSTCALLBACK LoggingHost::callback(vst::AEffect* /*effect*/, vst::VstInt32 opcode, vst::VstInt32 index,
                                                 vst::VstIntPtr value, void* ptr, float opt)
{
    if (sCurrent == nullptr)
        return 0;
    sCurrent->calls.push_back({opcode, index, value, ptr, opt});
    auto it = sCurrent->answers.find(opcode);
    return it != sCurrent->answers.end() ? it->second : 0;
}
