/*
 * Answers a plug-in's host calls for the tests. The static callback forwards each call to the most
 * recently constructed host through sCurrent; that host logs the call under its mutex into room
 * reserved up front, runs the onCall hook, and answers the opcode from its public settings. The
 * log queries copy or filter under the same mutex. CallHook keeps every function assigned to it
 * and publishes the newest through an atomic pointer, so a call runs it without taking a lock.
 */
#include "SynthTestHost.h"

#include <algorithm>
#include <cstring>

#include "support/AudioThreadProbe.h"

using namespace vst;

namespace synthtest {

namespace {
// Set by each constructor and cleared by each destructor, so only the newest live host is
// reachable by the callback.
SynthTestHost* sCurrent = nullptr;
constexpr std::size_t kRecordCapacity = 1 << 16;

// Writes at most maxChars characters plus a terminator, so ptr needs maxChars+1 bytes; a null ptr
// writes nothing.
void copyText(void* ptr, const std::string& text, std::size_t maxChars)
{
    if (ptr == nullptr)
        return;
    const std::size_t n = std::min(text.size(), maxChars);
    std::memcpy(ptr, text.data(), n);
    static_cast<char*>(ptr)[n] = 0;
}
} // namespace

SynthTestHost::SynthTestHost()
{
    sCurrent = this;
    // Once the reserved room is full, further calls are still answered but are no longer logged.
    calls.reserve(kRecordCapacity);
    timeInfo.sampleRate = 44100.0;
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    // By default, tempo and time signature are valid, but there is no position and the transport
    // is not playing.
    timeInfo.flags = kVstTempoValid | kVstTimeSigValid;
}

CallHook& CallHook::operator=(Function function)
{
    std::lock_guard<std::mutex> guard(keptMutex);
    // An empty function stores null, which turns the hook off; earlier functions stay in kept, so
    // a call still running one of them finishes.
    kept.push_back(function ? std::make_unique<Function>(std::move(function)) : nullptr);
    current.store(kept.back().get());
    return *this;
}

void CallHook::operator()(vst::AEffect* effect, vst::VstInt32 opcode) const
{
    if (const Function* function = current.load())
        (*function)(effect, opcode);
}

SynthTestHost::~SynthTestHost()
{
    sCurrent = nullptr;
}

VstIntPtr VSTCALLBACK SynthTestHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                              void* ptr, float /*opt*/)
{
    if (sCurrent == nullptr)
        return opcode == audioMasterVersion ? kVstVersion : 0;
    return sCurrent->answer(effect, opcode, index, value, ptr);
}

VstIntPtr SynthTestHost::answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr)
{
    // The host's own work (logging under its lock) is not the plug-in's.
    const AudioThreadProbe::Pause hostWork;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Room is reserved: logging from the audio thread allocates nothing.
        if (calls.size() < calls.capacity())
            calls.push_back({effect, opcode, index, value});
    }
    onCall(effect, opcode);
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterWantMidi:
        return 1;
    case audioMasterGetTime:
        // Returns a pointer to the host's own time info, so a test's later edits show up in later
        // calls; 0 when time info is switched off.
        return timeInfoAvailable ? reinterpret_cast<VstIntPtr>(&timeInfo) : 0;
    case audioMasterPinConnected:
        // 0 means connected.
        return unconnectedOutputs.count(index) != 0 ? 1 : 0;
    case audioMasterGetVendorString:
        copyText(ptr, vendor, kVstMaxVendorStrLen);
        return 1;
    case audioMasterGetProductString:
        copyText(ptr, product, kVstMaxProductStrLen);
        return 1;
    case audioMasterGetVendorVersion:
        return vendorVersion;
    case audioMasterUpdateDisplay:
        return 1;
    default:
        return 0;
    }
}

std::vector<HostCallRecord> SynthTestHost::callsOf(VstInt32 opcode, AEffect* effect)
{
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<HostCallRecord> out;
    for (const HostCallRecord& call : calls) {
        if (call.opcode == opcode && (effect == nullptr || call.effect == effect))
            out.push_back(call);
    }
    return out;
}

std::vector<HostCallRecord> SynthTestHost::allCalls()
{
    std::lock_guard<std::mutex> guard(mutex);
    return calls;
}

void SynthTestHost::clearCalls()
{
    std::lock_guard<std::mutex> guard(mutex);
    calls.clear();
}

} // namespace synthtest
