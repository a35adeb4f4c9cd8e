// The framework's reactions to settings and the services around them: solo
// and mute, tuning, controller mode, the current instrument, bar timing, the
// info countdown and the random variation.
#include <gtest/gtest.h>

#include <cmath>

#include "StateFixture.h"
#include "foundation/Random.h"

using namespace vst;

namespace statetest {
namespace {

using StateServices = StateTest;

// Sets a per-instrument setting and runs the reaction, as a host set does.
void setIns(Plugin& plugin, int instrument, int para, int value)
{
    // The value is set first and the reaction runs afterwards, so onParaChanged sees the new
    // value, as it does after a host set.
    plugin.synth.getSynGloIns().setValue(instrument, para, value);
    plugin.synth.onParaChanged(instrument, &plugin.synth.getSynGloIns(), para);
}

// Two characters per instrument followed by a space: 'S' or '-' for solo, 'M' or '-' for mute;
// e.g. "S- -M " means instrument 0 is soloed and instrument 1 is muted.
std::string soloMuteState(Plugin& plugin)
{
    std::string out;
    for (int i = 0; i < plugin.synth.getInstrumentCount(); ++i)
        out += std::string(plugin.synth.getSolo(i, false) ? "S" : "-") + (plugin.synth.getMute(i, false) ? "M " : "- ");
    return out;
}

TEST_F(StateServices, SoloAndMuteAcrossInstruments)
{
    Plugin plugin(product(), 3);
    struct Step {
        int instrument;
        int para;
        int value;
        const char* expected; // solo and mute of each instrument
    };
    const int solo = SynGloIns_c::kSolo;
    const int mute = SynGloIns_c::kMute;
    const Step steps[] = {
        {2, mute, 1, "-- -- -M "}, // a plain mute
        {0, solo, 1, "S- -M -M "}, // soloing one mutes the others
        {1, mute, 0, "S- S- -M "}, // unmuting while another is soloed solos it
        {0, solo, 0, "-M S- -M "},
        {1, solo, 0, "-- -- -M "}, // the last solo gone: the mutes from before the first solo
    };
    // Trace over three instruments: mute 2; solo 0 mutes 1 and 2; unmuting 1 solos it; unsoloing 0
    // leaves 0 muted while 1 is still soloed; unsoloing 1, the last solo, restores the mutes from
    // before the first solo, so only 2 stays muted.
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.instrument) + (step.para == solo ? " solo " : " mute ") +
                     std::to_string(step.value));
        setIns(plugin, step.instrument, step.para, step.value);
        EXPECT_EQ(soloMuteState(plugin), step.expected);
    }
    // With every solo removed, the solo count is back to 0.
    EXPECT_EQ(plugin.synth.getSoloCount(), 0);
}

TEST_F(StateServices, GlobalTuneGivesOffsetAndFactor)
{
    Plugin plugin(product());
    // 4400 gives ratio 1; e.g. 4662 gives 4662/4400 ≈ 1.05955, so the factor is ≈1.05955 and the
    // offset is log2(1.05955)/4 ≈ 0.02085; a doubled value would give an offset of 0.25.
    const int values[] = {4400, 4662, 4153, 4410};
    for (const int value : values) {
        SCOPED_TRACE(value);
        plugin.synth.getSynGlo().setValue(0, SynGlo_c::kGloTune, value);
        plugin.synth.onParaChanged(0, &plugin.synth.getSynGlo(), SynGlo_c::kGloTune);
        const double ratio = value / 4400.0;
        EXPECT_NEAR(plugin.synth.getTuneOffset(), std::log2(ratio) / 4.0, 1e-7);
        EXPECT_NEAR(plugin.synth.getTuneFactor(), ratio, 1e-6);
    }
    plugin.synth.getSynGlo().setValue(0, SynGlo_c::kGloTune, 4400);
    // The all-parameters reaction (null set, index -1) also recomputes the tuning, which returns
    // to exactly 0 and 1.
    plugin.synth.onParaChanged(0, nullptr, -1);
    EXPECT_EQ(plugin.synth.getTuneOffset(), 0.0f);
    EXPECT_EQ(plugin.synth.getTuneFactor(), 1.0f);
}

TEST_F(StateServices, ChangeOfEverySettingRunsTheBindingsCallbacks)
{
    Plugin plugin(product());
    // Resetting the counter ignores any calls made during construction.
    plugin.synth.onSetCalls = 0;
    plugin.synth.onParaChanged(0, nullptr, -1);
    EXPECT_EQ(plugin.synth.onSetCalls, 1);
    plugin.synth.onParaChanged(0, &plugin.synth.getSynGlo(), SynGlo_c::kGloTune);
    // A single-setting change leaves the counter at 1.
    EXPECT_EQ(plugin.synth.onSetCalls, 1) << "only a change of all parameters";
}

