#include "engine/voice/MidiQueue.h"

#include <algorithm>

void MidiQueue::insert(int frame, const std::uint8_t bytes[3])
{
    if (!bytes)
        return;
    frame = std::max(frame, 0);
    const int n = count;
    int at = 0;
    while (at < n && entries[at].frame <= frame)
        ++at;
    // count never exceeds kLimit, so one entry is always free to shift into.
    for (int i = n; i > at; --i)
        entries[i] = entries[i - 1];
    MidiEvent& e = entries[at];
    e.frame = frame;
    std::copy(bytes, bytes + 3, e.bytes);
    count = std::min(n + 1, int{kLimit}); // by value: the constant needs no storage
}

const MidiEvent& MidiQueue::at(int i) const
{
    return entries[std::clamp(i, 0, kEntries - 1)];
}
