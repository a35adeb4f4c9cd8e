// Timed MIDI for the renderer: read from a Standard MIDI File (format 0 or 1,
// tempo map applied) or from a short note list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TimedMidi {
    double seconds = 0.0;
    std::uint8_t bytes[3] = {0, 0, 0};
};

struct MidiSequence {
    std::vector<TimedMidi> events; // sorted by time, stable
    double firstTempo = 120.0;     // beats per minute
    double endSeconds = 0.0;

    // Reads a Standard MIDI File; false with a reason on malformed data.
    bool readFile(const std::string& path, std::string& error);
    bool parse(const std::vector<std::uint8_t>& data, std::string& error);
    // "start:key:velocity:duration[,...]" in seconds, channel 1.
    bool parseNoteList(const std::string& list, std::string& error);
};