TEST_F(StateServices, ControllerModeTurnedToSendingResendsTheMaps)
{
    Plugin plugin(product());
    float left[64] = {};
    float right[64] = {};
    float* outputs[2] = {left, right};
    plugin.effect->processReplacing(plugin.effect, nullptr, outputs, 64); // maps are sent once audio runs
    // The command expected in the queue: controller maps with both arguments -1.
    CmdRecord maps;
    maps.code = kCmdControllerMaps;
    maps.a = -1;
    maps.b = -1;
    SynGlo_c& synGlo = plugin.synth.getSynGlo();
    struct Step {
        int value;
        bool posted;
    };
    // Only the change from 0 to 1 posts the maps; staying at or returning to 0 posts nothing.
    for (const Step step : {Step{0, false}, Step{1, true}, Step{0, false}, Step{0, false}}) {
        SCOPED_TRACE(step.value);
        CmdRecord drained;
        // The queue is drained before each step, so contains() sees only what that step posted.
        while (plugin.synth.getProcessQueue().pop(drained)) {
        }
        synGlo.setValue(0, SynGlo_c::kCcMode, step.value);
        plugin.synth.onParaChanged(0, &synGlo, SynGlo_c::kCcMode);
        EXPECT_EQ(plugin.synth.getProcessQueue().contains(maps), step.posted);
    }
}

TEST_F(StateServices, CurrentInstrumentCarriesEditFlagsAndProgram)
{
    Plugin plugin(product(), 3);
    // Program 7 is set on instrument 2 before it becomes current, so the host's program query must
    // reflect that instrument.
    plugin.synth.getSynGloIns().setValue(2, SynGloIns_c::kProgram, 7);
    host.clearCalls();
    // 9 lies past the three instruments and is clamped to 2, the last; the Edit Ins setting
    // follows, and only instrument 2 gets the Edited flag.
    plugin.synth.setCurInstrument(9);
    EXPECT_EQ(plugin.synth.getCurInstrument(), 2) << "clamped";
    EXPECT_EQ(plugin.synth.getSynGlo().getValue(0, SynGlo_c::kEditIns), 2);
    EXPECT_EQ(plugin.dispatch(effGetProgram), 7);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plugin.synth.getSynGloIns().getValue(i, SynGloIns_c::kEdited), i == 2 ? 1 : 0);
    // The switch asks the host for exactly one display update.
    EXPECT_EQ(host.callsOf(audioMasterUpdateDisplay, plugin.effect).size(), 1u);

    // "Edit Ins" changed outside any entry point goes through the idle queue.
    plugin.synth.getSynGlo().setValue(0, SynGlo_c::kEditIns, 1);
    // This reaction queues the change: the current instrument stays 2 until idle runs the queue.
    plugin.synth.onParaChanged(0, &plugin.synth.getSynGlo(), SynGlo_c::kEditIns);
    EXPECT_EQ(plugin.synth.getCurInstrument(), 2);
    plugin.idle();
    EXPECT_EQ(plugin.synth.getCurInstrument(), 1);
}

