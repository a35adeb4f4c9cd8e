// SysGloBase_c: a settings module whose one set lives in the registry as a
// section blob (hex text under its value name) rather than in the state
// chunk. Loaded lazily; every change rewrites the whole blob.
#pragma once

#include <string>

#include "framework/Part.h"

class SysGloBase_c : public Part_c {
public:
    // The registry value is named name + suffix.
    SysGloBase_c(const std::string& name, const std::string& suffix);

    // Reads the blob into set 0 once; the module counts as loaded afterwards
    // in every case. True when bytes were read (or already loaded).
    virtual bool load();
    virtual bool isLoaded() const { return loaded; }
    // Writes set 0 as the blob; false when the registry write failed.
    virtual bool save();
    // Loads when needed, tells the host, then saves.
    bool paraChanged(int set, int para) override;

    const std::string& getValueName() const { return valueName; }

protected:
    bool loaded = false;
    std::string valueName;
};
