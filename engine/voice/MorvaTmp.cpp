#include "engine/voice/MorvaTmp.h"

#include "framework/ParaSet.h"
#include "framework/ParaSpec.h"

namespace {
constexpr ParaSpec kSpecs[] = {
    versionSpec(),
    numericSpec("GUI Edit Page", "", 0, 3, 0, 0),
    onOffSpec("Setup Visible", 0),
    onOffSpec("Bank Selector Visible", 0),
    onOffSpec("Sound Selector Visible", 0),
    onOffSpec("Bank shown is current Bank", 0),
    numericSpec("Load Page Title", "", 0, 1, 0, 0),
    onOffSpec("Prev Preset Enabled", 1),
    onOffSpec("Next Preset Enabled", 1),
};
static_assert(sizeof(kSpecs) / sizeof(kSpecs[0]) == MorvaTmp_c::kParaCount);
} // namespace

void MorvaTmp_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (!createParas(classSet, sets, kParaCount))
        return;
    defineParaSpecs(*paras, kSpecs, kParaCount);
    paras->copyFirstSet();
}
