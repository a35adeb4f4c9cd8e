/*
 * Tests a bus of one, two or six channels that records which content its current block holds
 * (none, mono, stereo or six). Writers either get channel pointers and then commit or mark, or add
 * data through the bus. Readers ask for a layout at least as wide as the content and get pointers
 * that may alias one another. A bus must be initialised and have a block begun before it is
 * written. beginBlock clears what the previous block wrote, and most tests check that frames left
 * over from one block never show up in the next. Other tests cover bus-to-bus copies and mixes
 * with stepped gains, buses whose channels live outside them, and a random sequence of every
 * operation that must stay inside the buses and never allocate.
 */
#include "engine/voice/InBuffer2.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using Content = InBuffer2_c::Content;

// Capacity and block length of every fixture bus; all loops below run over this many frames.
constexpr int kFrames = 32;

// Gives n values start, start + step, start + 2·step and so on. For example ramp(4, 0.1, 0.01)
// yields 0.1, 0.11, 0.12 and 0.13, so each frame is distinct and a read can be matched to the
// frame that was written.
std::vector<float> ramp(int n, float start, float step)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = start + step * static_cast<float>(i);
    return v;
}

// Holds three owned buses of 32 frames with 2, 6 and 1 channels, so one test can compare the
// layouts.
class Bus : public ::testing::Test {
protected:
    void SetUp() override
    {
        stereo.initOwned("stereo", kFrames, 2, InBuffer2_c::zeroBlock());
        six.initOwned("six", kFrames, 6, InBuffer2_c::zeroBlock());
        mono.initOwned("mono", kFrames, 1, InBuffer2_c::zeroBlock());
        // Each test starts with an open block of all 32 frames on every bus, content none and
        // position 0.
        for (InBuffer2_c* bus : {&stereo, &six, &mono})
            bus->beginBlock(kFrames);
    }

    InBuffer2_c stereo, six, mono;
};

TEST_F(Bus, InitialisationChecksItsArguments)
{
    struct Case {
        int frames;
        int channels;
        bool zeros;
        bool valid;
    };
    // Zero frames, zero channels, seven channels (above the six-channel maximum) or a null zero
    // block each leave the bus invalid; one and six channels with a zero block are valid.
    const Case cases[] = {{32, 1, true, true},  {32, 6, true, true},  {0, 2, true, false},
                          {32, 0, true, false}, {32, 7, true, false}, {32, 2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.channels << " channels");
        InBuffer2_c bus;
        bus.initOwned("x", c.frames, c.channels, c.zeros ? InBuffer2_c::zeroBlock() : nullptr);
        EXPECT_EQ(bus.isValid(), c.valid);
    }
    // A bus that was never initialised still answers getName.
    InBuffer2_c unnamed;
    EXPECT_STREQ(unnamed.getName(), "unnamed");
}

TEST_F(Bus, SilentMonoWriteLeavesNoContent)
{
    // 0.5e-5 is below the level at which a mono write counts as sound: writeMono accepts it, but
    // the content stays none and the bus stays silent.
    const std::vector<float> quiet(kFrames, 0.5e-5f);
    EXPECT_TRUE(stereo.writeMono(quiet.data(), kFrames));
    EXPECT_EQ(stereo.getContent(), Content::none);
    EXPECT_TRUE(stereo.isSilent());

    // The ramp starts at 0.1, which is loud enough to mark the content mono.
    const std::vector<float> loud = ramp(kFrames, 0.1f, 0.01f);
    EXPECT_TRUE(stereo.writeMono(loud.data(), kFrames));
    EXPECT_EQ(stereo.getContent(), Content::mono);
    EXPECT_FALSE(stereo.isSilent());
}

TEST_F(Bus, MonoWriteAfterStereoWriteIsAddedToBothChannels)
{
    float* l = nullptr;
    float* r = nullptr;
    // The stereo write pointers are the bus's own channels, filled in place, and commitStereo
    // declares the content stereo.
    ASSERT_TRUE(stereo.getStereoWrite(l, r));
    for (int i = 0; i < kFrames; ++i) {
        l[i] = 1.0f;
        r[i] = 2.0f;
    }
    stereo.commitStereo();
    ASSERT_EQ(stereo.getContent(), Content::stereo);

    float* m = nullptr;
    ASSERT_TRUE(stereo.getMonoWrite(m));
    // On stereo content the mono write pointer is a separate buffer, not either channel, so the
    // mono data can later be added to both.
    EXPECT_NE(m, l);
    EXPECT_NE(m, r);
    for (int i = 0; i < kFrames; ++i)
        m[i] = 0.25f;
    stereo.commitMono();

    float* readL = nullptr;
    float* readR = nullptr;
    ASSERT_TRUE(stereo.getStereoRead(readL, readR));
    for (int i = 0; i < kFrames; ++i) {
        // 1.0 + 0.25 = 1.25 on the left and 2.0 + 0.25 = 2.25 on the right, so the commit added
        // the mono buffer into each channel.
        EXPECT_EQ(readL[i], 1.25f);
        EXPECT_EQ(readR[i], 2.25f);
    }

    // A second mono writer after the commit is added once, not twice.
    ASSERT_TRUE(stereo.getMonoWrite(m));
    for (int i = 0; i < kFrames; ++i)
        m[i] = 0.5f;
    stereo.commitMono();
    // readL and readR still point at the channels: 1.25 + 0.5 = 1.75 and 2.25 + 0.5 = 2.75. The
    // first 0.25 was not added again, so each commit adds only its own write.
    EXPECT_EQ(readL[5], 1.75f);
    EXPECT_EQ(readR[5], 2.75f);
}

