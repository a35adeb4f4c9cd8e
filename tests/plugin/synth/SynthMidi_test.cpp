// MIDI intake: routing by channel, hostile event lists, the NRPN parser and
// its preset and bank steps, controller assignments on the audio thread,
// controllers out, editor notes and the voice forwarders with the choke rule.
#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "ParamFixture.h"
#include "foundation/Lock.h"

using namespace paramtest;

namespace {

// A hand-driven clock for the NRPN timing tests: setMidiClock points the synth at testClock, and
// each test advances sClock itself.
std::uint32_t sClock = 0;
std::uint32_t testClock()
{
    return sClock;
}

// One outgoing MIDI event, copied so it can be checked after the host callback returns.
struct SentEvent {
    int byteSize;
    int deltaFrames;
    std::uint8_t bytes[3];
};
std::vector<SentEvent> sSent;

// The in-process host, and the MIDI events the plug-in sends back.
vst::VstIntPtr VSTCALLBACK midiOutHost(vst::AEffect* effect, vst::VstInt32 opcode, vst::VstInt32 index,
                                       vst::VstIntPtr value, void* ptr, float opt)
{
    // Event lists the plug-in sends are recorded and answered with 1. Each entry is read as a
    // VstMidiEvent, and every other opcode falls through to the shared test host.
    if (opcode == vst::audioMasterProcessEvents && ptr != nullptr) {
        const auto* list = static_cast<const vst::VstEvents*>(ptr);
        for (int i = 0; i < list->numEvents; ++i) {
            const auto* event = reinterpret_cast<const vst::VstMidiEvent*>(list->events[i]);
            sSent.push_back(
                {event->byteSize,
                 event->deltaFrames,
                 {static_cast<std::uint8_t>(event->midiData[0]), static_cast<std::uint8_t>(event->midiData[1]),
                  static_cast<std::uint8_t>(event->midiData[2])}});
        }
        return 1;
    }
    return synthtest::SynthTestHost::callback(effect, opcode, index, value, ptr, opt);
}

// Builds a control change with the channel in the status byte's low nibble and hands it straight
// to controllerIn, outside any event list or audio block.
void controller(Synth& synth, int channel, int number, int value)
{
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(number),
                                   static_cast<std::uint8_t>(value)};
    synth.controllerIn(bytes);
}

// An NRPN is controller 99 with the number's high seven bits, then 98 with the low seven, then
// data entry 6. For example, 1025 sends 99=8, 98=1.
void nrpn(Synth& synth, int channel, int number, int value)
{
    controller(synth, channel, 99, number / 128);
    controller(synth, channel, 98, number % 128);
    controller(synth, channel, 6, value);
}

} // namespace

// The clock and the sent list are file-level statics shared by every test, so each test starts
// from clock 1000 and an empty list.
class SynthMidi : public ParamTest {
protected:
    void SetUp() override
    {
        sClock = 1000;
        sSent.clear();
    }
};

// Instrument 1 listens on channel 3. Note and controller messages on channel 3 reach both
// instruments. Channel 5 reaches only instrument 0, still on its default channel, and the system
// message 0xF8 goes to instrument 0 alone. Rendering after each row drains the queues, so each row
// counts only its own message.
TEST_F(SynthMidi, ChannelMessagesReachListeningInstrumentsSystemMessagesInstrumentZero)
{
    ParamSynth& synth = make(2);
    synth.getSynGloIns().setValue(1, SynGloIns_c::kChannel, 3);
    struct Row {
        std::uint8_t status;
        int first;
        int second;
    };
    const Row rows[] = {{0x93, 1, 1}, {0x95, 1, 0}, {0xB3, 1, 1}, {0xF8, 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.status));
        send(synth, row.status, 60, 100);
        EXPECT_EQ(synth.instrumentObjects[0].getQueuedCount(), row.first);
        EXPECT_EQ(synth.instrumentObjects[1].getQueuedCount(), row.second);
        render(synth);
    }
}

