// An in-process host for the plug-in core's tests: answers the host opcodes
// from its settings (product and vendor strings, version, time information,
// unconnected pins) and logs every call with the instance that made it. One
// host serves every instance of a test, as a real host does.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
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

// A hook run at every host call, which a test may replace while the
// plug-in's threads call the host (its timer's service thread runs on its
// own): a replaced function lives on until the host ends, so that a call
// still inside it finishes. Calling takes no lock and allocates nothing.
class CallHook {
public:
    using Function = std::function<void(vst::AEffect* effect, vst::VstInt32 opcode)>;
    CallHook& operator=(Function function);
    void operator()(vst::AEffect* effect, vst::VstInt32 opcode) const;

private:
    std::atomic<const Function*> current{nullptr};
    std::mutex keptMutex;
    std::vector<std::unique_ptr<Function>> kept;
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
    // Runs at every call before it is answered, on the caller's thread.
    CallHook onCall;

private:
    vst::VstIntPtr answer(vst::AEffect* effect, vst::VstInt32 opcode, vst::VstInt32 index, vst::VstIntPtr value,
                          void* ptr);

    std::mutex mutex;
    std::vector<HostCallRecord> calls;
};

} // namespace synthtest
