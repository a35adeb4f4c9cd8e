/*
 * Turns a table of ParaRow descriptions into initialised parameters. defineParaColumns hands each
 * row to the Parameter_c init call for its kind on row 0 of the set, and marks the column's shared
 * descriptor when the row asks for an infinite maximum. defineParaRows then spreads row 0 to every
 * other set.
 */
#include "framework/ParaRows.h"

#include "framework/ParaSet.h"

namespace {

// An undefined row leaves the parameter as the set built it; each other kind passes only the row
// fields that kind uses.
void defineOne(Parameter_c& p, const ParaRow& r)
{
    switch (r.kind) {
    case ParaRow::kUndefined:
        break;
    case ParaRow::kNumeric:
        p.initNumeric(r.name, r.unit, r.curve, r.min, r.max, r.format, r.def, r.displayCut);
        break;
    case ParaRow::kOnOff:
        p.initOnOff(r.name, r.def);
        break;
    case ParaRow::kList:
        p.initList(r.name, r.unit, r.min, r.max, r.format, r.def, r.list, r.secondNames);
        break;
    case ParaRow::kText:
        p.initText(r.name, r.fileNameOnly, r.noExtension, r.list);
        break;
    case ParaRow::kString:
        p.initString(r.name, r.fileNameOnly, r.noExtension);
        break;
    case ParaRow::kChannel:
        p.initChannel(r.name, r.min, r.max, r.def);
        break;
    case ParaRow::kKey:
        p.initKey(r.name, r.min, r.max, r.format, r.def);
        break;
    case ParaRow::kDb:
        p.initDb(r.name, r.min, r.max, r.def, r.extraStep);
        break;
    case ParaRow::kArray:
        p.initArray(r.name, r.format);
        break;
    }
}

} // namespace

void defineParaColumns(ParaSet_c& set, const ParaRow* rows, int count, int first)
{
    for (int i = 0; i < count; ++i) {
        Parameter_c* p = set.getPara(0, first + i);
        // getPara gives null for a column past the set's columns, so a table longer than the set
        // has its extra rows skipped instead of written outside.
        if (!p)
            continue;
        defineOne(*p, rows[i]);
        ParaDesc_c* desc = set.getDesc(first + i);
        // The flag goes on the column's descriptor, which the header describes as shared by every
        // set, so it is set once here and not per row.
        if (rows[i].maxInfinite && desc)
            desc->flags |= kParaMaxInfinite;
    }
}

void defineParaRows(ParaSet_c& set, const ParaRow* rows, int count)
{
    // The copy must follow the definitions, because copyFirstSet copies row 0 as it stands at that
    // moment.
    defineParaColumns(set, rows, count);
    set.copyFirstSet();
}
