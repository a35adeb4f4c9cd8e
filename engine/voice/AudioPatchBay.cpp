/*
 * A patch bay of audio connections from rows of modules to input buffers. Connections with no key
 * range and no parameter test go in the unconditional list and are applied through setOutputs as
 * soon as they are added. The others go in the conditional list and are applied per instance, all
 * at once by routeAll or for one module by routeModule. moduleEntries indexes each conditional
 * entry under every module of its source row, sorted by module and then entry, so routeModule
 * finds a module's entries by binary search.
 */
#include "engine/voice/AudioPatchBay.h"

#include <algorithm>
#include <functional>
#include <new>

#include "framework/Part.h"

namespace {
// Out-of-range values saturate: 40000 is stored as 32767, while -1 survives as the "not set"
// marker.
std::int16_t narrow(int v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

const PatchEntry* entryAt(const std::vector<PatchEntry>& list, int i)
{
    // Out-of-range indices give null instead of reading past the list.
    if (i < 0 || i >= static_cast<int>(list.size()))
        return nullptr;
    return &list[static_cast<std::size_t>(i)];
}
} // namespace

AudioPatchBay_c::AudioPatchBay_c(ModuleRows_i* table, int unconditionalCapacity, int conditionalCapacity)
    : table(table), unconditionalCapacity(std::max(unconditionalCapacity, 0)),
      conditionalCapacity(std::max(conditionalCapacity, 0))
{
    // Both lists are reserved whole now, so that adding never moves them.
    try {
        unconditional.reserve(static_cast<std::size_t>(this->unconditionalCapacity));
        conditional.reserve(static_cast<std::size_t>(this->conditionalCapacity));
    } catch (const std::bad_alloc&) {
        return;
    }
    // connect and the routing calls do nothing unless valid, so a bay without a module table never
    // routes.
    valid = table != nullptr;
}

const PatchEntry* AudioPatchBay_c::getUnconditional(int i) const
{
    return entryAt(unconditional, i);
}

const PatchEntry* AudioPatchBay_c::getConditional(int i) const
{
    return entryAt(conditional, i);
}

bool AudioPatchBay_c::addConnection(std::vector<PatchEntry>& list, const PatchEntry& e)
{
    for (const PatchEntry& old : list) {
        // A duplicate has the same source, target and test and a key range overlapping an old one:
        // 10..20 against an existing 15..30 is refused, and an unconditional -1..-1 always
        // overlaps another.
        if (old.sourceRow == e.sourceRow && old.target == e.target && old.testModule == e.testModule &&
            old.testParameter == e.testParameter && old.testValue == e.testValue && e.low <= old.high &&
            e.high >= old.low)
            return false;
    }
    list.push_back(e);
    return true;
}

int AudioPatchBay_c::connect(const char* label, int sourceRow, int low, int high, InBuffer2_c* target,
                             std::int64_t channel, Part_c* testModule, int testParameter, int testValue)
{
    if (!valid)
        return -1;
    PatchEntry e;
    e.label = label;
    e.sourceRow = sourceRow;
    e.target = target;
    e.channel = channel;
    e.low = narrow(low);
    e.high = narrow(high);
    e.testModule = testModule;
    e.testParameter = narrow(testParameter);
    e.testValue = narrow(testValue);
    // With no parameter test a testModule alone does not make the entry conditional, since
    // holdsFor then ignores it.
    const bool isUnconditional = low == -1 && high == -1 && testParameter == -1;
    std::vector<PatchEntry>& list = isUnconditional ? unconditional : conditional;
    const int capacity = isUnconditional ? unconditionalCapacity : conditionalCapacity;
    // A full list adds nothing and returns its capacity, which is then its size.
    if (static_cast<int>(list.size()) >= capacity)
        return capacity;
    // A refused duplicate is not routed, and the return is the unchanged size.
    if (addConnection(list, e)) {
        if (isUnconditional)
            sendToReceivers(e, -1);
        else
            indexEntry(static_cast<int>(list.size()) - 1);
    }
    return static_cast<int>(list.size());
}

int AudioPatchBay_c::connectByName(const char* label, int sourceRow, InBuffer2_c* target, std::int64_t channel,
                                   Part_c* testModule, int testParameter, int testValue)
{
    return connect(label, sourceRow, -1, -1, target, channel, testModule, testParameter, testValue);
}

bool AudioPatchBay_c::holdsFor(const PatchEntry& e, int instance) const
{
    if (e.testParameter != -1) {
        // A parameter test with no module never holds.
        if (!e.testModule || e.testModule->getValue(instance, e.testParameter) != e.testValue)
            return false;
    }
    // The range is inclusive on the instance: low 36 and high 48 accept 36 through 48; with low -1
    // the range is not tested.
    if (e.low != -1 && (instance < e.low || instance > e.high))
        return false;
    return true;
}

void AudioPatchBay_c::indexEntry(int entry)
{
    const int row = conditional[static_cast<std::size_t>(entry)].sourceRow;
    for (int i = 0; i < table->getRowSize(row); ++i) {
        const ModuleEntry m{table->getRowModule(row, i), entry};
        if (m.module == nullptr)
            continue;
        // Entries are added in order, so the new one goes last among its module's.
        const auto at = std::upper_bound(
            moduleEntries.begin(), moduleEntries.end(), m, [](const ModuleEntry& a, const ModuleEntry& b) {
                // Orders by module address, then by entry; std::less gives a total order even on
                // unrelated pointers.
                return std::less<const Part_c*>()(a.module, b.module) || (a.module == b.module && a.entry < b.entry);
            });
        moduleEntries.insert(at, m);
    }
}

void AudioPatchBay_c::routeAll(int instance)
{
    if (!valid)
        return;
    for (const PatchEntry& e : conditional) {
        if (holdsFor(e, instance))
            sendToReceivers(e, instance);
    }
}

void AudioPatchBay_c::routeModule(Part_c* module, int instance)
{
    if (!valid || !module)
        return;
    // Finds the module's first index entry; its entries are contiguous and in the order they were
    // added, so the loop tries them in that order.
    const auto first =
        std::lower_bound(moduleEntries.begin(), moduleEntries.end(), module,
                         [](const ModuleEntry& a, const Part_c* m) { return std::less<const Part_c*>()(a.module, m); });
    for (auto it = first; it != moduleEntries.end() && it->module == module; ++it) {
        const PatchEntry& e = conditional[static_cast<std::size_t>(it->entry)];
        if (holdsFor(e, instance)) {
            // Only the first entry that holds is applied; later entries for the same module are
            // not tried for this instance.
            module->setOutputsFor(instance, e.target, e.channel);
            return;
        }
    }
}

void AudioPatchBay_c::sendToReceivers(const PatchEntry& e, int instance)
{
    if (!valid)
        return;
    for (int i = table->getRowSize(e.sourceRow) - 1; i >= 0; --i) {
        Part_c* module = table->getRowModule(e.sourceRow, i);
        if (!module)
            continue;
        // Instance -1 comes from the unconditional path and uses setOutputs; any other instance
        // uses setOutputsFor.
        if (instance == -1)
            module->setOutputs(e.target, e.channel);
        else
            module->setOutputsFor(instance, e.target, e.channel);
    }
}
