// The host-parameter table: bindings, host index numbering, the set paths and
// their refusals, texts to the host, links and redraws, undo, sets during a load.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "ParamFixture.h"
#include "foundation/Lock.h"
#include "plugin/synth/EPAS.h"
#include "support/ProductNames.h"
#include "support/Watchdog.h"

using namespace paramtest;

namespace {

// Fill byte for host text buffers: a byte that still holds it was never written.
constexpr char kSentinel = '#';

// A host text buffer: the query's text and whether it stayed within `cap`
// characters and its terminator.
struct HostText {
    std::string text;
    bool withinCap = false;
};

// Runs the query on a 256-byte buffer filled with the sentinel. withinCap holds only if a
// terminator sits at offset cap or earlier and byte cap+1 is still the sentinel. For cap 32, the
// terminator must be at index 32 or before and byte 33 untouched. With no terminator the text is
// empty.
template <class Query> HostText hostText(Query query, std::size_t cap)
{
    char buffer[256];
    std::memset(buffer, kSentinel, sizeof buffer);
    query(buffer);
    HostText result;
    const void* end = std::memchr(buffer, 0, sizeof buffer);
    result.withinCap = end != nullptr && static_cast<const char*>(end) - buffer <= static_cast<long>(cap) &&
                       buffer[cap + 1] == kSentinel;
    result.text = end != nullptr ? std::string(buffer) : std::string();
    return result;
}

// Counts the audioMasterAutomate calls the test host has recorded.
int automateCalls(synthtest::SynthTestHost& host)
{
    return static_cast<int>(host.callsOf(vst::audioMasterAutomate).size());
}

} // namespace

// Codes below 1000, including -1, are kept as the instance and select on automate. Codes of 1000
// and up lose 1000 and do not select, so 1002 gives instance 2. The name is cut to 32 characters,
// and with no module nothing is mapped.
TEST(Epas, FillSplitsTheInstanceCodeAndCutsTheName)
{
    struct Row {
        int code;
        int instance;
        bool select;
    };
    const Row rows[] = {{-1, -1, true}, {0, 0, true}, {2, 2, true}, {1000, 0, false}, {1002, 2, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EPAS_c binding;
        binding.fill(5, kLongName, 0, row.code, 0, nullptr, 3, false, -1, nullptr);
        EXPECT_EQ(binding.instance, row.instance);
        EXPECT_EQ(binding.selectOnAutomate, row.select);
        EXPECT_EQ(binding.name, std::string(kLongName).substr(0, 32));
        EXPECT_FALSE(binding.isMapped()) << "no module, no parameter";
    }
}

TEST_F(ParamTest, HostIndicesAddressBindingsOfEachInstrument)
{
    ParamSynth& synth = make(2);
    synth.setParameter(kStride + kBindLevel, 1.0f);
    EXPECT_EQ(synth.paramModule.getValue(1, kLevel), 100);
    EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 50);
    EXPECT_FLOAT_EQ(synth.getParameter(kStride + kBindLevel), 1.0f);
    EXPECT_FLOAT_EQ(synth.getParameter(kBindLevel), 0.5f);
    // A global binding reads its own instance from every instrument's index.
    synth.setParameter(kStride + kBindGlobal, 0.25f);
    EXPECT_EQ(synth.globalModule.getValue(0, kGlobalValue), 250);
}

// Each refused index leaves every value at its default. Its name is "hidden/reserved", or "Hidden"
// for index 9. Every index but 9 also reads 0 with label and display "-".
TEST_F(ParamTest, RefusedIndicesAnswerDefaultsAndChangeNothing)
{
    ParamSynth& synth = make(1);
    struct Row {
        int index;
        const char* name;
    };
    // 256 and 100000 address instruments that are not there; 12 and 255 lie
    // beyond the table; 9 is not seen by the host but has its name.
    const Row rows[] = {{-1, "hidden/reserved"},    {9, "Hidden"},
                        {10, "hidden/reserved"},    {12, "hidden/reserved"},
                        {255, "hidden/reserved"},   {256, "hidden/reserved"},
                        {100000, "hidden/reserved"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        synth.setParameter(row.index, 0.9f);
        EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 50);
        EXPECT_EQ(synth.paramModule.getValue(0, kShape), 0);
        EXPECT_EQ(synth.globalModule.getValue(0, kGlobalValue), 500);
        EXPECT_EQ(hostText([&](char* t) { synth.getParameterName(row.index, t); }, 32).text, row.name);
        if (row.index != 9) {
            EXPECT_FLOAT_EQ(synth.getParameter(row.index), 0.0f);
            EXPECT_EQ(hostText([&](char* t) { synth.getParameterLabel(row.index, t); }, 23).text, "-");
            EXPECT_EQ(hostText([&](char* t) { synth.getParameterDisplay(row.index, t); }, 23).text, "-");
        }
    }
}

