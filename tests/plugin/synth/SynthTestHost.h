// An in-process host for the plug-in core's tests: answers the host opcodes
// from its settings (product and vendor strings, version, time information,
// unconnected pins) and logs every call with the instance that made it. One
// host serves every instance of a test, as a real host does.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plugin/vst/VstAbi.h"

namespace synthtest {

struct HostCallRecord {
    vst::AEffect* effect;
    vst::VstInt32 opcode;
    vst::VstInt32 index;
    vst::VstIntPtr value;
};

class SynthTestHost {
public:
    SynthTestHost();
    ~SynthTestHost();
    SynthTestHost(const SynthTestHost&) = delete;
    SynthTestHost& operator=(const SynthTestHost&) = delete;

    static vst::VstIntPtr VSTCALLBACK callback(vst::AEffect* effect, vst::VstInt32 opcode, vst::VstInt32 index,
                                               vst::VstIntPtr value, void* ptr, float opt);

    // Calls with this opcode, of one instance (null: of any).
    std::vector<HostCallRecord> callsOf(vst::VstInt32 opcode, vst::AEffect* effect = nullptr);
    std::vector<HostCallRecord> allCalls();
    void clearCalls();

    std::string product = "TestHost";
    std::string vendor = "Morva Tests";
    vst::VstInt32 vendorVersion = 1234;
    bool timeInfoAvailable = true;
    vst::VstTimeInfo timeInfo{};
    std::set<int> unconnectedOutputs;
    // Runs at every call before it is answered, on the caller's thread (set
    // it before the instances' threads start).
    std::function<void(vst::AEffect* effect, vst::VstInt32 opcode)> onCall;

private:
    vst::VstIntPtr answer(vst::AEffect* effect, vst::VstInt32 opcode, vst::VstInt32 index, vst::VstIntPtr value,
                          void* ptr);

    std::mutex mutex;
    std::vector<HostCallRecord> calls;
};

} // namespace synthtest