TEST_F(SynthMidi, HostileEventListsStayWithinTheHostsBuffers)
{
    ParamSynth& synth = make();
    constexpr int kBlock = 256;
    std::vector<vst::VstMidiEvent> events(Synth::kMaxEventsPerList);
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].type = vst::kVstMidiType;
        events[i].byteSize = sizeof(vst::VstMidiEvent);
        events[i].midiData[0] = static_cast<char>(i % 2 ? 0x80 : 0x90);
        events[i].midiData[1] = static_cast<char>(i % 128);
        events[i].midiData[2] = 100;
    }
    // The list as a host lays it out: the header, then numEvents pointers.
    std::vector<char> storage(sizeof(vst::VstEvents) + events.size() * sizeof(vst::VstEvent*));
    auto* list = reinterpret_cast<vst::VstEvents*>(storage.data());
    vst::VstEvent** pointers = list->events;
    struct Row {
        const char* what;
        int count;
        int delta;
        bool nulls;
    };
    const Row rows[] = {
        {"negative offset", 8, -5, false},
        {"offset of the block size", 8, kBlock, false},
        {"huge offset", 8, 100000, false},
        {"null entries", 64, 3, true},
        {"400 events", 400, 17, false},
        {"every event the list holds", Synth::kMaxEventsPerList, 0, false},
        {"more events than anyone sends", INT_MAX, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Only as many entries as the storage holds are filled. In the INT_MAX row numEvents
        // claims far more, so the checks pass only if reading stays within the list. The queue
        // stays within kLimit and is empty after one 256-frame block, whatever the offsets.
        const int filled = std::min(row.count, Synth::kMaxEventsPerList);
        for (int i = 0; i < filled; ++i) {
            // Positive offsets are spread by i % 7, so delta 17 gives frames 17 to 23.
            events[static_cast<std::size_t>(i)].deltaFrames = row.delta + (row.delta > 0 ? i % 7 : 0);
            // In the null row every odd entry is a null pointer.
            pointers[i] = row.nulls && i % 2 ? nullptr : reinterpret_cast<vst::VstEvent*>(&events[i]);
        }
        list->numEvents = row.count;
        EXPECT_EQ(synth.processEvents(list), 1);
        EXPECT_LE(synth.instrumentObjects[0].getQueuedCount(), MidiQueue::kLimit);
        render(synth, kBlock);
        EXPECT_EQ(synth.instrumentObjects[0].getQueuedCount(), 0);
    }
    // A null list is accepted with 1 as well.
    EXPECT_EQ(synth.processEvents(nullptr), 1);
}

// NRPN 1024 and 1025 step the preset down and up, and 1026 and 1027 step the bank, on any channel.
// Only data values of 64 or more step: 1025 with 63 posts nothing, and 1028 is no step number. The
// posted commands are taken and never run, so every row steps from program 5 and bank 2: 1025
// gives 6, 1024 gives 4.
TEST_F(SynthMidi, NrpnStepsPresetsAndBanksOnAnyChannel)
{
    ParamSynth& synth = make();
    synth.setMidiClock(testClock);
    synth.getSynGloIns().setValue(0, SynGloIns_c::kProgram, 5);
    synth.getSynGloIns().setValue(0, SynGloIns_c::kBank, 2);
    // Drains the commands the two setValue calls posted, so the first row sees only what its NRPN
    // posts.
    takeIdle(synth);
    struct Row {
        int channel;
        int number;
        int value;
        int code; // 0: nothing posted
        int b;
    };
    const Row rows[] = {
        {0, 1025, 64, kCmdStepPreset, 6},
        {9, 1025, 64, kCmdStepPreset, 6},
        {15, 1024, 127, kCmdStepPreset, 4},
        {3, 1026, 64, kCmdStepBank, 1},
        {3, 1027, 100, kCmdStepBank, 3},
        {0, 1025, 63, 0, 0},
        {0, 1028, 127, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        SCOPED_TRACE(row.channel);
        nrpn(synth, row.channel, row.number, row.value);
        const std::vector<CmdRecord> posted = takeIdle(synth);
        if (row.code == 0) {
            EXPECT_TRUE(posted.empty());
            continue;
        }
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].code, row.code);
        EXPECT_EQ(posted[0].a, 0);
        EXPECT_EQ(posted[0].b, row.b);
    }
}

