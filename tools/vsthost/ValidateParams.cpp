// vsthost validate, parameters, programs and the dispatcher: values a host
// should never send but some do, every index around the announced ones, the
// texts against the caps the product promises (names 32 characters, labels
// and displays 23, program names 27), program calls over every program and
// beyond, and every opcode with null pointers.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "StateTools.h"
#include "Validator.h"

using namespace vst;

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
// Caps from the SDK's length constants; addTextChecks pairs them with the identity opcodes.
constexpr std::size_t kEffectNameCap = kVstMaxEffectNameLen;
constexpr std::size_t kVendorCap = kVstMaxVendorStrLen;
// Byte pattern written before a call; any guard byte that no longer holds it was written by the
// plug-in.
constexpr unsigned char kSentinel = 0xA7;
// Value addIndexCheck writes at every probed index, announced or not.
constexpr float kProbeValue = 0.37f;

// Returns empty when getParameter gave a finite value in 0..1; NaN fails through isfinite, since
// both range comparisons are false for it, and -0 passes.
std::string valueFault(float value, VstInt32 index, const char* after)
{
    if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
        return formatText("getParameter(%d) is %g after %s", index, static_cast<double>(value), after);
    return "";
}

// Note-on at frame 85 of one block and note-off at frame 128 of the next, with its own stats, so
// only faults from these two blocks are returned.
std::string renderWithNote(ValidatedInstance& instance, int key)
{
    OutputStats stats;
    instance.render(kBlock, {makeMidiEvent(0x90, key, 100, kBlock / 3)}, stats);
    instance.render(kBlock, {makeMidiEvent(0x80, key, 0, kBlock / 2)}, stats);
    return stats.fault();
}

// ---- parameters ----

void addValueChecks(Validator& v)
{
    v.runOnInstance("parameters/random-values", kRate, kBlock, [&v](ValidatedInstance& instance) {
        const VstInt32 count = instance.effect().numParams;
        // v.random serves both as the distribution's generator and as a plain call below, so every
        // value follows the run's seed.
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const int rounds = v.options.quick ? 40 : 400;
        // With no parameters no round runs; each round sets and reads back eight random indices,
        // then plays key 36 + round % 48, so keys 36 to 83.
        for (int round = 0; round < rounds && count > 0; ++round) {
            for (int n = 0; n < 8; ++n) {
                const auto index = static_cast<VstInt32>(v.random() % static_cast<unsigned>(count));
                instance.set(index, unit(v.random));
                const std::string fault = valueFault(instance.get(index), index, "a value in 0..1");
                if (!fault.empty())
                    return fault;
            }
            const std::string fault = renderWithNote(instance, 36 + round % 48);
            if (!fault.empty())
                return formatText("round %d: %s", round, fault.c_str());
        }
        return std::string();
    });
    v.runOnInstance("parameters/odd-values", kRate, kBlock, [](ValidatedInstance& instance) {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        struct Odd {
            float value;
            const char* name;
        };
        // -0 and the denormal lie in 0..1 as valueFault sees them; every other value is non-finite
        // or outside it.
        const Odd odd[] = {
            {std::numeric_limits<float>::quiet_NaN(), "NaN"},
            {-std::numeric_limits<float>::quiet_NaN(), "-NaN"},
            {kInf, "+inf"},
            {-kInf, "-inf"},
            {-1.0f, "-1"},
            {1.5f, "1.5"},
            {1.0e30f, "1e30"},
            {-1.0e30f, "-1e30"},
            {std::numeric_limits<float>::max(), "FLT_MAX"},
            {std::numeric_limits<float>::denorm_min(), "a denormal"},
            {-0.0f, "-0"},
            {1.0f + std::numeric_limits<float>::epsilon(), "1 + epsilon"},
        };
        const VstInt32 count = instance.effect().numParams;
        // Each value goes to every parameter, each read back and its texts checked at once; then
        // one note plays with all parameters at that value.
        for (const Odd& o : odd) {
            for (VstInt32 i = 0; i < count; ++i) {
                instance.set(i, o.value);
                std::string fault = valueFault(instance.get(i), i, o.name);
                if (fault.empty())
                    fault = checkParameterTexts(instance.instance(), i);
                if (!fault.empty())
                    return fault;
            }
            const std::string fault = renderWithNote(instance, 60);
            if (!fault.empty())
                return formatText("after every parameter set to %s: %s", o.name, fault.c_str());
        }
        return std::string();
    });
}