// Every query on the unopened instance answers a fixed default, and the final setParameter only
// has to return without effect.
TEST_F(ParamTest, BeforeOpenTheQueriesAnswerTheirDefaults)
{
    // More visible parameters than bindings: the instance can never open.
    SynthConfig config = paramConfig(uniqueProductName("MorvaParamTest", "closed"));
    config.visibleParameters = kBindingCount + 1;
    ParamSynth synth(&synthtest::SynthTestHost::callback, config);
    EXPECT_EQ(hostText([&](char* t) { synth.getParameterName(0, t); }, 32).text, "uninitialized");
    EXPECT_EQ(hostText([&](char* t) { synth.getParameterLabel(0, t); }, 23).text, "---");
    EXPECT_EQ(hostText([&](char* t) { synth.getParameterDisplay(0, t); }, 23).text, "-");
    EXPECT_FLOAT_EQ(synth.getParameter(0), 0.0f);
    synth.setParameter(0, 1.0f);
}

// A 40-character text is displayed as its first 23 characters and the long name as its first 32,
// each terminated within the cap.
TEST_F(ParamTest, TextsToTheHostKeepTheirCaps)
{
    ParamSynth& synth = make();
    synth.setParaText(kBindName, std::string(40, 'x'));
    const HostText name = hostText([&](char* t) { synth.getParameterName(kBindLongName, t); }, 32);
    EXPECT_TRUE(name.withinCap);
    EXPECT_EQ(name.text, std::string(kLongName).substr(0, 32));
    const HostText display = hostText([&](char* t) { synth.getParameterDisplay(kBindName, t); }, 23);
    EXPECT_TRUE(display.withinCap);
    EXPECT_EQ(display.text, std::string(23, 'x'));
    const HostText label = hostText([&](char* t) { synth.getParameterLabel(kBindLevel, t); }, 23);
    EXPECT_TRUE(label.withinCap);
    EXPECT_EQ(label.text, "dB");
    EXPECT_EQ(hostText([&](char* t) { synth.getParameterName(kBindPulse, t); }, 32).text, "hidden/reserved");
}

// The excluded switch ignores applyPara, setParameter and setParaText, but setParaValue still
// turns it on. A host set on the pulse binding leaves SynGlo value 5 at 0.
TEST_F(ParamTest, ExcludedAndPulseBindingsIgnoreHostAndTextSets)
{
    ParamSynth& synth = make();
    synth.applyPara(kBindSwitch, 1.0f, true);
    synth.setParameter(kBindSwitch, 1.0f);
    synth.setParaText(kBindSwitch, "On");
    EXPECT_FALSE(synth.paramModule.isOn(0, kSwitch));
    EXPECT_TRUE(synth.isParaExcluded(kBindSwitch));
    synth.setParameter(kBindPulse, 1.0f);
    EXPECT_EQ(synth.getSynGlo().getValue(0, 5), 0);
    // Other set paths still reach an excluded binding.
    EXPECT_TRUE(synth.setParaValue(kBindSwitch, 1));
    EXPECT_TRUE(synth.paramModule.isOn(0, kSwitch));
}

