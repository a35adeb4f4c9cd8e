// The state chunk: its layout, the round trip into a fresh instance, the
// refusal of damaged banks and the messages for sections nobody reads.
#include <gtest/gtest.h>

#include <cstring>

#include "StateFixture.h"
#include "framework/ChunkSection.h"

using namespace vst;

namespace statetest {
namespace {

// Tag of the per-slot program section in a bank.
constexpr std::int32_t kTagProg = makeTypeId('P', 'R', 'O', 'G');

// Builds one section: a header of tag, total size and order, followed by `words`, all
// little-endian 32-bit. One word gives a size of the header plus 4; the "Size 16" message in a
// later test shows this for `{1}`.
std::vector<unsigned char> section(std::int32_t tag, std::int32_t order, const std::vector<std::int32_t>& words)
{
    std::vector<unsigned char> out(static_cast<std::size_t>(kSectionHeaderBytes + 4 * words.size()));
    writeLe32(out.data(), tag);
    // The size word counts the header as well as the body.
    writeLe32(out.data() + 4, static_cast<std::int32_t>(out.size()));
    writeLe32(out.data() + 8, order);
    for (std::size_t i = 0; i < words.size(); ++i)
        writeLe32(out.data() + kSectionHeaderBytes + 4 * i, words[i]);
    return out;
}

void append(std::vector<unsigned char>& to, const std::vector<unsigned char>& from)
{
    // Appends one byte sequence to the end of another.
    to.insert(to.end(), from.begin(), from.end());
}

using StateChunk = StateTest;

TEST_F(StateChunk, BankChunkIsAChainOfSectionsInTheStatedOrder)
{
    Plugin plugin(product(), 2);
    varyProgram(plugin.synth, 0, 1);
    varyProgram(plugin.synth, 1, 2);
    varyGlobals(plugin.synth, 3);

    // `false` asks for the bank chunk; `true` asks for the current program's chunk.
    const std::vector<unsigned char> bank = plugin.getChunk(false);
    ASSERT_GT(bank.size(), 0u);
    // Stays below the 4,000,000-byte capacity tested at the end of this file.
    ASSERT_LT(bank.size(), 4000000u);
    // walkChain steps from section to section by each size word.
    const std::vector<ChainEntry> chain = walkChain(bank);
    std::size_t end = 0;
    std::vector<std::string> order;
    for (const ChainEntry& entry : chain) {
        SCOPED_TRACE(tagText(entry.tag));
        // Each section's size is a multiple of 4 bytes.
        EXPECT_EQ(entry.size % 4, 0);
        // Keeps the end of the most recent section, so after the loop it is the end of the last
        // one.
        end = entry.offset + static_cast<std::size_t>(entry.size);
        order.push_back(tagText(entry.tag) + " " + std::to_string(entry.order));
    }
    EXPECT_EQ(end, bank.size()) << "the chain ends exactly at the chunk's size";
    // Global sections come first, with one SYG1 per instrument (orders 0 and 1) and TGL1 at order
    // 2, then one PROG per program slot. That places the programs at indices 5 and 6.
    const std::vector<std::string> expected = {"SYG0 0", "SYG1 0", "SYG1 1", "TGL1 2", "TUN0 0", "PROG 0", "PROG 1"};
    EXPECT_EQ(order, expected);

    // Each 'PROG' body is that slot's program data, byte for byte.
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        void* data = nullptr;
        const int size = plugin.synth.getProgramData(slot, &data);
        ASSERT_GT(size, 0);
        // Five sections precede the programs, so slot s is entry 5+s.
        const ChainEntry& prog = chain[static_cast<std::size_t>(5 + slot)];
        // The PROG body is exactly the program data, with nothing added besides the header.
        ASSERT_EQ(prog.size, size + kSectionHeaderBytes);
        EXPECT_EQ(std::memcmp(bank.data() + prog.offset + kSectionHeaderBytes, data, static_cast<std::size_t>(size)),
                  0);
    }
    const std::vector<unsigned char> program = plugin.getChunk(true);
    // The program chunk equals slot 0's PROG body, slot 0 being the current program.
    ASSERT_EQ(program.size() + kSectionHeaderBytes, static_cast<std::size_t>(chain[5].size));
    EXPECT_EQ(std::memcmp(bank.data() + chain[5].offset + kSectionHeaderBytes, program.data(), program.size()), 0);
}

TEST_F(StateChunk, ProgramHoldsTheProgramRowsOnlyAndTheOptionalRowWhileEnabled)
{
    Plugin plugin(product());
    auto tags = [&] {
        std::vector<std::string> out;
        for (const ChainEntry& entry : walkChain(plugin.getChunk(true)))
            out.push_back(tagText(entry.tag) + " " + std::to_string(entry.order));
        return out;
    };
    // Orders are per section kind, not positions: TOP1 is order 0 after TVC1 order 1. The TOP1 row
    // appears only while the optional module is enabled.
    EXPECT_EQ(tags(), (std::vector<std::string>{"TPG1 0", "TVC1 1", "TOP1 0"}));
    plugin.synth.optionalModule.disable();
    EXPECT_EQ(tags(), (std::vector<std::string>{"TPG1 0", "TVC1 1"}));
}

TEST_F(StateChunk, BankAndProgramRoundTripIntoAFreshInstance)
{
    for (const bool program : {false, true}) {
        SCOPED_TRACE(program ? "program" : "bank");
        // Each instance gets its own product name.
        Plugin source(product(program ? "p" : "b"), 2);
        varyProgram(source.synth, 0, 11);
        varyProgram(source.synth, 1, 12);
        if (!program)
            varyGlobals(source.synth, 13);
        const std::vector<unsigned char> first = source.getChunk(program);
        ASSERT_FALSE(first.empty());

        Plugin target(product(program ? "p2" : "b2"), 2);
        // The return value is the number of bytes accepted, which is the whole chunk.
        EXPECT_EQ(target.setChunk(first, program), static_cast<VstIntPtr>(first.size()));
        EXPECT_EQ(target.getChunk(program), first) << "a second chunk is byte-identical";
        // A program chunk carries the current instrument's parameters only.
        std::vector<std::uint32_t> expected = source.hostValues();
        std::vector<std::uint32_t> got = target.hostValues();
        if (program) {
            // A program chunk carries only the visible bindings, so both lists are cut to that
            // length before comparing.
            expected.resize(StateSynth::kVisibleBindings);
            got.resize(expected.size());
        }
        EXPECT_EQ(got, expected);
        // Banks compare rows 2 to 5 and programs rows 2 to 4. The second slot is compared only for
        // banks and rows below 5.
        const int lastRow = program ? 4 : 5;
        for (int row = 2; row <= lastRow; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(target.rowState(row, 0), source.rowState(row, 0));
            if (!program && row < 5) {
                EXPECT_EQ(target.rowState(row, 1), source.rowState(row, 1));
            }
        }
    }
}

TEST_F(StateChunk, RecallBringsMissingModulesBackToTheirDefaults)
{
    Plugin plugin(product());
    // Row 3 captured while still at its defaults.
    const std::vector<unsigned char> defaults = plugin.rowState(3, 0);
    // A program holding only the program module's section.
    varyProgram(plugin.synth, 0, 5);
    const std::vector<unsigned char> programState = plugin.rowState(2, 0);
    const std::vector<unsigned char> full = plugin.getChunk(true);
    const std::vector<ChainEntry> chain = walkChain(full);
    ASSERT_EQ(tagText(chain[0].tag), "TPG1");
    // The first section starts at offset 0, so its size word gives the whole prefix.
    const std::vector<unsigned char> only(full.begin(), full.begin() + chain[0].size);

    EXPECT_EQ(plugin.setChunk(only, true), static_cast<VstIntPtr>(only.size()));
    EXPECT_EQ(plugin.rowState(2, 0), programState);
    // Row 3, absent from the loaded program, returns to its captured defaults rather than keeping
    // the current values.
    EXPECT_EQ(plugin.rowState(3, 0), defaults);
}

TEST_F(StateChunk, ScrambledSectionReadsLikeItsPlainTwin)
{
    Plugin plugin(product());
    varyProgram(plugin.synth, 0, 7);
    std::vector<unsigned char> program = plugin.getChunk(true);
    const std::vector<unsigned char> expected = plugin.rowState(2, 0);
    // The first section stored with a complemented order and a scrambled size.
    const auto size = static_cast<std::uint32_t>(readLe32(program.data() + 4));
    // The size word is stored in its scrambled form, which the reader must decode to walk the
    // chain.
    writeLe32(program.data() + 4, static_cast<std::int32_t>(encodeSectionSize(size)));
    // The order word is stored as its bitwise complement.
    writeLe32(program.data() + 8, ~readLe32(program.data() + 8));

    Plugin target(product("t"));
    ASSERT_GT(target.setChunk(program, true), 0);
    EXPECT_EQ(target.rowState(2, 0), expected);
}

TEST_F(StateChunk, DamagedOrForeignBankChangesNothingAndShowsItsMessage)
{
    Plugin plugin(product(), 2);
    varyProgram(plugin.synth, 0, 21);
    varyGlobals(plugin.synth, 22);
    const std::vector<unsigned char> good = plugin.getChunk(false);
    const std::vector<ChainEntry> chain = walkChain(good);
    ASSERT_EQ(chain.size(), 7u);
    const ChainEntry& program = chain[5];
    ASSERT_EQ(tagText(program.tag), "PROG");
    // Offset of the first section inside slot 0's PROG body; programTag is that section's tag.
    const std::size_t firstInProgram = program.offset + kSectionHeaderBytes;
    const std::int32_t programTag = readLe32(good.data() + firstInProgram);

    struct Case {
        const char* name;
        std::vector<unsigned char> data;
        std::string message; // the damaged section as the message names it
    };
    // Builds the expected text: tag, order and size as read from the damaged section.
    auto mismatch = [](std::int32_t tag, int order, std::int32_t size) {
        return "format mismatch " + tagText(tag) + " Order " + std::to_string(order) + " Size " + std::to_string(size);
    };
    std::vector<Case> cases;
    const ChainEntry& last = chain.back();
    // Dropping 8 bytes leaves the last section short of its size, so the message names the last
    // entry.
    cases.push_back({"truncated in the last section", std::vector<unsigned char>(good.begin(), good.end() - 8),
                     mismatch(last.tag, last.order, last.size)});
    // Only a tag is readable, so order and size are reported as 0.
    cases.push_back(
        {"four bytes", std::vector<unsigned char>(good.begin(), good.begin() + 4), mismatch(chain[0].tag, 0, 0)});
    std::vector<unsigned char> small = good;
    // A size of 8 is smaller than the section's own header.
    writeLe32(small.data() + chain[2].offset + 4, 8);
    cases.push_back({"a size below the header", small, mismatch(chain[2].tag, chain[2].order, 8)});
    std::vector<unsigned char> zero = good;
    writeLe32(zero.data() + chain[3].offset + 4, 0);
    cases.push_back({"a size of zero", zero, mismatch(chain[3].tag, chain[3].order, 0)});
    std::vector<unsigned char> beyond = good;
    // A size equal to the whole bank, starting from the second section, reaches past the end.
    writeLe32(beyond.data() + chain[1].offset + 4, static_cast<std::int32_t>(good.size()));
    cases.push_back({"a size past the end", beyond,
                     mismatch(chain[1].tag, chain[1].order, static_cast<std::int32_t>(good.size()))});
    std::vector<unsigned char> negative = good;
    writeLe32(negative.data() + chain[1].offset + 4, -64);
    cases.push_back({"a negative size", negative, mismatch(chain[1].tag, chain[1].order, -64)});
    std::vector<unsigned char> programPast = good;
    // The first section inside the PROG body claims far more bytes than the body holds.
    writeLe32(programPast.data() + firstInProgram + 4, 0x7FFFFFF0);
    cases.push_back({"a program section past its program", programPast, mismatch(programTag, 0, 0x7FFFFFF0)});
    std::vector<unsigned char> emptyProgram = good;
    // A PROG with only its header: the reported size is kSectionHeaderBytes.
    append(emptyProgram, section(kTagProg, 1, {}));
    cases.push_back({"an empty program", emptyProgram, mismatch(kTagProg, 1, kSectionHeaderBytes)});
    // A preset file handed over as a bank: "CcnK" read as a tag, a zero size word.
    const std::vector<unsigned char> fxp = fxpFile("ZqRK", "x", plugin.getChunk(true));
    cases.push_back({"a preset file", fxp, mismatch(readLe32(fxp.data()), readLe32(fxp.data() + 8), 0)});

    // A different sound is current while the damaged banks arrive.
    Plugin target(product("t"), 2);
    varyProgram(target.synth, 0, 31);
    varyGlobals(target.synth, 32);
    // A snapshot of the target before any damaged bank, compared after each attempt.
    const std::vector<unsigned char> before = target.getChunk(false);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t boxesBefore = boxes.getCalls().size();
        // A refused bank returns 0 and leaves the state byte-identical, unlike the unknown-section
        // case below, which keeps what it read.
        EXPECT_EQ(target.setChunk(c.data, false), 0);
        EXPECT_EQ(target.getChunk(false), before);
        const std::vector<MsgBoxCall> calls = boxes.getCalls();
        // Exactly one error box per refused bank.
        ASSERT_EQ(calls.size(), boxesBefore + 1);
        EXPECT_EQ(calls.back().caption, "Bank Load Error");
        EXPECT_EQ(calls.back().text, c.message);
        EXPECT_EQ(calls.back().kind, MsgBoxKind::Error);
    }
    // No data at all is no bank: nothing to tell.
    const std::size_t boxesBefore = boxes.getCalls().size();
    // A null chunk returns 0 without a message.
    EXPECT_EQ(target.dispatch(effSetChunk, 0, 0, nullptr), 0);
    EXPECT_EQ(boxes.getCalls().size(), boxesBefore);
}

