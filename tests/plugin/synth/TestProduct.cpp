// The test plug-in library's product: TestSynth, so that the test host can
// drive the plug-in core through a real library entry.
#include <new>

#include "TestSynth.h"
#include "plugin/vst/PluginEntry.h"

AudioEffect* createEffectInstance(vst::audioMasterCallback audioMaster)
{
    static const std::string kProductName = "MorvaTestSynth";
    return new (std::nothrow) synthtest::TestSynth(audioMaster, synthtest::testConfig(kProductName));
}
