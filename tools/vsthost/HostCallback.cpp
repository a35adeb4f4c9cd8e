/*
 * Answers a VST plug-in's host opcodes through one process-wide HostCallback. The static callback
 * is what the plug-in calls, and it forwards each call to the singleton's answer, which logs the
 * call and then returns fixed values, copies strings, counts automation and edit calls, or records
 * outgoing MIDI. Time and sample-rate queries go through transportOf, which picks the transport
 * attached for that effect or else the shared one set by setTransport and setPosition.
 * HostTransport rebuilds the musical fields of its time info from the sample position on each
 * setPosition, so set must come first for those fields to use the right rate, tempo and metre.
 */
#include "HostCallback.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vst;

namespace {

constexpr VstInt32 kLanguageEnglish = 1;
constexpr double kNanosPerSecond = 1e9;

// Capabilities answered with 1 by audioMasterCanDo; matching is exact and case-sensitive, and any
// other string gets 0.
constexpr const char* kHostCanDo[] = {
    "sendVstEvents",       "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents",
    "receiveVstMidiEvent", "sizeWindow",       "supplyIdle",
};

struct OpcodeName {
    VstInt32 opcode;
    const char* name;
};

// Used only for log text; opcodes missing from this table log as audioMasterOther.
constexpr OpcodeName kOpcodeNames[] = {
    {audioMasterAutomate, "audioMasterAutomate"},
    {audioMasterVersion, "audioMasterVersion"},
    {audioMasterCurrentId, "audioMasterCurrentId"},
    {audioMasterIdle, "audioMasterIdle"},
    {audioMasterPinConnected, "audioMasterPinConnected"},
    {audioMasterWantMidi, "audioMasterWantMidi"},
    {audioMasterGetTime, "audioMasterGetTime"},
    {audioMasterProcessEvents, "audioMasterProcessEvents"},
    {audioMasterTempoAt, "audioMasterTempoAt"},
    {audioMasterGetNumAutomatableParameters, "audioMasterGetNumAutomatableParameters"},
    {audioMasterIOChanged, "audioMasterIOChanged"},
    {audioMasterNeedIdle, "audioMasterNeedIdle"},
    {audioMasterSizeWindow, "audioMasterSizeWindow"},
    {audioMasterGetSampleRate, "audioMasterGetSampleRate"},
    {audioMasterGetBlockSize, "audioMasterGetBlockSize"},
    {audioMasterGetCurrentProcessLevel, "audioMasterGetCurrentProcessLevel"},
    {audioMasterGetAutomationState, "audioMasterGetAutomationState"},
    {audioMasterGetVendorString, "audioMasterGetVendorString"},
    {audioMasterGetProductString, "audioMasterGetProductString"},
    {audioMasterGetVendorVersion, "audioMasterGetVendorVersion"},
    {audioMasterVendorSpecific, "audioMasterVendorSpecific"},
    {audioMasterCanDo, "audioMasterCanDo"},
    {audioMasterGetLanguage, "audioMasterGetLanguage"},
    {audioMasterGetDirectory, "audioMasterGetDirectory"},
    {audioMasterUpdateDisplay, "audioMasterUpdateDisplay"},
    {audioMasterBeginEdit, "audioMasterBeginEdit"},
    {audioMasterEndEdit, "audioMasterEndEdit"},
};

// Copies at most maxChars characters and then a terminator, so the buffer at ptr needs room for
// maxChars + 1 bytes. A longer text is cut: a 70-character vendor with a limit of 64 keeps 64
// characters. A null ptr is ignored.
void copyText(void* ptr, const std::string& text, std::size_t maxChars)
{
    if (ptr == nullptr)
        return;
    char* out = static_cast<char*>(ptr);
    const std::size_t n = std::min(text.size(), maxChars);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

} // namespace

// Linear scan of the table; the first matching opcode wins.
const char* hostOpcodeName(VstInt32 opcode)
{
    for (const OpcodeName& entry : kOpcodeNames) {
        if (entry.opcode == opcode)
            return entry.name;
    }
    return "audioMasterOther";
}

// A function-local static, so the one host is built on first use and then shared by every plug-in
// instance and thread.
HostCallback& HostCallback::instance()
{
    static HostCallback host;
    return host;
}

// The plug-in holds only a plain function pointer with no context, so every instance lands on the
// same singleton here, and per-instance answers can only come from the effect pointer.
VstIntPtr VSTCALLBACK HostCallback::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                             void* ptr, float opt)
{
    return instance().answer(effect, opcode, index, value, ptr, opt);
}