// Whole random patches played as a musician would: a chord, the modulation
// wheel and pitch bend moving, the release.
std::string playPatch(ValidatedInstance& instance, double seconds)
{
    OutputStats stats;
    // Whole blocks only: 1.0 s at 44100 Hz gives 172 blocks of 256 frames.
    const int blocks = static_cast<int>(seconds * instance.rate() / kBlock);
    const int chord[] = {48, 55, 60, 64};
    std::vector<VstMidiEvent> events;
    for (int key : chord)
        events.push_back(makeMidiEvent(0x90, key, 110, key % 16));
    // Playing stops at the first block that leaves stats unclean.
    for (int b = 0; b < blocks && stats.clean(); ++b) {
        if (b % 8 == 4) {
            // Every eighth block from block 4 sends a bend and a modulation-wheel value; at b = 4
            // the bend is 4948, sent as 84 and 38, and the wheel 52.
            const int bend = (b * 1237) % 0x4000;
            events.push_back(makeMidiEvent(0xE0, bend & 0x7F, bend >> 7, 17));
            events.push_back(makeMidiEvent(0xB0, 1, (b * 13) % 128, 40));
        }
        // The release comes at two thirds of the blocks, block 114 of 172.
        if (b == blocks * 2 / 3) {
            for (int key : chord)
                events.push_back(makeMidiEvent(0x80, key, 64, 5));
        }
        instance.render(kBlock, events, stats);
        events.clear();
    }
    return stats.fault();
}

void addPatchChecks(Validator& v)
{
    v.runOnInstance("parameters/random-patches", kRate, kBlock, [&v](ValidatedInstance& instance) {
        const int patches = v.options.quick ? 8 : 80;
        for (int p = 0; p < patches; ++p) {
            // Each patch's seed comes from the run's generator and is printed with the matching
            // vsthost chunk command, so a failing patch can be rebuilt; mains are cycled before
            // the next patch.
            const auto seed = static_cast<unsigned>(v.random());
            randomizeParameters(instance.instance(), seed);
            const std::string fault = playPatch(instance, v.seconds(1.0, 0.3));
            if (!fault.empty())
                return formatText("patch of seed %u (vsthost chunk --randomize %u): %s", seed, seed, fault.c_str());
            instance.instance().cycleMains();
        }
        return std::string();
    });
    // Two held notes, then each parameter is swept 0 to 1 and back in 2 * steps + 1 blocks of 64
    // and set back to its first value; the sweep stops at the first unclean block.
    v.runOnInstance("parameters/sweeps-while-playing", kRate, 64, [&v](ValidatedInstance& instance) {
        OutputStats stats;
        instance.render(64, {makeMidiEvent(0x90, 48, 100), makeMidiEvent(0x90, 60, 100, 3)}, stats);
        const int steps = v.options.quick ? 6 : 48;
        for (VstInt32 p = 0; p < instance.effect().numParams && stats.clean(); ++p) {
            const float original = instance.get(p);
            for (int s = 0; s <= 2 * steps; ++s) {
                // Up from 0 to 1, then down again.
                const int up = s <= steps ? s : 2 * steps - s;
                instance.set(p, static_cast<float>(up) / static_cast<float>(steps));
                instance.render(64, std::vector<VstMidiEvent>{}, stats);
            }
            instance.set(p, original);
            if (!stats.clean())
                return formatText("sweeping parameter %d: %s", p, stats.fault().c_str());
        }
        // All-notes-off ends the held notes; the result is judged by stats only.
        instance.render(64, {makeMidiEvent(0xB0, 123, 0)}, stats);
        return stats.fault();
    });
}

