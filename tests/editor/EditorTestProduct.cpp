// The editor test plug-in library: the editor tests' product with its test
// editor, so that the test host can open the editor as a host does.
#include <new>

#include "EditorTestSynth.h"
#include "plugin/vst/PluginEntry.h"

AudioEffect* createEffectInstance(vst::audioMasterCallback audioMaster)
{
    auto* synth = new (std::nothrow) editortest::EditorTestSynth(audioMaster, "MorvaEditorTestPlugin");
    if (synth)
        new (std::nothrow) editortest::TestEditor(synth); // the effect owns it
    return synth;
}
