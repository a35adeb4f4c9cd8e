// Command records and the rings that carry them between the host's threads:
// the process queue (drained by the audio thread at the start of each block)
// and the idle queue (drained on the user-interface thread).
//
// A ring takes any number of writers and readers without locks: every slot
// carries a sequence number that hands it from writer to reader (a bounded
// multi-producer queue), and removing queued records cancels them in place
// (their code becomes 0 and the drain skips them) instead of moving records
// under a concurrent pop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "plugin/synth/CommandCodes.h"

struct CmdRecord {
    std::uint8_t code = 0; // 0: empty or cancelled
    std::int32_t a = 0;
    std::int32_t b = 0;
    void* text = nullptr;
    void* data = nullptr;
    std::uint8_t midi[4] = {0, 0, 0, 0};
    // Set by pop on a cancelled record: the code it carried before.
    std::uint8_t cancelledCode = 0;

    // Same code, arguments, pointers and MIDI bytes; any two records of code
    // 73 (host program requests) are equal.
    bool equals(const CmdRecord& other) const;
    void clear() { *this = CmdRecord(); }
};

enum CmdPushMode {
    kPushReplace = 0, // cancel every equal queued record, then append
    kPushUnique = 1,  // append unless an equal record is queued (then true)
    kPushAppend = 2,  // append
};

class CmdBuffer_c {
public:
    static constexpr int kCapacity = 640; // records of storage; one stays unused

    explicit CmdBuffer_c(int capacity = kCapacity);
    virtual ~CmdBuffer_c();
    CmdBuffer_c(const CmdBuffer_c&) = delete;
    CmdBuffer_c& operator=(const CmdBuffer_c&) = delete;

    // Queues a record by mode; false when full, for code 0 or an unknown mode.
    bool push(const CmdRecord& record, int mode);
    // Takes the oldest record; false when empty. A cancelled record comes out
    // with code 0 and its former code in cancelledCode.
    bool pop(CmdRecord& out);
    // True when an equal record is queued (not cancelled).
    bool contains(const CmdRecord& record) const;
    // Cancels every queued record equal to the given one.
    void removeEqual(const CmdRecord& record);
    // Cancels every queued record of a code.
    void cancelCode(std::uint8_t code);
    void cancelNotes() { cancelCode(kCmdNote); }
    // Records queued, cancelled ones included.
    int count() const;
    // Nothing to pop: the reader's quick test (one record may be on its way in).
    bool isEmpty() const { return readPos.load(std::memory_order_relaxed) == writePos.load(std::memory_order_acquire); }
    int capacity() const { return usable; }
    // Empties the ring and numbers its next record `position` (no other
    // thread may use it meanwhile); shows rings that have run for a long time.
    void restartAt(std::uint64_t position);

private:
    struct Slot;
    template <typename Match> void cancelWhere(Match match);

    const int usable;
    std::unique_ptr<Slot[]> slots;
    std::atomic<std::uint64_t> writePos{0};
    std::atomic<std::uint64_t> readPos{0};
};