// setParameter ignores the hidden binding. setParameterAutomated sets it (1.0 gives shape 3) and
// records an undo step, yet sends no automate call. A visible binding sends exactly one, carrying
// its index.
TEST_F(ParamTest, HiddenBindingsAreSetOnlyThroughTheEditorPath)
{
    ParamSynth& synth = make();
    host.clearCalls();
    synth.setParameter(kBindHidden, 1.0f);
    EXPECT_EQ(synth.paramModule.getValue(0, kShape), 0);
    synth.setParameterAutomated(kBindHidden, 1.0f);
    EXPECT_EQ(synth.paramModule.getValue(0, kShape), 3);
    EXPECT_EQ(automateCalls(host), 0) << "the host never hears of a hidden binding";
    EXPECT_TRUE(synth.getUndo().canUndo());
    synth.setParameterAutomated(kBindLevel, 1.0f);
    const auto automated = host.callsOf(vst::audioMasterAutomate);
    ASSERT_EQ(automated.size(), 1u);
    EXPECT_EQ(automated[0].index, kBindLevel);
}

// Solo and mute change through setParameterAutomated, but no automate call reaches the host.
TEST_F(ParamTest, SoloAndMuteNeverReachTheHostsAutomation)
{
    ParamSynth& synth = make(2);
    host.clearCalls();
    synth.setParameterAutomated(kBindMute, 1.0f);
    synth.setParameterAutomated(kBindSolo, 1.0f);
    EXPECT_EQ(automateCalls(host), 0);
    EXPECT_TRUE(synth.getSynGloIns().isOn(0, SynGloIns_c::kSolo));
}

// getParameter at kBindLevel reads instrument 0's 50. getEditParameter and getParaText follow
// currentInstrument and read instrument 1's 100.
TEST_F(ParamTest, TheEditorReadsTheCurrentInstrumentTheHostItsOwn)
{
    ParamSynth& synth = make(2);
    synth.paramModule.setValue(1, kLevel, 100);
    synth.currentInstrument = 1;
    EXPECT_FLOAT_EQ(synth.getParameter(kBindLevel), 0.5f);
    EXPECT_FLOAT_EQ(synth.getEditParameter(kBindLevel), 1.0f);
    std::string text;
    synth.getParaText(kBindLevel, text);
    EXPECT_EQ(text, "100");
}

// With instrument 1 current, automating a binding at instrument 0's index selects instrument 0.
TEST_F(ParamTest, AutomatingAnotherInstrumentsBindingSelectsIt)
{
    ParamSynth& synth = make(2);
    synth.currentInstrument = 1;
    synth.takeCalls();
    synth.setParameterAutomated(kBindGlobal, 0.3f);
    EXPECT_EQ(synth.count("select 0"), 1);
}

// For this host product name, host sets are dropped until the first block renders.
TEST_F(ParamTest, SamplitudeSetsNothingBeforeTheFirstBlock)
{
    host.product = "Samplitude Pro";
    ParamSynth& synth = make();
    synth.setParameter(kBindLevel, 1.0f);
    EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 50);
    render(synth);
    synth.setParameter(kBindLevel, 1.0f);
    EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 100);
}

// NaN and both infinities are dropped. A finite value above 1 is clamped, so 7.0 sets the level to
// 100.
TEST_F(ParamTest, NonNumbersFromTheHostChangeNothing)
{
    ParamSynth& synth = make();
    for (float value :
         {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        synth.setParameter(kBindLevel, value);
        EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 50);
    }
    synth.setParameter(kBindLevel, 7.0f);
    EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 100) << "clamped to 1";
}

// A text set stores the text, fires reaction 3 and marks binding 8 dirty, and undo restores
// "Init".
TEST_F(ParamTest, TextSetsAreUndoneAndNoticed)
{
    ParamSynth& synth = make();
    synth.takeCalls();
    synth.setParaText(kBindName, "Lead");
    std::string text;
    synth.getParaStoreText(kBindName, text);
    EXPECT_EQ(text, "Lead");
    EXPECT_EQ(synth.count("reaction 0 TPM1 3"), 1);
    EXPECT_EQ(synth.count("dirty 8 1"), 1);
    ASSERT_TRUE(synth.getUndo().undo());
    synth.getParaStoreText(kBindName, text);
    EXPECT_EQ(text, "Init");
}