void addTextChecks(Validator& v)
{
    v.runOnInstance("parameters/texts", kRate, kBlock, [&v](ValidatedInstance& instance) {
        const VstInt32 count = instance.effect().numParams;
        const int steps = v.options.quick ? 8 : 64;
        // Every parameter is set to steps + 1 evenly spaced values from 0 to 1, texts checked at
        // each; quick mode uses eighths.
        for (VstInt32 i = 0; i < count; ++i) {
            for (int s = 0; s <= steps; ++s) {
                instance.set(i, static_cast<float>(s) / static_cast<float>(steps));
                const std::string fault = checkParameterTexts(instance.instance(), i);
                if (!fault.empty())
                    return formatText("at value %d/%d: %s", s, steps, fault.c_str());
            }
        }
        PluginInstance& plugin = instance.instance();
        // Identity queries with index and value 0, each checked against its own cap; the program
        // name uses the program-name cap.
        const struct {
            VstInt32 opcode;
            std::size_t cap;
        } identity[] = {{effGetEffectName, kEffectNameCap},
                        {effGetVendorString, kVendorCap},
                        {effGetProductString, kVendorCap},
                        {effGetProgramName, kProgramNameCap}};
        for (const auto& query : identity) {
            const std::string fault = checkHostText(plugin, query.opcode, 0, 0, query.cap);
            if (!fault.empty())
                return fault;
        }
        return std::string();
    });
}

void addIndexCheck(Validator& v)
{
    v.runOnInstance("parameters/indices", kRate, kBlock, [](ValidatedInstance& instance) {
        PluginInstance& plugin = instance.instance();
        const VstInt32 count = instance.effect().numParams;
        std::vector<VstInt32> indices;
        // Indices -1 to count + 1 put one below and two above the announced range; with no
        // parameters that is -1, 0 and 1.
        for (VstInt32 i = -1; i <= count + 1; ++i)
            indices.push_back(i);
        for (VstInt32 i : {256, 257, 100000, -256, INT_MAX, INT_MIN})
            indices.push_back(i);
        for (VstInt32 i : indices) {
            const bool inside = i >= 0 && i < count;
            // Snapshot of the announced parameters before each probe; for an index outside them,
            // neither the set nor the queries may change a bit of it.
            const std::vector<std::uint32_t> before = parameterBits(plugin);
            instance.set(i, kProbeValue);
            const float value = instance.get(i);
            // Only finiteness is required here, for announced and other indices alike; the 0..1
            // range is left to the other checks.
            if (!std::isfinite(value))
                return formatText("getParameter(%d) is %g", i, static_cast<double>(value));
            if (!inside && parameterBits(plugin) != before)
                return formatText("setParameter(%d) changed an announced parameter", i);
            std::string fault = checkParameterTexts(plugin, i);
            if (!fault.empty())
                return fault;
            // The answers to these queries are ignored; only the guard bytes and the announced
            // parameters are judged.
            plugin.dispatch(effCanBeAutomated, i);
            char text[] = "0.5";
            plugin.dispatch(effString2Parameter, i, 0, text);
            // The properties record is followed by 64 sentinel bytes, all of which must survive.
            unsigned char properties[sizeof(VstParameterProperties) + 64];
            std::memset(properties, kSentinel, sizeof properties);
            plugin.dispatch(effGetParameterProperties, i, 0, properties);
            for (std::size_t b = sizeof(VstParameterProperties); b < sizeof properties; ++b)
                if (properties[b] != kSentinel)
                    return formatText("effGetParameterProperties(%d) wrote past the record", i);
            if (!inside && parameterBits(plugin) != before)
                return formatText("a query of index %d changed an announced parameter", i);
        }
        return renderWithNote(instance, 60);
    });
}

