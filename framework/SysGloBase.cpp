/*
 * Keeps set 0 in a registry hex blob. load reads it once and records the bytes as stored, save
 * writes only when the current bytes differ, and paraChanged either saves at once or flags the
 * change for savePendingChange.
 */
#include "framework/SysGloBase.h"

#include "foundation/Registry.h"
#include "framework/SectionBlob.h"

SysGloBase_c::SysGloBase_c(const std::string& name, const std::string& suffix) : valueName(name + suffix) {}

SysGloBase_c::~SysGloBase_c()
{
    savePendingChange();
}

bool SysGloBase_c::load()
{
    if (paras == nullptr)
        return false;
    if (loaded)
        return true;
    const bool read = loadSectionBlob(*paras, 0, valueName);
    // Without a stored blob the defaults stand for it: they are written with
    // the first change.
    stored = writeSection(*paras, 0);
    loaded = true;
    return read;
}

bool SysGloBase_c::save()
{
    if (paras == nullptr)
        return false;
    loaded = true;
    std::vector<unsigned char> section = writeSection(*paras, 0);
    if (section.empty())
        return false;
    if (section == stored)
        return true;
    if (!writeRegHex(valueName, section.data(), static_cast<int>(section.size())))
        return false;
    stored = std::move(section);
    return true;
}

bool SysGloBase_c::paraChanged(int set, int para)
{
    // Read once, so the load, the save and the flag below all follow the same mode even if it is
    // switched meanwhile.
    const bool deferred = deferSaves.load();
    if (!loaded && !deferred)
        load();
    const bool result = Part_c::paraChanged(set, para);
    if (deferred)
        changePending.store(true);
    else
        save();
    return result;
}

bool SysGloBase_c::savePendingChange()
{
    // exchange clears the flag in the same step that reads it, so one change is saved once.
    if (!changePending.exchange(false))
        return true;
    if (!loaded)
        load();
    return save();
}