// Once blocks render, a set stores its value and redraws at once; the
// module's reaction (audio work here) waits in the process queue for the
// next block, ahead of the controller maps the set sends again.
TEST_F(ParamTest, ValueSetsReachModuleReactionRedrawAndControllerMaps)
{
    ParamSynth& synth = make();
    render(synth);
    takeProcess(synth);
    synth.takeCalls();
    synth.setParameter(kBindShape, 1.0f);
    EXPECT_EQ(synth.paramModule.getValue(0, kShape), 3);
    std::vector<std::string> calls = synth.takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "dirty 1 1"), calls.end());
    // Blocks have already rendered, so the reaction is not run beside the set but queued for the
    // next block.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "reaction 0 TPM1 2"), calls.end()) << "not beside a block";
    const std::vector<CmdRecord> process = takeProcess(synth);
    ASSERT_EQ(process.size(), 2u);
    EXPECT_EQ(process[0].code, kCmdParaReaction);
    EXPECT_EQ(process[0].text, &synth.paramModule);
    EXPECT_EQ(process[0].a, 0);
    EXPECT_EQ(process[0].b, kShape);
    EXPECT_EQ(process[1].code, kCmdControllerMaps);
    EXPECT_EQ(process[1].a, 0);
    EXPECT_EQ(process[1].b, kBindShape);
    for (const CmdRecord& record : process)
        synth.runProcessCmd(record);
    calls = synth.takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "reaction 0 TPM1 2"), calls.end());
}

// A reaction that finds the process queue full is not lost: the next block,
// after what the queue holds, refreshes every row (the module reacts to all
// of its parameters).
TEST_F(ParamTest, AReactionThatFindsTheQueueFullComesWithTheNextBlocksRefresh)
{
    ParamSynth& synth = make();
    render(synth);
    CmdRecord filler;
    filler.code = kCmdStopNotes;
    // Pushes until the process queue refuses, leaving no room for the reaction the next set posts.
    while (synth.getProcessQueue().push(filler, kPushAppend)) {
    }
    synth.takeCalls();
    synth.setParameter(kBindShape, 1.0f);
    EXPECT_EQ(synth.paramModule.getValue(0, kShape), 3);
    EXPECT_EQ(synth.count("reaction 0 TPM1 2"), 0);
    render(synth);
    // The lost reaction returns as one refresh with -1, run by the next block after the queued
    // fillers.
    EXPECT_EQ(synth.count("reaction 0 TPM1 -1"), 1);
}

// A redraw dirties the binding and each linked binding. A link to -1 adds an "all dirty" after
// them. With false as the third argument, links are not followed.
TEST_F(ParamTest, LinksRedrawTheirTargetsAndAllForMinusOne)
{
    ParamSynth& synth = make();
    synth.linkPara(kBindLevel, kBindLongName);
    synth.takeCalls();
    synth.redrawPara(kBindLevel, 1, true);
    EXPECT_EQ(synth.takeCalls(), (std::vector<std::string>{"dirty 0 1", "dirty 7 1"}));
    synth.linkPara(kBindLevel, -1);
    synth.redrawPara(kBindLevel, 0, true);
    EXPECT_EQ(synth.takeCalls(), (std::vector<std::string>{"dirty 0 0", "dirty 7 0", "all dirty"}));
    synth.redrawPara(kBindLevel, 1, false);
    EXPECT_EQ(synth.takeCalls(), (std::vector<std::string>{"dirty 0 1"}));
}

// The -1 entry ends the group, so its four members each link the other three: 12 links, and
// binding 5 is left out. Twenty repeats of one link fill the list's sixteen slots, the last
// holding kBindLevel. Values below -1 mark empty slots, and resetLinks empties every list.
TEST_F(ParamTest, LinkListsHoldSixteenAndGroupsLinkEveryPair)
{
    ParamSynth& synth = make();
    const int group[] = {0, 1, 2, 3, -1, 5};
    synth.linkParaGroup(group);
    int links = 0;
    for (int b = 0; b < kBindingCount; ++b) {
        const std::int16_t* list = synth.getParaLinks(b);
        for (int i = 0; i < Synth::kLinksPerBinding && list[i] >= -1; ++i)
            ++links;
    }
    EXPECT_EQ(links, 4 * 3);
    for (int i = 0; i < 20; ++i)
        synth.linkPara(kBindName, kBindLevel);
    const std::int16_t* list = synth.getParaLinks(kBindName);
    EXPECT_EQ(list[Synth::kLinksPerBinding - 1], kBindLevel) << "sixteen links are kept";
    synth.resetLinks();
    EXPECT_LT(synth.getParaLinks(kBindName)[0], -1);
}

