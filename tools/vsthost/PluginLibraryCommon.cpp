/*
 * Unloads on destruction, and preferredEntry falls back to "main" only when "VSTPluginMain" is
 * absent.
 */
#include "PluginLibrary.h"

PluginLibrary::~PluginLibrary()
{
    unload();
}

PluginEntryProc PluginLibrary::preferredEntry() const
{
    if (PluginEntryProc proc = entry("VSTPluginMain"))
        return proc;
    return entry("main");
}