TEST_F(StateChunk, UnknownBankSectionStopsWithItsMessageAfterTheSectionsBefore)
{
    Plugin source(product("s"));
    varyGlobals(source.synth, 41);
    const std::vector<unsigned char> good = source.getChunk(false);
    const std::vector<ChainEntry> chain = walkChain(good);
    // SYG0, SYG1, TGL1, then the unknown section, then the rest.
    std::vector<unsigned char> bank(good.begin(), good.begin() + static_cast<long>(chain[3].offset));
    // One body word with order 3 gives the "Size 16" in the expected message.
    append(bank, section(makeTypeId('Z', 'Z', 'Z', 'Z'), 3, {1}));
    bank.insert(bank.end(), good.begin() + static_cast<long>(chain[3].offset), good.end());

    Plugin target(product("t"));
    // Unlike a damaged bank, this one counts as accepted and returns its full size, yet still
    // shows the error box.
    EXPECT_EQ(target.setChunk(bank, false), static_cast<VstIntPtr>(bank.size()));
    ASSERT_EQ(boxes.getCalls().size(), 1u);
    EXPECT_EQ(boxes.getCalls()[0].caption, "Bank Load Error");
    EXPECT_EQ(boxes.getCalls()[0].text, "format mismatch ZZZZ Order 3 Size 16");
    EXPECT_EQ(target.rowState(5, 0), source.rowState(5, 0)) << "the sections read so far stay applied";
    EXPECT_EQ(target.synth.getSynGlo().getValue(0, SynGlo_c::kGloTune),
              source.synth.getSynGlo().getValue(0, SynGlo_c::kGloTune));
}