// Changes the shared transport, which every effect without an attached transport sees.
void HostCallback::setTransport(double rate, double tempo, int numerator, int denominator)
{
    transport.set(rate, tempo, numerator, denominator);
}

void HostCallback::setPosition(double samplePos, bool playing)
{
    transport.setPosition(samplePos, playing);
}

// Keeps at most one entry per effect by removing any existing one before adding. Only the pointer
// is stored, so the caller keeps ownership and the transport must outlive its attachment. The
// version bump after the change makes every thread's cached answer in transportOf stale.
void HostCallback::attachTransport(const AEffect* effect, HostTransport* own)
{
    std::lock_guard<std::mutex> guard(transportsMutex);
    auto known = std::find_if(transports.begin(), transports.end(),
                              [effect](const auto& entry) { return entry.first == effect; });
    if (known != transports.end())
        transports.erase(known);
    if (own != nullptr)
        transports.emplace_back(effect, own);
    transportsVersion.fetch_add(1, std::memory_order_release);
}

HostTransport& HostCallback::transportOf(const AEffect* effect)
{
    // A plug-in asks for the time once per block, as a real host's answer
    // costs next to nothing so should ours: each thread keeps its last answer
    // until a transport is attached or detached.
    struct Answer {
        const AEffect* effect = nullptr;
        HostTransport* transport = nullptr;
        unsigned version = 0;
    };
    thread_local Answer last;
    // Read before taking the lock: if an attach lands after this load, the answer is stored with
    // the older version, so the next call looks it up again.
    const unsigned version = transportsVersion.load(std::memory_order_acquire);
    if (last.transport != nullptr && last.effect == effect && last.version == version)
        return *last.transport;

    std::lock_guard<std::mutex> guard(transportsMutex);
    // Effects with no entry, null included, get the shared transport.
    HostTransport* found = &transport;
    for (const auto& entry : transports) {
        if (entry.first == effect)
            found = entry.second;
    }
    last = Answer{effect, found, version};
    return *found;
}

void HostTransport::set(double rate, double tempo, int numerator, int denominator)
{
    timeInfo.sampleRate = rate;
    timeInfo.tempo = tempo;
    timeInfo.timeSigNumerator = numerator;
    timeInfo.timeSigDenominator = denominator;
}

// Example: at 48000 Hz, samplePos 96000 is 2 s; at tempo 120 that is ppqPos 4; in 3/4 there are 3
// quarters per bar, so barStartPos is 3.
void HostTransport::setPosition(double samplePos, bool playing)
{
    timeInfo.samplePos = samplePos;
    // A rate of zero or below leaves the time at 0 instead of dividing by it.
    const double seconds = timeInfo.sampleRate > 0 ? samplePos / timeInfo.sampleRate : 0.0;
    timeInfo.nanoSeconds = seconds * kNanosPerSecond;
    timeInfo.ppqPos = seconds * timeInfo.tempo / 60.0;
    // Quarters per bar are numerator * 4 / denominator, so 6/8 gives 3; with no denominator set
    // the bar is 4 quarters.
    const double quartersPerBar =
        timeInfo.timeSigDenominator > 0 ? timeInfo.timeSigNumerator * 4.0 / timeInfo.timeSigDenominator : 4.0;
    timeInfo.barStartPos = std::floor(timeInfo.ppqPos / quartersPerBar) * quartersPerBar;
    // Flags are rebuilt on every call, so a call with playing false clears kVstTransportPlaying.
    timeInfo.flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (playing)
        timeInfo.flags |= kVstTransportPlaying;
}

