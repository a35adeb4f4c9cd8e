// vsthost validate, state and instances: bank and program chunks saved and
// restored (into the same and into a fresh instance), chunks cut short or
// made of garbage, and several instances side by side, each keeping its own
// state while they render interleaved.
#include <algorithm>
#include <climits>
#include <cstring>

#include "StateTools.h"
#include "Validator.h"

using namespace vst;

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
// Number of members in the interleaved check; renderInterleaved indexes its rates table by member,
// so members may not outnumber it.
constexpr int kInstances = 4;
// Written over the host's copy once setChunk returns, so a plug-in that reads the buffer after the
// call sees this fill instead of the chunk.
constexpr unsigned char kFreedFill = 0xEE;

// Names the chunk kind for check names and messages; a program chunk goes to effSetChunk with
// index 1 and a bank chunk with index 0.
const char* chunkKind(bool program)
{
    return program ? "program" : "bank";
}

// setChunk from a copy that the host overwrites and frees right after, as
// hosts do with the data they read from a project file.
VstIntPtr setChunkCopy(PluginInstance& plugin, const std::vector<unsigned char>& chunk, bool program)
{
    // At least one byte, so an empty chunk still goes out with a real pointer and a size of 0.
    auto copy = std::make_unique<unsigned char[]>(std::max<std::size_t>(chunk.size(), 1));
    if (!chunk.empty())
        std::memcpy(copy.get(), chunk.data(), chunk.size());
    // The plug-in's return value is passed back; restoreExactly reads 0 as a refusal, while the
    // damaged check ignores it.
    const VstIntPtr result =
        plugin.dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(chunk.size()), copy.get());
    // The buffer is overwritten before return and freed as copy leaves scope, so only data the
    // plug-in copied during the call survives.
    std::memset(copy.get(), kFreedFill, std::max<std::size_t>(chunk.size(), 1));
    return result;
}

// Plays key 60 on, one empty block, then key 60 off, with the stats adding up over all three
// blocks. A recorded fault takes priority. When wantSound is set, a peak of zero or less fails. An
// empty string means pass, as everywhere here.
std::string renderSane(ValidatedInstance& instance, bool wantSound)
{
    OutputStats stats;
    instance.render(kBlock, {makeMidiEvent(0x90, 60, 100, 10)}, stats);
    instance.render(kBlock, std::vector<VstMidiEvent>{}, stats);
    instance.render(kBlock, {makeMidiEvent(0x80, 60, 0)}, stats);
    if (!stats.fault().empty())
        return stats.fault();
    return wantSound && stats.peak <= 0.0 ? "a note played no sound" : "";
}

// Where two chunks first differ: the byte and the section holding it.
std::string firstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    // Each section starts with a 12-byte header, a four-byte tag at 0 to 3 and a 32-bit size at 4.
    // Example: sections of 40 and 60 bytes with the first difference at 50 give section 40 and a
    // report of 10 bytes into the second one.
    constexpr std::size_t kHeader = 12;
    std::size_t at = 0;
    // Stops at the first mismatch; if one chunk is a prefix of the other, at is the shorter
    // length.
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    std::size_t section = 0;
    // A size below 12 ends the walk, which also keeps a zero or negative size from looping
    // forever. A section ending exactly at at is skipped, so at lands in the following one.
    while (section + kHeader <= a.size()) {
        std::int32_t size;
        // memcpy reads the size word without needing alignment, in the machine's byte order.
        std::memcpy(&size, &a[section + 4], sizeof size);
        if (size < static_cast<std::int32_t>(kHeader) || section + static_cast<std::size_t>(size) > at)
            break;
        section += static_cast<std::size_t>(size);
    }
    // The tag stays "?" when no full header starts at section, for example when at lies past the
    // last section. Otherwise the tag bytes are printed from byte 3 down to byte 0.
    std::string tag = "?";
    if (section + kHeader <= a.size())
        tag = {static_cast<char>(a[section + 3]), static_cast<char>(a[section + 2]), static_cast<char>(a[section + 1]),
               static_cast<char>(a[section])};
    return formatText("%zu and %zu bytes, first difference at byte %zu, %zu into section '%s'", a.size(), b.size(), at,
                      at - section, tag.c_str());
}

