// The state test plug-in library's product: StateSynth, so that the test
// host can save and restore its chunks and preset files through a real
// library entry.
#include <new>

#include "StateSynth.h"
#include "plugin/vst/PluginEntry.h"

AudioEffect* createEffectInstance(vst::audioMasterCallback audioMaster)
{
    static const std::string kProductName = "MorvaStateSynth";
    return new (std::nothrow) statetest::StateSynth(audioMaster, statetest::stateConfig(kProductName));
}
