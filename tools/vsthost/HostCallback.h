// The test host's side of the VST callback: answers the plug-in's host
// opcodes like a plain sequencer would, keeps the transport that time-info
// queries see, and logs every call when asked to.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plugin/vst/VstAbi.h"

// Sample rate, tempo, metre and position as a time-info query sees them.
class HostTransport {
public:
    void set(double sampleRate, double tempo, int numerator, int denominator);
    void setPosition(double samplePos, bool playing);
    double sampleRate() const { return timeInfo.sampleRate; }
    vst::VstTimeInfo* info() { return &timeInfo; }

private:
    vst::VstTimeInfo timeInfo{};
};

class HostCallback {
public:
    static HostCallback& instance();
    static vst::VstIntPtr VSTCALLBACK callback(vst::AEffect* effect, vst::VstInt32 opcode, vst::VstInt32 index,
                                               vst::VstIntPtr value, void* ptr, float opt);

    // Configuration, set before the plug-in is created.
    vst::VstInt32 versionAnswer = vst::kVstVersion;
    std::string vendor = "Morva Project";
    std::string product = "vsthost";
    vst::VstInt32 vendorVersion = 1000;
    bool timeInfoAvailable = true;
    void setLog(std::FILE* file) { log = file; }
    // Writes one line to the log, when there is one (the plug-in side's calls).
    void logText(const std::string& line);

    // The transport of the commands that drive one instance on one thread,
    // advanced by the renderer once per block.
    void setTransport(double sampleRate, double tempo, int numerator, int denominator);
    void setPosition(double samplePos, bool playing);
    void setProcessLevel(vst::VstInt32 level) { processLevel = level; }
    void setBlockSize(vst::VstInt32 frames) { blockSize = frames; }
    double sampleRate() const { return transport.sampleRate(); }
    // An instance with a transport of its own (instances rendered on
    // parallel threads each keep theirs); null detaches.
    void attachTransport(const vst::AEffect* effect, HostTransport* own);

    std::atomic<int> midiEventsOut{0};
    // The last MIDI event the plug-in sent: its byte size and its three bytes
    // (first byte lowest).
    std::atomic<int> lastMidiOutSize{0};
    std::atomic<std::uint32_t> lastMidiOutBytes{0};
    std::atomic<int> automateCalls{0};
    std::atomic<int> editCalls{0};

private:
    vst::VstIntPtr answer(vst::AEffect* effect, vst::VstInt32 opcode, vst::VstInt32 index, vst::VstIntPtr value,
                          void* ptr, float opt);
    vst::VstIntPtr answerCanDo(const char* text) const;
    void noteEventsOut(const vst::VstEvents& events);
    void logCall(vst::VstInt32 opcode, vst::VstInt32 index, vst::VstIntPtr value, float opt);
    HostTransport& transportOf(const vst::AEffect* effect);

    std::FILE* log = nullptr;
    std::mutex logMutex;
    HostTransport transport;
    std::mutex transportsMutex;
    std::vector<std::pair<const vst::AEffect*, HostTransport*>> transports;
    // Counts attachments, so that a thread's remembered answer can tell it is stale.
    std::atomic<unsigned> transportsVersion{0};
    std::atomic<vst::VstInt32> processLevel{1};
    std::atomic<vst::VstInt32> blockSize{512};
};

// The published name of a host opcode, for logs.
const char* hostOpcodeName(vst::VstInt32 opcode);