// Restores chunk into the instance and expects exactly it back, with the
// parameters of the instance that made it.
std::string restoreExactly(PluginInstance& plugin, const std::vector<unsigned char>& chunk, bool program,
                           const std::vector<std::uint32_t>& parameters, const char* where)
{
    // The restore goes through setChunkCopy, so the plug-in has to copy what it needs during the
    // call.
    if (setChunkCopy(plugin, chunk, program) == 0)
        return formatText("setChunk (%s) into %s refused the plug-in's own chunk", chunkKind(program), where);
    const std::vector<unsigned char> again = copyChunk(plugin, program);
    if (again != chunk)
        return formatText("the %s chunk restored into %s reads back differently (%s)", chunkKind(program), where,
                          firstDifference(chunk, again).c_str());
    const std::vector<std::uint32_t> now = parameterBits(plugin);
    // Compares parameterBits values only over the length the two lists share.
    for (std::size_t i = 0; i < now.size() && i < parameters.size(); ++i) {
        if (now[i] != parameters[i])
            return formatText("after the %s chunk was restored into %s parameter %zu differs", chunkKind(program),
                              where, i);
    }
    return "";
}

// Registers "state/bank-round-trip" or "state/program-round-trip". The lambda keeps v by
// reference.
void addRoundTripCheck(Validator& v, bool program)
{
    v.runOnInstance(std::string("state/") + chunkKind(program) + "-round-trip", kRate, kBlock,
                    [&v, program](ValidatedInstance& instance) {
                        PluginInstance& plugin = instance.instance();
                        // The seed comes from the validator's generator, so the patch follows that
                        // generator.
                        randomizeParameters(plugin, static_cast<unsigned>(v.random()));
                        // The instance plays a note before the save, so the chunk holds state left
                        // over from playing. Only faults count here, not silence.
                        std::string fault = renderSane(instance, false);
                        if (!fault.empty())
                            return "random parameters: " + fault;
                        // The state at rest: the chunk holds the count of sounding voices,
                        // which a load sets to 0.
                        plugin.cycleMains();
                        const std::vector<unsigned char> chunk = copyChunk(plugin, program);
                        if (chunk.empty())
                            return std::string("getChunk gave no data");
                        // With nothing called in between, a second getChunk must match the first
                        // byte for byte.
                        const std::vector<unsigned char> second = copyChunk(plugin, program);
                        if (second != chunk)
                            return "a second getChunk differs from the first (" + firstDifference(chunk, second) + ")";
                        // Taken before either restore; it is the reference for both the same
                        // instance and the fresh one.
                        const std::vector<std::uint32_t> parameters = parameterBits(plugin);
                        fault = restoreExactly(plugin, chunk, program, parameters, "the same instance");
                        if (!fault.empty())
                            return fault;
                        std::string why;
                        // The fresh instance's own defaults are replaced by the restore.
                        // Afterwards it only has to render without a fault.
                        auto fresh = v.makeInstance(kRate, kBlock, why);
                        if (!fresh)
                            return why;
                        fault = restoreExactly(fresh->instance(), chunk, program, parameters, "a fresh instance");
                        return fault.empty() ? renderSane(*fresh, false) : fault;
                    });
}

// Damaged copies of a chunk: cut short at many lengths, bytes changed,
// section sizes changed, random bytes, and sizes and pointers a careless
// host passes.
class DamagedChunks {
public:
    // Keeps references to the chunk and the generator, so both must outlive the object; count is
    // the number of cases make yields.
    DamagedChunks(const std::vector<unsigned char>& chunk, std::mt19937& random, int count)
        : chunk(chunk), random(random), count(count)
    {
    }