TEST_F(Bus, CommittedMonoWriteIsAMonoWriteAndItsCommit)
{
    // The committed write against getMonoWrite, the same frames added and
    // commitMono, on twin buses: every layout, content before it and room
    // left after the position. Where it does not take the write (wide
    // content, an invalid bus, a count beyond the room or below zero) the
    // bus stays as it was; where it does, the bus is as the pair leaves it.
    // A bus whose channel is taken away after a write is invalid with mono
    // content.
    enum Validity { kValid, kNoChannels, kChannelTakenAway };
    // Each row gives the bus layout, what was written before, how the bus lost or never had its
    // channels, and where and how much the committed write asks for.
    struct Case {
        int channels;
        int before; // channels written before: 0 (none), 1 (mono), 2 (stereo)
        Validity validity;
        // position is how far the bus advances before the write, and n is the frame count passed
        // to getCommittedMonoWrite.
        int position, n;
    };
    // For example {1, 1, kValid, 5, 27} fits exactly (5 + 27 = 32), while {1, 1, kValid, 5, 28}
    // asks for one frame too many and must be refused. {1, 0, kValid, 0, -1} tests a negative
    // count.
    const Case cases[] = {
        {1, 0, kValid, 0, kFrames},      {1, 1, kValid, 5, 27},
        {1, 1, kValid, 5, 28},           {1, 0, kValid, 3, 0},
        {1, 0, kValid, 0, -1},           {2, 0, kValid, 0, 16},
        {2, 1, kValid, 30, 2},           {2, 2, kValid, 0, 16},
        {6, 1, kValid, 8, 12},           {6, 2, kValid, 0, 8},
        {2, 0, kNoChannels, 0, 16},      {1, 1, kChannelTakenAway, 0, 16},
        {2, 0, kChannelTakenAway, 4, 8},
    };
    // earlier falls from 0.5 and added rises from 0.125, so the sum in each frame is unlike any
    // single write.
    const std::vector<float> earlier = ramp(kFrames, 0.5f, -0.01f), added = ramp(kFrames, 0.125f, 0.02f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.before << " written before, validity "
                                        << c.validity << ", " << c.n << " frames at " << c.position);
        InBuffer2_c committed, paired;
        // Backing store for six external channels, used only by the rows whose bus is initialised
        // as external.
        std::vector<float> external(static_cast<std::size_t>(InBuffer2_c::kMaxChannels * kFrames));
        float* pointers[InBuffer2_c::kMaxChannels] = {};
        for (int ch = 0; ch < InBuffer2_c::kMaxChannels; ++ch)
            pointers[ch] = external.data() + ch * kFrames;
        // The two twins get identical setup, so after one path each they can be compared value for
        // value.
        for (InBuffer2_c* bus : {&committed, &paired}) {
            if (c.validity == kValid) {
                bus->initOwned("bus", kFrames, c.channels, InBuffer2_c::zeroBlock());
            } else {
                bus->initExternal("bus", kFrames, c.channels, InBuffer2_c::zeroBlock()); // no channels yet
                if (c.validity == kChannelTakenAway)
                    bus->setChannelPointers(pointers);
            }
            bus->beginBlock(kFrames);
            if (c.before == 1)
                bus->writeMono(earlier.data(), kFrames);
            if (c.before == 2)
                bus->writeStereo(earlier.data(), added.data(), kFrames);
            bus->advance(c.position);
        }
        // Only the committed twin loses its channels. Its mono content remains, but the bus
        // becomes invalid.
        if (c.validity == kChannelTakenAway) {
            float* const none[InBuffer2_c::kMaxChannels] = {};
            committed.setChannelPointers(none);
            ASSERT_FALSE(committed.isValid());
        }
        const Content contentBefore = committed.getContent();
        const int accessBefore = committed.getLastAccess();
        // A worked row: {2, 1, kValid, 30, 2} has mono content (1 < 2) and 2 <= 32 - 30, so the
        // write is taken. {6, 2, kValid, 0, 8} has stereo content and is refused.
        const bool takes = c.validity == kValid && c.before < 2 && c.n >= 0 && c.n <= kFrames - c.position;

        float* p = nullptr;
        ASSERT_EQ(committed.getCommittedMonoWrite(p, c.n), takes);
        if (!takes) {
            EXPECT_EQ(committed.getContent(), contentBefore);
            EXPECT_EQ(committed.getLastAccess(), accessBefore);
            // An invalid bus also refuses a plain mono write, not only the committed one.
            if (c.validity != kValid) {
                EXPECT_FALSE(committed.getMonoWrite(p));
            }
            continue;
        }
        float* q = nullptr;
        ASSERT_TRUE(paired.getMonoWrite(q));
        float *atP = nullptr, *atQ = nullptr; // channel 0 at the position
        // Both pointers must equal channel 0 at the position. The committed write and this
        // uncommitted one therefore both work in place, not in a scratch buffer.
        ASSERT_TRUE(committed.getMonoRead(atP, false) && paired.getMonoRead(atQ, false));
        ASSERT_EQ(p, atP);
        ASSERT_EQ(q, atQ);
        // Because both pointers are channel 0 itself, += adds onto whatever earlier content sits
        // there, in both twins alike.
        for (int i = 0; i < c.n; ++i) {
            p[i] += added[static_cast<std::size_t>(i)];
            q[i] += added[static_cast<std::size_t>(i)];
        }
        // Only the paired twin needs a commit here; the committed twin must already be in the
        // state this commit leaves.
        paired.commitMono();
        EXPECT_EQ(committed.getContent(), paired.getContent());
        EXPECT_EQ(committed.getLastAccess(), paired.getLastAccess());
        // The same samples in every channel read from the block's start, and
        // the next block of the same length clears both.
        for (const bool nextBlock : {false, true}) {
            float *gotL = nullptr, *gotR = nullptr, *wantL = nullptr, *wantR = nullptr;
            // Moves back to frame 0 so the read covers the whole block, not only the frames after
            // the position.
            committed.resetPosition();
            paired.resetPosition();
            // Buses of two or more channels are read as stereo; a mono bus falls back to a mono
            // read, and then gotR stays null.
            ASSERT_TRUE(committed.getStereoRead(gotL, gotR) || committed.getMonoRead(gotL, false));
            ASSERT_TRUE(paired.getStereoRead(wantL, wantR) || paired.getMonoRead(wantL, false));
            for (int i = 0; i < kFrames; ++i) {
                ASSERT_EQ(gotL[i], wantL[i]) << i;
                if (gotR != nullptr) {
                    ASSERT_EQ(gotR[i], wantR[i]) << i;
                }
                // In the second pass, after beginBlock, every frame must read zero, including
                // those the committed write reached.
                if (nextBlock) {
                    ASSERT_EQ(gotL[i], 0.0f) << i;
                }
            }
            committed.beginBlock(kFrames);
            paired.beginBlock(kFrames);
        }
    }
}

