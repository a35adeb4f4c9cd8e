// Construction and lifecycle of the plug-in core, driven through the AEffect
// record as a host drives it.
#include "plugin/synth/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SynthFixture.h"
#include "foundation/HangGuard.h"
#include "foundation/MessagePump.h"
#include "foundation/SystemTime.h"
#include "plugin/synth/HostKind.h"

using namespace vst;
using namespace synthtest;

namespace {

// Every rendered block in these tests is 256 frames, and notes and buffers are sized to match.
constexpr int kBlock = 256;

// Counts how many times this effect has asked the test host for MIDI so far. The lifecycle test
// reads it before and after each mains change and compares the two counts.
int wantMidiCalls(SynthTestHost& host, AEffect* effect)
{
    return static_cast<int>(host.callsOf(audioMasterWantMidi, effect).size());
}

// As a host that sends no idle calls, until done() (a generous patience).
bool waitWithoutIdleCalls(const std::function<bool()>& done)
{
    // Five seconds is far longer than any queued command should take, so a false result means the
    // work never ran.
    constexpr std::uint32_t kPatienceMs = 5000;
    // The predicate and the patience are passed along unchanged, so the wait stops as soon as
    // done() holds.
    return runLoopWithoutIdleCallsUntil(done, kPatienceMs);
}

// Returns the index of the first matching entry, or calls.size() when the call was never recorded.
// A missing entry therefore ranks after every recorded one.
std::ptrdiff_t positionOf(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
}

// Only the expected counts are given, not a formula. With one instrument the count equals
// visibleParameters (73). For two and three instruments, 767 and 1023 are one less than 3 and 4
// strides of 256. When exposeParameters is false, the count is 0 whatever the instrument count.
TEST(SynthConfig, HostParameterCountFollowsExposureAndInstruments)
{
    struct Row {
        bool expose;
        int instruments;
        int expected;
    };
    // Each row gives exposure, instrument count and the expected host parameter count. Every other
    // field is fixed in the loop below.
    const Row rows[] = {{true, 1, 73}, {true, 2, 767}, {true, 3, 1023}, {false, 1, 0}, {false, 2, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.instruments) + (row.expose ? " exposed" : " hidden"));
        SynthConfig config;
        config.exposeParameters = row.expose;
        config.instruments = row.instruments;
        // 73 visible parameters against 138 bindings keeps bindings at or above the visible count,
        // so every row is a usable configuration.
        config.visibleParameters = 73;
        config.bindings = 138;
        config.stride = 256;
        EXPECT_EQ(Synth::hostParameterCount(config), row.expected);
    }
}

using SynthLifecycle = SynthTest;

TEST_F(SynthLifecycle, ConstructionAsksTheHostForItsNameVendorAndVersion)
{
    // The host's answers are set before the instance exists, because the constructor makes these
    // queries itself.
    host.product = "Cubase VST";
    host.vendor = "Muse Research Inc";
    Instance instance(productName());
    AEffect* effect = instance.effect();
    for (VstInt32 opcode : {audioMasterGetProductString, audioMasterGetVendorString, audioMasterGetVendorVersion})
        EXPECT_EQ(host.callsOf(opcode, effect).size(), 1u) << opcode;
    // The vendor's rule comes later in the table than the product's.
    EXPECT_EQ(instance.synth().getHostKind(), kHostReceptor);
    // The product string the host gave is kept as it was reported.
    EXPECT_STREQ(instance.synth().getHostProduct(), "Cubase VST");
    EXPECT_EQ(instance.synth().getHostVersion(), 1234);

    // effOpen asks for the product string a second time, so the count rises from one to two.
    instance.dispatch(effOpen);
    EXPECT_EQ(host.callsOf(audioMasterGetProductString, effect).size(), 2u);
    // These values follow testConfig. Four visible parameters give numParams 4, one stereo output
    // gives two output channels, and there are no inputs.
    EXPECT_EQ(effect->numParams, 4);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_TRUE((effect->flags & effFlagsIsSynth) && (effect->flags & effFlagsProgramChunks) &&
                (effect->flags & effFlagsCanReplacing));
}

