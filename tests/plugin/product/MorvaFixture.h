// The product as a host drives it: a Morva_c (under a product name private to
// the test, so that its settings values stay apart) started through its
// AEffect record on the in-process test host, with host buffers, MIDI to send
// and the controller events it sends back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SynthTestHost.h"
#include "plugin/product/Morva.h"
#include "support/Watchdog.h"

namespace morvatest {

class TestMorva : public Morva_c {
public:
    TestMorva(vst::audioMasterCallback host, const std::string& productName);

    // Runs the hook first: inside every program load, after the voices stopped.
    void initPrgSound(int slot) override;

    using Morva_c::currentInstrument;
    std::function<void()> onInitPrgSound;
};

// One MIDI message as a host hands it over.
vst::VstMidiEvent makeMidiEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int frame = 0);

struct SentEvent {
    int byteSize;
    int deltaFrames;
    std::uint8_t bytes[3];
};

class MorvaTest : public ::testing::Test {
protected:
    static constexpr float kRate = 44100.0f;
    static constexpr int kBlock = 512;

    void SetUp() override;
    void TearDown() override;

    // Another instance of this test's product, opened and started as SetUp
    // starts the first; TearDown closes it.
    TestMorva* startInstance();
    // The same, closed by the caller (closeOwnInstance): for tests that make many in turn.
    TestMorva* startOwnInstance();
    void closeOwnInstance(TestMorva* instance);
    // The test acts as the host's user-interface thread and calls the core
    // directly too: it holds every instance's user-interface lock between its
    // calls, as if always inside a host call, so that the timer's service
    // thread drains nothing behind its back. Tests of that thread release it.
    void releaseUserInterface(const Synth* instance);
    // Effect opcodes through the record, as the host calls them.
    vst::VstIntPtr dispatch(vst::VstInt32 opcode, vst::VstInt32 index = 0, vst::VstIntPtr value = 0,
                            void* ptr = nullptr, float opt = 0.0f);
    // Events for the next block.
    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int frame = 0);
    // One block; the output of both channels appended to left and right;
    // then the host's idle call, unless withIdle is kWithoutIdle.
    static constexpr bool kWithoutIdle = false;
    void render(int frames = kBlock, bool withIdle = true);
    // Blocks until `frames` more frames are rendered.
    void renderFrames(int frames);
    std::string text(vst::VstInt32 opcode, vst::VstInt32 index);
    // Osc 1's wave source after a block and three sets of its first wave
    // (5, 9, 17) made while every spare table of it was being read: the
    // newest mix waits for a block to build it.
    WaveROM3C_c& leaveWaveMixWaiting();
    float get(int index) { return record->getParameter(record, index); }
    void set(int index, float value) { record->setParameter(record, index, value); }

    static std::vector<SentEvent> sent;
    synthtest::SynthTestHost host;
    TestMorva* synth = nullptr;
    vst::AEffect* record = nullptr;
    std::vector<float> left;
    std::vector<float> right;

private:
    static vst::VstIntPtr VSTCALLBACK callback(vst::AEffect* effect, vst::VstInt32 opcode, vst::VstInt32 index,
                                               vst::VstIntPtr value, void* ptr, float opt);
    // Many of these tests run the host's two threads: a deadlock fails the
    // test by name instead of hanging the run.
    std::unique_ptr<Watchdog> watchdog;
    std::string productName;
    std::vector<vst::AEffect*> others;
    std::map<const Synth*, std::unique_ptr<Synth::UserInterfaceScope>> userInterfaces;
    std::vector<vst::VstMidiEvent> pending;
    std::vector<float> blockLeft = std::vector<float>(8192);
    std::vector<float> blockRight = std::vector<float>(8192);
};

} // namespace morvatest
