/*
 * Tests Instrument_c against a fake host: queued MIDI is ordered, clamped and capped; blocks are
 * split into pieces at event frames, sub-blocks and tempo ticks; and the bus position and the
 * host's output frame are restored at each block's end. Before every test, the fixture sets a
 * fixed clock, sets up the instrument with the host, sets the sample rate and registers the
 * instrument with the host. queue() defers an event to a frame of the next processBlock, while
 * send() hands it to doMidi at once. The later tests check that the MIDI intake never blocks
 * rendering from another thread, that rendering allocates nothing, and how activation and finished
 * voices are handled.
 */
#include "engine/voice/Instrument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "FakeInstrumentHost.h"
#include "engine/voice/InBuffer2.h"
#include "support/AllocationCounter.h"

using voicetest::FakeInstrumentHost;
using voicetest::TestClock;
using voicetest::TestVoice;

namespace {

// The tick test's period of 5512.5 frames and its tick frame are derived from this rate.
constexpr float kFs = 44100.0f;

// Keeps the keys in call order, so a test can compare the order in which notes were handled.
std::vector<int> keysOf(const std::vector<FakeInstrumentHost::NoteCall>& calls)
{
    std::vector<int> keys;
    for (const auto& c : calls)
        keys.push_back(c.note.key);
    return keys;
}

// An instrument whose output bus (input bus 0) follows the host's buffer.
class BusInstrument : public Instrument_c {
public:
    BusInstrument() : Instrument_c(2) {}
    // Only bus 0 is given; every other index returns null.
    InBuffer2_c* getInputBuffer(int index) override { return index == 0 ? bus : nullptr; }
    // Counted so the tick test can check that exactly one tick fell inside a block.
    void onTick() override { ++ticks; }
    InBuffer2_c* bus = nullptr;
    int ticks = 0;
};

// A voice that writes 1.0 into the instrument's bus for every frame it renders.
class WritingVoice : public TestVoice {
public:
    explicit WritingVoice(InBuffer2_c& bus) : bus(bus) {}
    // Adds 1.0 to each frame from the bus's current write position, so the output shows which
    // frames a piece covered; when no write pointer is granted, only the base render runs.
    bool render(int frames) override
    {
        float* out = nullptr;
        if (bus.getMonoWrite(out, true)) {
            for (int i = 0; i < frames; ++i)
                out[i] += 1.0f;
            bus.commitMono();
        }
        return TestVoice::render(frames);
    }
    InBuffer2_c& bus;
};

class InstrumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed clock makes note start times repeatable; only the render-order test moves it.
        TestClock::now = 1000;
        inst.setup(&host, 0, 16);
        inst.setSampleRate(kFs);
        host.addInstrument(&inst);
    }
    void queue(int frame, int status, int d1, int d2)
    {
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(d1),
                                       static_cast<std::uint8_t>(d2)};
        inst.queueMidi(frame, bytes);
    }
    void send(int status, int d1, int d2)
    {
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(d1),
                                       static_cast<std::uint8_t>(d2)};
        inst.doMidi(bytes, true);
    }
    int heldSlots() const { return host.recountHeld(0); }

    FakeInstrumentHost host;
    BusInstrument inst;
};

} // namespace

// ---- Queue and blocks ----

TEST_F(InstrumentTest, EventsAreHandledInFrameOrderEqualFramesInArrivalOrder)
{
    // Two events share frame 10. The expected order 62, 61, 63 shows that events are sorted by
    // frame and that equal frames keep their arrival order.
    queue(10, 0x90, 61, 100);
    queue(5, 0x90, 62, 100);
    queue(10, 0x90, 63, 100);
    inst.processBlock(64);
    ASSERT_EQ(keysOf(host.noteOns), (std::vector<int>{62, 61, 63}));
    EXPECT_EQ(host.noteOns[0].frame, 5);
    EXPECT_EQ(host.noteOns[1].frame, 10);
    EXPECT_EQ(host.noteOns[2].frame, 10);
    EXPECT_EQ(inst.getQueuedCount(), 0);
    EXPECT_EQ(host.outputFrame, 0); // rewound at the block's end
    EXPECT_EQ(host.renderedFrames, 64);
}

