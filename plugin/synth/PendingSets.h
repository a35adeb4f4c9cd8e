// PendingSets: host-parameter sets that came in while a load held the
// engine, kept until the load has ended (the latest value per host
// parameter), so that a set is neither lost nor read into the program being
// loaded. Any thread parks a set; the thread that ends the load takes them.
// Each entry is one atomic word, so parking never waits and never tears.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class PendingSets {
public:
    // How a parked set is to be applied.
    enum Flag : std::uint32_t {
        kWithUndo = 1,  // a host or editor set that the undo ring records
        kModuleSet = 2, // a controller's set: it reaches excluded bindings too
    };
    struct Set {
        int hostIndex = -1;
        float value = 0.0f;
        std::uint32_t flags = 0;
    };

    // Room for every host index of `instruments` instruments (binding +
    // instrument x stride); false when it cannot be made. Not while sets come in.
    bool allocate(int bindings, int instruments, int stride);
    void free();
    // False when the host index has no entry (the set is not kept).
    bool park(int hostIndex, float value, std::uint32_t flags);
    // Takes the next parked set from entry `cursor` on (start with 0); false
    // when none is left.
    bool take(int& cursor, Set& out);

private:
    int entryOf(int hostIndex) const;

    std::unique_ptr<std::atomic<std::uint64_t>[]> entries;
    int count = 0;
    int bindingCount = 0;
    int instrumentCount = 0;
    int indexStride = 1;
};
