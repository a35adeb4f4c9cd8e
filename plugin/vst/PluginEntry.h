// What the exported entry needs: the product's factory and the export macro.
#pragma once

#include "plugin/vst/AudioEffect.h"

#if defined(_WIN32)
// Exported through the .def file, which link-time optimisation does not
// see: without the attribute it takes the entry for internal and the DLL's
// export table points nowhere.
#define MORVA_EXPORT __attribute__((externally_visible))
#else
#define MORVA_EXPORT __attribute__((visibility("default")))
#endif

// Creates the product's effect object; null when it cannot be built.
// Defined by the product layer.
AudioEffect* createEffectInstance(vst::audioMasterCallback audioMaster);

// The entry's logic: asks the host's VST version (null when it answers 0)
// and returns the new effect's record, or null.
vst::AEffect* createPluginInstance(vst::audioMasterCallback audioMaster);
