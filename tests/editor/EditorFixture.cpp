/*
 * Implements the editor-test fixture. makeSynth builds a product on the test host's callback,
 * keeps its product name and opens it. makeEditor attaches a new editor that the product then
 * owns. openEditor chains the two, opens the editor, runs the first idle and then clears the
 * refresh record and the host log, so each test sees only its own calls. TearDown destroys the
 * products before deleting their settings values.
 */
#include "EditorFixture.h"

#include "foundation/Registry.h"

namespace editortest {

void EditorTest::TearDown()
{
    // Destroying the products first closes them before their settings values are deleted.
    synths.clear();
    for (const std::string& name : productNames) {
        for (const char* suffix : {"SysGlo", "_SPP", "ECS2"})
            deleteRegValue(name + suffix);
    }
}

EditorTestSynth& EditorTest::makeSynth()
{
    synths.push_back(std::make_unique<EditorTestSynth>(&synthtest::SynthTestHost::callback));
    EditorTestSynth& synth = *synths.back();
    productNames.push_back(synth.getProductName());
    synth.open();
    return synth;
}

TestEditor& EditorTest::makeEditor(EditorTestSynth& synth, bool zoomEnabled, int slots)
{
    // The effect takes the editor over (AEffGUIEditor registers itself).
    return *new TestEditor(&synth, zoomEnabled, slots);
}

TestEditor& EditorTest::openEditor(void* window)
{
    TestEditor& editor = makeEditor(makeSynth());
    EXPECT_TRUE(editor.open(window));
    editor.idle(); // the full refresh that opening asks for
    // Clearing here is what lets a test expect exactly one begin-edit for its own drag.
    editor.refreshed.clear();
    host.clearCalls();
    return editor;
}

std::vector<synthtest::HostCallRecord> EditorTest::hostCalls(vst::VstInt32 opcode)
{
    return host.callsOf(opcode);
}

} // namespace editortest