TEST_F(Bus, WideReadersOfNarrowContentShareChannels)
{
    const std::vector<float> data = ramp(kFrames, 0.1f, 0.01f);
    ASSERT_TRUE(six.writeMono(data.data(), kFrames));
    float* l = nullptr;
    float* r = nullptr;
    ASSERT_TRUE(six.getStereoRead(l, r));
    // Mono content read as stereo hands out the same channel for left and right.
    EXPECT_EQ(l, r);
    EXPECT_EQ(l[3], data[3]);

    // Adding a stereo write to mono content turns the content into stereo.
    ASSERT_TRUE(six.writeStereo(data.data(), data.data(), kFrames)); // widens the mono content
    float* read[6] = {};
    // Stereo content read as six channels: channels 4 and 5 alias 0 and 1, while 2 and 3 are
    // separate.
    ASSERT_TRUE(six.getSixRead(read));
    float* ch0 = nullptr;
    float* ch1 = nullptr;
    ASSERT_TRUE(six.getStereoRead(ch0, ch1));
    EXPECT_EQ(read[0], ch0);
    EXPECT_EQ(read[1], ch1);
    EXPECT_EQ(read[4], ch0);
    EXPECT_EQ(read[5], ch1);
    EXPECT_NE(read[2], ch0);
    EXPECT_NE(read[3], ch1);
    // The stereo write added data onto the mono copy that channel 0 already held, giving 2 ×
    // data[3].
    EXPECT_EQ(ch0[3], 2.0f * data[3]);
}

