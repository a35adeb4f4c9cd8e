/*
 * Turns rows of ParaSpec data into parameter definitions on row 0 of a set, handing each row to
 * the initialiser for its kind. notifyOwnChange is the step that follows when a module has already
 * written one of its own parameters: it tells the host about the change.
 */
#include "framework/ParaSpec.h"

#include "framework/ParaSet.h"
#include "framework/Part.h"

namespace {

void defineOne(Parameter_c& p, const ParaSpec& s)
{
    switch (s.kind) {
    case ParaSpec::kNumeric:
        // Spec rows always give a linear curve (0) and keep the default display cut.
        p.initNumeric(s.name, s.unit, 0.0f, s.min, s.max, s.format, s.def);
        break;
    case ParaSpec::kOnOff:
        p.initOnOff(s.name, s.def);
        break;
    case ParaSpec::kList:
        p.initList(s.name, s.unit, s.min, s.max, s.format, s.def, s.list, s.secondNames);
        break;
    case ParaSpec::kText:
        // For the text kind the spec's list field carries the default text.
        p.initText(s.name, s.fileNameOnly, s.noExtension, s.list);
        break;
    case ParaSpec::kString:
        p.initString(s.name, s.fileNameOnly, s.noExtension);
        break;
    case ParaSpec::kChannel:
        p.initChannel(s.name, s.min, s.max, s.def);
        break;
    case ParaSpec::kKey:
        p.initKey(s.name, s.min, s.max, s.format, s.def);
        break;
    case ParaSpec::kDb:
        p.initDb(s.name, s.min, s.max, s.def, s.extraStep);
        break;
    case ParaSpec::kArray:
        p.initArray(s.name, s.format);
        break;
    }
}

} // namespace

void defineParaSpecs(ParaSet_c& set, const ParaSpec* specs, int count, int first)
{
    // Spec i goes to column first + i of row 0; when getPara gives null for a column, that spec is
    // skipped.
    for (int i = 0; i < count; ++i)
        if (Parameter_c* p = set.getPara(0, first + i))
            defineOne(*p, specs[i]);
}

void notifyOwnChange(Part_c& part, int set, int para)
{
    ModuleHost_i* host = part.getSynth();
    // Without a host, or before the part is ready, nothing is sent; the value already set stays as
    // it is.
    if (host == nullptr || !part.isReady())
        return;
    host->redrawModulePara(&part, set, para);
    host->notifyParaChange(Part_c::kUpdateParaChanged, set, &part, para);
}