// Each line is written under the lock and flushed, so lines from parallel render threads don't
// interleave and reach the file at once.
void HostCallback::logCall(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt)
{
    if (log == nullptr)
        return;
    std::lock_guard<std::mutex> guard(logMutex);
    std::fprintf(log, "host: %s index=%d value=%lld opt=%g\n", hostOpcodeName(opcode), static_cast<int>(index),
                 static_cast<long long>(value), static_cast<double>(opt));
    std::fflush(log);
}

void HostCallback::logText(const std::string& line)
{
    if (log == nullptr)
        return;
    std::lock_guard<std::mutex> guard(logMutex);
    std::fprintf(log, "%s\n", line.c_str());
    std::fflush(log);
}

// midiEventsOut adds every entry counted by numEvents, null and non-MIDI ones included. Only MIDI
// events update the last-event fields, so after a list they hold its last MIDI event. Bytes pack
// first byte lowest: 0x90, 0x3C, 0x64 give 0x643C90.
void HostCallback::noteEventsOut(const VstEvents& events)
{
    midiEventsOut += events.numEvents;
    for (VstInt32 i = 0; i < events.numEvents; ++i) {
        const VstEvent* event = events.events[i];
        if (event == nullptr || event->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        std::uint32_t bytes = 0;
        for (int b = 0; b < 3; ++b)
            bytes |= static_cast<std::uint32_t>(static_cast<unsigned char>(midi->midiData[b])) << (8 * b);
        lastMidiOutSize = midi->byteSize;
        lastMidiOutBytes = bytes;
    }
}

VstIntPtr HostCallback::answerCanDo(const char* text) const
{
    if (text == nullptr)
        return 0;
    for (const char* known : kHostCanDo) {
        if (std::strcmp(known, text) == 0)
            return 1;
    }
    return 0;
}

// The call is logged before the switch, so every opcode appears in the log, including those
// answered with 0.
VstIntPtr HostCallback::answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    logCall(opcode, index, value, opt);
    switch (opcode) {
    case audioMasterVersion:
        return versionAnswer;
    case audioMasterAutomate:
        ++automateCalls;
        return 0;
    case audioMasterWantMidi:
        return 1;
    case audioMasterGetTime:
        // Returns the address of the chosen transport's time info, valid while that transport
        // exists; 0 tells the plug-in there is no time info.
        return timeInfoAvailable ? reinterpret_cast<VstIntPtr>(transportOf(effect).info()) : 0;
    case audioMasterProcessEvents:
        if (ptr != nullptr)
            noteEventsOut(*static_cast<VstEvents*>(ptr));
        return 1;
    case audioMasterGetSampleRate:
        // Truncated to an integer, so a rate of 44100.5 reads as 44100.
        return static_cast<VstIntPtr>(transportOf(effect).sampleRate());
    case audioMasterGetBlockSize:
        return blockSize;
    case audioMasterGetCurrentProcessLevel:
        return processLevel;
    case audioMasterGetVendorString:
        copyText(ptr, vendor, kVstMaxVendorStrLen);
        return 1;
    case audioMasterGetProductString:
        copyText(ptr, product, kVstMaxProductStrLen);
        return 1;
    case audioMasterGetVendorVersion:
        return vendorVersion;
    case audioMasterCanDo:
        return answerCanDo(static_cast<const char*>(ptr));
    case audioMasterGetLanguage:
        return kLanguageEnglish;
    case audioMasterUpdateDisplay:
        return 1;
    case audioMasterBeginEdit:
    // Begin and end share one counter, so a complete edit gesture adds 2.
    case audioMasterEndEdit:
        ++editCalls;
        return 1;
    // Opcodes not listed here, idle and window sizing among them, answer 0.
    default:
        return 0;
    }
}
