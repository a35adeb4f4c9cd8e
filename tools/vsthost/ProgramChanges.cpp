/*
 * Keeps a list of program changes parsed from "seconds:program" text and sorted by time. Before a
 * render, addTo copies the MIDI changes into the sequence. During the render, beforeBlock marks a
 * change as made once its frame falls before the block's end, and sends effSetProgram itself for
 * host changes. afterBlock then asks a plug-in for its program to time each change until it holds.
 * report judges those delays, and reportSoundAsWithIdleCalls compares the parameters with a fresh
 * instance idled into the final program.
 */
#include "ProgramChanges.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <thread>

#include "PluginInstance.h"
#include "StateTools.h"

using namespace vst;

namespace {

constexpr std::uint8_t kProgramChangeOnChannel1 = 0xC0;
constexpr int kMaxProgram = 127;
// How long the reference instance is idled for its program.
constexpr std::chrono::milliseconds kIdlePatience{5000};
constexpr std::chrono::milliseconds kIdleStep{1};

std::uint32_t nowMs()
{
    using namespace std::chrono;
    // Milliseconds truncated to 32 bits; delays come from unsigned subtraction, so a wrap between
    // made and answered still gives the right difference.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

bool ProgramChanges::parse(const std::string& list, bool viaMidi, std::string& error)
{
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        ProgramChange change;
        change.viaMidi = viaMidi;
        // Both fields must parse and the program must lie in 0..127; an empty item between two
        // commas fails sscanf and rejects the whole list.
        if (std::sscanf(item.c_str(), "%lf:%d", &change.seconds, &change.program) != 2 || change.seconds < 0 ||
            change.program < 0 || change.program > kMaxProgram) {
            error = "bad program change '" + item + "' (want seconds:program)";
            return false;
        }
        changes.push_back(change);
    }
    // Stable, so changes at the same time keep their given order; a second parse appends to the
    // list and sorts it all again.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const ProgramChange& a, const ProgramChange& b) { return a.seconds < b.seconds; });
    return true;
}

void ProgramChanges::addTo(MidiSequence& sequence) const
{
    for (const ProgramChange& change : changes) {
        if (change.viaMidi)
            sequence.events.push_back({change.seconds, {kProgramChangeOnChannel1, std::uint8_t(change.program), 0}});
    }
    // Changes are appended after the existing events, so the sequence is sorted again; a change at
    // the same second as a note stays after it.
    std::stable_sort(sequence.events.begin(), sequence.events.end(),
                     [](const TimedMidi& a, const TimedMidi& b) { return a.seconds < b.seconds; });
    // endSeconds grows to the last change so the render length covers it.
    if (!sequence.events.empty())
        sequence.endSeconds = std::max(sequence.endSeconds, sequence.events.back().seconds);
}

void ProgramChanges::beforeBlock(std::vector<PluginInstance*>& plugins, long blockStart, int frames, double rate)
{
    for (ProgramChange& change : changes) {
        // A change is due once its frame is below blockStart+frames: 0.5 s at 44100 Hz is frame
        // 22050, made before the 512-frame block starting at 22016, and any overdue changes are
        // made together.
        if (change.made || std::lround(change.seconds * rate) >= blockStart + frames)
            continue;
        change.made = true;
        // Stamped for MIDI changes too, which reach the plug-in with that block's events.
        change.madeAtMs = nowMs();
        if (!change.viaMidi) {
            for (PluginInstance* plugin : plugins)
                plugin->dispatch(effSetProgram, 0, change.program);
        }
    }
}

void ProgramChanges::afterBlock(PluginInstance& plugin)
{
    // Skips the effGetProgram query when no made change is still waiting.
    if (std::none_of(changes.begin(), changes.end(),
                     [](const ProgramChange& c) { return c.made && c.inForceAfterMs < 0; }))
        return;
    const VstIntPtr answer = plugin.dispatch(effGetProgram);
    const std::uint32_t now = nowMs();
    for (ProgramChange& change : changes) {
        // One answer settles every waiting change to that program, so two such changes may resolve
        // in the same block.
        if (change.made && change.inForceAfterMs < 0 && answer == change.program)
            change.inForceAfterMs = static_cast<long>(now - change.madeAtMs);
    }
}

bool ProgramChanges::report(std::uint32_t limitMs) const
{
    bool all = true;
    for (const ProgramChange& change : changes) {
        // A change that never got an answer (-1) counts as late; the limit is inclusive.
        const bool inTime = change.inForceAfterMs >= 0 && change.inForceAfterMs <= static_cast<long>(limitMs);
        all = all && inTime;
        std::printf("%s program %d at %.3f s: ", change.viaMidi ? "MIDI" : "host", change.program, change.seconds);
        if (change.inForceAfterMs >= 0)
            std::printf("in force after %ld ms", change.inForceAfterMs);
        else
            std::printf("not in force");
        std::printf(" (within %u ms: %s)\n", limitMs, inTime ? "yes" : "no");
    }
    return all;
}

int ProgramChanges::finalProgram() const
{
    // Last by time after sorting, host and MIDI changes alike.
    return changes.empty() ? -1 : changes.back().program;
}

bool reportSoundAsWithIdleCalls(PluginInstance& plugin, PluginLibrary& library, int program)
{
    // Taken first: the reference's idle calls serve every instance's timer.
    const std::vector<std::uint32_t> rendered = parameterBits(plugin);
    std::unique_ptr<PluginInstance> reference = startInstance(library);
    // False when no fresh instance could be started.
    if (!reference)
        return false;
    reference->dispatch(effSetProgram, 0, program);
    const auto start = std::chrono::steady_clock::now();
    // Idles in 1 ms steps until effGetProgram answers the program or 5 s have passed; after a
    // timeout the comparison still runs.
    while (reference->dispatch(effGetProgram) != program && std::chrono::steady_clock::now() - start < kIdlePatience) {
        reference->dispatch(effIdle);
        std::this_thread::sleep_for(kIdleStep);
    }
    std::printf("the sound against program %d set with idle calls:\n", program);
    return reportParameters(rendered, parameterBits(*reference));
}
