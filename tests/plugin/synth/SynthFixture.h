// Shared pieces of the plug-in core's tests: an instance driven through its
// AEffect record as a host drives it, and host-side audio buffers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SynthTestHost.h"
#include "TestSynth.h"

namespace synthtest {

// Two channels of host buffers.
struct HostBuffers {
    explicit HostBuffers(int frames, float fill = 0.0f)
        : left(static_cast<std::size_t>(frames), fill), right(static_cast<std::size_t>(frames), fill)
    {
    }
    float** channels()
    {
        pointers[0] = left.data();
        pointers[1] = right.data();
        return pointers;
    }
    void fill(float value)
    {
        std::fill(left.begin(), left.end(), value);
        std::fill(right.begin(), right.end(), value);
    }
    // Largest magnitude over both channels.
    float peak() const;
    // True when every sample of both channels equals value exactly.
    bool all(float value) const;

    std::vector<float> left;
    std::vector<float> right;
    float* pointers[2] = {nullptr, nullptr};
};

// One plug-in instance; the host's effClose ends it (and deletes it). The
// test acts as the host's user-interface thread and calls the core directly
// too: it holds the instance's user-interface lock between its calls, as if
// always inside a host call, so that the timer's service thread drains
// nothing behind its back. Tests of that thread release it.
class Instance {
public:
    explicit Instance(const std::string& productName, int instruments = 1);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    vst::VstIntPtr dispatch(vst::VstInt32 opcode, vst::VstInt32 index = 0, vst::VstIntPtr value = 0,
                            void* ptr = nullptr, float opt = 0.0f);
    // open, sample rate, block size, mains on (as a host starts a plug-in).
    void start(float rate = 44100.0f, int block = 256, bool withOpen = true);
    void render(HostBuffers& buffers, int frames);
    // A note-on (or off with velocity 0) at a frame of the next block.
    void sendNote(int key, int velocity, int frame = 0);
    // effClose through the record; the instance is gone afterwards.
    void close();
    // From now on the idle work may run on the timer's own thread.
    void releaseUserInterface() { userInterface.reset(); }

    TestSynth& synth() { return *object; }
    vst::AEffect* effect() { return record; }
    bool closed() const { return object == nullptr; }

private:
    TestSynth* object = nullptr;
    vst::AEffect* record = nullptr;
    std::optional<Synth::UserInterfaceScope> userInterface;
};

// Settings values of the test products are removed after each test.
class SynthTest : public ::testing::Test {
protected:
    void TearDown() override;
    // A product name private to this process and test.
    std::string productName(const char* suffix = "");

    SynthTestHost host;

private:
    std::vector<std::string> names;
};

} // namespace synthtest
