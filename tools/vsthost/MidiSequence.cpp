/*
 * Turns a Standard MIDI File, or a comma-separated note list, into channel messages timed in
 * seconds. parse checks the header, then reads each track chunk with a bounds-checked ByteReader.
 * It gathers channel events with their ticks, and tempo changes from all tracks into one map, then
 * sorts the events by tick and converts ticks to seconds through that map. Both entry points
 * replace events and set endSeconds to the time of the last event.
 */
#include "MidiSequence.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

// 500000 microseconds per quarter note, which is 120 BPM, used when no tempo is set at tick 0.
constexpr std::uint32_t kDefaultMicrosPerQuarter = 500000;
constexpr std::size_t kMaxTracks = 256;

struct TickEvent {
    std::uint64_t tick;
    // Counts events across all tracks in the order they are read.
    std::uint32_t order;
    TimedMidi midi;
};

// A bounds-checked reader over one byte range.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool atEnd() const { return pos >= size; }
    bool ok() const { return !failed; }
    // A read past the end returns 0 and sets a failure that stays set, so callers can read a run
    // of fields and check ok() once.
    std::uint8_t byte()
    {
        if (pos >= size) {
            failed = true;
            return 0;
        }
        return data[pos++];
    }
    std::uint8_t peek() const { return pos < size ? data[pos] : 0; }
    std::uint32_t bigEndian(int bytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | byte();
        return value;
    }
    // Up to four 7-bit groups, high group first, with bit 7 marking that more follow: 0x81 0x00
    // gives 128. A fourth byte that still has bit 7 set fails.
    std::uint32_t variableLength()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0)
                return value;
        }
        failed = true;
        return 0;
    }
    void skip(std::size_t n)
    {
        // Written as n > size - pos so that a huge n cannot wrap pos.
        if (n > size - pos) {
            failed = true;
            pos = size;
            return;
        }
        pos += n;
    }
    std::size_t position() const { return pos; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    bool failed = false;
};

// Kinds 0xC0 and 0xD0 carry one data byte; every other channel kind carries two.
int channelMessageLength(std::uint8_t status)
{
    const std::uint8_t kind = status & 0xF0u;
    return (kind == 0xC0u || kind == 0xD0u) ? 1 : 2;
}

bool readTrack(ByteReader& track, std::vector<TickEvent>& out, std::map<std::uint64_t, std::uint32_t>& tempos,
               std::uint32_t& order)
{
    std::uint64_t tick = 0;
    std::uint8_t runningStatus = 0;
    while (!track.atEnd() && track.ok()) {
        tick += track.variableLength();
        // A status byte has bit 7 set and is consumed. A data byte is left in place and reuses the
        // running status. A data byte before any channel status makes the track malformed.
        std::uint8_t status = track.peek();
        if (status & 0x80u)
            track.byte();
        else if (runningStatus != 0)
            status = runningStatus;
        else
            return false;
        // A three-byte meta event of type 0x51 goes into the tempo map at its tick, replacing any
        // value another track set at the same tick. Type 0x2F stops reading this track.
        if (status == 0xFFu) {
            const std::uint8_t type = track.byte();
            const std::uint32_t length = track.variableLength();
            if (type == 0x51 && length == 3)
                tempos[tick] = track.bigEndian(3);
            else
                track.skip(length);
            if (type == 0x2F)
                break;
            continue;
        }
        // System-exclusive data is skipped by its length.
        if (status == 0xF0u || status == 0xF7u) {
            track.skip(track.variableLength());
            continue;
        }
        // Any other system status is rejected.
        if (status >= 0xF0u)
            return false;
        // Only channel messages set running status; meta and system-exclusive events leave it
        // unchanged.
        runningStatus = status;
        TickEvent event{tick, order++, {}};
        event.midi.bytes[0] = status;
        const int length = channelMessageLength(status);
        for (int i = 0; i < length; ++i)
            event.midi.bytes[1 + i] = track.byte() & 0x7Fu;
        out.push_back(event);
    }
    return track.ok();
}

} // namespace

bool MidiSequence::readFile(const std::string& path, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    std::fclose(file);
    return parse(data, error);
}