TEST_F(StateServices, BarTimingFollowsTheHost)
{
    Plugin plugin(product());
    struct Case {
        const char* name;
        bool tempo;
        double bpm;
        int numerator;
        int denominator;
        bool playing;
        double ppq;
        int barLength;
        int offset;
        int bar;
    };
    // bar length = rate x (numerator / denominator) x 240 / tempo; offset = (pos mod numerator) x rate x 60 / tempo.
    const Case cases[] = {
        {"no tempo", false, 120.0, 3, 4, true, 7.5, 88200, 0, -99},
        {"3/4 at 120 playing", true, 120.0, 3, 4, true, 7.5, 66150, 33075, 2},
        {"4/4 at 90 playing", true, 90.0, 4, 4, true, 9.0, 117600, 29400, 2},
        {"before the start", true, 120.0, 4, 4, true, -1.0, 88200, 66150, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Time signature and position are valid in every case; tempo and playing vary with the
        // case.
        host.timeInfo.flags = (c.tempo ? kVstTempoValid : 0) | kVstTimeSigValid | kVstPpqPosValid |
                              (c.playing ? kVstTransportPlaying : 0);
        host.timeInfo.tempo = c.bpm;
        host.timeInfo.timeSigNumerator = c.numerator;
        host.timeInfo.timeSigDenominator = c.denominator;
        host.timeInfo.ppqPos = c.ppq;
        int barLength = 0;
        int offset = -1;
        int numerator = 0;
        int denominator = 0;
        int bar = -99;
        // True only with a valid tempo while playing. Without a tempo, the numerator reads 4 (not
        // the host's 3), the bar length 88200 fits 4/4 at 120, the offset is 0 and bar keeps -99.
        // For 3/4 at 120: 44100×0.75×240/120 = 66150; 7.5 mod 3 = 1.5, and 1.5×44100×60/120 =
        // 33075; bar 2. At -1 the modulo rounds down: -1 mod 4 = 3, giving 66150 and bar -1.
        EXPECT_EQ(plugin.synth.getBarTiming(barLength, offset, numerator, denominator, bar), c.tempo && c.playing);
        EXPECT_EQ(barLength, c.barLength);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(bar, c.bar);
        EXPECT_EQ(numerator, c.tempo ? c.numerator : 4);
    }
}

TEST_F(StateServices, InfoCountdownSwitchesTheDisplayOffOnce)
{
    Plugin plugin(product());
    SynGloIns_c& settings = plugin.synth.getSynGloIns();
    // With the display on and a countdown of 2, each tick lowers the countdown by one; the display
    // switches off on the tick that takes it below 0.
    settings.setValue(0, SynGloIns_c::kGloDisplayActive, 1);
    plugin.synth.infoCountdown = 2;
    const struct {
        int countdown;
        int display;
    } ticks[] = {{1, 1}, {0, 1}, {-1, 0}};
    for (const auto& tick : ticks) {
        plugin.synth.tickInfo();
        EXPECT_EQ(plugin.synth.getInfoCountdown(), tick.countdown);
        EXPECT_EQ(settings.getValue(0, SynGloIns_c::kGloDisplayActive), tick.display);
    }
    settings.setValue(0, SynGloIns_c::kGloDisplayActive, 1);
    plugin.synth.tickInfo();
    EXPECT_EQ(settings.getValue(0, SynGloIns_c::kGloDisplayActive), 1) << "idle once the countdown has run out";
}

TEST_F(StateServices, VariationStaysWithinRangeAndStopsAtAnotherInstrument)
{
    Plugin plugin(product(), 2);
    plugin.synth.setCurInstrument(1);
    // Reads the first seven edit parameters of the current instrument.
    auto values = [&] {
        std::vector<float> out;
        for (int index = 0; index < 7; ++index)
            out.push_back(plugin.synth.getEditParameter(index));
        return out;
    };
    SynGlo_c& synGlo = plugin.synth.getSynGlo();
    // A list of parameter indexes ending in -1; the global binding sits between 6 and 2, so 0, 1
    // and 6 are varied and 2 is not.
    const int list[] = {0, 1, 6, StateSynth::kGlobalBinding, 2, -1};

    // A range of 0 only nudges, by nothing.
    synGlo.setValue(0, SynGlo_c::kGenerationRange, 0);
    const std::vector<float> before = values();
    plugin.synth.randomizeParas(1, list);
    EXPECT_EQ(values(), before);

    synGlo.setValue(0, SynGlo_c::kGenerationRange, 100);
    // A fixed seed makes the varied values repeatable.
    morvaSrand(1234);
    plugin.synth.randomizeParas(1, list);
    const std::vector<float> after = values();
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[6], before[6]);
    EXPECT_EQ(after[2], before[2]) << "binding 8 belongs to instance 0: the variation stops there";
    // Even at the full range, every value stays within 0 to 1.
    for (const float v : after) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST_F(StateServices, PresetPathChangesLoadAndSaveFiles)
{
    Plugin plugin(product());
    TempFolder folder;
    const std::string path = Path_c(folder.text("saved.fxp")).getText();
    varyProgram(plugin.synth, 0, 17);
    const std::vector<unsigned char> sound = plugin.rowState(2, 0);
    // Setting the save path and running its reaction writes the file at once.
    plugin.synth.getSynGloIns().setFromText(0, SynGloIns_c::kPresetSavePath, path.c_str());
    plugin.synth.onParaChanged(0, &plugin.synth.getSynGloIns(), SynGloIns_c::kPresetSavePath);
    ASSERT_TRUE(folder.exists("saved.fxp"));

    // The sound is changed again, so the load must restore the saved sound, not keep the current
    // one.
    varyProgram(plugin.synth, 0, 18);
    plugin.synth.getSynGloIns().setFromText(0, SynGloIns_c::kPresetLoadPath, path.c_str());
    plugin.synth.onParaChanged(0, &plugin.synth.getSynGloIns(), SynGloIns_c::kPresetLoadPath);
    EXPECT_EQ(plugin.rowState(2, 0), sound);
    // Neither step shows a message box.
    EXPECT_TRUE(boxes.getCalls().empty());
}

} // namespace
} // namespace statetest
