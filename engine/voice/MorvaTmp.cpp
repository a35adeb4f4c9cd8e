/*
 * Defines the editor's view-state parameters from one row table, in the same order as MorvaTmp_c's
 * Para enum. The assert checks only the row count.
 */
#include "engine/voice/MorvaTmp.h"

#include "framework/ParaRows.h"
#include "framework/ParaSet.h"

namespace {
constexpr ParaRow kRows[] = {
    versionRow(),
    numericRow("GUI Edit Page", "", 0.0f, 0, 3, 0, 0),
    onOffRow("Setup Visible", 0),
    onOffRow("Bank Selector Visible", 0),
    onOffRow("Sound Selector Visible", 0),
    onOffRow("Bank shown is current Bank", 0),
    numericRow("Load Page Title", "", 0.0f, 0, 1, 0, 0),
    onOffRow("Prev Preset Enabled", 1),
    onOffRow("Next Preset Enabled", 1),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == MorvaTmp_c::kParaCount);
} // namespace

void MorvaTmp_c::defineParas(ParaSet_c*& classSet, int sets)
{
    // When another instance already created the class's set, the columns are already defined, so
    // nothing more is done.
    if (!createParas(classSet, sets, kParaCount))
        return;
    defineParaColumns(*paras, kRows, kParaCount);
    paras->copyFirstSet();
}