bool MidiSequence::parse(const std::vector<std::uint8_t>& data, std::string& error)
{
    ByteReader file(data.data(), data.size());
    // The header chunk id must match, and its length must be at least 6.
    if (file.bigEndian(4) != 0x4D546864u || file.bigEndian(4) < 6) {
        error = "not a Standard MIDI File";
        return false;
    }
    file.bigEndian(2); // format: 0 and 1 are read alike
    const std::uint32_t trackCount = file.bigEndian(2);
    const std::uint32_t division = file.bigEndian(2);
    // A zero division, or one with the top bit set, is rejected, so only ticks per quarter note
    // are converted.
    if (!file.ok() || division == 0 || (division & 0x8000u) != 0 || trackCount > kMaxTracks) {
        error = "unsupported MIDI header";
        return false;
    }
    std::vector<TickEvent> ticks;
    std::map<std::uint64_t, std::uint32_t> tempos;
    std::uint32_t order = 0;
    // Stops at the declared track count or the end of the data, whichever comes first.
    for (std::uint32_t t = 0; t < trackCount && !file.atEnd(); ++t) {
        const std::uint32_t id = file.bigEndian(4);
        const std::uint32_t length = file.bigEndian(4);
        // Checked against the bytes left, so a short file fails here instead of reading beyond the
        // data.
        if (!file.ok() || length > data.size() - file.position()) {
            error = "truncated track";
            return false;
        }
        // Chunks with any other id are passed over by their length.
        if (id == 0x4D54726Bu) {
            ByteReader track(data.data() + file.position(), length);
            if (!readTrack(track, ticks, tempos, order)) {
                error = "malformed track";
                return false;
            }
        }
        file.skip(length);
    }
    // The sort is stable, so events on the same tick keep read order: track by track, then in file
    // order within a track.
    std::stable_sort(ticks.begin(), ticks.end(),
                     [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });

    // Ticks to seconds through the tempo map.
    std::uint64_t lastTick = 0;
    double lastSeconds = 0.0;
    // firstTempo is in BPM: 60e6 / 500000 = 120.
    std::uint32_t micros = tempos.count(0) ? tempos[0] : kDefaultMicrosPerQuarter;
    firstTempo = 60e6 / micros;
    auto nextTempo = tempos.begin();
    events.clear();
    for (const TickEvent& e : ticks) {
        while (nextTempo != tempos.end() && nextTempo->first <= e.tick) {
            // Time up to each tempo change is added at the tempo in force before it: with division
            // 480 and 500000 µs, 960 ticks add 960 * 500000 / 1e6 / 480 = 1.0 s.
            lastSeconds += double(nextTempo->first - lastTick) * micros / 1e6 / division;
            lastTick = nextTempo->first;
            micros = nextTempo->second;
            ++nextTempo;
        }
        TimedMidi midi = e.midi;
        midi.seconds = lastSeconds + double(e.tick - lastTick) * micros / 1e6 / division;
        events.push_back(midi);
    }
    // Meta events are not kept as events, so any after the last channel message don't move the
    // end.
    endSeconds = events.empty() ? 0.0 : events.back().seconds;
    return true;
}

// Each item is start:key:velocity:duration, in seconds. For example 0.5:60:100:0.25 gives note-on
// 0x90 60 100 at 0.5 s and note-off 0x80 60 0 at 0.75 s, both on the first channel. One bad item
// fails the whole call. An empty list gives no events and an end of 0.
bool MidiSequence::parseNoteList(const std::string& list, std::string& error)
{
    events.clear();
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        double start = 0, duration = 0;
        int key = 0, velocity = 0;
        if (std::sscanf(item.c_str(), "%lf:%d:%d:%lf", &start, &key, &velocity, &duration) != 4 || start < 0 ||
            duration < 0 || key < 0 || key > 127 || velocity < 0 || velocity > 127) {
            error = "bad note '" + item + "' (want start:key:velocity:duration)";
            return false;
        }
        TimedMidi on{start, {0x90, std::uint8_t(key), std::uint8_t(velocity)}};
        TimedMidi off{start + duration, {0x80, std::uint8_t(key), 0}};
        events.push_back(on);
        events.push_back(off);
    }
    // The sort is stable, so events at equal times keep list order, and a zero-duration note keeps
    // its note-on before its note-off.
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedMidi& a, const TimedMidi& b) { return a.seconds < b.seconds; });
    endSeconds = events.empty() ? 0.0 : events.back().seconds;
    return true;
}