TEST_F(StateChunk, UnreadProgramSectionPostsItsMessageUnlessTolerated)
{
    Plugin plugin(product());
    varyProgram(plugin.synth, 0, 51);
    const std::vector<unsigned char> good = plugin.getChunk(true);
    const std::vector<ChainEntry> chain = walkChain(good);
    // The program module's section, an unknown one, then the rest.
    std::vector<unsigned char> program(good.begin(), good.begin() + chain[0].size);
    append(program, section(makeTypeId('M', 'L', '0', '2'), 6, {7, 8}));
    program.insert(program.end(), good.begin() + chain[0].size, good.end());

    for (const bool tolerated : {false, true}) {
        SCOPED_TRACE(tolerated ? "tolerated" : "reported");
        Plugin target(product(tolerated ? "t" : "r"));
        // Only the run with the tag set tolerates ML02.
        target.synth.toleratedTag = tolerated ? makeTypeId('M', 'L', '0', '2') : 0;
        const std::vector<unsigned char> voiceDefaults = target.rowState(3, 0);
        const std::size_t boxesBefore = boxes.getCalls().size();
        EXPECT_EQ(target.setChunk(program, true), static_cast<VstIntPtr>(program.size()));
        // Boxes are read after idle, so a message posted for the idle drain is counted.
        target.idle();
        const std::vector<MsgBoxCall> calls = boxes.getCalls();
        EXPECT_EQ(target.rowState(2, 0), plugin.rowState(2, 0));
        if (tolerated) {
            EXPECT_EQ(calls.size(), boxesBefore);
            // Tolerated, the load continues past ML02 and row 3 takes the source's values.
            EXPECT_EQ(target.rowState(3, 0), plugin.rowState(3, 0));
        } else {
            ASSERT_EQ(calls.size(), boxesBefore + 1);
            EXPECT_EQ(calls.back().caption, "Vostrak Load Error");
            // The program message repeats the tag and gives no size, unlike the bank messages.
            EXPECT_EQ(calls.back().text, "format mismatch ML02 (ML02) Order 6");
            EXPECT_EQ(target.rowState(3, 0), voiceDefaults) << "modules after the stop keep their defaults";
        }
    }
}

