// The product's factory: the library's entry creates one Morva_c per instance.
#include <new>

#include "plugin/product/Morva.h"
#include "plugin/vst/PluginEntry.h"

AudioEffect* createEffectInstance(vst::audioMasterCallback audioMaster)
{
    return new (std::nothrow) Morva_c(audioMaster);
}
