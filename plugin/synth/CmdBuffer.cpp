#include "plugin/synth/CmdBuffer.h"

#include <cstring>

// Each slot's header packs the slot's sequence number (high 48 bits), a
// cancelled flag and the record's code. For position p in a ring of n slots:
// sequence p means free for the writer of p, p + 1 means filled for the
// reader of p, p + n means free for the writer one lap later. Positions are
// 64-bit counters, so slot p % n stays consistent for the life of the ring
// (a 32-bit counter would wrap at a position that is not a multiple of n and
// stall the ring); sequences are compared modulo 2^48. Fields are atomics so
// that scans for equal records never race with a writer; a cancel only lands
// (compare-exchange on the header) while the slot still holds the record it
// inspected.

namespace {

constexpr std::uint64_t kCodeMask = 0xFF;
constexpr std::uint64_t kCancelledBit = 0x100;
constexpr int kSequenceShift = 16;

std::uint64_t makeHeader(std::uint64_t sequence, std::uint8_t code)
{
    return (sequence << kSequenceShift) | code;
}

// The 48-bit sequence, as the low 48 bits of a position.
std::uint64_t sequenceOf(std::uint64_t header)
{
    return header >> kSequenceShift;
}

bool sequenceIs(std::uint64_t header, std::uint64_t position)
{
    return sequenceOf(header) == ((position << kSequenceShift) >> kSequenceShift);
}

// sequence - position as a signed 48-bit difference.
std::int64_t distance(std::uint64_t sequence, std::uint64_t position)
{
    return static_cast<std::int64_t>((sequence - position) << kSequenceShift) >> kSequenceShift;
}

} // namespace

struct CmdBuffer_c::Slot {
    std::atomic<std::uint64_t> header{0};
    std::atomic<std::int32_t> a{0};
    std::atomic<std::int32_t> b{0};
    std::atomic<void*> text{nullptr};
    std::atomic<void*> data{nullptr};
    std::atomic<std::uint32_t> midi{0};

    void store(const CmdRecord& r)
    {
        std::uint32_t packed = 0;
        std::memcpy(&packed, r.midi, sizeof packed);
        a.store(r.a, std::memory_order_relaxed);
        b.store(r.b, std::memory_order_relaxed);
        text.store(r.text, std::memory_order_relaxed);
        data.store(r.data, std::memory_order_relaxed);
        midi.store(packed, std::memory_order_relaxed);
    }

    CmdRecord load(std::uint64_t h) const
    {
        CmdRecord r;
        r.code = static_cast<std::uint8_t>(h & kCodeMask);
        r.a = a.load(std::memory_order_relaxed);
        r.b = b.load(std::memory_order_relaxed);
        r.text = text.load(std::memory_order_relaxed);
        r.data = data.load(std::memory_order_relaxed);
        const std::uint32_t packed = midi.load(std::memory_order_relaxed);
        std::memcpy(r.midi, &packed, sizeof packed);
        return r;
    }
};

bool CmdRecord::equals(const CmdRecord& other) const
{
    if (code == kCmdProgramRequest && other.code == kCmdProgramRequest)
        return true;
    return code == other.code && a == other.a && b == other.b && text == other.text && data == other.data &&
           std::memcmp(midi, other.midi, sizeof midi) == 0;
}

CmdBuffer_c::CmdBuffer_c(int capacity) : usable(capacity > 1 ? capacity - 1 : 1), slots(new Slot[usable])
{
    for (int i = 0; i < usable; ++i)
        slots[i].header.store(makeHeader(static_cast<std::uint64_t>(i), 0), std::memory_order_relaxed);
}

CmdBuffer_c::~CmdBuffer_c() = default;