    // Fills data with case n; false when there are no more cases.
    bool make(int n, std::vector<unsigned char>& data, std::string& what)
    {
        if (n >= count)
            return false;
        const std::size_t size = chunk.size();
        // n % 4 rotates the kinds of damage: n = 0 cuts, 1 changes bytes, 2 changes a size word, 3
        // gives random bytes, 4 cuts again.
        switch (n % 4) {
        case 0: { // cut short
            const std::size_t small[] = {0, 1, 3, 4, 8, 11, 12, 13, 16, 23, 24, 25};
            // Cut cases n = 0, 4, …, 44 take the fixed lengths in order (n = 20 gives n/4 = 5 and
            // 11 bytes). Later ones take a random length below the chunk size. Lengths are capped
            // at the chunk size.
            const std::size_t cut = n / 4 < 12 ? small[n / 4] : random() % std::max<std::size_t>(size, 1);
            data.assign(chunk.begin(), chunk.begin() + static_cast<long>(std::min(cut, size)));
            what = formatText("cut to %zu bytes", data.size());
            return true;
        }
        case 1: { // bytes changed
            data = chunk;
            // Between 1 and 16 writes at random positions. A write may hit the same position twice
            // or store the byte already there, so the count is of writes, not of bytes that
            // differ.
            const int flips = 1 + static_cast<int>(random() % 16);
            for (int f = 0; f < flips && !data.empty(); ++f)
                data[random() % data.size()] = static_cast<unsigned char>(random());
            what = formatText("%d bytes changed", flips);
            return true;
        }
        case 2: { // a size word of the chain changed
            data = chunk;
            // Sizes just around the 12-byte header, negatives, and extremes.
            const std::int32_t sizes[] = {0, 4, 11, 12, 13, -12, INT_MAX, INT_MIN, 0x7FFF0000, 1 << 20};
            const std::int32_t word = sizes[random() % (sizeof sizes / sizeof sizes[0])];
            // Picks a word at 4 + 4k with k below size/4 − 1; a 40-byte chunk gives offsets 4 to
            // 36. With 8 to 11 bytes the offset is 4. Below 8 bytes the offset is 0, and nothing
            // is written when fewer than 4 bytes exist, though what still names the word.
            const std::size_t at = data.size() >= 8 ? 4 + 4 * (random() % (data.size() / 4 - 1)) : 0;
            if (at + 4 <= data.size())
                std::memcpy(&data[at], &word, sizeof word);
            what = formatText("word at %zu set to %d", at, word);
            return true;
        }
        default: { // random bytes
            // The length is random below twice the larger of the size and 64; a 40-byte chunk
            // gives up to 127 bytes.
            data.resize(random() % (2 * std::max<std::size_t>(size, 64)));
            for (unsigned char& byte : data)
                byte = static_cast<unsigned char>(random());
            what = formatText("%zu random bytes", data.size());
            return true;
        }
        }
    }

private:
    const std::vector<unsigned char>& chunk;
    std::mt19937& random;
    int count;
};

// Pointers and sizes no chunk comes with.
void sendCarelessChunks(PluginInstance& plugin, bool program)
{
    // A zeroed 16-byte buffer, sent with sizes 0, -1 and INT_MIN below.
    unsigned char small[16] = {};
    const VstInt32 index = program ? 1 : 0;
    // The results are ignored. The instance only has to come through these calls and then pass the
    // checks that follow; the last call is a getChunk given a null pointer.
    plugin.dispatch(effSetChunk, index, 0, nullptr);
    plugin.dispatch(effSetChunk, index, 100, nullptr);
    plugin.dispatch(effSetChunk, index, 0, small);
    plugin.dispatch(effSetChunk, index, -1, small);
    plugin.dispatch(effSetChunk, index, static_cast<VstIntPtr>(INT_MIN), small);
    plugin.dispatch(effGetChunk, index, 0, nullptr);
}

void addDamagedCheck(Validator& v, bool program)
{
    v.runOnInstance(std::string("state/") + chunkKind(program) + "-damaged", kRate, kBlock,
                    [&v, program](ValidatedInstance& instance) {
                        PluginInstance& plugin = instance.instance();
                        const std::vector<unsigned char> chunk = copyChunk(plugin, program);
                        if (chunk.empty())
                            return std::string("getChunk gave no data");
                        const std::vector<std::uint32_t> parameters = parameterBits(plugin);
                        sendCarelessChunks(plugin, program);
                        // A quick run makes 24 cases, so its cut cases use only the first six
                        // fixed lengths (0, 1, 3, 4, 8, 11). A full run makes 240 and reaches
                        // random cut lengths after n = 44.
                        DamagedChunks damaged(chunk, v.random, v.options.quick ? 24 : 240);
                        std::vector<unsigned char> data;
                        std::string what;
                        for (int n = 0; damaged.make(n, data, what); ++n) {
                            // A refusal is allowed; after each case the instance still has to
                            // render without a fault and still give a chunk.
                            setChunkCopy(plugin, data, program);
                            instance.idle();
                            std::string fault = renderSane(instance, false);
                            if (fault.empty() && copyChunk(plugin, program).empty())
                                fault = "getChunk gave no data";
                            // Every eighth case (n = 7, 15, …) restores the original and requires
                            // an exact read-back. This way a damaged load may not block later
                            // exact restores.
                            if (fault.empty() && n % 8 == 7)
                                fault = restoreExactly(plugin, chunk, program, parameters, "the instance");
                            if (!fault.empty())
                                return formatText("after a chunk %s: %s", what.c_str(), fault.c_str());
                        }
                        // After all the damage, a final exact restore must succeed and a note must
                        // make sound.
                        std::string fault = restoreExactly(plugin, chunk, program, parameters, "the instance");
                        return fault.empty() ? renderSane(instance, true) : fault;
                    });
}

