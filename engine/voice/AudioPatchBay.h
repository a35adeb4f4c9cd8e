// Tells modules which bus, and which channel of it, to write their output
// to. A connection names a row of the plug-in's module table (one row per
// module kind, holding every instance of it), a target bus and a channel.
//
// Unconditional connections reach every module of their row at once.
// Conditional ones hold only for the instances in their range and only while
// a module parameter has a given value; they are resolved per instance: all
// of them when a program is initialised (routeAll: the last match wins), and
// for one module at its note-on (routeModule: the first match wins). A
// conditional entry is indexed under the modules its row holds when it is
// added, so a note-on tests only the entries of its module: the rows are
// filled before the connections that name them.
#pragma once

#include <cstdint>
#include <vector>

class InBuffer2_c;
class Part_c;

// The module table as the patch bay reads it.
class ModuleRows_i {
public:
    virtual ~ModuleRows_i() = default;
    // Instances in a row; 0 for a row outside the table.
    virtual int getRowSize(int row) const = 0;
    // Instance i of a row; null outside the row.
    virtual Part_c* getRowModule(int row, int i) const = 0;
};

struct PatchEntry {
    const char* label = nullptr;
    int sourceRow = -1;
    InBuffer2_c* target = nullptr;
    std::int64_t channel = -1; // handed to the module unchanged (its output selector)
    std::int16_t low = -1;     // instance range; -1 = none
    std::int16_t high = -1;
    Part_c* testModule = nullptr;
    std::int16_t testParameter = -1; // -1 = no test
    std::int16_t testValue = -1;
};

class AudioPatchBay_c {
public:
    static constexpr int kDefaultCapacity = 700;

    // The module table is not owned; without it the patch bay does nothing.
    explicit AudioPatchBay_c(ModuleRows_i* table, int unconditionalCapacity = kDefaultCapacity,
                             int conditionalCapacity = kDefaultCapacity);
    virtual ~AudioPatchBay_c() = default;
    AudioPatchBay_c(const AudioPatchBay_c&) = delete;
    AudioPatchBay_c& operator=(const AudioPatchBay_c&) = delete;

    // Adds a connection: unconditional when low, high and testParameter are
    // all -1 (delivered at once), conditional otherwise. An entry that
    // repeats one already there (same row, target and test, overlapping
    // range) is not added. Returns the list's entry count; a full list adds
    // nothing and returns its capacity. -1 when the patch bay is not valid.
    virtual int connect(const char* label, int sourceRow, int low, int high, InBuffer2_c* target, std::int64_t channel,
                        Part_c* testModule, int testParameter, int testValue);
    // connect without an instance range.
    virtual int connectByName(const char* label, int sourceRow, InBuffer2_c* target, std::int64_t channel,
                              Part_c* testModule, int testParameter, int testValue);
    // Delivers every conditional entry that holds for the instance, in order.
    virtual void routeAll(int instance);
    // Delivers the first conditional entry that holds for the instance and
    // whose row holds the module, to that module only.
    virtual void routeModule(Part_c* module, int instance);
    // The entry to every module of its row, last to first: for instance -1
    // their outputs, else their outputs for the instance.
    virtual void sendToReceivers(const PatchEntry& entry, int instance);

    bool isValid() const { return valid; }
    int getUnconditionalCount() const { return static_cast<int>(unconditional.size()); }
    int getConditionalCount() const { return static_cast<int>(conditional.size()); }
    // Entry i of a list; null outside it.
    const PatchEntry* getUnconditional(int i) const;
    const PatchEntry* getConditional(int i) const;

protected:
    // Appends the entry unless it repeats one; true when appended.
    virtual bool addConnection(std::vector<PatchEntry>& list, const PatchEntry& entry);
    bool holdsFor(const PatchEntry& entry, int instance) const;

private:
    // A conditional entry (index) under a module its row holds; sorted by
    // module, then entry.
    struct ModuleEntry {
        const Part_c* module;
        int entry;
    };
    void indexEntry(int entry);

    ModuleRows_i* table;
    std::vector<PatchEntry> unconditional;
    std::vector<PatchEntry> conditional;
    std::vector<ModuleEntry> moduleEntries;
    int unconditionalCapacity;
    int conditionalCapacity;
    bool valid = false;
};
