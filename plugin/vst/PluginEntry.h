// What the exported entry needs: the product's factory and the export macro.
#pragma once

#include "plugin/vst/AudioEffect.h"

#if defined(_WIN32)
#define MORVA_EXPORT  // exported through the .def file
#else
#define MORVA_EXPORT __attribute__((visibility("default")))
#endif

// Creates the product's effect object; null when it cannot be built.
// Defined by the product layer.
AudioEffect* createEffectInstance(vst::audioMasterCallback audioMaster);

// The entry's logic: asks the host's VST version (null when it answers 0)
// and returns the new effect's record, or null.
vst::AEffect* createPluginInstance(vst::audioMasterCallback audioMaster);
