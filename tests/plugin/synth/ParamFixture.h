// The fixture of the host-parameter and MIDI tests: ParamSynth instances on
// the in-process test host, started as a host starts them, with their
// settings values removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ParamSynth.h"
#include "SynthTestHost.h"

namespace paramtest {

class ParamTest : public ::testing::Test {
protected:
    void TearDown() override;

    // An opened instance; started: sample rate, block size and mains on as well.
    ParamSynth& make(int instruments = 1, bool started = true,
                     vst::audioMasterCallback callback = &synthtest::SynthTestHost::callback);
    // One block of `frames` frames into scratch buffers.
    void render(ParamSynth& synth, int frames = 256);
    // Host events for the next block: status, data 1, data 2 at a frame.
    void send(ParamSynth& synth, std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int frame = 0);
    // The idle queue's records, oldest first (the queue is emptied).
    static std::vector<CmdRecord> takeIdle(Synth& synth);
    static std::vector<CmdRecord> takeProcess(Synth& synth);
    static bool hasCode(const std::vector<CmdRecord>& records, int code);
    // The test thread gives up an instance's user-interface lock: it plays
    // the host's audio thread while another thread does user-interface work.
    void releaseUserInterface(const ParamSynth& synth);

    synthtest::SynthTestHost host;
    std::vector<std::unique_ptr<ParamSynth>> instances;
    // The test acts as the host's user-interface thread and calls the core
    // directly: it holds each instance's user-interface lock throughout, so
    // that the timer's service thread drains nothing behind its back.
    std::vector<std::unique_ptr<Synth::UserInterfaceScope>> userInterfaces;

private:
    std::vector<std::string> names;
    std::vector<float> left = std::vector<float>(4096);
    std::vector<float> right = std::vector<float>(4096);
};

} // namespace paramtest
