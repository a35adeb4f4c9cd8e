// The plug-in core's command queues: what each record does on its thread,
// the idle drain (nesting, bounds, timer), owned message texts, and the
// idle queue written from both threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "SynthFixture.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgBoxScript.h"

using namespace vst;
using namespace synthtest;

namespace {

// Frames per rendered block; SetUp and every block() call render this many frames.
constexpr int kBlock = 64;

// Each test starts with an instance that has been started, has rendered one block and has drained
// its idle queue, so the recorded calls begin empty.
class SynthCommands : public SynthTest {
protected:
    void SetUp() override
    {
        instance = std::make_unique<Instance>(productName());
        instance->start();
        HostBuffers buffers(kBlock);
        instance->render(buffers, kBlock);
        // The first block's output check leaves a redraw for the idle drain.
        synth().runIdleCmds();
        // Discards the calls from start-up and from the first drain, so each test compares only
        // the calls it causes itself.
        synth().takeCalls();
    }
    void TearDown() override
    {
        // The instance is destroyed first; the base TearDown then deletes the settings values of
        // the names handed out by productName.
        instance.reset();
        SynthTest::TearDown();
    }
    TestSynth& synth() { return instance->synth(); }
    // The tests push process records and then call this, so each record is carried out during the
    // render.
    void block()
    {
        HostBuffers buffers(kBlock);
        instance->render(buffers, kBlock);
    }
    // Runs every queued idle record and returns the calls they recorded, clearing the record for
    // the next check.
    std::vector<std::string> drainIdle()
    {
        synth().runIdleCmds();
        return synth().takeCalls();
    }
    // The MIDI status byte depends on the velocity: 0x90 for a positive velocity, 0x80 for zero.
    // Key and velocity are cast to bytes, so values above 255 wrap.
    static CmdRecord noteRecord(std::uint8_t code, int key, int velocity)
    {
        CmdRecord r;
        r.code = code;
        r.midi[0] = velocity > 0 ? 0x90 : 0x80;
        r.midi[1] = static_cast<std::uint8_t>(key);
        r.midi[2] = static_cast<std::uint8_t>(velocity);
        return r;
    }