// ---- programs ----

void addProgramNameCheck(Validator& v)
{
    v.runOnInstance("programs/names", kRate, kBlock, [](ValidatedInstance& instance) {
        PluginInstance& plugin = instance.instance();
        const VstInt32 count = instance.effect().numPrograms;
        // checkHostText gets p and -1 and hands back the opcode's answer: each announced program
        // must answer 1.
        for (VstInt32 p = 0; p < count; ++p) {
            VstIntPtr answer = 0;
            const std::string fault = checkHostText(plugin, effGetProgramNameIndexed, p, -1, kProgramNameCap, &answer);
            if (!fault.empty())
                return fault;
            if (answer != 1)
                return formatText("effGetProgramNameIndexed(%d) answered %lld", p, static_cast<long long>(answer));
        }
        // Programs outside the list must answer 0, and their text is still checked against the
        // cap.
        for (VstInt32 p : {-1, count, count + 1, 100000, INT_MIN, INT_MAX}) {
            VstIntPtr answer = 0;
            const std::string fault = checkHostText(plugin, effGetProgramNameIndexed, p, -1, kProgramNameCap, &answer);
            if (!fault.empty())
                return fault;
            if (answer != 0)
                return formatText("effGetProgramNameIndexed(%d), outside the programs, answered %lld", p,
                                  static_cast<long long>(answer));
        }
        return std::string();
    });
}

std::string programInRange(PluginInstance& plugin, VstInt32 count, const char* after)
{
    const VstIntPtr program = plugin.dispatch(effGetProgram);
    // max(count, 1) lets a plug-in with no programs report program 0: with 5 programs 0 to 4 pass,
    // with 0 programs only 0.
    if (program < 0 || program >= std::max(count, 1))
        return formatText("effGetProgram answered %lld after %s", static_cast<long long>(program), after);
    return checkHostText(plugin, effGetProgramName, 0, 0, kProgramNameCap);
}

void addSetProgramCheck(Validator& v)
{
    v.runOnInstance("programs/set-every-program", kRate, kBlock, [](ValidatedInstance& instance) {
        PluginInstance& plugin = instance.instance();
        const VstInt32 count = instance.effect().numPrograms;
        for (VstInt32 p = 0; p < count; ++p) {
            // Each set is bracketed by begin and end and followed by idle; every sixteenth program
            // also plays a note, key 48 + p % 24.
            plugin.dispatch(effBeginSetProgram);
            plugin.dispatch(effSetProgram, 0, p);
            plugin.dispatch(effEndSetProgram);
            instance.idle();
            std::string fault = programInRange(plugin, count, formatText("program %d", p).c_str());
            if (fault.empty() && p % 16 == 0)
                fault = renderWithNote(instance, 48 + p % 24);
            if (!fault.empty())
                return fault;
        }
        // The program left after the loop, the last one when there are any; no out-of-range
        // request may change it.
        const VstIntPtr settled = plugin.dispatch(effGetProgram);
        for (VstIntPtr p : {static_cast<VstIntPtr>(count), static_cast<VstIntPtr>(count) + 1, VstIntPtr{-1},
                            VstIntPtr{100000}, static_cast<VstIntPtr>(INT_MIN)}) {
            plugin.dispatch(effSetProgram, 0, p);
            instance.idle();
            std::string fault = programInRange(plugin, count, "a program outside the list");
            if (fault.empty() && plugin.dispatch(effGetProgram) != settled)
                fault =
                    formatText("effSetProgram(%lld), outside the list, changed the program", static_cast<long long>(p));
            if (!fault.empty())
                return fault;
        }
        return renderWithNote(instance, 60);
    });
    v.runOnInstance("programs/set-name", kRate, kBlock, [](ValidatedInstance& instance) {
        PluginInstance& plugin = instance.instance();
        // A name of exactly kVstMaxProgNameLen characters plus its terminator, then 400 characters
        // and an empty one; only the program, its name text and a note are judged afterwards.
        char name[kVstMaxProgNameLen + 1];
        std::memset(name, 'n', sizeof name - 1);
        name[sizeof name - 1] = 0;
        plugin.dispatch(effSetProgramName, 0, 0, name);
        std::string longName(400, 'L');
        plugin.dispatch(effSetProgramName, 0, 0, &longName[0]);
        char empty[] = "";
        plugin.dispatch(effSetProgramName, 0, 0, empty);
        instance.idle();
        const std::string fault = programInRange(plugin, instance.effect().numPrograms, "effSetProgramName");
        return fault.empty() ? renderWithNote(instance, 60) : fault;
    });
}

