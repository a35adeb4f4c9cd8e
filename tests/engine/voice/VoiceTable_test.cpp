/*
 * Tests VoiceTable_c as FakeInstrumentHost drives it with note-on, note-off, free and stop calls
 * for Instrument_c owners. The tests check slot states, table and per-owner counts, steal order,
 * legato, mono takeover, owner iteration and render order. Time comes from the shared static
 * TestClock::now. The fixture helpers advance it by 5 before each call, so every note gets a later
 * start time than the one before. Several tests start the clock near 0xFFFFFFFF to check that age
 * comparisons still hold after it wraps to zero.
 */
#include "engine/voice/VoiceTable.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "FakeInstrumentHost.h"
#include "engine/voice/Instrument.h"

using voicetest::FakeInstrumentHost;
using voicetest::TestClock;

namespace {

// Short local names for the four slot states. Every slot checked in the random test must be in one
// of them.
constexpr int kHeld = VoiceTable_c::kHeld;
constexpr int kReleased = VoiceTable_c::kReleased;
constexpr int kChoked = VoiceTable_c::kChoked;
constexpr int kFree = VoiceTable_c::kFree;

// One host with one polyphonic instrument (index 0) of 16 voices.
class SlotTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TestClock::now is static and outlives each test, so every test restarts it from the same
        // value.
        TestClock::now = 5000;
        inst.setup(&host, 0, 16);
        host.addInstrument(&inst);
    }
    // Notes played through this helper get strictly increasing start times, which the oldest and
    // newest checks rely on. It returns the slot the host chose.
    int play(int key, int channel = 0, int velocity = 100)
    {
        TestClock::now += 5;
        return host.noteOn(0, NoteC_c(key, velocity, channel));
    }
    // Sends a velocity-0 note-off on the given channel, also 5 ticks later.
    void release(int key, int channel = 0)
    {
        TestClock::now += 5;
        host.noteOff(0, NoteC_c(key, 0, channel));
    }
    int state(int slot) const { return host.table.getSlot(slot).state; }

    FakeInstrumentHost host;
    Instrument_c inst{2};
};

} // namespace

// Runs 100000 random operations from a fixed seed, so a failure reproduces. After each one it
// checks that the table's counts and each owner's sounding and held counts equal a fresh recount
// by the host, and that every slot is in a known state.
TEST_F(SlotTable, CountsEqualARecountThroughRandomOperations)
{
    // A second, monophonic instrument shares the table.
    Instrument_c mono(2);
    mono.setup(&host, 1, 16);
    mono.setMono(true);
    // This owner is mono with one voice; case 7 later sets its limit anywhere from 0 to 2.
    mono.setVoiceCount(1);
    host.addInstrument(&mono);
    Instrument_c* insts[] = {&inst, &mono};
    std::mt19937 rng(12345);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Start close to the clock's wrap-around so that it wraps on the way.
    TestClock::now = 0xFFFFFFFFu - 200000u;

    for (int op = 0; op < 100000; ++op) {
        const int owner = pick(0, 1);
        const int channel = pick(0, 2);
        const int key = pick(58, 66);
        TestClock::now += static_cast<std::uint32_t>(pick(0, 40));
        // Twelve weighted outcomes: note-on takes 3 of 12 and note-off 2 of 12. The table-wide
        // events are gated again by a second draw.
        switch (pick(0, 11)) {
        case 0:
        case 1:
        case 2:
            host.noteOn(owner, NoteC_c(key, pick(1, 127), channel));
            break;
        case 3:
        case 4:
            // One note-off in five uses channel 16, which matches any channel (see the note-off
            // test).
            host.noteOff(owner, NoteC_c(key, pick(0, 127), pick(0, 4) == 0 ? 16 : channel));
            break;
        case 5:
            host.freeVoice(pick(0, 15));
            break;
        case 6:
            host.stopVoice(pick(0, 15));
            break;
        case 7:
            // Limits can fall below the number of voices already sounding, including 0, so counts
            // are checked while a limit shrinks under live voices.
            insts[owner]->setVoiceCount(owner == 1 ? pick(0, 2) : pick(0, 16));
            break;
        case 8:
            // Calls the table directly, often on free slots; that case must leave every count
            // alone.
            host.table.release(pick(0, 15), pick(0, 127));
            break;
        case 9:
            if (pick(0, 20) == 0)
                host.stopInstrumentVoices(owner);
            else
                host.table.markChoked(pick(0, 15));
            break;
        case 10:
            if (pick(0, 50) == 0)
                host.allNotesOff(pick(0, 1) == 0 ? owner : 16);
            break;
        default:
            if (pick(0, 500) == 0)
                host.table.reset(true);
            break;
        }
        // Passing -1 asks for a recount over every owner, to compare with the table-wide totals.
        ASSERT_EQ(host.table.getSoundingCount(), host.recountSounding(-1)) << "operation " << op;
        ASSERT_EQ(host.table.getHeldCount(), host.recountHeld(-1)) << "operation " << op;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(insts[i]->getSoundingCount(), host.recountSounding(i)) << "operation " << op;
            ASSERT_EQ(insts[i]->getHeldCount(), host.recountHeld(i)) << "operation " << op;
            // Held counts must stay at or above zero even when the same slot is released, choked
            // or freed more than once.
            ASSERT_GE(insts[i]->getHeldCount(), 0);
        }
        for (int s = 0; s < host.table.getSlotCount(); ++s) {
            const int st = host.table.getSlot(s).state;
            ASSERT_TRUE(st == kFree || st == kHeld || st == kReleased || st == kChoked) << st;
        }
    }
    // The clock started 200000 below 0xFFFFFFFF, so it can only be below 0x80000000 if it wrapped
    // past zero.
    EXPECT_LT(TestClock::now, 0x80000000u) << "the clock should have wrapped";
}