bool CmdBuffer_c::push(const CmdRecord& record, int mode)
{
    if (record.code == 0)
        return false;
    switch (mode) {
    case kPushReplace:
        removeEqual(record);
        break;
    case kPushUnique:
        if (contains(record))
            return true;
        break;
    case kPushAppend:
        break;
    default:
        return false;
    }
    std::uint64_t position = writePos.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[position % static_cast<std::uint64_t>(usable)];
        const std::int64_t d = distance(sequenceOf(slot.header.load(std::memory_order_acquire)), position);
        if (d == 0) {
            if (writePos.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (d < 0) {
            return false; // full: the slot still waits for its reader
        } else {
            position = writePos.load(std::memory_order_relaxed);
        }
    }
    Slot& slot = slots[position % static_cast<std::uint64_t>(usable)];
    slot.store(record);
    slot.header.store(makeHeader(position + 1, record.code), std::memory_order_release);
    return true;
}

bool CmdBuffer_c::pop(CmdRecord& out)
{
    std::uint64_t position = readPos.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[position % static_cast<std::uint64_t>(usable)];
        const std::int64_t d = distance(sequenceOf(slot.header.load(std::memory_order_acquire)), position + 1);
        if (d == 0) {
            if (readPos.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (d < 0) {
            return false; // empty
        } else {
            position = readPos.load(std::memory_order_relaxed);
        }
    }
    Slot& slot = slots[position % static_cast<std::uint64_t>(usable)];
    // Read the fields, then release the slot; the exchange also settles a
    // race with a cancel: whatever the header says now is what this record was.
    CmdRecord record = slot.load(0);
    const std::uint64_t header =
        slot.header.exchange(makeHeader(position + static_cast<std::uint64_t>(usable), 0), std::memory_order_acq_rel);
    record.code = static_cast<std::uint8_t>(header & kCodeMask);
    record.cancelledCode = 0;
    if (header & kCancelledBit) {
        record.cancelledCode = record.code;
        record.code = 0;
    }
    out = record;
    return true;
}

template <typename Match> void CmdBuffer_c::cancelWhere(Match match)
{
    // The read position first: loaded in this order, start never passes end.
    const std::uint64_t start = readPos.load(std::memory_order_acquire);
    const std::uint64_t end = writePos.load(std::memory_order_acquire);
    for (std::uint64_t position = start; position < end; ++position) {
        Slot& slot = slots[position % static_cast<std::uint64_t>(usable)];
        std::uint64_t header = slot.header.load(std::memory_order_acquire);
        if (!sequenceIs(header, position + 1) || (header & kCancelledBit) != 0)
            continue; // not filled for this position (yet or any more), or already cancelled
        if (!match(slot.load(header)))
            continue;
        slot.header.compare_exchange_strong(header, header | kCancelledBit, std::memory_order_acq_rel);
    }
}

bool CmdBuffer_c::contains(const CmdRecord& record) const
{
    // The read position first: loaded in this order, start never passes end.
    const std::uint64_t start = readPos.load(std::memory_order_acquire);
    const std::uint64_t end = writePos.load(std::memory_order_acquire);
    for (std::uint64_t position = start; position < end; ++position) {
        const Slot& slot = slots[position % static_cast<std::uint64_t>(usable)];
        const std::uint64_t header = slot.header.load(std::memory_order_acquire);
        if (sequenceIs(header, position + 1) && (header & kCancelledBit) == 0 && slot.load(header).equals(record))
            return true;
    }
    return false;
}

void CmdBuffer_c::removeEqual(const CmdRecord& record)
{
    cancelWhere([&record](const CmdRecord& queued) { return queued.equals(record); });
}

void CmdBuffer_c::cancelCode(std::uint8_t code)
{
    cancelWhere([code](const CmdRecord& queued) { return queued.code == code; });
}

void CmdBuffer_c::restartAt(std::uint64_t position)
{
    for (int k = 0; k < usable; ++k) {
        const std::uint64_t p = position + static_cast<std::uint64_t>(k);
        slots[p % static_cast<std::uint64_t>(usable)].header.store(makeHeader(p, 0), std::memory_order_relaxed);
    }
    readPos.store(position, std::memory_order_release);
    writePos.store(position, std::memory_order_release);
}

int CmdBuffer_c::count() const
{
    const std::uint64_t read = readPos.load(std::memory_order_acquire);
    const std::uint64_t written = writePos.load(std::memory_order_acquire);
    return static_cast<int>(written - read);
}