// ---- dispatcher ----

bool hasEditor(const AEffect& effect)
{
    return (effect.flags & effFlagsHasEditor) != 0;
}

void addNullPointerCheck(Validator& v)
{
    v.runOnInstance("dispatcher/null-pointers", kRate, kBlock, [](ValidatedInstance& instance) {
        PluginInstance& plugin = instance.instance();
        // Every opcode from 0 to effGetNumMidiOutputChannels with indices 0, 1 and -1 and all
        // other arguments zero or null.
        constexpr VstInt32 kLastOpcode = effGetNumMidiOutputChannels;
        for (VstInt32 opcode = 0; opcode <= kLastOpcode; ++opcode) {
            // effClose ends the instance; opening an editor needs a window.
            if (opcode == effClose || opcode == effEditOpen)
                continue;
            for (VstInt32 index : {0, 1, -1})
                plugin.dispatch(opcode, index, 0, nullptr, 0.0f);
        }
        // The sweep includes opcodes that set rate, block size and mains with zero arguments, so
        // the instance is set up again with kRate and kBlock before the note.
        instance.reconfigure(kRate, kBlock);
        const std::string fault = renderWithNote(instance, 60);
        return fault.empty() ? programInRange(plugin, instance.effect().numPrograms, "opcodes with null pointers")
                             : fault;
    });
}

void addUnknownOpcodeCheck(Validator& v)
{
    v.runOnInstance("dispatcher/unknown-opcodes", kRate, kBlock, [](ValidatedInstance& instance) {
        PluginInstance& plugin = instance.instance();
        // Negative and extreme opcodes plus every one from just past the last known up to 139.
        std::vector<VstInt32> opcodes = {-1, -100, 1000, INT_MAX, INT_MIN};
        for (VstInt32 opcode = effGetNumMidiOutputChannels + 1; opcode < 140; ++opcode)
            opcodes.push_back(opcode);
        unsigned char buffer[1024];
        for (VstInt32 opcode : opcodes) {
            std::memset(buffer, kSentinel, sizeof buffer);
            // Each is called with null arguments and again with a sentinel-filled buffer; both
            // must answer 0 and leave the buffer untouched, though the message shows only the
            // second answer.
            const VstIntPtr nullAnswer = plugin.dispatch(opcode, 0, 0, nullptr, 0.0f);
            const VstIntPtr answer = plugin.dispatch(opcode, 1, 1, buffer, 1.0f);
            if (nullAnswer != 0 || answer != 0)
                return formatText("unknown opcode %d answered %lld", opcode, static_cast<long long>(answer));
            for (unsigned char byte : buffer)
                if (byte != kSentinel)
                    return formatText("unknown opcode %d wrote to the host's buffer", opcode);
        }
        return renderWithNote(instance, 60);
    });
}

void addCanDoCheck(Validator& v)
{
    v.runOnInstance("dispatcher/can-do", kRate, kBlock, [](ValidatedInstance& instance) {
        std::string longText(2000, 'x');
        // Empty, known, unknown, upper-cased and 2000-character texts; every answer must be -1, 0
        // or 1, and the message shows at most 20 characters.
        const char* texts[] = {"", "receiveVstEvents", "no such thing", "RECEIVEVSTEVENTS", longText.c_str()};
        for (const char* text : texts) {
            const VstIntPtr answer = instance.instance().dispatch(effCanDo, 0, 0, const_cast<char*>(text));
            if (answer < -1 || answer > 1)
                return formatText("effCanDo(\"%.20s\") answered %lld", text, static_cast<long long>(answer));
        }
        return std::string();
    });
}

