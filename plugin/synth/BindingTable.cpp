/*
 * Stores one EPAS_c binding per table entry, plus a fixed-length list of redraw targets for each
 * entry. allocate must run first; until then count() is zero, so fill, lookups and link calls
 * refuse every index. A host index is split into an instrument and a binding by dividing by
 * stride. Link lists start out all kLinkFree, and link and linkShared write into the first entry
 * below kLinkAll, so each list fills in order until it has no free entry left.
 */
#include "plugin/synth/BindingTable.h"

#include <algorithm>
#include <new>

bool BindingTable::allocate(int count)
{
    try {
        // A negative count gives an empty table, not an error.
        bindings.assign(static_cast<std::size_t>(std::max(count, 0)), EPAS_c());
        links.assign(static_cast<std::size_t>(std::max(count, 0)) + 1, {});
    } catch (const std::bad_alloc&) {
        free();
        return false;
    }
    resetLinks();
    return true;
}

void BindingTable::free()
{
    std::vector<EPAS_c>().swap(bindings);
    std::vector<std::array<std::int16_t, kLinksPerBinding>>().swap(links);
}

bool BindingTable::fill(int index, const char* name, int instanceCode, Part_c* module, int para, bool excluded,
                        int infoFlag, int pageSelector, int aux, EPAS_c::OnSet onSet)
{
    if (index < 0 || index >= count())
        return false;
    bindings[static_cast<std::size_t>(index)].fill(index, name, infoFlag, instanceCode, pageSelector, module, para,
                                                   excluded, aux, onSet);
    return true;
}

const EPAS_c* BindingTable::at(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return &bindings[static_cast<std::size_t>(index)];
}

const EPAS_c* BindingTable::mapped(int index) const
{
    const EPAS_c* binding = at(index);
    // An entry is refused when its recorded hostIndex differs from the index asked for, or when it
    // is not mapped to a module parameter.
    if (binding == nullptr || binding->hostIndex != index || !binding->isMapped())
        return nullptr;
    return binding;
}

// ---- Host index arithmetic ----

bool BindingTable::isHostVisible(int hostIndex) const
{
    // For example, with stride 100 and visible 80, index 170 (binding 70) is visible and index 185
    // (binding 85) is not.
    return hostIndex >= 0 && stride > 0 && hostIndex % stride < visible;
}

int BindingTable::bindingOf(int hostIndex, int instruments, int& instrument) const
{
    instrument = -1;
    if (hostIndex < 0 || bindings.empty() || stride <= 0)
        return -1;
    // For example, with stride 100, host index 230 gives instrument 2 and binding 30, provided
    // there are at least three instruments and at least 31 bindings.
    const int owner = hostIndex / stride;
    const int binding = hostIndex % stride;
    if (owner >= instruments || binding >= count())
        return -1;
    instrument = owner;
    return binding;
}

int BindingTable::instanceOf(const EPAS_c& binding, int instrument)
{
    return binding.instance >= 0 ? binding.instance : instrument;
}

// ---- Links ----

void BindingTable::resetLinks()
{
    for (auto& list : links)
        list.fill(kLinkFree);
}

const std::int16_t* BindingTable::linksOf(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return links[static_cast<std::size_t>(index)].data();
}

void BindingTable::link(int from, int to)
{
    // kLinkAll (-1) is accepted as a target; anything lower would read as a list end, so it is
    // refused.
    if (from < 0 || to < kLinkAll || from >= count() || to >= count())
        return;
    for (std::int16_t& entry : links[static_cast<std::size_t>(from)]) {
        if (isListEnd(entry)) {
            entry = static_cast<std::int16_t>(to);
            return;
        }
    }
}

void BindingTable::linkShared(Part_c* module, int instanceCode, int para, int index)
{
    // The instance code is reduced modulo kInstanceModulo before it is compared with each entry's
    // instance.
    const int instance = instanceCode % EPAS_c::kInstanceModulo;
    for (int b = 0; b < count(); ++b) {
        const EPAS_c& entry = bindings[static_cast<std::size_t>(b)];
        if (b == index || entry.module != module || entry.instance != instance || entry.para != para)
            continue;
        auto& list = links[static_cast<std::size_t>(b)];
        const auto slot = std::find_if(list.begin(), list.end(), isListEnd);
        // One full list ends the whole scan, so later matching entries are not linked either.
        if (slot == list.end())
            return;
        *slot = static_cast<std::int16_t>(index);
    }
}
