/*
 * Builds the pointer list a host passes to effProcessEvents. Each added record is copied into
 * word-aligned storage and remembered by its byte offset, a hole is remembered as a sentinel
 * offset, and build lays out a VstEvents header with one pointer per entry, resolved against the
 * storage as it is at that moment. Records can move when storage grows, so build must run after
 * the last add.
 */
#include "HostEvents.h"

#include <cstddef>
#include <cstring>

using namespace vst;

namespace {
// The largest size_t marks a hole; a real byte offset never reaches it.
constexpr std::size_t kHole = static_cast<std::size_t>(-1);
constexpr std::size_t kWord = sizeof(std::uint64_t);
} // namespace

VstMidiEvent makeMidiEvent(int status, int data1, int data2, int frame)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof event;
    event.deltaFrames = frame;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return event;
}

void EventList::add(const VstMidiEvent& event)
{
    addRecord(&event, sizeof event);
}

void EventList::add(const VstMidiSysexEvent& event)
{
    addRecord(&event, sizeof event);
}

void EventList::addHole()
{
    entries.push_back({kHole});
}

void EventList::addRecord(const void* record, std::size_t bytes)
{
    const std::size_t offset = records.size() * kWord;
    // Rounds up to whole words, zero-padded: a 32-byte MIDI record takes 4 words and a 20-byte
    // record 3, so each following record starts 8-byte aligned.
    records.resize(records.size() + (bytes + kWord - 1) / kWord, 0);
    std::memcpy(reinterpret_cast<char*>(records.data()) + offset, record, bytes);
    entries.push_back({offset});
}

VstEvents* EventList::build()
{
    // VstEvents is a header followed by numEvents pointers.
    const std::size_t bytes = offsetof(VstEvents, events) + sizeof(VstEvent*) * (entries.size() + 2);
    listStorage.assign((bytes + kWord - 1) / kWord, 0);
    auto* list = reinterpret_cast<VstEvents*>(listStorage.data());
    // A count set with setAnnouncedCount is sent as is, even when it differs from the number of
    // slots filled.
    list->numEvents = announced >= 0 ? announced : static_cast<VstInt32>(entries.size());
    auto** slots =
        reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(listStorage.data()) + offsetof(VstEvents, events));
    char* base = reinterpret_cast<char*>(records.data());
    for (std::size_t i = 0; i < entries.size(); ++i)
        slots[i] = entries[i].offset == kHole ? nullptr : reinterpret_cast<VstEvent*>(base + entries[i].offset);
    return list;
}