TEST_F(InstrumentTest, AFullQueueKeeps383AndDropsTheLatestFrames)
{
    // 400 events at frames 0..399 with a limit of 383: the 17 latest are dropped, so index 382
    // holds frame 382.
    for (int i = 0; i < 400; ++i)
        queue(i, 0xB0, 2, i & 0x7F);
    EXPECT_EQ(inst.getQueuedCount(), MidiQueue::kLimit);
    EXPECT_EQ(inst.getQueue().at(382).frame, 382);

    MidiQueue q;
    const std::uint8_t bytes[3] = {0x90, 60, 1};
    for (int i = 0; i < 383; ++i)
        q.insert(100, bytes);
    const std::uint8_t late[3] = {0x90, 61, 1};
    // The queue is full of frame-100 entries, so an event at frame 500 would sort last and is the
    // one dropped.
    q.insert(500, late); // the latest itself falls off
    const std::uint8_t early[3] = {0x90, 62, 1};
    // An earlier event goes to the front, and the last frame-100 entry falls off instead.
    q.insert(5, early); // a frame-100 entry falls off
    EXPECT_EQ(q.size(), 383);
    EXPECT_EQ(q.at(0).bytes[1], 62);
    EXPECT_EQ(q.at(382).frame, 100);
    // A negative frame is stored as frame 0.
    q.insert(-7, early);
    EXPECT_EQ(q.at(0).frame, 0);
}

TEST_F(InstrumentTest, ANoteOnAtFrame37LeavesTheFramesBeforeItExactlyZero)
{
    float left[64] = {};
    float* channels[1] = {left};
    InBuffer2_c bus;
    bus.initExternal("OutBuf", 64, 1, InBuffer2_c::zeroBlock());
    bus.setChannelPointers(channels);
    bus.beginBlock(64);
    inst.bus = &bus;
    // Every slot gets a writing voice, so the note writes whichever slot it lands in.
    WritingVoice voices[16] = {WritingVoice(bus), WritingVoice(bus), WritingVoice(bus), WritingVoice(bus),
                               WritingVoice(bus), WritingVoice(bus), WritingVoice(bus), WritingVoice(bus),
                               WritingVoice(bus), WritingVoice(bus), WritingVoice(bus), WritingVoice(bus),
                               WritingVoice(bus), WritingVoice(bus), WritingVoice(bus), WritingVoice(bus)};
    for (int i = 0; i < 16; ++i)
        host.setVoice(i, &voices[i]);

    queue(37, 0x90, 60, 100);
    inst.processBlock(64);
    // Frames before the note's piece must stay untouched. The voice only renders from frame 37,
    // which works only if the bus was advanced to 37 first.
    for (int f = 0; f < 37; ++f)
        ASSERT_EQ(left[f], 0.0f) << f;
    for (int f = 37; f < 64; ++f)
        ASSERT_EQ(left[f], 1.0f) << f;
    EXPECT_EQ(bus.getPosition(), 0);
}