TEST_F(StateChunk, BankOfOnlySkippedSectionsSelectsTheEditInstrument)
{
    Plugin plugin(product(), 3);
    // A bank made only of sections the loader skips.
    std::vector<unsigned char> bank = section(makeTypeId('E', 'C', 'S', '1'), 0, {1, 2});
    append(bank, section(makeTypeId('M', 'I', 'D', '1'), 0, {}));
    plugin.synth.setCurInstrument(1);
    ASSERT_EQ(plugin.synth.getCurInstrument(), 1);
    // The reset before the load brings "Edit Ins" back to 0; the load selects it.
    EXPECT_EQ(plugin.setChunk(bank, false), static_cast<VstIntPtr>(bank.size()));
    EXPECT_EQ(plugin.synth.getCurInstrument(), 0);
    // Skipped sections raise no message.
    EXPECT_TRUE(boxes.getCalls().empty());

    plugin.synth.setCurInstrument(2);
    // Saved while instrument 2 is current, so the bank records 2 as the edit instrument.
    const std::vector<unsigned char> withEdit = plugin.getChunk(false);
    plugin.synth.setCurInstrument(0);
    EXPECT_GT(plugin.setChunk(withEdit, false), 0);
    EXPECT_EQ(plugin.synth.getCurInstrument(), 2);
    // The program the host sees follows the selected instrument.
    EXPECT_EQ(plugin.dispatch(effGetProgram), plugin.synth.getProgramOf(2));
}