// With a limit of 4, the fifth note chokes the oldest held voice with one quick stop. The choked
// voice still sounds, giving 5 sounding, but it no longer counts as held, giving 4.
TEST_F(SlotTable, ALimitOfFourChokesTheOldestHeldVoiceForAFifthNote)
{
    inst.setVoiceCount(4);
    int slots[5];
    for (int i = 0; i < 5; ++i)
        slots[i] = play(60 + i);
    EXPECT_EQ(state(slots[0]), kChoked);
    EXPECT_EQ(host.voice(slots[0]).quickStops, 1);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(state(slots[i]), kHeld) << i;
    EXPECT_EQ(inst.getSoundingCount(), 5);
    EXPECT_EQ(inst.getHeldCount(), 4);
    // A choked voice is no longer found by its key.
    EXPECT_EQ(host.table.findSlot(0, 60, 0), -1);
}

TEST_F(SlotTable, AFullTableFreesTheOwnersOldestHeldSlotForTheNextNote)
{
    // Note 40 + i lands in slot i, so slot 0 holds the oldest note.
    for (int i = 0; i < 16; ++i)
        play(40 + i);
    // Every slot sounds: the steal pass frees the oldest held slot, and the
    // new note starts fresh in it.
    const int slot = play(70);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(state(0), kHeld);
    EXPECT_EQ(host.voice(0).note.key, 70);
    EXPECT_FALSE(host.voice(0).takenOver);
    EXPECT_EQ(inst.getSoundingCount(), 16);
    // The flag stays false even though a held slot was freed in the steal pass.
    EXPECT_FALSE(inst.getStolenHeldFlag());
}

TEST_F(SlotTable, ReleasedVoicesAreStolenBeforeHeldOnes)
{
    for (int i = 0; i < 16; ++i)
        play(40 + i);
    // This test plays keys 40..55 into slots 0..15 in order.
    release(45); // slot 5, released first
    release(42); // slot 2
    // The table is full: each new note frees the owner's released voice
    // released longest ago, then the next, and only then a held one.
    EXPECT_EQ(play(80), 5);
    EXPECT_EQ(play(81), 2);
    // No released voice is left, so the oldest held voice goes: slot 0, key 40.
    EXPECT_EQ(play(82), 0);
    EXPECT_EQ(inst.getStolenHeldFlag(), false);
}

