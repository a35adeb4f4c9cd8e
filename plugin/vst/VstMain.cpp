// The library's entry: the host calls it with its callback and receives the
// plug-in's AEffect record. Hosts look it up as "VSTPluginMain" (current) or
// "main" (older hosts); both names lead here.
#include "plugin/vst/PluginEntry.h"

using namespace vst;

extern "C" MORVA_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster)
{
    return createPluginInstance(audioMaster);
}

#if !defined(_WIN32)
// ELF alias under the old entry name; a C++ function cannot be called main.
extern "C" MORVA_EXPORT AEffect* morvaLegacyMain(audioMasterCallback) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
#endif