// Each piece renders at its own frame of the instrument's bus, and the
// block's end moves the bus back to where the block began, from wherever
// that was.
TEST_F(InstrumentTest, EveryPieceRendersAtItsFrameOfTheBusAndTheBlockEndsWhereItBegan)
{
    struct PositionVoice : TestVoice {
        bool render(int frames) override
        {
            positions.push_back(bus->getPosition());
            return TestVoice::render(frames);
        }
        const InBuffer2_c* bus = nullptr;
        std::vector<int> positions;
    };
    // The bus is moved 8 frames in before each block, so positions show that pieces are offset
    // from where the block began, not from 0.
    constexpr int kStart = 8;
    InBuffer2_c bus;
    bus.initOwned("Bus", 256, 1, InBuffer2_c::zeroBlock());
    inst.bus = &bus;
    PositionVoice voices[FakeInstrumentHost::kSlots];
    for (int i = 0; i < FakeInstrumentHost::kSlots; ++i) {
        voices[i].bus = &bus;
        host.setVoice(i, &voices[i]);
    }
    send(0x90, 60, 100);
    // Only the slot playing key 60 renders, so only its positions are checked.
    PositionVoice& voice = voices[host.table.findSlot(0, 60, 0)];
    struct Row {
        const char* what;
        int frames;
        int eventFrame; // a controller at this frame, -1: none
        std::vector<int> positions;
    };
    // For example, 200 frames are split into sub-blocks of 64, giving pieces at 8, 72, 136 and
    // 200. An event at frame 0 or at the block's end splits nothing.
    const Row rows[] = {
        {"one piece", 16, -1, {kStart}},
        {"an event inside", 64, 37, {kStart, kStart + 37}},
        {"sub-blocks", 200, -1, {kStart, kStart + 64, kStart + 128, kStart + 192}},
        {"an event at the end", 64, 64, {kStart}},
        {"an event at the start", 37, 0, {kStart}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The bus's block covers the offset plus the frames, so every piece has room.
        bus.beginBlock(row.frames + kStart);
        bus.advance(kStart);
        if (row.eventFrame >= 0)
            queue(row.eventFrame, 0xB0, 1, 64);
        voice.positions.clear();
        inst.processBlock(row.frames);
        EXPECT_EQ(voice.positions, row.positions);
        EXPECT_EQ(bus.getPosition(), kStart);
        EXPECT_EQ(host.outputFrame, 0);
    }
}

TEST_F(InstrumentTest, OffsetsOutsideTheBlockNeverRenderPastIt)
{
    // Events are sorted by their queued frame (1000 after 64) and clamped when handled: 1000 and
    // 64 become 64, and -5 becomes 0. The order is therefore 62, 64, 60.
    queue(1000, 0x90, 60, 100);
    queue(-5, 0x90, 62, 100);
    queue(64, 0x90, 64, 100);
    inst.processBlock(64);
    ASSERT_EQ(keysOf(host.noteOns), (std::vector<int>{62, 64, 60}));
    EXPECT_EQ(host.noteOns[0].frame, 0);
    EXPECT_EQ(host.noteOns[1].frame, 64);
    EXPECT_EQ(host.noteOns[2].frame, 64);
    EXPECT_EQ(host.renderedFrames, 64);
    // The note started at frame 0 rendered the block, no more.
    EXPECT_EQ(host.voice(0).renderedFrames, 64);
}

// The MIDI intake takes events from another thread while blocks render:
// there is no lock for a block to find taken, so no block leaves its voices
// out, and every event is handled (in the block after it came, at the
// latest; fewer than a block's queue holds, so none falls off).
TEST_F(InstrumentTest, EventsFromAnotherThreadNeverHoldABlockOrItsVoices)
{
    // One fewer than the limit leaves room in the queue, so no event is dropped however the blocks
    // interleave.
    constexpr int kEvents = MidiQueue::kLimit - 1;
    constexpr int kFrames = 64;
    queue(0, 0x90, 60, 100);
    inst.processBlock(kFrames);
    ASSERT_EQ(host.voice(0).renderedFrames, kFrames);
    std::atomic<bool> done{false};
    std::thread intake([&] {
        for (int i = 0; i < kEvents; ++i)
            queue(i % kFrames, 0xD0, i & 0x7F, 0);
        done = true;
    });
    // Starts at 1 to count the block rendered before the thread.
    int blocks = 1;
    for (; !done.load(); ++blocks)
        inst.processBlock(kFrames);
    intake.join();
    // A final block handles any events queued after the last block in the loop.
    inst.processBlock(kFrames);
    ++blocks;
    EXPECT_EQ(host.voice(0).renderedFrames, blocks * kFrames);
    // This counts every pressure event plus the first note-on.
    EXPECT_EQ(host.midiSignals, kEvents + 1);
}

TEST_F(InstrumentTest, BlocksArePiecedAtSubBlocksAndTempoTicks)
{
    // 120 bpm at 44.1 kHz: a tick every 5512.5 frames, the countdown starts
    // at 2, so the first tick falls inside frame 5510 of the stream.
    EXPECT_DOUBLE_EQ(inst.getTickPeriod(), 5512.5);
    send(0x90, 60, 100);
    // 86 blocks of 64 frames are 5504 frames, so the next block covers the tick at frame 5510. It
    // splits into 7 frames (5504..5510) and 57 frames.
    for (int block = 0; block < 86; ++block)
        inst.processBlock(64);
    host.voice(0).pieces.clear();
    inst.processBlock(64); // frames 5504..5567
    EXPECT_EQ(host.voice(0).pieces, (std::vector<int>{7, 57}));
    EXPECT_EQ(inst.ticks, 1);
    host.voice(0).pieces.clear();
    inst.processBlock(200);
    // The next tick is 5512.5 frames away, so only the 64-frame sub-block limit splits these 200
    // frames.
    EXPECT_EQ(host.voice(0).pieces, (std::vector<int>{64, 64, 64, 8}));
}

TEST_F(InstrumentTest, VoicesRenderInTheTablesOrderAfterEveryChangeBetweenPieces)
{
    // The instrument keeps its render order and voice objects from piece to
    // piece; each change between two 16-frame pieces must reach the next one.
    struct NamedVoice : TestVoice {
        bool render(int frames) override
        {
            log->push_back(this);
            return TestVoice::render(frames);
        }
        std::vector<const TestVoice*>* log = nullptr;
    };
    std::vector<const TestVoice*> rendered;
    // One voice more than the slots, used later to replace one slot's voice object.
    NamedVoice voices[FakeInstrumentHost::kSlots + 1];
    for (NamedVoice& v : voices)
        v.log = &rendered;
    for (int i = 0; i < FakeInstrumentHost::kSlots; ++i)
        host.setVoice(i, &voices[i]);
    const auto slotOf = [&](int key) { return host.table.findSlot(0, key, 0); };
    // Each note starts 10 ms after the last; nothing else moves the clock.
    const auto start = [&](int key) {
        TestClock::now += 10;
        send(0x90, key, 100);
    };
    TestVoice* ending = nullptr;
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a note starts", [&] { start(60); }},
        {"nothing changes", [] {}},
        {"two more notes start", [&] { start(62), start(64); }},
        {"a note is released", [&] { send(0x80, 62, 0); }},
        {"a voice ends in the piece", [&] { ending = &host.voice(slotOf(62)), ending->finishNow = true; }},
        {"nothing changes after the end", [&] { ending->finishNow = false; }},
        {"the oldest voice is choked at the voice limit", [&] { inst.setVoiceCount(2), start(65); }},
        {"another voice object takes a slot", [&] { host.setVoice(slotOf(64), &voices[FakeInstrumentHost::kSlots]); }},
        // Ages wrap around: a start after now is the oldest of all.
        {"the clock goes back before the newest note's start",
         [&] { TestClock::now = host.table.getSlot(slotOf(64)).onTime + 1; }},
        {"every note is released", [&] { send(0xB0, 123, 0); }},
        {"a note starts below the limit again", [&] { inst.setVoiceCount(16), start(67); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        // The expected order comes from the table after each change and before the piece renders,
        // so a stale order in the instrument fails the comparison.
        int order[VoiceTable_c::kCapacity];
        std::vector<const TestVoice*> expected;
        for (int i = 0, n = host.table.renderOrder(0, order); i < n; ++i)
            expected.push_back(static_cast<const TestVoice*>(host.getVoice(order[i])));
        rendered.clear();
        inst.processBlock(16);
        EXPECT_EQ(rendered, expected);
    }
}

TEST_F(InstrumentTest, RenderingAllocatesNothing)
{
    // A first block with eight held notes runs before counting starts. Only the blocks that follow
    // are counted.
    for (int k = 0; k < 8; ++k)
        send(0x90, 60 + k, 100);
    inst.processBlock(64);
    AllocationCounter counter;
    for (int block = 0; block < 20; ++block) {
        queue(3, 0xB0, 1, block);
        queue(9, 0xE0, 0, 70);
        queue(20, 0x90, 40 + block, 90);
        queue(30, 0x80, 40 + block, 0);
        queue(40, 0xD0, 50, 0);
        inst.processBlock(64);
    }
    EXPECT_EQ(counter.count(), 0u);
}

TEST_F(InstrumentTest, TurningMidiOffEmptiesTheQueueAndStopsTheVoices)
{
    send(0x90, 60, 100);
    queue(5, 0x90, 62, 100);
    // Turning the instrument off clears the queue, calls the host's stop exactly once and leaves
    // nothing sounding.
    inst.setActive(false);
    EXPECT_EQ(inst.getQueuedCount(), 0);
    EXPECT_EQ(host.stopInstrumentCalls, 1);
    EXPECT_EQ(host.recountSounding(0), 0);
    // While inactive, queued and immediate events are both ignored, so only the first note-on is
    // recorded.
    queue(5, 0x90, 64, 100);
    send(0x90, 65, 100);
    EXPECT_EQ(inst.getQueuedCount(), 0);
    EXPECT_EQ(host.noteOns.size(), 1u);
    inst.setActive(true);
    send(0x90, 65, 100);
    EXPECT_EQ(host.noteOns.size(), 2u);
}

TEST_F(InstrumentTest, AFinishedVoiceIsStoppedAndItsSlotFreed)
{
    send(0x90, 60, 100);
    send(0x80, 60, 0);
    // The voice reports itself finished during its next render, which frees its slot.
    host.voice(0).finishNow = true;
    inst.processBlock(64);
    EXPECT_EQ(host.table.getSlot(0).state, VoiceTable_c::kFree);
    // Once its last voice is freed, the instrument turns inactive.
    EXPECT_FALSE(inst.isActive());
    // An inactive instance with an empty queue does no work at all.
    host.voice(0).renders = 0;
    inst.processBlock(64);
    // The host's rendered frames stay at the first block's 64, so the second block added none.
    EXPECT_EQ(host.renderedFrames, 64);
}