void addEditorCheck(Validator& v)
{
    v.runOnInstance("dispatcher/editor-opcodes-while-closed", kRate, kBlock, [](ValidatedInstance& instance) {
        PluginInstance& plugin = instance.instance();
        // With an editor flagged, effEditGetRect must answer nonzero and give a rectangle of
        // positive width and height; without one it must answer 0.
        const bool editor = hasEditor(instance.effect());
        ERect* rect = nullptr;
        const VstIntPtr rectAnswer = plugin.dispatch(effEditGetRect, 0, 0, &rect);
        if (editor && (rectAnswer == 0 || rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top))
            return std::string("effEditGetRect gave no usable rectangle though the plug-in has an editor");
        if (!editor && rectAnswer != 0)
            return std::string("effEditGetRect answered without an editor");
        // Without an open editor none of these may do anything.
        const VstIntPtr answers[] = {
            plugin.dispatch(effEditIdle),
            plugin.dispatch(effEditClose),
            plugin.dispatch(effEditKeyDown, 'a', 0, nullptr, 0.0f),
            plugin.dispatch(effEditKeyUp, 'a', 0, nullptr, 0.0f),
            plugin.dispatch(effSetEditKnobMode, 0, 2),
            plugin.dispatch(effVendorSpecific, fourCC('s', 't', 'C', 'A'), fourCC('W', 'h', 'e', 'e'), nullptr, 1.0f),
        };
        if (!editor) {
            for (VstIntPtr answer : answers)
                if (answer != 0)
                    return formatText("an editor opcode answered %lld without an editor",
                                      static_cast<long long>(answer));
            // effEditOpen with a null window must answer 0 without an editor, and effEditClose
            // follows.
            if (plugin.dispatch(effEditOpen, 0, 0, nullptr) != 0)
                return std::string("effEditOpen answered 1 without an editor");
            plugin.dispatch(effEditClose);
        }
        return renderWithNote(instance, 60);
    });
}

// A record the plug-in fills, followed by guard bytes that must stay as they were.
template <typename Record> struct GuardedRecord {
    // Overruns of up to 64 bytes past the record are seen; writes further out are not.
    static constexpr std::size_t kGuard = 64;
    // The union overlays the record on a byte array one guard longer, so bytes after
    // sizeof(Record) are the guard.
    union {
        Record record;
        unsigned char bytes[sizeof(Record) + kGuard];
    };
    // Every byte, record included, starts as the sentinel, so fields a caller does not set read as
    // sentinel bytes.
    GuardedRecord() { std::memset(bytes, kSentinel, sizeof bytes); }
    bool guardIntact() const
    {
        return std::all_of(bytes + sizeof(Record), bytes + sizeof bytes,
                           [](unsigned char b) { return b == kSentinel; });
    }
};

// True when a zero byte lies within the first size bytes.
bool terminated(const char* text, std::size_t size)
{
    return std::memchr(text, 0, size) != nullptr;
}

// For input and output pin queries at each index, the guard must survive, and the label must be
// terminated only when the call answered nonzero.
std::string checkPinRecords(PluginInstance& plugin, const std::vector<VstInt32>& indices)
{
    for (VstInt32 opcode :
         {static_cast<VstInt32>(effGetInputProperties), static_cast<VstInt32>(effGetOutputProperties)}) {
        for (VstInt32 index : indices) {
            GuardedRecord<VstPinProperties> pin;
            const VstIntPtr answer = plugin.dispatch(opcode, index, 0, &pin.record);
            if (!pin.guardIntact())
                return formatText("opcode %d index %d wrote past the pin record", opcode, index);
            if (answer != 0 && !terminated(pin.record.label, sizeof pin.record.label))
                return formatText("opcode %d index %d left the pin label unterminated", opcode, index);
        }
    }
    return "";
}

