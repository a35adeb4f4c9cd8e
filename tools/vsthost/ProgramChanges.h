// Program changes a render makes on its way: as the host's user-interface
// side does (effSetProgram) or through MIDI (a program change on channel 1).
// Each is followed until the plug-in answers effGetProgram with it, so that
// a render without idle calls shows how soon a change takes effect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MidiSequence.h"

class PluginInstance;
class PluginLibrary;

struct ProgramChange {
    double seconds = 0.0;
    int program = 0;
    bool viaMidi = false;
    // Filled in while rendering.
    bool made = false;
    std::uint32_t madeAtMs = 0;
    long inForceAfterMs = -1; // until effGetProgram answers the program
};

class ProgramChanges {
public:
    // "seconds:program[,seconds:program...]"; false with a reason when malformed.
    bool parse(const std::string& list, bool viaMidi, std::string& error);
    bool empty() const { return changes.empty(); }
    // Puts the MIDI changes into the sequence.
    void addTo(MidiSequence& sequence) const;
    // Before the block from blockStart of frames: the host's changes that fall
    // in it are made (on every instance), the MIDI ones are marked as made.
    void beforeBlock(std::vector<PluginInstance*>& plugins, long blockStart, int frames, double rate);
    // After a block: the program the plug-in now answers.
    void afterBlock(PluginInstance& plugin);
    // One line per change, with whether it took effect within limitMs; true
    // when every one did.
    bool report(std::uint32_t limitMs) const;
    // The last change's program (-1 without a change).
    int finalProgram() const;

private:
    std::vector<ProgramChange> changes;
};

// Prints whether the plug-in's parameters equal those of a fresh instance
// of the library given the program the way a host with idle calls does it
// (effSetProgram, then idle calls until effGetProgram answers it); true when
// they are.
bool reportSoundAsWithIdleCalls(PluginInstance& plugin, PluginLibrary& library, int program);
