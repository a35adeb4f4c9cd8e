// BindingTable: the host-parameter table behind Synth. One binding (EPAS_c)
// per entry ties a host parameter to a module parameter; each entry also has
// a list of the host indices that redraw when it is edited. Host index h
// addresses binding h % stride of instrument h / stride. Synth owns one,
// made at open and freed at close, and forwards its table operations here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plugin/synth/EPAS.h"

class BindingTable {
public:
    static constexpr int kLinksPerBinding = 16;
    // Link entries: -1 redraws the whole editor; one below -1 ends a list.
    static constexpr std::int16_t kLinkAll = -1;
    static constexpr std::int16_t kLinkFree = -9999;
    static bool isListEnd(std::int16_t entry) { return entry < kLinkAll; }

    // stride: host indices per instrument; visible: bindings announced to the host.
    BindingTable(int stride, int visible) : stride(stride), visible(visible) {}

    // Empty bindings and free link lists; false (and no table) without memory.
    bool allocate(int count);
    void free();
    bool hasLinks() const { return !links.empty(); }
    int count() const { return static_cast<int>(bindings.size()); }

    // Fills binding `index`; false outside the table.
    bool fill(int index, const char* name, int instanceCode, Part_c* module, int para, bool excluded, int infoFlag,
              int pageSelector, int aux, EPAS_c::OnSet onSet);
    // The binding, or null outside the table.
    const EPAS_c* at(int index) const;
    // The binding filled for `index` with a module parameter; null when unmapped.
    const EPAS_c* mapped(int index) const;

    // True for a host index the host is told about.
    bool isHostVisible(int hostIndex) const;
    // The binding of host index h (-1 when refused) and its instrument, one
    // of `instruments` (-1 when refused).
    int bindingOf(int hostIndex, int instruments, int& instrument) const;
    // The binding's own instance, or `instrument` for one of the current instrument.
    static int instanceOf(const EPAS_c& binding, int instrument);

    // Every link list empty.
    void resetLinks();
    // Binding `index`'s link list (kLinksPerBinding entries); null outside.
    const std::int16_t* linksOf(int index) const;
    // Editing `from` redraws `to` (-1: everything); a full list takes no more.
    void link(int from, int to);
    // Appends `index` to the list of every other binding of the same module,
    // instance code and parameter; stops at the first full list.
    void linkShared(Part_c* module, int instanceCode, int para, int index);

private:
    const int stride;
    const int visible;
    std::vector<EPAS_c> bindings;
    std::vector<std::array<std::int16_t, kLinksPerBinding>> links;
};
