// A plug-in library loaded into the test host and its entry function.
#pragma once

#include <string>

#include "plugin/vst/VstAbi.h"

using PluginEntryProc = vst::AEffect*(VSTCALLBACK*)(vst::audioMasterCallback);

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loads the library at a UTF-8 path; false with error() set on failure.
    bool load(const std::string& path);
    void unload();
    // The entry under the given exported name, or null.
    PluginEntryProc entry(const char* name) const;
    // The entry hosts use: "VSTPluginMain", else "main".
    PluginEntryProc preferredEntry() const;
    const std::string& error() const { return lastError; }

private:
    void* handle = nullptr;
    std::string lastError;
};