TEST_F(Bus, BeginBlockAboveCapacityIsIgnored)
{
    const std::vector<float> data = ramp(kFrames, 0.1f, 0.01f);
    // A short block of 16 frames with mono content, used to show that an oversized begin leaves it
    // alone.
    stereo.beginBlock(16);
    stereo.writeMono(data.data(), 16);
    EXPECT_FALSE(stereo.takesBlocksOf(kFrames + 1));
    EXPECT_TRUE(stereo.takesBlocksOf(kFrames));
    // A length above capacity is ignored: the used frame count stays 16 and the mono content is
    // kept.
    stereo.beginBlock(kFrames + 1);
    EXPECT_EQ(stereo.getUsedFrames(), 16);
    EXPECT_EQ(stereo.getContent(), Content::mono);

    // A valid begin clears the content. Frames 16 to 31, never used by the short block, must read
    // zero as well.
    stereo.beginBlock(kFrames);
    EXPECT_EQ(stereo.getContent(), Content::none);
    float* out = nullptr;
    ASSERT_TRUE(stereo.getMonoRead(out, false));
    for (int i = 0; i < kFrames; ++i)
        EXPECT_EQ(out[i], 0.0f) << i;
}

TEST_F(Bus, BeginBlockClearsEveryFrameTheLastBlockWrote)
{
    // Content written at a position, in place (as the oscillators, filters
    // and effects write) or added through the bus, over a tail that is no
    // whole number of fours; the next block starts from silence in every
    // channel of every bus wide enough for the content.
    struct Case {
        // used is the block length, position is where writing starts, and written is how many
        // frames are written.
        int used, position, written;
    };
    // The rows cover full and short blocks and tails such as 11 frames at 5 or 3 frames at 29.
    // With 13 used frames the block length is also not a multiple of four.
    const Case cases[] = {{kFrames, 0, kFrames}, {16, 0, 16}, {16, 5, 11}, {kFrames, 29, 3}, {13, 2, 11}, {1, 0, 1}};
    // Each writer is paired with the content it must leave on the bus.
    struct Writer {
        const char* name;
        Content content;
        std::function<void(InBuffer2_c&, const float*, int)> write;
    };
    const Writer writers[] = {
        {"mono in place", Content::mono,
         [](InBuffer2_c& b, const float* data, int n) {
             float* p = nullptr;
             if (b.getMonoWrite(p)) {
                 std::copy(data, data + n, p);
                 b.commitMono();
             }
         }},
        {"mono added", Content::mono, [](InBuffer2_c& b, const float* data, int n) { b.writeMono(data, n); }},
        {"stereo in place", Content::stereo,
         [](InBuffer2_c& b, const float* data, int n) {
             float *l = nullptr, *r = nullptr;
             if (b.getStereoWrite(l, r)) {
                 std::copy(data, data + n, l);
                 std::copy(data, data + n, r);
                 b.commitStereo();
             }
         }},
        {"six in place", Content::six,
         [](InBuffer2_c& b, const float* data, int n) {
             float* out[InBuffer2_c::kMaxChannels] = {};
             if (b.getSixWrite(out)) {
                 for (float* p : out)
                     std::copy(data, data + n, p);
                 // markSix declares six-channel content after the channels were filled in place.
                 b.markSix();
             }
         }},
    };
    const std::vector<float> data(kFrames, 0.5f);
    for (InBuffer2_c* bus : {&mono, &stereo, &six}) {
        for (const Writer& writer : writers) {
            // Skips writers whose layout is wider than the bus.
            if (writer.content == Content::stereo && bus->getChannels() < 2)
                continue;
            if (writer.content == Content::six && bus->getChannels() < InBuffer2_c::kMaxChannels)
                continue;
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << bus->getName() << " " << writer.name << " used " << c.used << " at " << c.position);
                bus->beginBlock(c.used);
                bus->advance(c.position);
                writer.write(*bus, data.data(), c.written);
                ASSERT_EQ(bus->getContent(), writer.content);
                bus->resetPosition();
                // The full-length begin that follows a shorter one must still leave every frame of
                // every channel at zero.
                bus->beginBlock(kFrames);
                float* out[InBuffer2_c::kMaxChannels] = {};
                if (bus->getChannels() == InBuffer2_c::kMaxChannels)
                    ASSERT_TRUE(bus->getSixRead(out));
                else
                    ASSERT_TRUE(bus->getStereoRead(out[0], out[1]));
                for (int ch = 0; ch < bus->getChannels(); ++ch)
                    for (int i = 0; i < kFrames; ++i)
                        ASSERT_EQ(out[ch][i], 0.0f) << "channel " << ch << " frame " << i;
            }
        }
    }
}

