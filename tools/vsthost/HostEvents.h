// Event lists as a host hands them to effProcessEvents: MIDI events, system
// exclusive events and raw records of any type, in any order, with holes.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/vst/VstAbi.h"

// A system-exclusive event record (type kVstSysExType) as published.
struct VstMidiSysexEvent {
    vst::VstInt32 type;
    vst::VstInt32 byteSize;
    vst::VstInt32 deltaFrames;
    vst::VstInt32 flags;
    vst::VstInt32 dumpBytes;
    vst::VstIntPtr resvd1;
    char* sysexDump;
    vst::VstIntPtr resvd2;
};

// A three-byte MIDI event (type kVstMidiType, byte size 32) at a frame of the block.
vst::VstMidiEvent makeMidiEvent(int status, int data1, int data2, int frame = 0);

// Owns the records and the pointer list of one effProcessEvents call.
class EventList {
public:
    void add(const vst::VstMidiEvent& event);
    void add(const VstMidiSysexEvent& event);
    // A null entry in the pointer list.
    void addHole();
    // numEvents as sent; by default the number of entries.
    void setAnnouncedCount(vst::VstInt32 count) { announced = count; }
    bool empty() const { return entries.empty() && announced < 0; }
    std::size_t size() const { return entries.size(); }
    // The list as a host passes it; valid until the next change.
    vst::VstEvents* build();

private:
    struct Entry {
        std::size_t offset; // into records, or npos for a hole
    };
    std::vector<std::uint64_t> records; // 8-byte aligned storage for the records
    std::vector<Entry> entries;
    std::vector<std::uint64_t> listStorage;
    vst::VstInt32 announced = -1;

    void addRecord(const void* record, std::size_t bytes);
};
