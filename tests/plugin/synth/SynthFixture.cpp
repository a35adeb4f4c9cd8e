/*
 * Drives a TestSynth the way a host does. An Instance creates the synth, keeps its AEffect record
 * and sends every request through the record's dispatcher; start uses the open, sample-rate,
 * block-size and mains-on sequence, render calls processReplacing with two-channel HostBuffers,
 * and notes arrive as one-event lists. close ends the user-interface scope, sends effClose and
 * forgets both pointers, so later dispatches return 0 and a second close does nothing. SynthTest
 * hands out unique product names and deletes their settings values after each test.
 */
#include "SynthFixture.h"

#include <algorithm>
#include <cmath>

#include "support/ProductNames.h"

using namespace vst;

namespace synthtest {

float HostBuffers::peak() const
{
    float p = 0.0f;
    for (const std::vector<float>* channel : {&left, &right}) {
        for (float s : *channel)
            p = std::max(p, std::fabs(s));
    }
    return p;
}

bool HostBuffers::all(float value) const
{
    auto same = [value](float s) { return s == value; };
    return std::all_of(left.begin(), left.end(), same) && std::all_of(right.begin(), right.end(), same);
}

Instance::Instance(const std::string& productName, int instruments)
    : object(new TestSynth(&SynthTestHost::callback, testConfig(productName, instruments))),
      record(object->getAeffect())
{
    userInterface.emplace(*object);
}

Instance::~Instance()
{
    close();
}

VstIntPtr Instance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return record != nullptr ? record->dispatcher(record, opcode, index, value, ptr, opt) : 0;
}

void Instance::start(float rate, int block, bool withOpen)
{
    if (withOpen)
        dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(effSetBlockSize, 0, block);
    dispatch(effMainsChanged, 0, 1);
}

void Instance::render(HostBuffers& buffers, int frames)
{
    record->processReplacing(record, nullptr, buffers.channels(), frames);
}

void Instance::sendNote(int key, int velocity, int frame)
{
    // Zero-initialised, so every event field not set below is 0.
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof event;
    event.deltaFrames = frame;
    event.midiData[0] = static_cast<char>(velocity > 0 ? 0x90 : 0x80);
    event.midiData[1] = static_cast<char>(key);
    event.midiData[2] = static_cast<char>(velocity);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&event);
    dispatch(effProcessEvents, 0, 0, &list);
}

void Instance::close()
{
    if (record == nullptr)
        return;
    // The scope refers to the synth, so it ends before effClose deletes the synth.
    userInterface.reset();
    dispatch(effClose);
    record = nullptr;
    object = nullptr;
}

void SynthTest::TearDown()
{
    for (const std::string& name : names)
        deleteSettingsValues(name);
}

std::string SynthTest::productName(const char* suffix)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name is kept for TearDown; the test name plus the suffix keeps names distinct within one
    // test.
    names.push_back(uniqueProductName("MorvaSynthTest", (std::string(info->name()) + suffix).c_str()));
    return names.back();
}

} // namespace synthtest