// Mains-on alone has to do the work of effOpen, so a host that never sends effOpen still gets
// sound.
TEST_F(SynthLifecycle, MainsOnWithoutOpenOpensTheInstanceAndANoteThenPlays)
{
    Instance instance(productName());
    // 48 kHz with 256-frame blocks.
    instance.start(48000.0f, kBlock, false);
    ASSERT_TRUE(instance.synth().isOpenFlag());
    EXPECT_TRUE(instance.synth().isOpen());
    // Key 69 is 440 Hz, and velocity 127 gives SineVoice the full kLevel. At 48 kHz one cycle is
    // about 109 frames, so each 256-frame block covers more than two cycles. Over four blocks the
    // peak comes within 0.01 of kLevel.
    instance.sendNote(69, 127);
    HostBuffers buffers(kBlock);
    float peak = 0.0f;
    for (int block = 0; block < 4; ++block) {
        instance.render(buffers, kBlock);
        peak = std::max(peak, buffers.peak());
    }
    EXPECT_NEAR(peak, SineVoice::kLevel, 0.01f);
}

// Each resume must ask again for MIDI and idle calls, and a suspend must ask for nothing.
TEST_F(SynthLifecycle, EveryMainsOnAsksForMidiEventsAndIdleCalls)
{
    Instance instance(productName());
    instance.start();
    EXPECT_GE(host.callsOf(audioMasterNeedIdle, instance.effect()).size(), 1u);
    // This is the baseline after start(). Each round raises it so the next resume has to ask
    // again.
    int asked = wantMidiCalls(host, instance.effect());
    EXPECT_GE(asked, 1);
    for (int round = 0; round < 3; ++round) {
        instance.dispatch(effMainsChanged, 0, 0);
        EXPECT_EQ(wantMidiCalls(host, instance.effect()), asked) << "suspend asks nothing";
        instance.dispatch(effMainsChanged, 0, 1);
        EXPECT_GT(wantMidiCalls(host, instance.effect()), asked) << "round " << round;
        asked = wantMidiCalls(host, instance.effect());
    }
}

// Mains-on with no sample rate set still opens the instance at 44100 Hz. It also loads the startup
// patch, which TestSynth records and marks as done.
TEST_F(SynthLifecycle, ResumeWithoutASampleRateUses44100)
{
    Instance instance(productName());
    instance.dispatch(effMainsChanged, 0, 1);
    EXPECT_TRUE(instance.synth().isOpenFlag());
    EXPECT_TRUE(instance.synth().isValidSampleRate());
    EXPECT_EQ(instance.synth().getSampleRate(), 44100.0f);
    EXPECT_TRUE(instance.synth().called("loadStartupPatch"));
}

