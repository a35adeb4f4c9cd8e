// The binding table's storage and links (BindingTable.h), the change notices
// to a module's row, and the redraw requests. The editor takes a request
// from any thread and carries it out at its own idle; only inside a block
// (a MIDI controller's set, a reaction the block runs) does a request not
// reach the editor there: one idle command (91, whose execution the product
// follows with a full redraw) carries them over.
#include "plugin/synth/Synth.h"

bool Synth::allocateParaTables()
{
    return bindingTable.allocate(config.bindings);
}

void Synth::freeParaTables()
{
    bindingTable.free();
}

bool Synth::hasParaTables() const
{
    return bindingTable.hasLinks();
}

void Synth::resetLinks()
{
    bindingTable.resetLinks();
}

const std::int16_t* Synth::getParaLinks(int index) const
{
    return bindingTable.linksOf(index);
}

void Synth::linkPara(int from, int to)
{
    bindingTable.link(from, to);
}

void Synth::linkParaPair(int a, int b)
{
    linkPara(a, b);
    linkPara(b, a);
}

void Synth::linkParaTriple(int a, int b, int c)
{
    linkPara(a, b);
    linkPara(a, c);
    linkPara(b, a);
    linkPara(b, c);
    linkPara(c, a);
    linkPara(c, b);
}

void Synth::linkParaGroup(const int* list)
{
    if (list == nullptr)
        return;
    for (const int* from = list; *from >= 0; ++from) {
        for (const int* to = list; *to >= 0; ++to) {
            if (to != from)
                linkPara(*from, *to);
        }
    }
}

void Synth::linkSharedBindings(Part_c* module, int instanceCode, int para, int index)
{
    bindingTable.linkShared(module, instanceCode, para, index);
}

// ---- Change notices ----

void Synth::notifyParaChange(int code, int set, Part_c* part, int para)
{
    updateRow(code, set, part, para);
}

void Synth::updateRow(int code, int instance, Part_c* module, int para)
{
    if (module == nullptr)
        return;
    const ModuleRow* row = getModuleRow(findModuleRow(module));
    if (row == nullptr) {
        module->update(code, instance, para);
        return;
    }
    // A row of one module per instrument: only the instrument's own module
    // plays that set. Any other row (voices, globals) serves every instrument.
    const bool perInstrument = instrumentCount > 1 && row->count == instrumentCount;
    for (int i = 0; i < row->count; ++i) {
        Part_c* part = row->instances[static_cast<std::size_t>(i)];
        if (part != nullptr && (!perInstrument || i == instance))
            part->update(code, instance, para);
    }
}

// ---- Redraws ----

void Synth::deferRedraw()
{
    pushCmd(kCmdControllerTouched, -1, -1, nullptr, nullptr, kPushUnique);
}

void Synth::redrawPara(int index, int flag, bool withLinks)
{
    if (isRenderingHere()) {
        deferRedraw();
        return;
    }
    markEditorDirty(index, flag);
    const std::int16_t* links = withLinks ? getParaLinks(index) : nullptr;
    for (int i = 0; links != nullptr && i < kLinksPerBinding && !BindingTable::isListEnd(links[i]); ++i) {
        if (links[i] == BindingTable::kLinkAll)
            redrawAll();
        else
            markEditorDirty(links[i], flag);
    }
}

void Synth::redrawModulePara(Part_c* part, int set, int para)
{
    if (part == nullptr)
        return;
    const ParaSet_c* paraSet = part->getParaSet();
    for (int b = 0; b < getBindingCount(); ++b) {
        const EPAS_c& entry = *bindingTable.at(b);
        // Every module of a class shares the class's set: a voice's filter
        // stands for the filter binding made on the first voice's.
        const bool sameModule = entry.module == part || (paraSet != nullptr && entry.module != nullptr &&
                                                         entry.module->getParaSet() == paraSet);
        const bool sameInstance = entry.instance == set || (entry.instance == -1 && set == currentInstrument);
        if (sameModule && entry.para == para && sameInstance)
            redrawPara(b, kRedrawAtOnce, kWithLinks);
    }
}

void Synth::redrawAll()
{
    if (isRenderingHere()) {
        deferRedraw();
        return;
    }
    markEditorAllDirty();
}
