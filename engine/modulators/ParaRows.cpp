/*
 * Turns a ParaRow table into row 0 of a parameter set, one column per table entry, then copies row
 * 0 to the other rows.
 */
#include "engine/modulators/ParaRows.h"

#include "framework/ParaSet.h"

void defineParaRows(ParaSet_c& set, const ParaRow* rows, int count)
{
    for (int i = 0; i < count; ++i) {
        Parameter_c* p = set.getPara(0, i);
        // Columns the set lacks are skipped, so neither the init nor the infinite flag reaches
        // them.
        if (!p)
            continue;
        const ParaRow& r = rows[i];
        switch (r.kind) {
        case ParaRow::kNumeric:
            p->initNumeric(r.name, r.unit, r.curve, r.min, r.max, r.decimals, r.def, r.displayCut);
            break;
        case ParaRow::kOnOff:
            p->initOnOff(r.name, r.def);
            break;
        case ParaRow::kList:
            p->initList(r.name, r.unit, r.min, r.max, r.decimals, r.def, r.list);
            break;
        case ParaRow::kUndefined:
            break;
        }
        ParaDesc_c* desc = set.getDesc(i);
        if (r.maxInfinite && desc)
            desc->flags |= kParaMaxInfinite;
    }
    set.copyFirstSet();
}
