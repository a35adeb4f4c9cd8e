/*
 * Rejects a null host callback or a host reporting VST version 0, else returns the factory-built
 * effect's record or null.
 */
#include "plugin/vst/PluginEntry.h"

using namespace vst;

AEffect* createPluginInstance(audioMasterCallback audioMaster)
{
    if (audioMaster == nullptr)
        return nullptr;
    // No effect record exists yet, so the version query passes null.
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect != nullptr ? effect->getAeffect() : nullptr;
}
