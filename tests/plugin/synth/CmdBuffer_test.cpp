/*
 * Tests for CmdBuffer_c, a fixed ring of CmdRecord entries that writers fill with push and a
 * reader empties with pop in first-in, first-out order. Push takes one of three modes: kPushAppend
 * adds the record, kPushReplace drops queued program requests before adding, and kPushUnique adds
 * nothing when an equal record is already queued. cancelNotes and removeEqual blank queued records
 * in place rather than removing them, so pop still hands them out with code 0, and readers must
 * skip those. The last tests push and pop from separate threads and run the positions past 2^32
 * and 2^48.
 */
#include "plugin/synth/CmdBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Sets only the code and the two integers; midi, data and the other fields keep CmdRecord's
// defaults, which equals compares too.
CmdRecord record(std::uint8_t code, int a = 0, int b = 0)
{
    CmdRecord r;
    r.code = code;
    r.a = a;
    r.b = b;
    return r;
}

// Pops until the ring is empty and keeps every record, including cancelled ones with code 0.
std::vector<CmdRecord> drain(CmdBuffer_c& ring)
{
    std::vector<CmdRecord> out;
    CmdRecord r;
    while (ring.pop(r))
        out.push_back(r);
    return out;
}

// 639 appends succeed and the 640th is refused; after draining, the read and write positions have
// moved on, so the second fill of 639 wraps past the end of the storage.
TEST(CmdBuffer, HoldsOneRecordLessThanItsStorage)
{
    CmdBuffer_c ring;
    for (int i = 0; i < 639; ++i)
        ASSERT_TRUE(ring.push(record(10, i), kPushAppend)) << i;
    EXPECT_FALSE(ring.push(record(10, 639), kPushAppend));
    const std::vector<CmdRecord> out = drain(ring);
    ASSERT_EQ(out.size(), 639u);
    for (int i = 0; i < 639; ++i)
        EXPECT_EQ(out[i].a, i);
    // The ring wraps and fills again.
    for (int i = 0; i < 639; ++i)
        ASSERT_TRUE(ring.push(record(11, i), kPushAppend));
    EXPECT_EQ(ring.count(), 639);
}

// Code 0 is refused because it marks a cancelled record; any mode outside the three known ones,
// such as 3 or -1, is refused; the ring stays empty.
TEST(CmdBuffer, RefusesEmptyCodesAndUnknownModes)
{
    CmdBuffer_c ring;
    EXPECT_FALSE(ring.push(record(0), kPushAppend));
    EXPECT_FALSE(ring.push(record(5), 3));
    EXPECT_FALSE(ring.push(record(5), -1));
    CmdRecord out;
    EXPECT_FALSE(ring.pop(out));
}

// Requests 4 and 9 must not come out once 17 is pushed with kPushReplace; record 20 must survive,
// and the code check skips the blanked leftovers that pop may still return.
TEST(CmdBuffer, ReplacingPushLeavesOnlyTheNewProgramRequest)
{
    CmdBuffer_c ring;
    ring.push(record(kCmdProgramRequest, 0, 4), kPushAppend);
    ring.push(record(20, 1), kPushAppend);
    ring.push(record(kCmdProgramRequest, 0, 9), kPushAppend);
    ASSERT_TRUE(ring.push(record(kCmdProgramRequest, 0, 17), kPushReplace));

    std::vector<int> programs, others;
    for (const CmdRecord& r : drain(ring)) {
        if (r.code == kCmdProgramRequest)
            programs.push_back(r.b);
        else if (r.code != 0)
            others.push_back(r.code);
    }
    EXPECT_EQ(programs, std::vector<int>{17});
    EXPECT_EQ(others, std::vector<int>{20});
}

// A unique push of an equal record still returns true but adds nothing; changing b from 2 to 3
// makes the record different, so the count rises to 3.
TEST(CmdBuffer, UniquePushOfAQueuedRecordAppendsNothing)
{
    CmdBuffer_c ring;
    ring.push(record(15, 1, 2), kPushAppend);
    ring.push(record(16, 1, 2), kPushAppend);
    EXPECT_TRUE(ring.push(record(15, 1, 2), kPushUnique));
    EXPECT_EQ(ring.count(), 2);
    EXPECT_TRUE(ring.push(record(15, 1, 3), kPushUnique));
    EXPECT_EQ(ring.count(), 3);
}

// Both kCmdNote records are blanked where they sit, keep their old code in cancelledCode, and the
// 'X' record between them is untouched.
TEST(CmdBuffer, CancelledRecordsComeOutEmptyWithTheirFormerCode)
{
    CmdBuffer_c ring;
    CmdRecord note = record(kCmdNote, 0);
    note.midi[0] = 0x90;
    ring.push(note, kPushAppend);
    ring.push(record('X'), kPushAppend);
    ring.push(note, kPushAppend);
    ring.cancelNotes();
    EXPECT_FALSE(ring.contains(note));
    const std::vector<CmdRecord> out = drain(ring);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].code, 0);
    EXPECT_EQ(out[0].cancelledCode, kCmdNote);
    EXPECT_EQ(out[1].code, 'X');
    EXPECT_EQ(out[2].code, 0);
}