// The data-entry controller is also bound to the level. A data entry 999 clock units after 99/98
// is still taken as an NRPN step, so the level stays 50. Once the number is complete, a data entry
// 60000 units later still steps. After a lone 98, a data entry 1000 units later falls to the
// assignment: 127 sets the level to 100.
TEST_F(SynthMidi, ADataEntryTooLateIsAnOrdinaryController)
{
    ParamSynth& synth = make();
    synth.setMidiClock(testClock);
    synth.getEcs().assign(0, 6, 0, kBindLevel, true, 0);
    controller(synth, 0, 99, 8);
    controller(synth, 0, 98, 1);
    sClock += 999;
    controller(synth, 0, 6, 64);
    EXPECT_TRUE(hasCode(takeIdle(synth), kCmdStepPreset)) << "in time: the NRPN takes it";
    EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 50);
    // Once complete, the number stays without a time limit.
    sClock += 60000;
    controller(synth, 0, 6, 65);
    EXPECT_TRUE(hasCode(takeIdle(synth), kCmdStepPreset));
    controller(synth, 0, 98, 1);
    sClock += 1000;
    controller(synth, 0, 6, 127);
    EXPECT_FALSE(hasCode(takeIdle(synth), kCmdStepPreset));
    EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 100) << "too late: the assignment takes it";
}

// Controllers sent in an event list are applied while the block renders: 127 on the global binding
// gives 1000, 0 on the level gives 0. Only the TPM1 reaction runs in the block. The TPM2 reaction
// and all redraws wait as kCmdParaChanged and kCmdControllerTouched on the idle queue, and running
// those commands brings the TPM2 reaction.
TEST_F(SynthMidi, ControllersOnTheAudioThreadLeaveReactionsAndRedrawsToTheIdleQueue)
{
    ParamSynth& synth = make();
    synth.getEcs().assign(0, 20, 0, kBindGlobal, true, 0);
    synth.getEcs().assign(0, 21, 0, kBindLevel, true, 0);
    takeIdle(synth);
    synth.takeCalls();
    send(synth, 0xB0, 20, 127);
    send(synth, 0xB0, 21, 0);
    render(synth);
    EXPECT_EQ(synth.globalModule.getValue(0, kGlobalValue), 1000);
    EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 0);
    const std::vector<std::string> calls = synth.takeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "reaction 0 TPM2 1"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "reaction 0 TPM1 1"), 1) << "an audio-safe reaction runs";
    EXPECT_TRUE(
        std::none_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("dirty", 0) == 0; }));
    const std::vector<CmdRecord> idle = takeIdle(synth);
    EXPECT_TRUE(hasCode(idle, kCmdParaChanged));
    EXPECT_TRUE(hasCode(idle, kCmdControllerTouched));
    for (const CmdRecord& record : idle)
        synth.runIdleCmd(record);
    EXPECT_EQ(synth.count("reaction 0 TPM2 1"), 1);
}

// A controller bound to the pad-velocity setting does not change it inside the block. It posts
// exactly one kCmdSetHostPara carrying the binding and the value 1. Only when that command runs
// does the setting turn on and its reaction fire.
TEST_F(SynthMidi, ControllersSetSettingsThatSaveThemselvesOnTheUserInterfaceThread)
{
    ParamSynth& synth = make();
    synth.getSysGlo().setBool(0, SysGlo_c::kPadVelocity, false);
    synth.getEcs().assign(0, 22, 0, kBindPad, true, 0);
    takeIdle(synth);
    synth.takeCalls();
    send(synth, 0xB0, 22, 127);
    render(synth);
    EXPECT_EQ(synth.count("reaction 0 SysGlo 4"), 0);
    const std::vector<CmdRecord> idle = takeIdle(synth);
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_EQ(idle[0].code, kCmdSetHostPara);
    EXPECT_EQ(idle[0].a, kBindPad);
    EXPECT_EQ(idle[0].b, 1);
    synth.runIdleCmd(idle[0]);
    EXPECT_TRUE(synth.getSysGlo().isOn(0, SysGlo_c::kPadVelocity));
    EXPECT_EQ(synth.count("reaction 0 SysGlo 4"), 1);
}