// Set 0's level redraws both bindings mapped to it. Set 1 is not the current instrument's, so it
// redraws nothing.
TEST_F(ParamTest, ModuleRedrawsReachEveryBindingOfTheParameter)
{
    ParamSynth& synth = make();
    synth.takeCalls();
    synth.redrawModulePara(&synth.paramModule, 0, kLevel);
    EXPECT_EQ(synth.takeCalls(), (std::vector<std::string>{"dirty 0 1", "dirty 7 1"}));
    synth.redrawModulePara(&synth.paramModule, 1, kLevel);
    EXPECT_TRUE(synth.takeCalls().empty()) << "set 1 is not the current instrument's";
}

// Each step moves the shape by one of its own steps: up twice to 2, down once to 1.
TEST_F(ParamTest, StepsMoveByTheParametersOwnStep)
{
    ParamSynth& synth = make();
    synth.stepPara(kBindShape, 1);
    synth.stepPara(kBindShape, 1);
    EXPECT_EQ(synth.paramModule.getValue(0, kShape), 2);
    synth.stepPara(kBindShape, -1);
    EXPECT_EQ(synth.paramModule.getValue(0, kShape), 1);
}

// While learning, a controller moved with the exempt parameter touched learns nothing, so shape
// stays 0. Touching the level makes controller 31 its assignment, and endParaEdit clears the
// touched parameter to -1. Controller 31 at 127 then sets the level to 100.
TEST_F(ParamTest, ControllerLearnTakesTheTouchedParameterButNotTheExemptOne)
{
    ParamSynth& synth = make();
    synth.setLearnExemptPara(kBindShape);
    synth.getEcs().setValue(0, ECS2_c::kMode, ECS2_c::kModeLearn);
    ASSERT_TRUE(synth.getEcs().isLearning());
    synth.beginParaEdit(kBindShape);
    const std::uint8_t exempt[3] = {0xB0, 30, 127};
    synth.controllerIn(exempt);
    EXPECT_EQ(synth.paramModule.getValue(0, kShape), 0);
    synth.beginParaEdit(kBindLevel);
    EXPECT_EQ(synth.getTouchedPara(), kBindLevel);
    const std::uint8_t learn[3] = {0xB0, 31, 0};
    synth.controllerIn(learn);
    synth.endParaEdit(kBindLevel);
    EXPECT_EQ(synth.getTouchedPara(), -1);
    const std::uint8_t turn[3] = {0xB0, 31, 127};
    synth.controllerIn(turn);
    EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 100);
}

// A set never interleaves with a load: while another thread's load holds
// the engine, the set returns at once and its value lands when the load ends.
TEST_F(ParamTest, ASetDuringALoadLandsAfterItWithoutWaiting)
{
    // The load's thread spins until the set returns: a set that waited would hang.
    const Watchdog watchdog("ASetDuringALoadLandsAfterItWithoutWaiting", std::chrono::seconds(60));
    ParamSynth& synth = make();
    releaseUserInterface(synth);
    std::atomic<bool> held{false};
    std::atomic<bool> setDone{false};
    std::atomic<int> valueInLoad{-1};
    std::thread load([&] {
        Synth::LoadingScope scope(synth);
        held = true;
        while (!setDone)
            std::this_thread::yield();
        valueInLoad = synth.paramModule.getValue(0, kLevel);
    });
    while (!held)
        std::this_thread::yield();
    // This set must return while the other thread holds the scope. That thread spins until
    // setDone, so a waiting set would never come back.
    synth.setParameter(kBindLevel, 1.0f);
    setDone = true;
    load.join();
    EXPECT_EQ(valueInLoad.load(), 50) << "nothing set into the load";
    EXPECT_EQ(synth.paramModule.getValue(0, kLevel), 100) << "set after it";
}