// Each row breaks one rule of the configuration. The instance must refuse to open, must not
// allocate tables, and must write silence over any output.
TEST_F(SynthLifecycle, AnUnusableConfigurationNeverOpens)
{
    struct Row {
        const char* name;
        void (*change)(SynthConfig&);
    };
    const Row rows[] = {
        {"fewer bindings than visible parameters", [](SynthConfig& c) { c.bindings = c.visibleParameters - 1; }},
        {"440 instruments", [](SynthConfig& c) { c.instruments = 440; }},
        {"no instrument", [](SynthConfig& c) { c.instruments = 0; }},
        {"no voice", [](SynthConfig& c) { c.voices = 0; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SynthConfig config = testConfig(productName());
        row.change(config);
        // A raw instance is built so that the changed configuration, not the fixture's, reaches
        // the constructor. The effClose at the end of the loop closes it.
        auto* synth = new TestSynth(&SynthTestHost::callback, config);
        AEffect* effect = synth->getAeffect();
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        EXPECT_FALSE(synth->isOpenFlag());
        // The configuration is rejected before any parameter table is asked for.
        EXPECT_FALSE(synth->called("allocateParaTables"));
        // The buffers start as NaN, so a block that left them untouched would fail the all-zero
        // check. The closed instance must actively write zeros.
        HostBuffers buffers(64, std::nanf(""));
        effect->processReplacing(effect, nullptr, buffers.channels(), 64);
        EXPECT_TRUE(buffers.all(0.0f));
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
}

// failParaTables makes allocateParaTables return false, so open stops before any instrument or
// voice is set up.
TEST_F(SynthLifecycle, AFailedOpenLeavesTheInstanceClosedAndSilent)
{
    Instance instance(productName());
    instance.synth().failParaTables = true;
    instance.start();
    EXPECT_FALSE(instance.synth().isOpenFlag());
    EXPECT_FALSE(instance.synth().isTimerRunning());
    // The buffers are filled with 1.0 so that only an explicit silent write passes. A note is sent
    // first to show it is ignored.
    HostBuffers buffers(kBlock, 1.0f);
    instance.sendNote(60, 100);
    instance.render(buffers, kBlock);
    EXPECT_TRUE(buffers.all(0.0f));
    // Idle still answers 1 on an instance whose open failed.
    EXPECT_EQ(instance.dispatch(effIdle), 1);
}

// The settings rows come out as row 0 for the global settings, stored globally, and row 1 for the
// per-instrument settings, stored per program.
TEST_F(SynthLifecycle, OpenEntersTheSettingsRowsAndStartsTheTimer)
{
    Instance instance(productName());
    instance.dispatch(effOpen);
    Synth& synth = instance.synth();
    ASSERT_EQ(synth.getModuleRowCount(), 2);
    const ModuleRow* global = synth.getModuleRow(0);
    const ModuleRow* perInstrument = synth.getModuleRow(1);
    EXPECT_EQ(global->typeId, SynGlo_c::kTypeId);
    EXPECT_EQ(global->storageKind, Synth::kStoreGlobal);
    EXPECT_EQ(perInstrument->typeId, SynGloIns_c::kTypeId);
    EXPECT_EQ(perInstrument->storageKind, Synth::kStorePerProgram);
    ASSERT_NE(global->paraSet, nullptr);
    ASSERT_NE(perInstrument->paraSet, nullptr);
    EXPECT_EQ(global->paraSet->getOrder(), 0);
    EXPECT_NE(synth.getTuning().getParaSet(), nullptr);
    EXPECT_NE(synth.getSysGlo().getParaSet(), nullptr);
    EXPECT_NE(synth.getEcs().getParaSet(), nullptr);
    EXPECT_TRUE(synth.getSysGlo().isLoaded());
    EXPECT_TRUE(synth.isTimerRunning());
    // findModuleRow maps the per-instrument module back to row 1, the same row checked above.
    EXPECT_EQ(synth.findModuleRow(&synth.getSynGloIns()), 1);
}

// The host may call the lifecycle opcodes in any order; "C" is the instance's
// own close without the host deleting it (the next mains-on reopens it), "c"
// the host's effClose.
TEST_F(SynthLifecycle, SuspendResumeAndCloseInAnyOrderKeepItSound)
{
    // Letters are steps. o is effOpen, r is resume, s is suspend, C is the instance's own close, i
    // is idle, p is a note plus a block, and c is the host's close. Each sequence gets its own
    // product name.
    const char* sequences[] = {"c",   "oc",    "rc",   "sc",    "src", "rsrsc", "orrc",   "ossc",    "rpspc",  "spc",
                               "rCc", "rCrpc", "CCrc", "rCspc", "pc",  "rirpc", "rsCrsc", "oCoCrpc", "rpCpsc", "Crc"};
    for (const char* sequence : sequences) {
        SCOPED_TRACE(sequence);
        Instance instance(productName(sequence));
        HostBuffers buffers(kBlock);
        for (const char* step = sequence; *step != 0; ++step) {
            switch (*step) {
            case 'o':
                instance.dispatch(effOpen);
                break;
            case 'r':
                instance.dispatch(effMainsChanged, 0, 1);
                // Every resume must leave the instance open, including one that follows a C close.
                EXPECT_TRUE(instance.synth().isOpenFlag());
                break;
            case 's':
                instance.dispatch(effMainsChanged, 0, 0);
                break;
            case 'C':
                instance.synth().close();
                EXPECT_FALSE(instance.synth().isOpen());
                EXPECT_FALSE(instance.synth().isTimerRunning());
                break;
            case 'i':
                instance.dispatch(effIdle);
                break;
            case 'p':
                instance.sendNote(64, 90);
                instance.render(buffers, kBlock);
                // Whatever the instance's state, a block never exceeds full scale.
                EXPECT_LE(buffers.peak(), 1.0f);
                break;
            case 'c':
                instance.close();
                break;
            }
        }
    }
}

// close() drops the tables, rows, instruments and timer, but the values in the settings modules
// survive for the next resume.
TEST_F(SynthLifecycle, CloseFreesTheTablesAndAReopenKeepsTheSettings)
{
    Instance instance(productName());
    instance.start();
    Synth& synth = instance.synth();
    // 4321 is only a marker value. It is read back after the reopen to show the setting was kept.
    synth.getSynGlo().setValue(0, SynGlo_c::kGloTune, 4321);
    synth.close();
    EXPECT_FALSE(synth.isOpenFlag());
    EXPECT_FALSE(synth.isOpen());
    EXPECT_EQ(synth.getModuleRowCount(), 0);
    EXPECT_EQ(synth.getInstrument(0), nullptr);
    EXPECT_FALSE(synth.isTimerRunning());
    EXPECT_TRUE(instance.synth().called("freeProgramStores"));

    instance.dispatch(effMainsChanged, 0, 1);
    ASSERT_TRUE(synth.isOpenFlag());
    EXPECT_EQ(synth.getModuleRowCount(), 2);
    EXPECT_EQ(synth.getSynGlo().getValue(0, SynGlo_c::kGloTune), 4321);
    // Row 0 points again at the same parameter set that the global module owns.
    EXPECT_EQ(synth.getModuleRow(0)->paraSet, synth.getSynGlo().getParaSet());
}

TEST_F(SynthLifecycle, ResumeResetsTheEngineAndReportsTheDisplaySettings)
{
    Instance instance(productName());
    instance.start();
    // takeCalls also clears the record, so the note checks below start from an empty list.
    const std::vector<std::string> calls = instance.synth().takeCalls();
    // Resume reports SysGlo parameters 3, 4 and 5 through onParaChanged.
    for (const char* expected : {"onParaChanged 0 SysGlo 3", "onParaChanged 0 SysGlo 4", "onParaChanged 0 SysGlo 5"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end()) << expected;
    // Either result is accepted here. The instance is ready, or its output check has not yet run.
    EXPECT_TRUE(instance.synth().isReady() || !instance.synth().isOutputCheckDone());

    // A sounding note is gone after suspend and resume.
    instance.sendNote(60, 100);
    HostBuffers buffers(kBlock);
    instance.render(buffers, kBlock);
    ASSERT_GT(buffers.peak(), 0.0f);
    // A suspend and resume in a row must drop every sounding voice, not just fade them.
    instance.dispatch(effMainsChanged, 0, 0);
    instance.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(instance.synth().getVoiceTable()->getSoundingCount(), 0);
    instance.render(buffers, kBlock);
    EXPECT_TRUE(buffers.all(0.0f));
}

// A resume that arrives while a load is marked running must block until the load flag clears.
TEST_F(SynthLifecycle, ResumeWaitsForARunningLoadToEnd)
{
    Instance instance(productName());
    instance.dispatch(effOpen);
    instance.synth().setLoading(true);
    // The loader thread clears the flag after 60 ms. The thread is started before the clock is
    // read, so the bound below allows 15 ms of slack.
    std::thread loader([&instance] {
        sleepMs(60);
        instance.synth().setLoading(false);
    });
    const std::uint32_t start = getMilliseconds();
    instance.dispatch(effMainsChanged, 0, 1);
    const std::uint32_t waited = getMilliseconds() - start;
    loader.join();
    EXPECT_GE(waited, 45u);
    // Once mains-on has returned, the instance is no longer marked as resuming.
    EXPECT_FALSE(instance.synth().isResuming());
}

// Five instances in one process: four hold the process's timer slots, the
// fifth drains its idle queue from the host's idle calls and its entry points,
// and each instance runs only its own commands.
TEST_F(SynthLifecycle, FiveInstancesRenderDrainAndCloseIndependently)
{
    // The process offers four timer slots, so the fifth instance starts without a timer.
    constexpr int kInstances = 5;
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < kInstances; ++i) {
        instances.push_back(std::make_unique<Instance>(productName(std::to_string(i).c_str())));
        instances.back()->start();
    }
    int running = 0;
    for (auto& instance : instances)
        running += instance->synth().isTimerRunning() ? 1 : 0;
    EXPECT_EQ(running, 4);
    ASSERT_FALSE(instances[4]->synth().isTimerRunning());

    for (int i = 0; i < kInstances; ++i) {
        // Old records are cleared so the count of selectPreset calls below covers only this round.
        instances[static_cast<std::size_t>(i)]->synth().takeCalls();
        instances[static_cast<std::size_t>(i)]->sendNote(60 + i, 100);
        // Each instance is given a different preset number, which shows whose command ran where.
        ASSERT_TRUE(instances[static_cast<std::size_t>(i)]->synth().pushCmd(kCmdSelectPreset, 0, i, nullptr, nullptr,
                                                                            kPushAppend));
    }
    std::vector<HostBuffers> buffers(kInstances, HostBuffers(kBlock));
    for (int i = 0; i < kInstances; ++i) {
        instances[static_cast<std::size_t>(i)]->render(buffers[static_cast<std::size_t>(i)], kBlock);
        EXPECT_GT(buffers[static_cast<std::size_t>(i)].peak(), 0.1f) << i;
    }

    // The timers alone drain the four instances that hold them.
    auto drained = [&](int i) {
        return instances[static_cast<std::size_t>(i)]->synth().called("selectPreset 0 " + std::to_string(i));
    };
    // Only the message loop runs here. The four instances with timers must drain within two
    // seconds, and the fifth must not.
    EXPECT_TRUE(runMessageLoopUntil([&] { return drained(0) && drained(1) && drained(2) && drained(3); }, 2000));
    EXPECT_FALSE(drained(4));
    // Any entry point of the fifth drains it.
    instances[4]->dispatch(effSetBlockSize, 0, kBlock);
    EXPECT_TRUE(drained(4));
    for (int i = 0; i < kInstances; ++i) {
        const std::vector<std::string> calls = instances[static_cast<std::size_t>(i)]->synth().takeCalls();
        // Exactly one selectPreset per instance shows that no command ran twice or in another
        // instance.
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& c) { return c.rfind("selectPreset", 0) == 0; }),
                  1)
            << i;
    }

    // The host's idle call drains every instance, timer or not.
    for (int i = 0; i < kInstances; ++i)
        instances[static_cast<std::size_t>(i)]->synth().pushCmd(kCmdSetInstrument, i, 0, nullptr, nullptr, kPushAppend);
    for (auto& instance : instances)
        instance->dispatch(effIdle);
    for (int i = 0; i < kInstances; ++i)
        EXPECT_TRUE(instances[static_cast<std::size_t>(i)]->synth().called("setCurInstrument " + std::to_string(i)));

    // Closing one frees its slot: the fifth's block asks for a timer, and its
    // next idle call on the user-interface side starts it.
    instances[1]->close();
    // The fifth instance's block asks for the freed timer slot, but the timer only starts on the
    // next idle call, on the user-interface side.
    instances[4]->render(buffers[4], kBlock);
    EXPECT_FALSE(instances[4]->synth().isTimerRunning());
    instances[4]->dispatch(effIdle);
    EXPECT_TRUE(instances[4]->synth().isTimerRunning());
    for (int i : {0, 2, 3, 4}) {
        instances[static_cast<std::size_t>(i)]->render(buffers[static_cast<std::size_t>(i)], kBlock);
        EXPECT_GT(buffers[static_cast<std::size_t>(i)].peak(), 0.1f) << i;
    }
    // The remaining instances are closed in a mixed order, not the order they were created.
    for (int i : {3, 0, 4, 2})
        instances[static_cast<std::size_t>(i)]->close();
}