// A controller that moves while a load holds the engine is neither lost
// nor set into the load: it lands when the load ends.
TEST_F(SynthMidi, ControllersDuringALoadLandAfterIt)
{
    ParamSynth& synth = make();
    synth.getEcs().assign(0, 21, 0, kBindLevel, true, 0);
    releaseUserInterface(synth);
    std::atomic<bool> held{false};
    std::atomic<bool> moved{false};
    std::atomic<int> valueInLoad{-1};
    // The load thread holds a LoadingScope until the controller has been sent, then reads the
    // level while still inside the scope. controllerIn has to return while the scope is held, or
    // the load thread would spin forever.
    std::thread load([&] {
        Synth::LoadingScope scope(synth);
        held = true;
        while (!moved)
            std::this_thread::yield();
        valueInLoad = synth.paramModule.getValue(0, kLevel);
    });
    while (!held)
        std::this_thread::yield();
    controller(synth, 0, 21, 127);
    moved = true;
    load.join();
    EXPECT_EQ(valueInLoad.load(), 50);
    EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 100);
}

// An assignment on channel 2, controller 74, turns a set of 1.0 into one 32-byte event at offset 0
// with status 0xB2, number 74 and value 127. After kCcMode is set to 0 the next change sends
// nothing.
TEST_F(SynthMidi, AChangedMappedParameterSendsOneControllerEvent)
{
    ParamSynth& synth = make(1, true, &midiOutHost);
    synth.getEcs().assign(2, 74, 0, kBindLevel, true, 0);
    // The first block flushes whatever the assignment itself produced before the sent list is
    // cleared.
    render(synth);
    sSent.clear();
    synth.setParameter(kBindLevel, 1.0f);
    render(synth);
    ASSERT_EQ(sSent.size(), 1u);
    EXPECT_EQ(sSent[0].byteSize, 32);
    EXPECT_EQ(sSent[0].deltaFrames, 0);
    EXPECT_EQ(sSent[0].bytes[0], 0xB2);
    EXPECT_EQ(sSent[0].bytes[1], 74);
    EXPECT_EQ(sSent[0].bytes[2], 127);
    // "receive only" sends nothing.
    synth.getSynGlo().setValue(0, SynGlo_c::kCcMode, 0);
    sSent.clear();
    synth.setParameter(kBindLevel, 0.0f);
    render(synth);
    EXPECT_TRUE(sSent.empty());
}

// Editor notes are queued for the audio thread as kCmdNote on channel 0. With pad velocity on,
// velocity 40 is kept; with it off, the note plays at 127. A velocity of 0 is queued as a 0x80
// note-off with velocity 0.
TEST_F(SynthMidi, EditorNotesPlayAtFullVelocityWithoutPadVelocity)
{
    ParamSynth& synth = make();
    for (bool pad : {true, false}) {
        SCOPED_TRACE(pad);
        synth.getSysGlo().setBool(0, SysGlo_c::kPadVelocity, pad);
        // Empties what the setBool queued, so only the two editor notes are counted.
        takeProcess(synth);
        synth.playEditorNote(NoteC_c(60, 40, 5));
        synth.playEditorNote(NoteC_c(60, 0, 5));
        const std::vector<CmdRecord> queued = takeProcess(synth);
        ASSERT_EQ(queued.size(), 2u);
        EXPECT_EQ(queued[0].code, kCmdNote);
        EXPECT_EQ(queued[0].midi[0], 0x90) << "channel 0";
        EXPECT_EQ(queued[0].midi[2], pad ? 40 : 127);
        EXPECT_EQ(queued[1].midi[0], 0x80);
        EXPECT_EQ(queued[1].midi[2], 0);
    }
}