TEST_F(StateChunk, AcceptedBankRecallsIntoItsOwnChunkWhateverInstrumentWasCurrent)
{
    Plugin source(product("s"), 2);
    varyGlobals(source.synth, 61);
    const std::vector<unsigned char> good = source.getChunk(false);
    const std::vector<ChainEntry> chain = walkChain(good);
    ASSERT_EQ(tagText(chain[0].tag), "SYG0");
    // Offset of the kEditIns word inside the SYG0 body: the header plus 4 bytes per preceding
    // word.
    const std::size_t editIns = kSectionHeaderBytes + 4 * SynGlo_c::kEditIns;

    struct Case {
        const char* name;
        std::vector<unsigned char> bank;
        int currentBefore;
    };
    std::vector<Case> cases;
    std::vector<unsigned char> outside = good;
    // Sets the edit instrument to 4 in an instance of two instruments.
    writeLe32(outside.data() + chain[0].offset + editIns, 4);
    cases.push_back({"an edit instrument beyond the instruments", outside, 1});
    // The global settings name instrument 1; an unknown section stops the load right after them.
    std::vector<unsigned char> stopped(good.begin(), good.begin() + chain[0].size);
    writeLe32(stopped.data() + editIns, 1);
    append(stopped, section(makeTypeId('Z', 'Z', 'Z', 'Z'), 0, {1}));
    stopped.insert(stopped.end(), good.begin() + chain[0].size, good.end());
    cases.push_back({"a load stopped by an unknown section", stopped, 0});
    // The same bank with instrument 1 already current, so the result cannot come from the prior
    // selection.
    cases.push_back({"the same, instrument 1 current before", stopped, 1});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plugin target(product("t"), 2);
        target.synth.setCurInstrument(c.currentBefore);
        ASSERT_EQ(target.setChunk(c.bank, false), static_cast<VstIntPtr>(c.bank.size()));
        // Whatever state was recalled must produce a chunk that reloads byte-identically into a
        // fresh instance.
        const std::vector<unsigned char> saved = target.getChunk(false);
        Plugin fresh(product("f"), 2);
        ASSERT_GT(fresh.setChunk(saved, false), 0);
        EXPECT_EQ(fresh.getChunk(false), saved);
        EXPECT_EQ(target.synth.getCurInstrument(), 1) << "the instrument the bank names, within the instruments";
    }
}