// A host that sends no idle calls (as Linux hosts may to a plug-in without
// an editor): what the idle queue carries still happens, from the host's
// program change and from the audio side alike.
TEST_F(SynthLifecycle, WithoutIdleCallsTheIdleWorkStillHappens)
{
    Instance instance(productName());
    instance.start();
    // releaseUserInterface comes before the rows, so each row relies on the instance's own means
    // of draining.
    instance.releaseUserInterface();
    TestSynth& synth = instance.synth();
    const struct {
        const char* what;
        std::function<void()> post;
        const char* expected;
    } rows[] = {
        {"host program change", [&] { instance.dispatch(effSetProgram, 0, 5); }, "requestProgram 5"},
        {"command from the audio thread",
         [&] { std::thread([&] { synth.pushCmd(kCmdSelectPreset, 0, 3, nullptr, nullptr, kPushAppend); }).join(); },
         "selectPreset 0 3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.post();
        EXPECT_TRUE(waitWithoutIdleCalls([&] { return synth.called(row.expected); }));
    }
}

// The idle work runs between the host's user-interface calls, never inside
// one: a command queued while a host call takes its time runs after it.
TEST_F(SynthLifecycle, IdleWorkWaitsForTheHostCallInProgress)
{
    // The host call is held open for 200 ms, long enough for a timer to fire several times during
    // it.
    constexpr std::uint32_t kHostCallMs = 200; // several timer periods
    Instance instance(productName());
    instance.start();
    instance.releaseUserInterface();
    TestSynth& synth = instance.synth();
    // The hook records when the host's call begins and ends, so the order of events can be checked
    // afterwards.
    synth.onParameterDisplay = [&synth] {
        synth.record("host call begins");
        sleepMs(kHostCallMs);
        synth.record("host call ends");
    };
    std::thread hostCall([&instance] {
        // This buffer is larger than the 23 characters getParameterDisplay writes.
        char text[64]; // what hosts give for a display text, and more
        instance.dispatch(effGetParamDisplay, 1, 0, text);
    });
    ASSERT_TRUE(waitWithoutIdleCalls([&] { return synth.called("host call begins"); }));
    // The command is queued while the host call is known to be inside its sleep.
    synth.pushCmd(kCmdSelectPreset, 0, 4, nullptr, nullptr, kPushAppend);
    hostCall.join();
    synth.onParameterDisplay = nullptr;
    ASSERT_TRUE(waitWithoutIdleCalls([&] { return synth.called("selectPreset 0 4"); }));
    const std::vector<std::string> calls = synth.takeCalls();
    // If "host call ends" were missing, its position would be the list's size. The selectPreset
    // entry is known to be present, so it could not rank after it.
    EXPECT_GT(positionOf(calls, "selectPreset 0 4"), positionOf(calls, "host call ends"));
}

// The host closes an instance while its idle work runs on the timer's
// service thread: the close waits for it, and nothing of the instance is
// used after it is gone.
TEST_F(SynthLifecycle, CloseWhileTheIdleWorkRunsWithoutIdleCalls)
{
    constexpr int kRounds = 3;
    constexpr std::uint32_t kCommandMs = 50;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        Instance instance(productName(std::to_string(round).c_str()));
        instance.start();
        instance.releaseUserInterface();
        TestSynth& synth = instance.synth();
        // selectPreset runs this hook once, after recording the call. The close below therefore
        // starts while the 50 ms sleep is still running.
        synth.onSelectPreset = [] { sleepMs(kCommandMs); };
        synth.pushCmd(kCmdSelectPreset, 0, round, nullptr, nullptr, kPushAppend);
        ASSERT_TRUE(waitWithoutIdleCalls([&] { return synth.called("selectPreset 0 " + std::to_string(round)); }));
        // The guard's message names the step in progress, the close that runs while the idle work
        // does.
        const HangGuard guard("closing while the idle work runs");
        instance.close();
    }
}

} // namespace