// ---- instances ----

struct Member {
    // Per member: the instance, its expected parameter bits, the running stats, output that only
    // member 0 records, and whether it is sent notes.
    std::unique_ptr<ValidatedInstance> instance;
    std::vector<std::uint32_t> parameters;
    OutputStats stats;
    BlockOutput output;
    bool playing = false;
};

// Compares each member's current parameter bits with the stored ones and reports the first member
// that differs.
std::string checkOwnState(std::vector<Member>& members, const char* when)
{
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (parameterBits(members[i].instance->instance()) != members[i].parameters)
            return formatText("instance %zu: its parameters changed %s", i, when);
    }
    return "";
}

// The notes instance i hears in block b: each its own key and rhythm.
std::vector<VstMidiEvent> memberEvents(std::size_t i, int b)
{
    // Keys are 48, 53, 58 and 63 for members 0 to 3. Phase 0 sends a note-on and phase 6 its
    // note-off; member 0's notes start at blocks 0, 10, …, and member 1's at 7, 17, ….
    const int key = 48 + static_cast<int>(i) * 5;
    const int phase = (b + static_cast<int>(i) * 3) % 10;
    if (phase == 0)
        return {makeMidiEvent(0x90, key, 100, static_cast<int>(i) * 7)};
    if (phase == 6)
        return {makeMidiEvent(0x80, key, 0, 3)};
    return {};
}

// Instance 0 keeps its defaults, plays at 44100 Hz and is recorded; 1 and 2
// play random patches at other rates; 3 keeps its defaults and hears nothing.
std::string renderInterleaved(Validator& v, std::vector<Member>& members, int blocks)
{
    const double rates[kInstances] = {44100.0, 48000.0, 96000.0, 44100.0};
    std::string why;
    for (std::size_t i = 0; i < members.size(); ++i) {
        Member& m = members[i];
        m.instance = v.makeInstance(rates[i], kBlock, why);
        if (!m.instance)
            return why;
        if (i == 1 || i == 2)
            randomizeParameters(m.instance->instance(), static_cast<unsigned>(v.random()));
        // Only the last member is left without notes, and its peak must then stay exactly 0.
        m.playing = i + 1 < members.size();
        // Stored after any randomizing; later checks compare against these values.
        m.parameters = parameterBits(m.instance->instance());
    }
    // Run once all members exist, so making later instances may not change earlier ones'
    // parameters.
    std::string fault = checkOwnState(members, "while the others started");
    for (int b = 0; fault.empty() && b < blocks; ++b) {
        // For each block, every member renders once in order, so the calls of different instances
        // interleave.
        for (std::size_t i = 0; i < members.size(); ++i) {
            const std::vector<VstMidiEvent> events =
                members[i].playing ? memberEvents(i, b) : std::vector<VstMidiEvent>{};
            members[i].instance->render(kBlock, events, members[i].stats, i == 0 ? &members[i].output : nullptr);
        }
    }
    for (std::size_t i = 0; fault.empty() && i < members.size(); ++i) {
        if (!members[i].stats.fault().empty())
            fault = formatText("instance %zu: %s", i, members[i].stats.fault().c_str());
    }
    if (fault.empty() && members.front().stats.peak <= 0.0)
        fault = "instance 0 played no sound";
    if (fault.empty() && members.back().stats.peak != 0.0)
        fault = "an instance that was sent no note made sound";
    return fault.empty() ? checkOwnState(members, "while they rendered") : fault;
}

