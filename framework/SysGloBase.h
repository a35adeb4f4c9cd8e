// SysGloBase_c: a settings module whose one set lives in the registry as a
// section blob (hex text under its value name) rather than in the state
// chunk. Loaded lazily. A change rewrites the blob only when its bytes
// differ from what the store holds; with deferred saves (the plug-in's
// choice) a change only marks the module, and the owner writes it from its
// user-interface thread (savePendingChange), never from the thread that
// made the change, which may be the audio thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "framework/Part.h"

class SysGloBase_c : public Part_c {
public:
    // The registry value is named name + suffix.
    SysGloBase_c(const std::string& name, const std::string& suffix);
    // Writes a change still pending.
    ~SysGloBase_c() override;

    // Reads the blob into set 0 once; the module counts as loaded afterwards
    // in every case. True when bytes were read (or already loaded).
    virtual bool load();
    virtual bool isLoaded() const { return loaded; }
    // Writes set 0 as the blob unless the store already holds these bytes;
    // false when the registry write failed.
    virtual bool save();
    // Loads when needed, tells the host, then saves (with deferred saves:
    // marks the change for savePendingChange).
    bool paraChanged(int set, int para) override;

    // Deferred saves on or off (off at construction).
    void setDeferredSaves(bool on) { deferSaves.store(on); }
    // Saves a change that paraChanged marked; false when that write failed.
    bool savePendingChange();

    const std::string& getValueName() const { return valueName; }

protected:
    bool loaded = false;
    std::string valueName;

private:
    // The bytes the store holds as far as this module knows: as loaded (in
    // this build's layout) or as last written.
    std::vector<unsigned char> stored;
    std::atomic<bool> deferSaves{false};
    std::atomic<bool> changePending{false};
};
