// The product's factory. Until the synthesizer exists the shell plays an
// effect with its defaults that outputs silence.
#include <cstring>
#include <new>

#include "plugin/vst/AudioEffectX.h"
#include "plugin/vst/PluginEntry.h"

namespace {

class SilentEffect : public AudioEffectX {
public:
    explicit SilentEffect(vst::audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 0, 0) {}

    void processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) override
    {
        if (outputs == nullptr || sampleFrames <= 0)
            return;
        for (VstInt32 channel = 0; channel < cEffect.numOutputs; ++channel) {
            if (outputs[channel] != nullptr)
                std::memset(outputs[channel], 0, sizeof(float) * static_cast<std::size_t>(sampleFrames));
        }
    }
};

}  // namespace

AudioEffect* createEffectInstance(vst::audioMasterCallback audioMaster)
{
    return new (std::nothrow) SilentEffect(audioMaster);
}