// What instance 0 played, played again by a lone fresh instance.
std::string compareWithSolo(Validator& v, const BlockOutput& recorded, int blocks)
{
    // A lone instance at 44100 Hz with default parameters gets member 0's events for the same
    // number of blocks. A negative frame from firstDifferentFrame means the outputs match.
    std::string why;
    auto solo = v.makeInstance(kRate, kBlock, why);
    if (!solo)
        return why;
    OutputStats stats;
    BlockOutput output;
    for (int b = 0; b < blocks; ++b)
        solo->render(kBlock, memberEvents(0, b), stats, &output);
    const long frame = firstDifferentFrame(output, recorded);
    if (frame >= 0)
        return formatText("instance 0 played differently beside the others than alone, from frame %ld", frame);
    return "";
}

void addInterleavedCheck(Validator& v)
{
    v.run("instances/interleaved", [&v] {
        const int blocks = v.options.quick ? 60 : 600;
        std::vector<Member> members(kInstances);
        std::string fault = renderInterleaved(v, members, blocks);
        if (!fault.empty())
            return fault;
        // A set on one instance reaches no other.
        ValidatedInstance& first = *members[0].instance;
        // Moves every parameter across 0.5 (0.3 becomes 0.9, 0.7 becomes 0.1). The new bits are
        // stored so that only the other members are judged.
        for (VstInt32 p = 0; p < first.effect().numParams; ++p)
            first.set(p, first.get(p) < 0.5f ? 0.9f : 0.1f);
        members[0].parameters = parameterBits(first.instance());
        fault = checkOwnState(members, "when another instance's parameters were set");
        if (!fault.empty())
            return fault;
        // Every member is closed before the solo instance is made; member 0's recording stays in
        // members[0].output.
        for (std::size_t i : {2u, 0u, 3u, 1u})
            members[i].instance->close();
        return compareWithSolo(v, members[0].output, blocks);
    });
}

// More instances than the process has timer slots: each one still plays
// and idles.
void addManyInstancesCheck(Validator& v)
{
    v.run("instances/sixteen-at-once", [&v] {
        constexpr int kMany = 16;
        std::vector<std::unique_ptr<ValidatedInstance>> instances;
        std::string why;
        for (int i = 0; i < kMany; ++i) {
            instances.push_back(v.makeInstance(kRate, kBlock, why));
            if (!instances.back())
                return formatText("instance %d: %s", i, why.c_str());
        }
        std::vector<OutputStats> stats(kMany);
        // Each instance gets its own key, 40 up to 70, on in block 0 and off in block 3; all six
        // blocks count toward its peak.
        for (int b = 0; b < 6; ++b) {
            for (int i = 0; i < kMany; ++i) {
                std::vector<VstMidiEvent> events;
                if (b == 0)
                    events.push_back(makeMidiEvent(0x90, 40 + 2 * i, 100, i));
                if (b == 3)
                    events.push_back(makeMidiEvent(0x80, 40 + 2 * i, 0));
                instances[static_cast<std::size_t>(i)]->render(kBlock, events, stats[static_cast<std::size_t>(i)]);
            }
        }
        for (int i = 0; i < kMany; ++i) {
            const OutputStats& s = stats[static_cast<std::size_t>(i)];
            if (!s.fault().empty())
                return formatText("instance %d: %s", i, s.fault().c_str());
            if (s.peak <= 0.0)
                return formatText("instance %d played no sound", i);
        }
        // Closed in a scrambled order: 5, 10, 15, 4, 9, 14, ...
        for (int n = 0; n < kMany; ++n)
            instances[static_cast<std::size_t>((5 * n + 5) % kMany)]->close();
        return std::string();
    });
}

} // namespace

// Registers four checks: round-trip and damaged for banks, then the same for programs.
void addStateChecks(Validator& v)
{
    for (bool program : {false, true}) {
        addRoundTripCheck(v, program);
        addDamagedCheck(v, program);
    }
}

// Registers the interleaved check, then the sixteen-instance check.
void addInstanceChecks(Validator& v)
{
    addInterleavedCheck(v);
    addManyInstancesCheck(v);
}
