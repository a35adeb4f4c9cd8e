/*
 * Opens one shared library at a time with dlopen and finds entry points by name with dlsym; load
 * drops any library already held first.
 */
#include "PluginLibrary.h"

#include <dlfcn.h>

bool PluginLibrary::load(const std::string& path)
{
    unload();
    // A relative name without a slash would be searched for on the library path.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        // dlerror may return null, so a fixed text keeps lastError non-empty.
        lastError = text != nullptr ? text : "dlopen failed";
        return false;
    }
    return true;
}

void PluginLibrary::unload()
{
    if (handle != nullptr)
        dlclose(handle);
    handle = nullptr;
}

PluginEntryProc PluginLibrary::entry(const char* name) const
{
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<PluginEntryProc>(dlsym(handle, name));
}
