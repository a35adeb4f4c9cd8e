// vsthost validate, MIDI: a note at every frame of a block (silence before
// it, sound from it on), controllers, pitch bend and system messages on every
// channel, all-notes-off, events the block cannot hold, crowded blocks, and
// events of other types, which a synthesizer ignores.
#include <algorithm>
#include <climits>
#include <cmath>

#include "Validator.h"

using namespace vst;

namespace {

// Sample rate of every instance fresh makes; allNotesOffFallsSilent also turns frame counts into
// seconds with it.
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
// onsetAt accepts first sound from the note's frame f up to f + 63, and keeps rendering blocks
// until the output holds at least f + 64 frames.
constexpr int kOnsetWindow = 64;       // frames within which a note must sound
constexpr int kSettleBlocks = 64;      // blocks a silenced instance may take to fall silent
constexpr double kSilenceLevel = 1e-5; // -100 dBFS
// allNotesOffFallsSilent renders this plus half a second after the block with the controller, so a
// tail that runs past the limit is seen.
constexpr double kReleaseLimit = 1.0;  // seconds after all-notes-off
constexpr int kCrowd = 1000;

// Puts a new instance at kRate with the given block length into the caller's pointer and returns
// empty, or returns the reason makeInstance gave; callers stop on a non-empty result.
std::string fresh(Validator& v, std::unique_ptr<ValidatedInstance>& instance, int block = kBlock)
{
    std::string why;
    instance = v.makeInstance(kRate, block, why);
    return instance ? "" : why;
}

// Blocks until the output is exactly silent; false when it does not get there.
bool settle(ValidatedInstance& instance, int block, OutputStats& stats)
{
    // Each try renders one block without events into a new BlockOutput, so only the latest block
    // is judged, while faults keep adding up in the caller's stats.
    for (int b = 0; b < kSettleBlocks; ++b) {
        BlockOutput out;
        instance.render(block, nullptr, stats, &out);
        if (silentSpan(out, 0, block))
            return true;
    }
    return false;
}

// The last frame at or above -100 dBFS in either channel, or -1.
long lastAudible(const BlockOutput& out)
{
    // Scanning from the end makes the first hit the last audible frame; the signed index lets the
    // loop stop at -1.
    for (long i = static_cast<long>(out.left.size()) - 1; i >= 0; --i) {
        const auto at = static_cast<std::size_t>(i);
        if (std::fabs(out.left[at]) >= kSilenceLevel || std::fabs(out.right[at]) >= kSilenceLevel)
            return i;
    }
    return -1;
}

// A note-on at frame f of a block: frames before f exactly silent, sound
// within kOnsetWindow frames of f (looking into the next block).
std::string onsetAt(ValidatedInstance& instance, int block, int frame, OutputStats& stats)
{
    instance.instance().cycleMains(); // no voice left from the last note
    // Settling first means sound before frame f cannot be the previous note's tail.
    if (!settle(instance, block, stats))
        return formatText("offset %d: the output did not fall silent before the note", frame);
    BlockOutput out;
    // The note-on carries f as its deltaFrames, and the loop relies on render appending to out:
    // for block 64 and f = 50, one more block gives 128 frames against the 114 needed.
    instance.render(block, {makeMidiEvent(0x90, 60, 100, frame)}, stats, &out);
    while (static_cast<int>(out.left.size()) < frame + kOnsetWindow)
        instance.render(block, nullptr, stats, &out);
    if (!silentSpan(out, 0, frame))
        return formatText("offset %d: sound before the note's frame", frame);
    // A first sound before f, or at f + 64 or later, fails; for f = 10, frames 10 to 73 pass.
    const long first = firstSound(out, frame);
    if (first < frame || first >= frame + kOnsetWindow)
        return formatText("offset %d: first sound at frame %ld", frame, first);
    // The note-off goes into an unrecorded block so the next offset starts without the held key.
    instance.render(block, {makeMidiEvent(0x80, 60, 0)}, stats);
    return "";
}

// Without everyFrame only frames 0 to 3, the last four and multiples of 37 are tried: block 63
// gives 0, 1, 2, 3, 37, 59, 60, 61, 62, and block 1 only 0.
void addOnsetCheck(Validator& v, int block, bool everyFrame)
{
    v.run(formatText("midi/note-at-every-offset-block-%d", block), [&v, block, everyFrame] {
        std::unique_ptr<ValidatedInstance> instance;
        std::string fault = fresh(v, instance, block);
        if (!fault.empty())
            return fault;
        std::vector<int> offsets;
        for (int f = 0; f < block; ++f) {
            if (everyFrame || f < 4 || f >= block - 4 || f % 37 == 0)
                offsets.push_back(f);
        }
        OutputStats stats;
        for (int frame : offsets) {
            fault = onsetAt(*instance, block, frame, stats);
            if (!fault.empty())
                return fault;
        }
        // One stats object spans every offset, so faults not tied to onset timing come out only
        // after all offsets pass.
        return stats.fault();
    });
}

std::string allNotesOffFallsSilent(ValidatedInstance& instance, OutputStats& stats)
{
    // All-notes-off (controller 123) at frame 100; the measured silence starts with the next
    // block, so the limit counts from the end of this block, not from frame 100.
    instance.render(kBlock, {makeMidiEvent(0xB0, 123, 0, 100)}, stats);
    BlockOutput out;
    instance.renderSilence(kReleaseLimit + 0.5, stats, &out);
    const long last = lastAudible(out);
    // lround(1.0 * 44100) is 44100, so frame 44100 still passes and 44101 fails; a last audible
    // frame of 50000 reports 1.134 s.
    if (last > std::lround(kReleaseLimit * kRate))
        return formatText("still audible %.3f s after all-notes-off", static_cast<double>(last) / kRate);
    return "";
}

void addAllNotesOffCheck(Validator& v)
{
    v.run("midi/all-notes-off", [&v] {
        std::unique_ptr<ValidatedInstance> instance;
        std::string fault = fresh(v, instance);
        if (!fault.empty())
            return fault;
        OutputStats stats;
        std::vector<VstMidiEvent> chord;
        // Eight keys 48, 51 ... 69 start at frames 0, 7 ... 49 of one block.
        for (int k = 0; k < 8; ++k)
            chord.push_back(makeMidiEvent(0x90, 48 + 3 * k, 90, 7 * k));
        instance->render(kBlock, chord, stats);
        instance->renderSilence(0.3, stats);
        // Without sound from the chord and its 0.3 s tail the silence test would prove nothing.
        if (stats.peak <= 0.0)
            return std::string("a chord played no sound");
        fault = allNotesOffFallsSilent(*instance, stats);
        return fault.empty() ? stats.fault() : fault;
    });
}

// Every controller on every channel (a sample of them in quick mode), pitch
// bend, pressure, program changes and system messages, over held notes.
void addControllerCheck(Validator& v)
{
    v.run("midi/controllers-and-system-messages", [&v] {
        std::unique_ptr<ValidatedInstance> instance;
        std::string fault = fresh(v, instance);
        if (!fault.empty())
            return fault;
        OutputStats stats;
        // Quick mode covers channels 0 and 1; each channel is ORed into the status byte.
        const int channels = v.options.quick ? 2 : 16;
        for (int channel = 0; channel < channels; ++channel) {
            instance->render(kBlock, {makeMidiEvent(0x90 | channel, 60, 100), makeMidiEvent(0x90 | channel, 67, 80)},
                             stats);
            // Sixteen groups of eight cover controllers 0 to 127, 120 to 127 included; each
            // controller gets 0, 127, 64 and a random value at random frames, 32 events a group.
            for (int controller = 0; controller < 128; controller += 8) {
                std::vector<VstMidiEvent> events;
                for (int c = controller; c < controller + 8; ++c) {
                    for (int value : {0, 127, 64, static_cast<int>(v.random() % 128)})
                        events.push_back(
                            makeMidiEvent(0xB0 | channel, c, value, static_cast<int>(v.random() % kBlock)));
                }
                // Stable sort puts events in time order while events on one frame keep their made
                // order.
                std::stable_sort(events.begin(), events.end(), [](const VstMidiEvent& a, const VstMidiEvent& b) {
                    return a.deltaFrames < b.deltaFrames;
                });
                instance->render(kBlock, events, stats);
            }
            std::vector<VstMidiEvent> others;
            // Each 14-bit bend splits into low and high 7 bits: 0x2000 gives 0 and 64, 0x3FFF
            // gives 127 and 127; the four go at frames 0 to 3.
            for (int bend : {0, 0x2000, 0x3FFF, 0x1234})
                others.push_back(
                    makeMidiEvent(0xE0 | channel, bend & 0x7F, bend >> 7, static_cast<int>(others.size())));
            others.push_back(makeMidiEvent(0xD0 | channel, 100, 0, 10));
            others.push_back(makeMidiEvent(0xA0 | channel, 60, 120, 11));
            others.push_back(makeMidiEvent(0xC0 | channel, 5, 0, 12));
            instance->render(kBlock, others, stats);
        }
        std::vector<VstMidiEvent> system;
        for (int status : {0xF8, 0xFA, 0xFB, 0xFC, 0xFE, 0xF1, 0xF2, 0xF3, 0xF6, 0xF0, 0xF7, 0xFF})
            system.push_back(makeMidiEvent(status, 0x10, 0x20, static_cast<int>(system.size())));
        instance->render(kBlock, system, stats);
        instance->renderSilence(0.2, stats);
        // The notes held since the channel loop must still fall silent after all these messages.
        fault = allNotesOffFallsSilent(*instance, stats);
        if (fault.empty())
            fault = stats.fault();
        if (fault.empty()) {
            // Reset controllers and the patch: a note sounds again.
            instance->instance().cycleMains();
            // A fresh stats object judges only the two blocks after the reset: controller 121 at
            // frame 0, then a note on channel 0 at frame 1.
            OutputStats after;
            instance->render(kBlock, {makeMidiEvent(0xB0, 121, 0), makeMidiEvent(0x90, 60, 100, 1)}, after);
            instance->renderSilence(0.1, after);
            fault = after.fault();
        }
        return fault;
    });
}

void addOutsideOffsetCheck(Validator& v)
{
    v.run("midi/offsets-outside-the-block", [&v] {
        for (int block : {1, 64, kBlock}) {
            std::unique_ptr<ValidatedInstance> instance;
            std::string fault = fresh(v, instance, block);
            if (!fault.empty())
                return fault;
            OutputStats stats;
            // Offsets at and past the block end, far out, negative and at both int extremes; each
            // goes as a note-on and then a note-off in the next block.
            const int offsets[] = {block, block + 1, 100000, INT_MAX, -1, -100000, INT_MIN};
            for (int offset : offsets) {
                instance->render(block, {makeMidiEvent(0x90, 60, 100, offset)}, stats);
                instance->render(block, {makeMidiEvent(0x80, 60, 0, offset)}, stats);
            }
            // Falling silent takes too many calls in blocks of one frame.
            instance->render(block, {makeMidiEvent(0xB0, 123, 0)}, stats);
            // kBlock / 8 is 64, so blocks of 64 and 512 run the release test and blocks of 1 rely
            // on the stats alone.
            if (block >= kBlock / 8)
                fault = allNotesOffFallsSilent(*instance, stats);
            if (fault.empty())
                fault = stats.fault();
            if (!fault.empty())
                return formatText("blocks of %d: %s", block, fault.c_str());
        }
        return std::string();
    });
}

void addCrowdedCheck(Validator& v)
{
    v.run("midi/1000-events-in-a-block", [&v] {
        std::unique_ptr<ValidatedInstance> instance;
        std::string fault = fresh(v, instance);
        if (!fault.empty())
            return fault;
        OutputStats stats;
        // One instance takes a time-ordered list and then an unordered one, each followed by its
        // own release test.
        for (bool sorted : {true, false}) {
            std::vector<VstMidiEvent> events;
            for (int i = 0; i < kCrowd; ++i) {
                // Keys 24 to 103; the kind picks note-on, note-off, controller or bend;
                // controllers use numbers 1 to 10 and take an extra draw, so the seed fixes the
                // whole sequence of draws.
                const int key = 24 + static_cast<int>(v.random() % 80);
                const int kind = static_cast<int>(v.random() % 4);
                const int status = kind == 0 ? 0x90 : kind == 1 ? 0x80 : kind == 2 ? 0xB0 : 0xE0;
                const int data1 = status == 0xB0 ? 1 + static_cast<int>(v.random() % 10) : key;
                events.push_back(makeMidiEvent(status, data1, static_cast<int>(v.random() % 128),
                                               static_cast<int>(v.random() % kBlock)));
            }
            if (sorted)
                std::stable_sort(events.begin(), events.end(), [](const VstMidiEvent& a, const VstMidiEvent& b) {
                    return a.deltaFrames < b.deltaFrames;
                });
            instance->render(kBlock, events, stats);
            instance->renderSilence(0.1, stats);
            fault = allNotesOffFallsSilent(*instance, stats);
            if (!fault.empty())
                return std::string(sorted ? "in order: " : "out of order: ") + fault;
        }
        return stats.fault();
    });
}

// Events a synthesizer ignores: system-exclusive events, and records of
// other types whose bytes would read as a note-on.
void addForeignEventCheck(Validator& v)
{
    v.run("midi/sysex-and-other-event-types-ignored", [&v] {
        std::unique_ptr<ValidatedInstance> instance;
        std::string fault = fresh(v, instance);
        if (!fault.empty())
            return fault;
        OutputStats stats;
        // Dump bytes for the first sysex event; the second carries no bytes and a null pointer at
        // frame 5.
        char reset[] = {static_cast<char>(0xF0), 0x7E, 0x7F, 0x09, 0x01, static_cast<char>(0xF7)};
        EventList list;
        VstMidiSysexEvent sysex{};
        sysex.type = kVstSysExType;
        sysex.byteSize = sizeof sysex;
        sysex.dumpBytes = sizeof reset;
        sysex.sysexDump = reset;
        list.add(sysex);
        sysex.dumpBytes = 0;
        sysex.sysexDump = nullptr;
        sysex.deltaFrames = 5;
        list.add(sysex);
        // Each record is built as a note-on of key 60, velocity 127, frame 8, then given a
        // non-MIDI type, so reading its bytes without checking the type would play a note.
        for (VstInt32 type : {static_cast<VstInt32>(kVstSysExType), 0, 2, 3, 4, 5, 7, 99, -1}) {
            VstMidiEvent disguised = makeMidiEvent(0x90, 60, 127, 8);
            disguised.type = type;
            list.add(disguised);
        }
        list.addHole();
        BlockOutput out;
        // The block and 0.2 s after it go into one output, and every frame of it must be exactly
        // silent.
        instance->render(kBlock, &list, stats, &out);
        instance->renderSilence(0.2, stats, &out);
        if (!stats.fault().empty())
            return stats.fault();
        if (!silentSpan(out, 0, static_cast<long>(out.left.size())))
            return std::string("an event that is not a MIDI event made sound");
        return std::string();
    });
}

void addListShapeCheck(Validator& v)
{
    v.run("midi/event-list-shapes", [&v] {
        std::unique_ptr<ValidatedInstance> instance;
        std::string fault = fresh(v, instance);
        if (!fault.empty())
            return fault;
        OutputStats stats;
        // Each list holds one note-on but announces 0, -1 or INT_MIN events.
        for (VstInt32 announced : {0, -1, INT_MIN}) {
            EventList list;
            list.add(makeMidiEvent(0x90, 60, 100));
            list.setAnnouncedCount(announced);
            instance->render(kBlock, &list, stats);
        }
        EventList holes;
        // Indices 1, 4, 7, 10 and 13 are holes; the rest alternate note-on (even) and note-off
        // (odd), key 60 + i at frame i.
        for (int i = 0; i < 16; ++i) {
            if (i % 3 == 1)
                holes.addHole();
            else
                holes.add(makeMidiEvent(i % 2 ? 0x80 : 0x90, 60 + i, 100, i));
        }
        instance->render(kBlock, &holes, stats);
        instance->instance().dispatch(effProcessEvents, 0, 0, nullptr);
        instance->render(kBlock, nullptr, stats);
        // Several lists before one block, and many lists while no block is
        // rendered (a host that keeps sending while it does not process).
        for (int list = 0; list < 60; ++list) {
            // Sixty lists of 20 events go out with no block between them; list 1, event 0 is a
            // note-on of key 41 at frame 7.
            EventList more;
            for (int i = 0; i < 20; ++i)
                more.add(makeMidiEvent(i % 2 ? 0x80 : 0x90, 40 + (list + i) % 40, 90, (list * 7 + i) % kBlock));
            instance->instance().dispatch(effProcessEvents, 0, 0, more.build());
        }
        instance->render(kBlock, nullptr, stats);
        fault = allNotesOffFallsSilent(*instance, stats);
        return fault.empty() ? stats.fault() : fault;
    });
}

} // namespace

void addMidiChecks(Validator& v)
{
    // Blocks of 64 always try every frame; 512, 1, 63 and 65 do so only outside quick mode, and
    // block 1 has only frame 0 either way.
    addOnsetCheck(v, 64, true);
    addOnsetCheck(v, kBlock, !v.options.quick);
    for (int block : {1, 63, 65})
        addOnsetCheck(v, block, !v.options.quick);
    addAllNotesOffCheck(v);
    addControllerCheck(v);
    addOutsideOffsetCheck(v);
    addCrowdedCheck(v);
    addForeignEventCheck(v);
    addListShapeCheck(v);
}
