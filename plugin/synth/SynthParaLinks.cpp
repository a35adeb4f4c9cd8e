// The binding table's storage, the links that make one edit redraw other
// host parameters, the change notices to a module's row, and the redraw
// requests. Redraws asked for while a MIDI controller sets a parameter on the
// audio thread never reach the editor there: one idle command (91, whose
// execution the product follows with a full redraw) carries them over.
#include <algorithm>
#include <new>

#include "plugin/synth/Synth.h"

namespace {
constexpr std::int16_t kLinkFree = -9999;
constexpr std::int16_t kLinkAll = -1;

bool isListEnd(std::int16_t entry)
{
    return entry < kLinkAll;
}
} // namespace

bool Synth::allocateParaTables()
{
    try {
        paraTable.assign(static_cast<std::size_t>(std::max(config.bindings, 0)), EPAS_c());
        paraLinks.assign(static_cast<std::size_t>(std::max(config.bindings, 0)) + 1, {});
    } catch (const std::bad_alloc&) {
        freeParaTables();
        return false;
    }
    resetLinks();
    return true;
}

void Synth::freeParaTables()
{
    std::vector<EPAS_c>().swap(paraTable);
    std::vector<std::array<std::int16_t, kLinksPerBinding>>().swap(paraLinks);
}

bool Synth::hasParaTables() const
{
    return !paraLinks.empty();
}

void Synth::resetLinks()
{
    for (auto& list : paraLinks)
        list.fill(kLinkFree);
}

const std::int16_t* Synth::getParaLinks(int index) const
{
    if (index < 0 || index >= getBindingCount())
        return nullptr;
    return paraLinks[static_cast<std::size_t>(index)].data();
}

void Synth::linkPara(int from, int to)
{
    // -1 links a binding to the whole editor.
    if (from < 0 || to < kLinkAll || from >= getBindingCount() || to >= getBindingCount())
        return;
    for (std::int16_t& entry : paraLinks[static_cast<std::size_t>(from)]) {
        if (isListEnd(entry)) {
            entry = static_cast<std::int16_t>(to);
            return;
        }
    }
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
    const int instance = instanceCode % EPAS_c::kInstanceModulo;
    for (int b = 0; b < getBindingCount(); ++b) {
        const EPAS_c& entry = paraTable[static_cast<std::size_t>(b)];
        if (b == index || entry.module != module || entry.instance != instance || entry.para != para)
            continue;
        auto& list = paraLinks[static_cast<std::size_t>(b)];
        const auto free = std::find_if(list.begin(), list.end(), isListEnd);
        if (free == list.end())
            return;
        *free = static_cast<std::int16_t>(index);
    }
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
    if (audioSetDepth.load() > 0) {
        deferRedraw();
        return;
    }
    markEditorDirty(index, flag);
    const std::int16_t* links = withLinks ? getParaLinks(index) : nullptr;
    for (int i = 0; links != nullptr && i < kLinksPerBinding && !isListEnd(links[i]); ++i) {
        if (links[i] == kLinkAll)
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
        const EPAS_c& entry = paraTable[static_cast<std::size_t>(b)];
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
    if (audioSetDepth.load() > 0) {
        deferRedraw();
        return;
    }
    markEditorAllDirty();
}
