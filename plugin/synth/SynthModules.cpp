// The module table: one row per module class, filled in registration order
// (rows 0 and 1 are the synth-wide and per-instrument settings). A row's
// instances share one parameter set, made when the row is complete.
#include "plugin/synth/Synth.h"

#include <algorithm>

// Returns the new row index, or -1 for a null module, a count below 1 or a full table. Only the
// first instance is given here; the others come through setModuleInstance.
int Synth::addModule(Part_c* object, int order, int count, int storageKind, int storeRule)
{
    if (object == nullptr || count <= 0 || rowCount >= kModuleRows)
        return -1;
    const int index = rowCount++;
    ModuleRow& row = rows[static_cast<std::size_t>(index)];
    // Cleared first, so nothing from an earlier use of the slot survives.
    row = ModuleRow();
    row.instances.assign(static_cast<std::size_t>(count), nullptr);
    row.instances[0] = object;
    row.typeId = object->getTypeId();
    row.order = order;
    row.count = count;
    row.storageKind = storageKind;
    row.storeRule = storeRule;
    // A row of one instance is complete at once; a larger row is set up when its last slot is
    // filled.
    if (count == 1)
        initModuleRow(row);
    return index;
}

bool Synth::setModuleInstance(int index, int slot, Part_c* object)
{
    if (index < 0 || index >= rowCount || object == nullptr)
        return false;
    ModuleRow& row = rows[static_cast<std::size_t>(index)];
    if (slot < 0 || slot >= row.count)
        return false;
    row.instances[static_cast<std::size_t>(slot)] = object;
    // Filling the last slot sets the row up, so the other slots must be filled before it to be
    // bound at that point. Filling it again sets the row up again.
    if (slot == row.count - 1)
        initModuleRow(row);
    return true;
}

void Synth::initModuleRow(ModuleRow& row)
{
    // Per-program and per-FX-program rows keep one set of values per stored program; any other
    // kind keeps one set.
    int sets = 1;
    if (row.storageKind == kStorePerProgram)
        sets = config.storedPrograms;
    else if (row.storageKind == kStorePerFxProgram)
        sets = config.storedFxPrograms;
    for (Part_c* part : row.instances) {
        if (part == nullptr)
            continue;
        part->bind(this, &tuning);
        // A module that still has its set from an earlier open keeps it (and
        // its values); a fresh one creates the class's set or takes it.
        if (part->getParaSet() == nullptr)
            part->defineParas(row.paraSet, sets);
        else if (row.paraSet == nullptr)
            row.paraSet = part->getParaSet();
        // The sample rate is passed only once a valid one is known.
        if (validSampleRate.load())
            part->setSampleRate(sampleRate);
    }
    // The order given at registration goes to the row's shared parameter set.
    if (row.paraSet != nullptr)
        row.paraSet->setOrder(row.order);
}

void Synth::resetModuleRows()
{
    // Only rows below rowCount are cleared.
    for (int i = 0; i < rowCount; ++i)
        rows[static_cast<std::size_t>(i)] = ModuleRow();
    rowCount = 0;
}

const ModuleRow* Synth::getModuleRow(int index) const
{
    if (index < 0 || index >= rowCount)
        return nullptr;
    return &rows[static_cast<std::size_t>(index)];
}

int Synth::findModuleRow(const Part_c* module) const
{
    if (module == nullptr)
        return -1;
    // First instances are searched first, so a module that heads a row is found there even if it
    // also appears among another row's instances.
    for (int i = 0; i < rowCount; ++i) {
        const std::vector<Part_c*>& instances = rows[static_cast<std::size_t>(i)].instances;
        if (!instances.empty() && instances[0] == module)
            return i;
    }
    for (int i = 0; i < rowCount; ++i) {
        const std::vector<Part_c*>& instances = rows[static_cast<std::size_t>(i)].instances;
        if (std::find(instances.begin(), instances.end(), module) != instances.end())
            return i;
    }
    return -1;
}

int Synth::getModuleStoreKind(const ParaSet_c* paraSet) const
{
    for (int i = 0; i < rowCount; ++i) {
        const ModuleRow& row = rows[static_cast<std::size_t>(i)];
        if (paraSet != nullptr && row.paraSet == paraSet)
            return row.storageKind;
    }
    // A null or unknown set counts as stored per program.
    return kStorePerProgram;
}

int Synth::getRowSize(int index) const
{
    const ModuleRow* row = getModuleRow(index);
    return row != nullptr ? row->count : 0;
}

Part_c* Synth::getRowModule(int index, int i) const
{
    const ModuleRow* row = getModuleRow(index);
    if (row == nullptr || i < 0 || i >= row->count)
        return nullptr;
    // May be null for a slot that has not been filled yet.
    return row->instances[static_cast<std::size_t>(i)];
}

int Synth::connectPatch(const char* label, int sourceRow, InBuffer2_c* target, std::int64_t channel, Part_c* testModule,
                        int testParameter, int testValue)
{
    return patchBay.connectByName(label, sourceRow, target, channel, testModule, testParameter, testValue);
}

void Synth::applyPatch(int instance)
{
    patchBay.routeAll(instance);
}

void Synth::routeEvent(Part_c* part, int instance)
{
    patchBay.routeModule(part, instance);
}