TEST_F(Bus, AMarkOfTheFramesWrittenNeverLeavesAWriteUncleared)
{
    // Stereo content written in place over the first frames, or added
    // through the bus beyond the mark; the mark shortens the clear to what
    // was written and never below the bus's own writes. The next block of
    // the same length begins afresh and covers all of its frames again, also
    // after a mark on a bus nothing touched.
    enum class Write { none, inPlace, added };
    struct Case {
        const char* what;
        Write write;
        int written;
        int mark;
    };
    // In "added beyond the mark", 20 frames are written through the bus but the mark says 4; the
    // next clear must still cover all 20. Marks above the used frames or below zero must not
    // shrink the clear either.
    const Case cases[] = {
        {"in place, marked there", Write::inPlace, 9, 9},
        {"in place, marked at none", Write::inPlace, 0, 0},
        {"added beyond the mark", Write::added, 20, 4},
        {"marked past the used frames", Write::inPlace, kFrames, kFrames + 5},
        {"marked at a negative count", Write::inPlace, 12, -1},
        {"untouched, marked", Write::none, 0, 3},
    };
    const std::vector<float> data(kFrames, 0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stereo.beginBlock(kFrames);
        float *l = nullptr, *r = nullptr;
        if (c.write == Write::added) {
            stereo.writeStereo(data.data(), data.data(), c.written);
        } else if (c.write == Write::inPlace) {
            ASSERT_TRUE(stereo.getStereoWrite(l, r));
            std::copy(data.begin(), data.begin() + c.written, l);
            std::copy(data.begin(), data.begin() + c.written, r);
            stereo.commitStereo();
        }
        stereo.markWrittenWithin(c.mark);
        // A begin of the same length right after the mark must still clear the whole block and
        // report all 32 frames used.
        stereo.beginBlock(kFrames);
        EXPECT_EQ(stereo.getUsedFrames(), kFrames);
        ASSERT_TRUE(stereo.getStereoRead(l, r));
        for (int i = 0; i < kFrames; ++i) {
            ASSERT_EQ(l[i], 0.0f) << i;
            ASSERT_EQ(r[i], 0.0f) << i;
        }
    }
}

TEST_F(Bus, BeginBlockOfTheSameLengthAfterAnyChangeStartsAfresh)
{
    // A bus begun twice with the same length and nothing between keeps its
    // block; any change between must not be taken for nothing. The begin of
    // a bus found to take the block (beginFoundBlock) is the same.
    constexpr int kUsed = 16;
    const std::vector<float> data = ramp(kFrames, 0.25f, 0.01f);
    // A stereo source of 16 frames for the rows that copy, add or mix from another bus.
    InBuffer2_c source;
    source.initOwned("source", kFrames, 2, InBuffer2_c::zeroBlock());
    source.beginBlock(kUsed);
    source.writeStereo(data.data(), data.data(), kUsed);
    // Copies the first 16 ramp frames into a channel pointer.
    const auto fill = [&](float* p) { std::copy(data.begin(), data.begin() + kUsed, p); };
    struct Change {
        const char* name;
        std::function<void(InBuffer2_c&)> apply;
    };
    const Change changes[] = {
        {"advance", [](InBuffer2_c& b) { b.advance(5); }},
        {"mono write, uncommitted",
         [&](InBuffer2_c& b) {
             float* p = nullptr;
             if (b.getMonoWrite(p))
                 fill(p);
         }},
        {"mono write",
         [&](InBuffer2_c& b) {
             float* p = nullptr;
             if (b.getMonoWrite(p))
                 fill(p);
             b.commitMono();
         }},
        {"committed mono write",
         [&](InBuffer2_c& b) {
             float* p = nullptr;
             if (b.getCommittedMonoWrite(p, kUsed))
                 fill(p);
         }},
        {"stereo write",
         [&](InBuffer2_c& b) {
             float *l = nullptr, *r = nullptr;
             if (b.getStereoWrite(l, r)) {
                 fill(l);
                 fill(r);
             }
             b.commitStereo();
         }},
        {"six write",
         [&](InBuffer2_c& b) {
             float* out[InBuffer2_c::kMaxChannels] = {};
             if (b.getSixWrite(out))
                 for (float* p : out)
                     fill(p);
             b.markSix();
         }},
        {"writeMono", [&](InBuffer2_c& b) { b.writeMono(data.data(), kUsed); }},
        {"writeStereo", [&](InBuffer2_c& b) { b.writeStereo(data.data(), data.data(), kUsed); }},
        {"addFrom", [&](InBuffer2_c& b) { b.addFrom(source, kUsed); }},
        {"copyFrom", [&](InBuffer2_c& b) { b.copyFrom(source, kUsed, true); }},
        {"mixStereoFrom", [&](InBuffer2_c& b) { b.mixStereoFrom(source, kUsed, 0.5f); }},
        {"mono mix of a stereo write",
         [&](InBuffer2_c& b) {
             // A stereo write followed by a mono read with mixing requested, which builds the mono
             // mix as a side effect of reading.
             b.writeStereo(data.data(), data.data(), kUsed);
             float* p = nullptr;
             b.getMonoRead(p, true);
         }},
    };
    for (InBuffer2_c* bus : {&mono, &stereo, &six}) {
        for (const Change& change : changes) {
            for (bool found : {false, true}) {
                SCOPED_TRACE(testing::Message() << bus->getName() << ", " << change.name << (found ? ", found" : ""));
                ASSERT_TRUE(bus->takesBlocksOf(kUsed));
                // Two begins with nothing between them; the second may keep the block as it is.
                bus->beginBlock(kUsed);
                bus->beginBlock(kUsed);
                // The change comes next, so the begin below must notice it and not take the block
                // as unchanged.
                change.apply(*bus);
                if (found)
                    bus->beginFoundBlock(kUsed);
                else
                    bus->beginBlock(kUsed);
                EXPECT_EQ(bus->getContent(), Content::none);
                EXPECT_EQ(bus->getPosition(), 0);
                EXPECT_EQ(bus->getLastAccess(), InBuffer2_c::kAccessNone);
                // Every channel and the mono mix read silence again.
                float* out[InBuffer2_c::kMaxChannels] = {};
                // Mono buses are read as stereo with aliased channels, so only their single
                // channel is checked.
                int readable = 1;
                if (bus->getChannels() == InBuffer2_c::kMaxChannels) {
                    bus->getSixRead(out);
                    readable = InBuffer2_c::kMaxChannels;
                } else {
                    bus->getStereoRead(out[0], out[1]);
                    readable = bus->getChannels();
                }
                for (int c = 0; c < readable; ++c)
                    for (int i = 0; i < kUsed; ++i)
                        ASSERT_EQ(out[c][i], 0.0f) << "channel " << c << " frame " << i;
                // A mono write now starts from silence in every layout.
                float* p = nullptr;
                // Whatever the change wrote, a fresh mono write buffer starts at zero.
                ASSERT_TRUE(bus->getMonoWrite(p));
                for (int i = 0; i < kUsed; ++i)
                    ASSERT_EQ(p[i], 0.0f) << "mono write frame " << i;
                bus->commitMono();
            }
        }
    }
}

