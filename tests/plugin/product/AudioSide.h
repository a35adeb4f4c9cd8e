// The host's audio thread as the threaded product tests drive it: automation
// and MIDI handed over before each block, then the block, every call into the
// plug-in under the audio-thread probe; and the checks of what the probe saw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "MorvaFixture.h"

namespace morvatest {

constexpr int kAudioFrames = 64;

class AudioSide {
public:
    static constexpr int kMaxEvents = 16;
    static constexpr int kMaxAutomation = 8;
    static constexpr bool kKeepOutput = true;

    explicit AudioSide(vst::AEffect* effect, bool keepOutput = false);
    void midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int frame = 0);
    // setParameter before the next block, as hosts play automation.
    void automate(int index, float value);
    // The length of the blocks from the next one on (1..kAudioFrames; at
    // first kAudioFrames): hosts that vary it, down to a few frames.
    void setFrames(int n);
    // One block with what was handed over (the output kept when asked
    // for); false when an output sample is not finite.
    bool block();
    float lastPeak() const;

    std::vector<float> left;
    std::vector<float> right;

private:
    struct Automation {
        int index;
        float value;
    };
    // A host's event list with room for kMaxEvents (VstEvents ends in a
    // two-entry array that hosts extend).
    struct EventList {
        vst::VstInt32 numEvents = 0;
        vst::VstIntPtr reserved = 0;
        vst::VstEvent* events[kMaxEvents] = {};
    };
    static_assert(offsetof(EventList, events) == offsetof(vst::VstEvents, events));

    vst::AEffect* effect;
    bool keep;
    EventList list;
    vst::VstMidiEvent events[kMaxEvents] = {};
    int eventCount = 0;
    Automation automation[kMaxAutomation] = {};
    int automationCount = 0;
    int frames = kAudioFrames;
    float outL[kAudioFrames] = {};
    float outR[kAudioFrames] = {};
};

// The probe saw no allocation, no wait and no file opened since its reset.
void expectTheAudioThreadNeitherAllocatedNorWaited();

// The plug-in's state chunk (program or bank), copied; empty when none.
std::vector<unsigned char> chunkOf(vst::AEffect* effect, bool program);

} // namespace morvatest