// A note is legato only if another note on its channel had been held for more than 30 ticks. A gap
// of 31 qualifies; gaps of 30 and 0 do not.
TEST_F(SlotTable, LegatoNeedsAnotherNoteHeldForMoreThanThirtyMs)
{
    struct Case {
        std::uint32_t start;
        std::uint32_t gap;
        bool legato;
    };
    const Case cases[] = {
        {5000, 31, true},
        {5000, 30, false},
        {5000, 0, false},
        // Across the clock's wrap-around.
        {0xFFFFFFF0u, 31, true},
        {0xFFFFFFF0u, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " gap " << c.gap);
        // The reset keeps the notes of earlier cases from counting as the already-held note.
        host.table.reset(true);
        TestClock::now = c.start;
        host.noteOn(0, NoteC_c(60, 100, 3));
        TestClock::now += c.gap;
        const int slot = host.noteOn(0, NoteC_c(64, 100, 3));
        // Starting from 0xFFFFFFF0, a gap of 31 ends at 0x0000000F. The elapsed time must still
        // come out as 31 and not as a huge value.
        EXPECT_EQ(host.table.getSlot(slot).legato, c.legato);
        // Another channel never counts.
        const int other = host.noteOn(0, NoteC_c(67, 100, 4));
        EXPECT_FALSE(host.table.getSlot(other).legato);
    }
}

// Slot 0 started at 0xFFFFFFF0 and slot 1 at 0x10, 32 ticks later. A plain unsigned comparison
// would rank slot 1 as the older one, so these results show age is measured from the wrapped
// difference.
TEST_F(SlotTable, OldestVictimIsFoundAcrossTheClockWrap)
{
    TestClock::now = 0xFFFFFFF0u;
    host.noteOn(0, NoteC_c(60, 100, 0)); // slot 0, before the wrap
    TestClock::now = 0x10u;
    host.noteOn(0, NoteC_c(62, 100, 0)); // slot 1, after it
    EXPECT_EQ(host.table.stealOldestOfOwner(0, false), 0);
    EXPECT_EQ(host.table.findNewest(), 1);
}

// In mono with one voice, a second note takes over the held slot instead of choking it. Once that
// slot is released, a new note chokes it and starts fresh in another slot.
TEST_F(SlotTable, MonoTakesOverTheHeldVoiceAndStartsFreshAfterRelease)
{
    inst.setMono(true);
    inst.setVoiceCount(1);
    const int first = play(60);
    const int second = play(64);
    EXPECT_EQ(second, first);
    const voicetest::TestVoice& v = host.voice(first);
    EXPECT_TRUE(v.takenOver);
    EXPECT_TRUE(v.legato); // the stolen slot was recorded as held
    EXPECT_EQ(v.note.key, 64);
    EXPECT_EQ(inst.getHeldCount(), 1);

    release(64);
    EXPECT_EQ(state(first), kReleased);
    const int third = play(67);
    EXPECT_EQ(state(first), kChoked);
    EXPECT_NE(third, first);
    EXPECT_FALSE(host.voice(third).takenOver);
}

// Channel 7 matches nothing. Channel 2 releases both held key-60 notes there, and channel 16
// releases the one on channel 5.
TEST_F(SlotTable, NoteOffMatchesChannelOrAnyChannelAndReleasesRepeats)
{
    const int a = play(60, 2);
    const int b = play(60, 2);
    const int c = play(60, 5);
    release(60, 7);
    EXPECT_EQ(state(a), kHeld);
    release(60, 2); // the host repeats until no held slot is left
    EXPECT_EQ(state(a), kReleased);
    EXPECT_EQ(state(b), kReleased);
    EXPECT_EQ(state(c), kHeld);
    release(60, 16);
    EXPECT_EQ(state(c), kReleased);
}

// Release and choke on a free slot change nothing. Freeing those slots later must not subtract
// from the counts, so one new note then counts exactly 1.
TEST_F(SlotTable, ReleaseOrChokeOfAFreeSlotChangesNothing)
{
    host.table.release(3, 64);
    host.table.markChoked(4);
    EXPECT_EQ(state(3), kFree);
    EXPECT_EQ(state(4), kFree);
    EXPECT_EQ(host.table.getSoundingCount(), 0);
    // Freeing them later must not count them off either.
    host.table.freeSlot(3);
    host.table.freeSlot(4);
    play(60);
    EXPECT_EQ(host.table.getSoundingCount(), 1);
    EXPECT_EQ(inst.getSoundingCount(), 1);
}