TEST_F(Bus, GainsStepEveryEightFrames)
{
    const std::vector<float> ones(kFrames, 1.0f);
    ASSERT_TRUE(mono.writeMono(ones.data(), kFrames));
    // Each gain covers eight frames: frames 0–7 get 2, 8–15 get 3 and 16–19 get 4. The fourth
    // gain, 99, is never reached within 20 frames.
    const float gains[] = {2.0f, 3.0f, 4.0f, 99.0f};
    InBuffer2_c target;
    target.initOwned("target", kFrames, 1, InBuffer2_c::zeroBlock());
    target.beginBlock(kFrames);
    ASSERT_TRUE(target.copyFrom(mono, 20, false, gains));
    float* out = nullptr;
    ASSERT_TRUE(target.getMonoRead(out, false));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(out[i], gains[i / 8]) << i;
    // Frames past the 20 copied stay zero.
    for (int i = 20; i < kFrames; ++i)
        EXPECT_EQ(out[i], 0.0f) << i;

    ASSERT_TRUE(target.addFrom(mono, 20, false, gains));
    // addFrom adds onto the copy: frame 19 is 4 + 4 = 8.
    EXPECT_EQ(out[19], 8.0f);
}

TEST_F(Bus, SixChannelContentIsNotSilentWhenItSounds)
{
    float* out[6] = {};
    ASSERT_TRUE(six.getSixWrite(out));
    // A single non-zero sample in one of the six channels is enough to make the bus sound.
    out[3][7] = 0.5f; // only a rear channel sounds
    six.markSix();
    EXPECT_EQ(six.getContent(), Content::six);
    EXPECT_FALSE(six.isSilent());
}

