/*
 * Plays the host's audio thread. midi and automate queue items into fixed arrays, and block hands
 * the plug-in the parameter changes, then the events, then processReplacing, all inside one
 * AudioThreadProbe scope, so only plug-in work in that span is counted. The queues empty after
 * each block, and the output can be appended to left and right.
 */
#include "AudioSide.h"

#include <algorithm>
#include <cmath>

#include "support/AudioThreadProbe.h"

namespace morvatest {

AudioSide::AudioSide(vst::AEffect* effect, bool keepOutput) : effect(effect), keep(keepOutput)
{
    // Each list slot is pointed once at its own fixed VstMidiEvent, so block only has to set
    // numEvents.
    for (int i = 0; i < kMaxEvents; ++i)
        list.events[i] = reinterpret_cast<vst::VstEvent*>(&events[i]);
}

void AudioSide::midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int frame)
{
    // Events past kMaxEvents (16) are dropped without notice, just as automation past
    // kMaxAutomation (8) is.
    if (eventCount < kMaxEvents)
        events[eventCount++] = makeMidiEvent(status, data1, data2, frame);
}

void AudioSide::automate(int index, float value)
{
    if (automationCount < kMaxAutomation)
        automation[automationCount++] = {index, value};
}

void AudioSide::setFrames(int n)
{
    // For example, 0 becomes 1 and 100 becomes 64.
    frames = std::clamp(n, 1, kAudioFrames);
}

bool AudioSide::block()
{
    float* outputs[2] = {outL, outR};
    {
        AudioThreadProbe::Scope probe;
        for (int i = 0; i < automationCount; ++i)
            effect->setParameter(effect, automation[i].index, automation[i].value);
        // effProcessEvents is skipped entirely when nothing was queued.
        if (eventCount > 0) {
            list.numEvents = eventCount;
            effect->dispatcher(effect, vst::effProcessEvents, 0, 0, &list, 0.0f);
        }
        effect->processReplacing(effect, nullptr, outputs, frames);
    }
    // The queues are reset after the scope, so each queued item applies to exactly one block.
    automationCount = eventCount = 0;
    if (keep) {
        left.insert(left.end(), outL, outL + frames);
        right.insert(right.end(), outR, outR + frames);
    }
    // Only this block's frames are checked, and only after they were kept, so a non-finite block
    // is still recorded.
    for (int i = 0; i < frames; ++i) {
        if (!std::isfinite(outL[i]) || !std::isfinite(outR[i]))
            return false;
    }
    return true;
}

float AudioSide::lastPeak() const
{
    // Before any block the buffers are zero, so the peak is 0.
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
    return peak;
}

void expectTheAudioThreadNeitherAllocatedNorWaited()
{
    EXPECT_EQ(AudioThreadProbe::allocations(), 0u);
    EXPECT_EQ(AudioThreadProbe::waits(), 0u) << "a lock, a condition or a sleep on the audio thread";
    EXPECT_EQ(AudioThreadProbe::fileOpens(), 0u);
}

std::vector<unsigned char> chunkOf(vst::AEffect* effect, bool program)
{
    void* data = nullptr;
    // Index 1 asks for the program chunk and 0 for the bank; a null pointer or a size of 0 or
    // below gives an empty vector.
    const auto size = effect->dispatcher(effect, vst::effGetChunk, program ? 1 : 0, 0, &data, 0.0f);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size > 0 && bytes != nullptr ? std::vector<unsigned char>(bytes, bytes + size)
                                        : std::vector<unsigned char>();
}

} // namespace morvatest