    std::unique_ptr<Instance> instance;
};

// Each row pushes one process record and renders a block. For every code except controller maps,
// the record must then be found once on the idle queue and is run from there. The row's calls are
// compared after that.
TEST_F(SynthCommands, ProcessRecordsReachTheirOperations)
{
    struct Row {
        int code, a, b;
        std::vector<std::string> calls; // on the audio thread, then after an idle drain
    };
    const Row rows[] = {
        {kCmdControllerMaps, -1, -1, {"applyAllControllerMaps"}},
        {kCmdControllerMaps, 0, 5, {"applyControllerMap 0 5"}},
        {kCmdSelectPreset, 0, 3, {"selectPreset 0 3"}}, // re-posted to the idle queue
        {kCmdSetInstrument, 2, 0, {"setCurInstrument 2"}},
        {0, 0, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        CmdRecord record;
        record.code = static_cast<std::uint8_t>(row.code);
        record.a = row.a;
        record.b = row.b;
        record.data = &record; // re-posting drops the data pointer
        // Push succeeds for every nonzero code and fails for code 0, which is the last row.
        ASSERT_EQ(synth().getProcessQueue().push(record, kPushAppend), row.code != 0);
        block();
        // Controller-map records act during the render itself. The other codes leave exactly one
        // record on the idle queue, which is popped and run here so the test decides when it runs.
        if (row.code != kCmdControllerMaps && row.code != 0) {
            CmdRecord reposted;
            ASSERT_EQ(synth().getIdleQueue().count(), 1);
            ASSERT_TRUE(synth().getIdleQueue().pop(reposted));
            EXPECT_EQ(reposted.data, nullptr);
            synth().runIdleCmd(reposted);
        }
        EXPECT_EQ(synth().takeCalls(), row.calls);
    }
}

// Two notes, one checked and one unchecked, are held after a block, and a stop for instrument 0
// clears both. A note for instrument 3 holds nothing, because the fixture's instance has a single
// instrument by default.
TEST_F(SynthCommands, NoteRecordsPlayAndStopRecordsEndThem)
{
    CmdBuffer_c& queue = synth().getProcessQueue();
    VoiceTable_c& voices = *synth().getVoiceTable();
    queue.push(noteRecord(kCmdNote, 60, 100), kPushAppend);
    queue.push(noteRecord(kCmdNoteUnchecked, 64, 100), kPushAppend);
    block();
    EXPECT_EQ(voices.getHeldCount(), 2);
    // Stop every note of instrument 0.
    CmdRecord stop;
    stop.code = kCmdStopNotes;
    stop.a = 0;
    queue.push(stop, kPushAppend);
    block();
    EXPECT_EQ(voices.getHeldCount(), 0);
    // A missing instrument takes nothing.
    CmdRecord elsewhere = noteRecord(kCmdNote, 62, 100);
    elsewhere.a = 3;
    queue.push(elsewhere, kPushAppend);
    block();
    EXPECT_EQ(voices.getHeldCount(), 0);
}

// One voice (key 60) sounds before the reset. After a block holding the reset, a checked note (67)
// and an unchecked note (69), again one voice sounds and it is key 69, so the reset ended 60 and
// dropped 67.
TEST_F(SynthCommands, AResetCancelsTheNotesQueuedBehindIt)
{
    CmdBuffer_c& queue = synth().getProcessQueue();
    queue.push(noteRecord(kCmdNote, 60, 100), kPushAppend);
    block();
    ASSERT_EQ(synth().getVoiceTable()->getSoundingCount(), 1);
    CmdRecord reset;
    reset.code = kCmdReset;
    queue.push(reset, kPushAppend);
    queue.push(noteRecord(kCmdNote, 67, 100), kPushAppend);
    queue.push(noteRecord(kCmdNoteUnchecked, 69, 100), kPushAppend);
    block();
    // The cancelled 'Q' never plays; the 'X' after the reset does.
    EXPECT_EQ(synth().getVoiceTable()->getSoundingCount(), 1);
    NoteC_c note;
    // findNewest gives the slot of the most recently started voice, whose note must be the
    // unchecked key 69.
    synth().getVoiceTable()->getSlotNote(synth().getVoiceTable()->findNewest(), &note);
    EXPECT_EQ(note.key, 69);
}

TEST_F(SynthCommands, ControllerMapRecordsWaitForTheFirstBlock)
{
    // Uses its own instance, because the fixture's instance has already rendered its first block.
    Instance fresh(productName("fresh"));
    fresh.start();
    Synth& synth = fresh.synth();
    // Before any render, controller-map records are refused on both queues while a preset
    // selection is accepted.
    EXPECT_FALSE(synth.pushProcessCmd(kCmdControllerMaps, -1, -1, nullptr, nullptr, kPushReplace));
    EXPECT_FALSE(synth.pushCmd(kCmdControllerMaps, 0, 1, nullptr, nullptr, kPushAppend));
    EXPECT_TRUE(synth.pushProcessCmd(kCmdSelectPreset, 0, 1, nullptr, nullptr, kPushAppend));
    HostBuffers buffers(kBlock);
    fresh.render(buffers, kBlock);
    EXPECT_TRUE(synth.pushProcessCmd(kCmdControllerMaps, -1, -1, nullptr, nullptr, kPushReplace));
    EXPECT_FALSE(synth.pushProcessCmd(0, 0, 0, nullptr, nullptr, kPushAppend));
    // Code 256 does not fit the record's one-byte code field and is refused, like code 0.
    EXPECT_FALSE(synth.pushProcessCmd(256, 0, 0, nullptr, nullptr, kPushAppend));
}

// Each row pushes one idle record and drains it. The expected list names the operation the code
// reaches, or is empty when the record is consumed without a call.
TEST_F(SynthCommands, IdleRecordsReachTheirOperations)
{
    // Passed as the editor-note row's pointer; its key 64 and velocity 99 reappear in the expected
    // call.
    NoteC_c editorNote(64, 99, 0);
    struct Row {
        int code, a, b;
        void* text;
        std::vector<std::string> calls;
    };
    // Worked cases: a key-down with b = 0x10B is expected as onKey 11, the low eight bits of b. A
    // next-preset with a = -1 steps instrument 0. An editor note with a null pointer gives no
    // call, and the import row with no text sets an empty string.
    const Row rows[] = {
        {kCmdSelectPreset, 0, 3, nullptr, {"selectPreset 0 3"}},
        {kCmdStepPreset, 0, 4, nullptr, {"selectPreset 0 4"}},
        {kCmdSelectBank, 0, 2, nullptr, {"selectBankEntry 0 2 ui"}},
        {kCmdStepBank, 0, 6, nullptr, {"selectBankEntry 0 6 midi"}},
        {kCmdParaChanged, 1, 7, &synth().getSysGlo(), {"onParaChanged 1 SysGlo 7"}},
        {kCmdSetInstrument, 2, 0, nullptr, {"setCurInstrument 2"}},
        {kCmdUndo, 0, 0, nullptr, {"redrawAll"}},
        {kCmdRedo, 0, 0, nullptr, {"redrawAll"}},
        {kCmdNextPreset, -1, 0, nullptr, {"stepPreset 0 next"}},
        {kCmdPreviousPreset, 0, 0, nullptr, {"stepPreset 0 previous"}},
        {kCmdKeyDown, 0, 0x10B, nullptr, {"onKey 11"}},
        {kCmdKeyUp, 0, 11, nullptr, {}},
        {kCmdEditorNote, 0, 0, &editorNote, {"playEditorNote 64 99"}},
        {kCmdEditorNote, 0, 0, nullptr, {}},
        {kCmdImportPresetPath, 122, 0, nullptr, {"setParaFromString 122 "}},
        {kCmdControllerTouched, 0, 0, nullptr, {}},
        {kCmdFlipFrame, 0, 0, nullptr, {}},
        {40, 1, 2, nullptr, {}}, // listed nowhere: consumed
        {kCmdNote, 0, 0, nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // pushCmd must accept every row, including the unlisted code 40 and kCmdNote.
        ASSERT_TRUE(synth().pushCmd(row.code, row.a, row.b, row.text, nullptr, kPushAppend));
        EXPECT_EQ(drainIdle(), row.calls);
    }
}

// With the host-program setting off, program requests produce no call. With it on, only the last
// of three replacing pushes (program 5) reaches requestProgram.
TEST_F(SynthCommands, HostProgramRequestsFollowTheSystemSetting)
{
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        synth().getSysGlo().setValue(0, SysGlo_c::kAllowHostProgram, allowed ? 1 : 0);
        ASSERT_EQ(synth().getSysGlo().isOn(0, SysGlo_c::kAllowHostProgram), allowed);
        // Drops any calls left over from changing the setting, so only the requests' calls are
        // compared.
        synth().takeCalls();
        // A replacing push keeps only the newest request.
        for (int program : {3, 9, 5})
            synth().pushCmd(kCmdProgramRequest, 0, program, nullptr, nullptr, kPushReplace);
        EXPECT_EQ(drainIdle(), allowed ? std::vector<std::string>{"requestProgram 5"} : std::vector<std::string>{});
    }
}

// With a module and parameter mapped on the synth, index 0 writes 3 into kChoke and reports a
// change, while the unmapped index 1 yields only a redraw call.
TEST_F(SynthCommands, SetHostParameterRecordSetsReportsAndRedraws)
{
    synth().mappedModule = &synth().getSynGloIns();
    synth().mappedPara = SynGloIns_c::kChoke;
    synth().pushCmd(kCmdSetHostPara, 0, 3, nullptr, nullptr, kPushAppend);
    synth().pushCmd(kCmdSetHostPara, 1, 4, nullptr, nullptr, kPushAppend); // unmapped
    EXPECT_EQ(drainIdle(), (std::vector<std::string>{"onParaChanged 0 SynGloIns 7", "redrawPara 0 1 alone"}));
    EXPECT_EQ(synth().getSynGloIns().getValue(0, SynGloIns_c::kChoke), 3);
}

TEST_F(SynthCommands, MessageTextsAreShownOnceAndAlwaysFreed)
{
    // Collects the caption and text of each message box the drain asks for.
    MsgBoxScript_c boxes;
    ASSERT_TRUE(
        synth().postMessageBox("format mismatch ML02 (ML02) Order 9", "Vostrak Load Error", 0, 0, kPushReplace));
    synth().runIdleCmds();
    ASSERT_EQ(boxes.getCalls().size(), 1u);
    EXPECT_EQ(boxes.getCalls()[0].caption, "Vostrak Load Error");
    EXPECT_EQ(boxes.getCalls()[0].text, "format mismatch ML02 (ML02) Order 9");

    // Cancelled before the drain: no box, the text is freed (the sanitizer
    // build reports any leak of these).
    synth().postMessageBox("cancelled", "Title", 0, 0, kPushAppend);
    // Removes the queued message record before it runs, so it never shows a box.
    synth().getIdleQueue().cancelCode(kCmdMessageBox);
    synth().runIdleCmds();
    EXPECT_EQ(boxes.getCalls().size(), 1u);

    // Posted through the process queue: re-posted without its title.
    char* text = new char[6];
    std::strcpy(text, "moved");
    synth().pushProcessCmd(kCmdMessageBox, 0, 0, text, nullptr, kPushAppend);
    block();
    synth().runIdleCmds();
    ASSERT_EQ(boxes.getCalls().size(), 2u);
    EXPECT_EQ(boxes.getCalls()[1].text, "moved");

    // A full queue refuses the message; still queued ones go with the instance.
    while (synth().pushCmd(kCmdSelectPreset, 0, 0, nullptr, nullptr, kPushAppend)) {
    }
    EXPECT_FALSE(synth().postMessageBox("refused", "Title", 0, 0, kPushAppend));
    // Draining frees space, so the next message is accepted; it is still queued at close and shows
    // no box.
    synth().runIdleCmds();
    EXPECT_TRUE(synth().postMessageBox("left at close", "Title", 0, 0, kPushAppend));
    instance->close();
    EXPECT_EQ(boxes.getCalls().size(), 2u);
}

// The nested runIdleCmds inside the first selectPreset returns without running the second record,
// so the calls interleave exactly as listed.
TEST_F(SynthCommands, ADrainStartedInsideADrainReturnsAtOnce)
{
    synth().onSelectPreset = [this] {
        synth().runIdleCmds();
        synth().record("nested drain returned");
    };
    synth().pushCmd(kCmdSelectPreset, 0, 1, nullptr, nullptr, kPushAppend);
    synth().pushCmd(kCmdSelectPreset, 0, 2, nullptr, nullptr, kPushAppend);
    EXPECT_EQ(drainIdle(), (std::vector<std::string>{"selectPreset 0 1", "nested drain returned", "selectPreset 0 2"}));
}

// A preset selection that queues itself again each time it runs would never empty the queue. The
// drain stops after as many records as the queue's capacity, leaving one re-queued record behind.
TEST_F(SynthCommands, ADrainEndsEvenWhenACommandKeepsQueueingItself)
{
    synth().requeueSelectPreset = true;
    synth().pushCmd(kCmdSelectPreset, 0, 0, nullptr, nullptr, kPushAppend);
    const std::vector<std::string> calls = drainIdle();
    EXPECT_EQ(calls.size(), static_cast<std::size_t>(synth().getIdleQueue().capacity()));
    EXPECT_EQ(synth().getIdleQueue().count(), 1);
    // Turned off before the fixture closes the instance.
    synth().requeueSelectPreset = false;
}

// The first two drains produce nothing. The third hands over resolution 0 and leaves the countdown
// at -1, after which later drains stay empty.
TEST_F(SynthCommands, TheEditorResolutionIsHandedOverWhenTheCountdownEnds)
{
    synth().editorResolutionCountdown = 2;
    EXPECT_TRUE(drainIdle().empty());
    EXPECT_TRUE(drainIdle().empty());
    EXPECT_EQ(drainIdle(), std::vector<std::string>{"applyEditorResolution 0"});
    EXPECT_EQ(synth().editorResolutionCountdown, -1);
    EXPECT_TRUE(drainIdle().empty());
}

TEST_F(SynthCommands, TheTimerDrainsTheIdleQueue)
{
    ASSERT_TRUE(synth().isTimerRunning());
    const int ticks = synth().idleTicks;
    synth().pushCmd(kCmdSelectPreset, 0, 9, nullptr, nullptr, kPushAppend);
    // Runs the message loop on this thread until the call appears or the limit of 2000 is reached;
    // a larger idleTicks shows that the timer drained the queue.
    EXPECT_TRUE(runMessageLoopUntil([this] { return synth().called("selectPreset 0 9"); }, 2000));
    EXPECT_GT(synth().idleTicks, ticks);
}

// The audio thread posts (program changes, controller notices) while the
// user-interface thread posts and drains: every record runs exactly once.
TEST_F(SynthCommands, TheIdleQueueTakesRecordsFromBothThreads)
{
    // The second thread posts kEach set-instrument records and keeps 8 slots free, so the loop's
    // own pushes still find room. The loop posts kEach step-preset records, retrying whenever a
    // push fails.
    constexpr int kEach = 20000;
    std::atomic<bool> audioDone{false};
    std::thread audio([this, &audioDone] {
        for (int i = 0; i < kEach;) {
            if (synth().getIdleQueue().count() < synth().getIdleQueue().capacity() - 8) {
                synth().postIdleCommand(kCmdSetInstrument, i, 0);
                ++i;
            } else {
                std::this_thread::yield();
            }
        }
        audioDone.store(true);
    });
    int posted = 0;
    int ran = 0;
    // The loop continues until the thread is done, the queue is empty and all of the loop's
    // records are posted. The drain after join catches anything posted after the last check.
    while (!audioDone.load() || synth().getIdleQueue().count() > 0 || posted < kEach) {
        if (posted < kEach && synth().pushCmd(kCmdStepPreset, 0, posted, nullptr, nullptr, kPushAppend))
            ++posted;
        synth().runIdleCmds();
        ran += static_cast<int>(synth().takeCalls().size());
    }
    audio.join();
    synth().runIdleCmds();
    ran += static_cast<int>(synth().takeCalls().size());
    // Each record records one call, so 40000 calls means each of the 2 × 20000 records ran exactly
    // once.
    EXPECT_EQ(ran, 2 * kEach);
}

} // namespace