TEST_F(Bus, BusToBusFollowsTheSourceContent)
{
    const std::vector<float> left = ramp(kFrames, 0.1f, 0.01f);
    const std::vector<float> right = ramp(kFrames, -0.1f, -0.01f);

    struct Case {
        const char* what;
        InBuffer2_c* target;
        bool forceStereo;
        Content expected;
        float ch0; // at frame 4
        float ch1;
    };
    ASSERT_TRUE(stereo.writeStereo(left.data(), right.data(), kFrames));
    // A stereo source added into a mono bus becomes the average of the two channels.
    const float avg = (left[4] + right[4]) * 0.5f;
    const Case cases[] = {
        {"stereo into stereo", nullptr, false, Content::stereo, left[4], right[4]},
        {"stereo into mono bus", &mono, false, Content::mono, avg, avg},
    };
    InBuffer2_c target;
    target.initOwned("target", kFrames, 2, InBuffer2_c::zeroBlock());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null target in the table means the local two-channel target.
        InBuffer2_c* dst = c.target != nullptr ? c.target : &target;
        dst->beginBlock(kFrames);
        ASSERT_TRUE(dst->addFrom(stereo, kFrames, c.forceStereo));
        EXPECT_EQ(dst->getContent(), c.expected);
        float* l = nullptr;
        float* r = nullptr;
        if (dst->getChannels() >= 2) {
            ASSERT_TRUE(dst->getStereoRead(l, r));
        } else {
            ASSERT_TRUE(dst->getMonoRead(l, false));
            r = l;
        }
        EXPECT_FLOAT_EQ(l[4], c.ch0);
        EXPECT_FLOAT_EQ(r[4], c.ch1);
    }

    // A mono source forced to stereo fills both channels; mixing stereo into
    // six channels feeds the front and rear pairs.
    InBuffer2_c monoSource;
    monoSource.initOwned("m", kFrames, 1, InBuffer2_c::zeroBlock());
    monoSource.beginBlock(kFrames);
    monoSource.writeMono(left.data(), kFrames);
    target.beginBlock(kFrames);
    // With forceStereo, a mono source fills both channels and the target's content becomes stereo.
    ASSERT_TRUE(target.addFrom(monoSource, kFrames, true));
    EXPECT_EQ(target.getContent(), Content::stereo);

    // With a gain of 0.5, channel 0 gets half the left and channel 5 half the right, so the stereo
    // pair feeds both the front and the rear.
    ASSERT_TRUE(six.mixStereoFrom(stereo, kFrames, 0.5f));
    float* read[6] = {};
    ASSERT_TRUE(six.getSixRead(read));
    EXPECT_FLOAT_EQ(read[0][4], 0.5f * left[4]);
    EXPECT_FLOAT_EQ(read[5][4], 0.5f * right[4]);
    EXPECT_FALSE(six.mixStereoFrom(monoSource, kFrames, 1.0f)); // only stereo sources
}

TEST_F(Bus, FoldAndAddToPlainArrays)
{
    const std::vector<float> left(kFrames, 1.0f);
    const std::vector<float> right(kFrames, 3.0f);
    ASSERT_TRUE(stereo.writeStereo(left.data(), right.data(), kFrames));
    std::vector<float> outL(kFrames, 0.5f), outR(kFrames, 0.5f);
    // addTo adds into plain arrays: 0.5 + 1 = 1.5 and 0.5 + 3 = 3.5.
    ASSERT_TRUE(stereo.addTo(outL.data(), outR.data(), kFrames));
    EXPECT_EQ(outL[9], 1.5f);
    EXPECT_EQ(outR[9], 3.5f);

    // Folding averages the two channels, (1 + 3) / 2 = 2, which the next addTo adds to both
    // arrays: 1.5 + 2 = 3.5 and 3.5 + 2 = 5.5.
    ASSERT_TRUE(stereo.foldToMono(true));
    EXPECT_EQ(stereo.getContent(), Content::mono);
    ASSERT_TRUE(stereo.addTo(outL.data(), outR.data(), kFrames));
    EXPECT_EQ(outL[9], 3.5f);
    EXPECT_EQ(outR[9], 5.5f);
    EXPECT_FALSE(stereo.foldToMono(true)); // only stereo content folds
}

TEST(BusExternal, ChannelsComeFromOutsideAndThePositionAdvances)
{
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    float* channels[] = {left.data(), right.data()};
    InBuffer2_c bus;
    bus.initExternal("out", 64, 2, InBuffer2_c::zeroBlock());
    EXPECT_FALSE(bus.isValid()); // no channels yet
    bus.setChannelPointers(channels);
    ASSERT_TRUE(bus.isValid());
    bus.beginBlock(64);
    // After advancing 16 frames, the write lands in frames 16 to 31 of the outside arrays and
    // leaves frames 15 and 32 untouched.
    bus.advance(16);
    const std::vector<float> data(16, 0.25f);
    ASSERT_TRUE(bus.writeStereo(data.data(), data.data(), 16));
    EXPECT_EQ(left[15], 0.0f);
    EXPECT_EQ(left[16], 0.25f);
    EXPECT_EQ(right[31], 0.25f);
    EXPECT_EQ(left[32], 0.0f);
    // Advancing past the end clamps the position at the 64-frame capacity.
    bus.advance(1000);
    EXPECT_EQ(bus.getPosition(), 64);
    // With the position at the end, the write still succeeds but has no frames to write into.
    EXPECT_TRUE(bus.writeStereo(data.data(), data.data(), 16)); // nothing left to write
    bus.resetPosition();
    EXPECT_EQ(bus.getPosition(), 0);

    InBuffer2_c skipping;
    // Initialised with these two extra arguments, the bus ignores advance and its position stays
    // at 0.
    skipping.initOwned("in", 64, 2, InBuffer2_c::zeroBlock(), true, false);
    skipping.advance(16);
    EXPECT_EQ(skipping.getPosition(), 0);
}

