#include "framework/SysGloBase.h"

#include "framework/SectionBlob.h"

SysGloBase_c::SysGloBase_c(const std::string& name, const std::string& suffix) : valueName(name + suffix) {}

bool SysGloBase_c::load()
{
    if (paras == nullptr)
        return false;
    if (loaded)
        return true;
    const bool read = loadSectionBlob(*paras, 0, valueName);
    loaded = true;
    return read;
}

bool SysGloBase_c::save()
{
    if (paras == nullptr)
        return false;
    loaded = true;
    return saveSectionBlob(*paras, 0, valueName);
}

bool SysGloBase_c::paraChanged(int set, int para)
{
    if (!loaded)
        load();
    const bool result = Part_c::paraChanged(set, para);
    save();
    return result;
}