TEST_F(StateChunk, OutOfRangeInstrumentSettingsAreSkipped)
{
    Plugin source(product("s"), 2);
    // The source's second instrument gets bend-up 20, which a faithful load would carry over.
    source.synth.getSynGloIns().setValue(1, SynGloIns_c::kBendUp, 20);
    std::vector<unsigned char> bank = source.getChunk(false);
    const std::vector<ChainEntry> chain = walkChain(bank);
    ASSERT_EQ(tagText(chain[2].tag) + std::to_string(chain[2].order), "SYG11");
    // The second instrument's section claims slot 7, which an instance of two lacks.
    writeLe32(bank.data() + chain[2].offset + 8, 7);

    Plugin target(product("t"), 2);
    EXPECT_GT(target.setChunk(bank, false), 0);
    // Neither instrument receives the 20: the section for slot 7 is skipped, not applied to an
    // existing slot, and both keep 2.
    EXPECT_EQ(target.synth.getSynGloIns().getValue(1, SynGloIns_c::kBendUp), 2);
    EXPECT_EQ(target.synth.getSynGloIns().getValue(0, SynGloIns_c::kBendUp), 2);
}

TEST_F(StateChunk, ProgramDataQueriesAnswerTheirCodes)
{
    Plugin plugin(product());
    void* data = &plugin;
    // Slots 1 and -1 lie outside this instance's single program slot and return -1. A null output
    // pointer returns -2.
    EXPECT_EQ(plugin.synth.getProgramData(1, &data), -1);
    EXPECT_EQ(plugin.synth.getProgramData(-1, &data), -1);
    EXPECT_EQ(plugin.synth.getProgramData(0, nullptr), -2);
    EXPECT_EQ(plugin.synth.getFxProgramData(0, &data), -1) << "no effect program slots";
    // Null data is refused with -1. Slot 3 with data returns 0.
    EXPECT_EQ(plugin.synth.setProgramData(0, nullptr, 12, nullptr), -1);
    EXPECT_EQ(plugin.synth.setProgramData(3, &plugin, 12, nullptr), 0);

    // Not open: no chunk and a null pointer.
    Plugin closed(product("c"), 1, false);
    // Set to a non-null value so the null afterwards shows the call wrote it.
    data = &plugin;
    EXPECT_EQ(closed.dispatch(effGetChunk, 0, 0, &data), 0);
    EXPECT_EQ(data, nullptr);
}

TEST_F(StateChunk, StateOfTheCapacityOrMoreMakesNoChunk)
{
    Plugin plugin(product());
    const std::size_t base = plugin.getChunk(false).size();
    ASSERT_GT(base, 0u);
    // Each character of the global string takes 4 bytes.
    const std::size_t fill = (4000000 - base) / 4;
    plugin.synth.globalModule.setFromString(0, kGloText, std::string(fill, 'a'));
    EXPECT_TRUE(plugin.getChunk(false).empty()) << "exactly 4,000,000 bytes";
    plugin.synth.globalModule.setFromString(0, kGloText, std::string(fill - 1, 'a'));
    // One character fewer gives 3,999,996 bytes, which is produced: the capacity itself is the
    // first size refused.
    EXPECT_EQ(plugin.getChunk(false).size(), 3999996u);
}

} // namespace
} // namespace statetest