// Random sequences of every operation with hostile frame counts: under
// AddressSanitizer no access may leave the buses, and nothing allocates.
TEST(BusRandom, OperationSequencesStayInsideTheBusAndNeverAllocate)
{
    // A fixed seed makes any failing sequence repeatable.
    std::mt19937 random(12345);
    std::vector<float> external[6];
    for (auto& e : external)
        e.assign(48, 0.0f);
    float* pointers[6];
    for (int c = 0; c < 6; ++c)
        pointers[c] = external[c].data();
    // The buses differ in capacity (40 against 48), layout and ownership of their channels, so
    // cross-bus calls mix mismatched sizes.
    InBuffer2_c buses[4];
    buses[0].initOwned("a", 48, 1, InBuffer2_c::zeroBlock());
    buses[1].initOwned("b", 40, 2, InBuffer2_c::zeroBlock());
    buses[2].initOwned("c", 48, 6, InBuffer2_c::zeroBlock());
    buses[3].initExternal("d", 48, 6, InBuffer2_c::zeroBlock());
    buses[3].setChannelPointers(pointers);
    const std::vector<float> data(200, 0.3f);
    const std::vector<float> gains(32, 0.5f);
    std::vector<float> sinkL(200), sinkR(200);

    auto frames = [&]() {
        // The counts include a negative one, zero, counts around both capacities (40, 48, 49) and
        // one far beyond them.
        const int choices[] = {-5, 0, 1, 7, 8, 20, 40, 48, 49, 1000};
        return choices[random() % 10];
    };
    // Counts the allocations made from here on, so the loop below must make none.
    AllocationCounter counter;
    for (int step = 0; step < 20000; ++step) {
        // bus and other may be the same bus; the bus-to-bus cases skip that pairing.
        InBuffer2_c& bus = buses[random() % 4];
        InBuffer2_c& other = buses[random() % 4];
        const int n = frames();
        float* p = nullptr;
        float* q = nullptr;
        float* six[6] = {};
        switch (random() % 16) {
        case 0:
            bus.beginBlock(n);
            break;
        case 1:
            bus.advance(n);
            break;
        case 2:
            bus.resetPosition();
            break;
        case 3:
            if (random() % 3 == 0) {
                if (bus.getCommittedMonoWrite(p, n))
                    std::fill_n(p, n, 0.2f);
            } else if (bus.getMonoWrite(p, random() % 2 != 0)) {
                bus.commitMono();
            }
            break;
        case 4:
            if (bus.getStereoWrite(p, q))
                bus.commitStereo();
            break;
        case 5:
            if (bus.getSixWrite(six))
                bus.markSix();
            break;
        case 6:
            // The count is capped at the 200 frames of data, but a negative count still reaches
            // the bus.
            bus.writeMono(data.data(), std::min(n, 200));
            break;
        case 7:
            bus.writeStereo(data.data(), data.data(), std::min(n, 200));
            break;
        case 8:
            bus.getMonoRead(p, true);
            break;
        case 9:
            bus.isSilent();
            break;
        case 10:
            if (&bus != &other)
                bus.addFrom(other, n, random() % 2 != 0, random() % 2 ? gains.data() : nullptr);
            break;
        case 11:
            if (&bus != &other)
                bus.copyFrom(other, n, random() % 2 != 0);
            break;
        case 12:
            if (&bus != &other)
                bus.mixStereoFrom(other, n, 0.5f);
            break;
        case 13:
            bus.addTo(sinkL.data(), sinkR.data(), std::min(n, 200));
            break;
        case 14:
            bus.foldToMono(random() % 2 != 0);
            break;
        case 15:
            bus.copyFirstToSecond(n);
            break;
        }
        // Touches the first frame of any pointer handed out while the position is inside the
        // block, so AddressSanitizer catches a pointer outside the bus.
        if (p != nullptr && bus.getPosition() < bus.getFrames())
            p[0] += 0.001f;
    }
    EXPECT_EQ(counter.count(), 0u);
    // No sequence may leave a bus invalid.
    for (InBuffer2_c& bus : buses)
        EXPECT_TRUE(bus.isValid());
}

} // namespace