// A muted instrument's noteOn answers -1 and starts no voice.
TEST_F(SynthMidi, MutedInstrumentsStartNoVoice)
{
    ParamSynth& synth = make();
    synth.getSynGloIns().setValue(0, SynGloIns_c::kMute, 1);
    synth.takeCalls();
    EXPECT_EQ(synth.noteOn(0, NoteC_c(60, 100, 0)), -1);
    EXPECT_EQ(synth.count("start 0 60 100"), 0);
}

// With choke 1 an instrument quick-stops its own earlier voice before starting the new one. Choke
// 2 and 3 on instrument 1 stop instrument 0's voice after the new one starts. Group 5 stops
// nothing. Reaction entries are removed from the log so only starts and quick stops are compared.
TEST_F(SynthMidi, ChokeRules)
{
    struct Row {
        const char* what;
        int instrument; // plays second, after instrument 0
        int choke;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"none", 0, 0, {"start 0 60 100", "start 0 64 100"}},
        {"own notes first", 0, 1, {"start 0 60 100", "quick 0", "start 0 64 100"}},
        {"previous after starting", 1, 2, {"start 0 60 100", "start 1 64 100", "quick 0"}},
        {"next after starting", 1, 3, {"start 0 60 100", "start 1 64 100", "quick 0"}},
        {"group without members", 1, 5, {"start 0 60 100", "start 1 64 100"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ParamSynth& synth = make(2);
        synth.getSynGloIns().setValue(row.instrument, SynGloIns_c::kChoke, row.choke);
        synth.takeCalls();
        synth.noteOn(0, NoteC_c(60, 100, 0));
        synth.noteOn(row.instrument, NoteC_c(64, 100, 0));
        std::vector<std::string> calls = synth.takeCalls();
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const std::string& c) { return c.rfind("reaction", 0) == 0; }),
                    calls.end());
        EXPECT_EQ(calls, row.expected);
    }
}

// noteOff releases only the matching voice. allNotesOff then releases the other held voice but not
// the one already released. kNotesOn drops from 2 to 0 only after both tones report finished and a
// block renders.
TEST_F(SynthMidi, NoteOffReleasesAndAllNotesOffReleasesEveryHeldVoice)
{
    ParamSynth& synth = make();
    synth.noteOn(0, NoteC_c(60, 100, 0));
    synth.noteOn(0, NoteC_c(64, 100, 0));
    EXPECT_EQ(synth.getSynGloIns().getValue(0, SynGloIns_c::kNotesOn), 2);
    synth.takeCalls();
    synth.noteOff(0, NoteC_c(60, 0, 0));
    EXPECT_EQ(synth.count("release 0 60"), 1);
    synth.allNotesOff(Synth::kAllInstruments);
    EXPECT_EQ(synth.count("release 1 64"), 1);
    EXPECT_EQ(synth.count("release 0 60"), 1) << "a released voice is not released again";
    synth.tones[0].finished = true;
    synth.tones[1].finished = true;
    render(synth);
    EXPECT_EQ(synth.voiceTable.getSoundingCount(), 0);
    EXPECT_EQ(synth.getSynGloIns().getValue(0, SynGloIns_c::kNotesOn), 0);
}

// 0xF0 enters the sysex state. The 0xFF system reset leaves it and drops every held voice.
TEST_F(SynthMidi, SystemResetResetsEverything)
{
    ParamSynth& synth = make();
    synth.noteOn(0, NoteC_c(60, 100, 0));
    const std::uint8_t start[3] = {0xF0, 0, 0};
    synth.sysexIn(start);
    EXPECT_TRUE(synth.isInSysex());
    const std::uint8_t reset[3] = {0xFF, 0, 0};
    synth.sysexIn(reset);
    EXPECT_FALSE(synth.isInSysex());
    EXPECT_EQ(synth.voiceTable.getHeldCount(), 0);
}