// A change to one MIDI byte or to the data pointer makes records unequal, yet two
// kCmdProgramRequest records are equal even with a and b of 1,2 against 5,6.
TEST(CmdBuffer, EqualityCoversEveryFieldButAnyTwoProgramRequestsAreEqual)
{
    CmdRecord base = record(30, 1, 2);
    CmdRecord other = base;
    EXPECT_TRUE(base.equals(other));
    other.midi[3] = 1;
    EXPECT_FALSE(base.equals(other));
    other = base;
    other.data = &other;
    EXPECT_FALSE(base.equals(other));
    EXPECT_TRUE(record(kCmdProgramRequest, 1, 2).equals(record(kCmdProgramRequest, 5, 6)));
}

// A ring that has run for a long time: positions past 2^32 (not a multiple
// of the slot count, so a 32-bit position would jump slots there) and past the
// 48-bit sequence range keep order, capacity and cancellation.
TEST(CmdBuffer, KeepsWorkingAcrossCounterBoundaries)
{
    // Each start is 700 below the boundary, so the first fill of 639 ends just short of it and the
    // next rounds cross it; four rounds cover 2556 positions.
    const std::uint64_t starts[] = {(std::uint64_t{1} << 32) - 700, (std::uint64_t{1} << 48) - 700};
    for (std::uint64_t start : starts) {
        SCOPED_TRACE(start);
        CmdBuffer_c ring;
        ring.restartAt(start);
        int next = 0;
        int expected = 0;
        for (int round = 0; round < 4; ++round) {
            while (ring.push(record(1, next), kPushAppend))
                ++next;
            EXPECT_EQ(ring.count(), 639);
            // Blanks the last record pushed, so the 639th pop (i == 638) comes out with code 0 but
            // its a value still follows in order.
            ring.removeEqual(record(1, next - 1));
            CmdRecord r;
            for (int i = 0; i < 639; ++i) {
                ASSERT_TRUE(ring.pop(r));
                ASSERT_EQ(r.a, expected++);
                ASSERT_EQ(r.code, i == 638 ? 0 : 1);
            }
            EXPECT_FALSE(ring.pop(r));
        }
        EXPECT_EQ(next, 4 * 639);
    }
}

// Writers and readers on separate threads: every record arrives exactly once.
TEST(CmdBuffer, ConcurrentWritersAndReaderLoseAndDuplicateNothing)
{
    // One million values split over one or two writers; writers yield while the ring is full, the
    // reader while it is empty, and seen counts arrivals per value so any loss or duplicate leaves
    // a count other than 1.
    constexpr int kRecords = 1000000;
    for (const int writerCount : {1, 2}) {
        SCOPED_TRACE(writerCount);
        const int perWriter = kRecords / writerCount;
        CmdBuffer_c ring;
        std::vector<std::atomic<int>> seen(kRecords);
        std::atomic<int> received{0};

        std::vector<std::thread> writers;
        for (int w = 0; w < writerCount; ++w) {
            writers.emplace_back([&ring, w, perWriter] {
                for (int i = 0; i < perWriter;) {
                    if (ring.push(record(1, w * perWriter + i), kPushAppend))
                        ++i;
                    else
                        std::this_thread::yield();
                }
            });
        }
        std::thread reader([&] {
            CmdRecord r;
            while (received.load() < kRecords) {
                if (ring.pop(r)) {
                    seen[r.a].fetch_add(1);
                    received.fetch_add(1);
                } else {
                    std::this_thread::yield();
                }
            }
        });
        for (std::thread& t : writers)
            t.join();
        reader.join();
        int wrong = 0;
        for (const std::atomic<int>& s : seen)
            wrong += s.load() != 1;
        EXPECT_EQ(wrong, 0);
    }
}

// A writer that cancels while the reader pops: no record arrives twice and a
// record that is cancelled never runs.
TEST(CmdBuffer, CancellingDuringPopsNeverCorruptsRecords)
{
    // Every third value is a kCmdNote that cancelNotes may blank; the others are kCmdNoteUnchecked
    // and must all arrive. The survivors must rise strictly, so nothing repeats or reorders, and
    // the unchecked count is 200000 minus the 66667 multiples of 3 in 0 to 199999.
    constexpr int kRecords = 200000;
    CmdBuffer_c ring;
    std::atomic<bool> done{false};
    std::vector<int> received;
    std::thread reader([&] {
        CmdRecord r;
        while (!done.load() || ring.count() > 0) {
            if (ring.pop(r) && r.code != 0)
                received.push_back(r.a);
        }
    });
    for (int i = 0; i < kRecords;) {
        const std::uint8_t code = (i % 3 == 0) ? kCmdNote : kCmdNoteUnchecked;
        if (ring.push(record(code, i), kPushAppend))
            ++i;
        // Also runs when a full ring refuses the push and i stays on a multiple of 7, so
        // cancelNotes can run many times in a row.
        if (i % 7 == 0)
            ring.cancelNotes();
    }
    done.store(true);
    reader.join();
    for (std::size_t k = 1; k < received.size(); ++k)
        ASSERT_LT(received[k - 1], received[k]);
    int xCount = 0;
    for (int a : received)
        xCount += (a % 3 != 0);
    EXPECT_EQ(xCount, kRecords - (kRecords + 2) / 3);
}

} // namespace