TEST_F(SlotTable, OwnerIterationVisitsSoundingSlotsAndEnds)
{
    int key = -1;
    // Before any note has sounded, the search reports kNothingSounds rather than a slot.
    EXPECT_EQ(host.table.findFirstByOwner(0, key), VoiceTable_c::kNothingSounds);
    play(60);
    play(62);
    release(62);
    std::vector<int> seen;
    // key is an out parameter filled with each visited slot's key. Released slots are visited too,
    // in slot order.
    for (int s = host.table.findFirstByOwner(0, key); s >= 0; s = host.table.findNextByOwner(0, key))
        seen.push_back(key);
    EXPECT_EQ(seen, (std::vector<int>{60, 62}));
    EXPECT_EQ(host.table.getCursor(), VoiceTable_c::kNoSearch);
    // After the last slot the cursor rests at kNoSearch, and continuing then reports kNoIteration.
    EXPECT_EQ(host.table.findNextByOwner(0, key), VoiceTable_c::kNoIteration);
}

TEST_F(SlotTable, VoicesRenderInSlotOrderWithTheNewestNoteLast)
{
    // The voices add into shared buses, so their order is part of the
    // output's bits: slot order, the owner's newest note moved last.
    Instrument_c other{2};
    other.setup(&host, 1, 16);
    host.addInstrument(&other);
    int order[VoiceTable_c::kCapacity];
    const auto orderOf = [&](int owner) {
        // renderOrder fills order and returns how many slots it wrote.
        return std::vector<int>(order, order + host.table.renderOrder(owner, order));
    };
    EXPECT_TRUE(orderOf(0).empty());
    const int a = play(60);
    const int b = play(62);
    const int c = play(64);
    release(62); // a released voice still sounds
    EXPECT_EQ(orderOf(0), (std::vector<int>{a, b, c}));
    host.table.freeSlot(a);
    const int d = play(65);
    ASSERT_EQ(d, a); // the newest note in the lowest slot
    EXPECT_EQ(orderOf(0), (std::vector<int>{b, c, d}));
    TestClock::now += 5;
    const int e = host.noteOn(1, NoteC_c(67, 100, 0)); // the newest of all is another owner's
    // The move to last applies only while this owner has the newest note of the whole table. Here
    // it does not, so d falls back to its slot position, first.
    EXPECT_EQ(orderOf(0), (std::vector<int>{d, b, c}));
    EXPECT_EQ(orderOf(1), (std::vector<int>{e}));
}

// Channel 1's first-note flag is true while one note is held there and false once a second note is
// held. The has-sounded flag stays set.
TEST_F(SlotTable, FirstNoteFlagFollowsHeldNotesOnTheChannel)
{
    play(60, 1);
    EXPECT_TRUE(inst.getFirstNoteFlag(1));
    play(62, 1);
    EXPECT_FALSE(inst.getFirstNoteFlag(1));
    EXPECT_TRUE(inst.getHasSounded());
}

// Out-of-range arguments are clamped or ignored. Slot 200 reads as slot 3, the last of 4. Index -5
// gives no held note and owner -1. A null note pointer is accepted. Table sizes clamp into
// 1..kCapacity.
TEST_F(SlotTable, IndexesAreClampedIntoTheUsedSlots)
{
    VoiceTable_c small(4, &TestClock::read);
    NoteC_c note;
    small.getSlotNote(99, &note);
    small.getSlotNote(0, nullptr);
    int owner = 0;
    int key = 0;
    EXPECT_FALSE(small.getHeldNote(-5, owner, key));
    EXPECT_EQ(owner, -1);
    EXPECT_EQ(&small.getSlot(200), &small.getSlot(3));
    EXPECT_EQ(VoiceTable_c(0).getSlotCount(), 1);
    EXPECT_EQ(VoiceTable_c(500).getSlotCount(), VoiceTable_c::kCapacity);
}
