// The editor tests' fixture: test products (EditorTestSynth) on the
// in-process test host, each owning its TestEditor (the effect deletes its
// editor), opened windowless or in a host window; settings values removed
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorTestSynth.h"
#include "plugin/synth/SynthTestHost.h"

namespace editortest {

class EditorTest : public ::testing::Test {
protected:
    void TearDown() override;

    // An opened product with a (closed) editor.
    EditorTestSynth& makeSynth();
    TestEditor& makeEditor(EditorTestSynth& synth, bool zoomEnabled = true, int slots = kSlotCount);
    // A product with its editor opened windowless (or in `window`).
    TestEditor& openEditor(void* window = nullptr);
    // Host calls of one opcode, oldest first.
    std::vector<synthtest::HostCallRecord> hostCalls(vst::VstInt32 opcode);
    // The parameter's value as an integer of the module.
    int paraValue(EditorTestSynth& synth, int slot) { return synth.getParaValue(slot); }

    synthtest::SynthTestHost host;
    std::vector<std::unique_ptr<EditorTestSynth>> synths;

private:
    std::vector<std::string> productNames;
};

} // namespace editortest