std::string checkMidiProgramRecords(PluginInstance& plugin, const std::vector<VstInt32>& channels)
{
    for (VstInt32 channel : channels) {
        GuardedRecord<VstMidiProgramName> name;
        // Index fields are set before each query, key 60 for the key name, instead of being left
        // as sentinel bytes.
        name.record.thisProgramIndex = 0;
        const VstIntPtr count = plugin.dispatch(effGetMidiProgramName, channel, 0, &name.record);
        GuardedRecord<VstMidiProgramName> current;
        current.record.thisProgramIndex = 0;
        plugin.dispatch(effGetCurrentMidiProgram, channel, 0, &current.record);
        GuardedRecord<VstMidiProgramCategory> category;
        category.record.thisCategoryIndex = 0;
        plugin.dispatch(effGetMidiProgramCategory, channel, 0, &category.record);
        GuardedRecord<VstMidiKeyName> key;
        key.record.thisProgramIndex = 0;
        key.record.thisKeyNumber = 60;
        const VstIntPtr keyAnswer = plugin.dispatch(effGetMidiKeyName, channel, 0, &key.record);
        plugin.dispatch(effHasMidiProgramsChanged, channel);
        // Guards are checked only after all five calls, so the message names the channel, not the
        // call.
        if (!name.guardIntact() || !current.guardIntact() || !category.guardIntact() || !key.guardIntact())
            return formatText("a MIDI program query on channel %d wrote past its record", channel);
        // The program name must be terminated when a count above 0 came back, the key name when
        // its query answered nonzero.
        if ((count > 0 && !terminated(name.record.name, sizeof name.record.name)) ||
            (keyAnswer != 0 && !terminated(key.record.keyName, sizeof key.record.keyName)))
            return formatText("a MIDI program query on channel %d left a name unterminated", channel);
    }
    return "";
}

void addRecordCheck(Validator& v)
{
    v.runOnInstance("dispatcher/records", kRate, kBlock, [](ValidatedInstance& instance) {
        PluginInstance& plugin = instance.instance();
        // Odd indices plus 0 to max(inputs, outputs) + 1, so every pin and two beyond the larger
        // side.
        std::vector<VstInt32> indices = {-1, 100, INT_MIN, INT_MAX};
        for (VstInt32 i = 0; i <= std::max(instance.effect().numOutputs, instance.effect().numInputs) + 1; ++i)
            indices.push_back(i);
        std::string fault = checkPinRecords(plugin, indices);
        if (!fault.empty())
            return fault;
        // Channels -1, 16 and 100 plus all 16 valid ones.
        std::vector<VstInt32> channels = {-1, 16, 100};
        for (VstInt32 c = 0; c < 16; ++c)
            channels.push_back(c);
        fault = checkMidiProgramRecords(plugin, channels);
        if (!fault.empty())
            return fault;
        VstSpeakerArrangement* arrangements[2] = {nullptr, nullptr};
        // Both arrangement pointers start null, one passed through value and one through ptr; the
        // answer is not judged, only the note after it.
        plugin.dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&arrangements[0]), &arrangements[1]);
        return renderWithNote(instance, 60);
    });
}

} // namespace

void addParameterChecks(Validator& v)
{
    addValueChecks(v);
    addPatchChecks(v);
    addTextChecks(v);
    addIndexCheck(v);
}

void addProgramChecks(Validator& v)
{
    addProgramNameCheck(v);
    addSetProgramCheck(v);
}

void addDispatcherChecks(Validator& v)
{
    addNullPointerCheck(v);
    addUnknownOpcodeCheck(v);
    addCanDoCheck(v);
    addRecordCheck(v);
    addEditorCheck(v);
}
