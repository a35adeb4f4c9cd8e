// The product as a host sees it: its record and answers, its 73 parameters,
// notes in time, releases that fall silent, controllers of the default map
// and controllers sent back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "MorvaFixture.h"
#include "foundation/MessagePump.h"
#include "foundation/Registry.h"
#include "plugin/product/MorvaEditorFactory.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

using namespace morvatest;

namespace {

// The exact texts effGetParamName must return, by parameter index; the trailing space in every
// "Mod Amount" entry is part of the expected text. Index 72, "hidden/reserved", is also the name
// every refused index answers with.
constexpr const char* kNames[Morva_c::kVisibleParameters] = {
    "Osc 1 Wave 1",     "Osc 2 Wave 1",    "Osc 1 Wave 2",     "Osc 2 Wave 2",     "Osc 1 Range 1",
    "Osc 2 Range 1",    "Osc 1 Range 2",   "Osc 2 Range 2",    "Osc 1 Mix",        "Osc 2 Mix",
    "Filter Type",      "Filter Cutoff",   "Filter Resonance", "Filter Env-Depth", "Filter FM-Depth",
    "Filter FM Source", "Amp-Env Attack",  "Fil-Env Attack",   "Amp-Env Decay",    "Fil-Env Decay",
    "Amp-Env Sustain",  "Fil-Env Sustain", "Amp-Env Fade",     "Fil-Env Fade",     "Amp-Env Release",
    "Fil-Env Release",  "LFO 1 Attack",    "LFO 2 Attack",     "LFO 3 Attack",     "LFO 1 Wave",
    "LFO 2 Wave",       "LFO 3 Wave",      "LFO 1 Frequency",  "LFO 2 Frequency",  "LFO 3 Frequency",
    "LFO 1 Mono",       "LFO 2 Mono",      "LFO 3 Mono",       "LFO 1 Sync",       "LFO 2 Sync",
    "LFO 3 Sync",       "Mod Amount 1 ",   "Mod Amount 2 ",    "Mod Amount 3 ",    "Mod Amount 4 ",
    "Mod Amount 5 ",    "Mod Amount 6 ",   "Mod Amount 7 ",    "Mod Amount 8 ",    "Mod Amount 9 ",
    "Mod Amount 10 ",   "Mod Amount 11 ",  "Main Volume",      "Velocity",         "Glide Time",
    "Glide Mode",       "Glide Bend",      "Glide Time/Rate",  "Noise Level",      "Noise Color",
    "Precision",        "Drive",           "Osc 1 Freerun",    "Osc 2 Freerun",    "Osc Spread",
    "Osc2 Ringmod",     "Detune",          "Osc Balance",      "Voices",           "Chorus Wet",
    "Chorus Time",      "Chorus Rate",     "hidden/reserved",
};

// Visible bindings that neither the host nor the editor change.
constexpr int kExcluded[] = {14, 15, 35, 36, 37, 57, 58, 59, 60, 62, 63, 65};
// Index 72 counts as excluded alongside kExcluded in isExcluded.
constexpr int kPresetPulse = 72;

// The default controller map: MIDI channel 1, controller -> binding.
struct MapRow {
    int controller;
    int binding;
};
// Each row is tested by sending the controller at 0, then at 127, and expecting its binding to
// change; the row {74, 13} is the one AChangedMappedParameterSendsOneControllerEvent checks in the
// other direction.
constexpr MapRow kMap[] = {
    {12, 52},  {13, 68},  {14, 64},  {15, 60},  {20, 0},   {21, 4},   {22, 2},   {23, 6},   {24, 8},   {26, 1},
    {27, 5},   {28, 3},   {29, 7},   {30, 9},   {31, 15},  {69, 66},  {70, 65},  {71, 67},  {72, 58},  {73, 14},
    {74, 13},  {75, 17},  {76, 19},  {77, 21},  {78, 23},  {79, 25},  {80, 11},  {81, 12},  {82, 61},  {83, 10},
    {84, 54},  {85, 55},  {86, 56},  {88, 16},  {89, 18},  {90, 20},  {102, 22}, {103, 24}, {104, 53}, {105, 26},
    {106, 29}, {107, 32}, {108, 38}, {110, 27}, {111, 30}, {112, 33}, {113, 39}, {115, 31}, {116, 40}, {117, 69},
    {118, 70}, {119, 71}, {25, 41},  {87, 42},  {109, 43},
};

// 20·log10(1e-5) gives -100 dB.
constexpr double kSilentLevel = 1e-5; // -100 dBFS
constexpr int kNoteKey = 60;

// ExcludedBindingsIgnoreTheHost expects exactly these 13 indices to stay where they are under set.
bool isExcluded(int index)
{
    return std::find(std::begin(kExcluded), std::end(kExcluded), index) != std::end(kExcluded) || index == kPresetPulse;
}

// Frames from `from` until the output stays below -100 dBFS for good.
double secondsUntilSilent(const std::vector<float>& left, const std::vector<float>& right, std::size_t from)
{
    // Starting at from means output already quiet at the release measures 0 seconds.
    std::size_t last = from;
    // Scans to the end and keeps the last loud frame in either channel, so a burst after a quiet
    // stretch still counts; for example, from 1000 and a last loud frame of 45100 give 44100 /
    // 44100 = 1.0 s.
    for (std::size_t i = from; i < left.size(); ++i) {
        if (std::fabs(left[i]) > kSilentLevel || std::fabs(right[i]) > kSilentLevel)
            last = i;
    }
    return static_cast<double>(last - from) / 44100.0;
}

} // namespace

TEST_F(MorvaTest, TheRecordAndTheAnswersAreTheProducts)
{
    EXPECT_EQ(record->magic, vst::kEffectMagic);
    EXPECT_EQ(record->uniqueID, 0x5A71524B);
    EXPECT_EQ(record->numPrograms, 208);
    EXPECT_EQ(record->numParams, 73);
    EXPECT_EQ(record->numInputs, 0);
    EXPECT_EQ(record->numOutputs, 2);
    // The editor flag is expected only in builds where kMorvaHasEditor is set.
    const vst::VstInt32 editorFlag = kMorvaHasEditor ? vst::effFlagsHasEditor : 0;
    EXPECT_EQ(record->flags,
              vst::effFlagsCanReplacing | vst::effFlagsProgramChunks | vst::effFlagsIsSynth | editorFlag);
    struct Row {
        vst::VstInt32 opcode;
        vst::VstIntPtr answer;
    };
    // Each opcode is sent with no other arguments and must return this integer.
    const Row rows[] = {{vst::effGetVendorVersion, 3300},
                        {vst::effGetPlugCategory, 2},
                        {vst::effGetVstVersion, 2400},
                        {vst::effGetNumMidiInputChannels, 16},
                        {vst::effGetNumMidiOutputChannels, 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opcode);
        EXPECT_EQ(dispatch(row.opcode), row.answer);
    }
    EXPECT_EQ(text(vst::effGetVendorString, 0), "Vostrak");
    struct CanDo {
        const char* text;
        int answer;
    };
    // The plug-in must accept sending and receiving events and MIDI program names, and answer -1
    // to time info.
    const CanDo canDos[] = {{"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"sendVstEvents", 1},
                            {"sendVstMidiEvent", 1}, {"midiProgramNames", 1},    {"receiveVstTimeInfo", -1}};
    for (const CanDo& row : canDos) {
        SCOPED_TRACE(row.text);
        // dispatch takes a non-const pointer, hence the const_cast on the literal.
        EXPECT_EQ(dispatch(vst::effCanDo, 0, 0, const_cast<char*>(row.text)), row.answer);
    }
}

TEST_F(MorvaTest, TheHostSeesTheSeventyThreeParametersByName)
{
    for (int i = 0; i < Morva_c::kVisibleParameters; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(vst::effGetParamName, i), kNames[i]);
    }
}

// set may turn the wanted value into a stepped or rounded one; the test requires that value, v, to
// come back unchanged when it is set again.
TEST_F(MorvaTest, EveryVisibleValueSurvivesItsOwnRoundTrip)
{
    for (int i = 0; i < Morva_c::kVisibleParameters; ++i) {
        for (float wanted : {0.0f, 0.31f, 0.77f, 1.0f}) {
            SCOPED_TRACE(i);
            SCOPED_TRACE(wanted);
            set(i, wanted);
            const float v = get(i);
            set(i, v);
            EXPECT_EQ(get(i), v);
        }
    }
}

TEST_F(MorvaTest, ExcludedBindingsIgnoreTheHost)
{
    for (int i = 0; i < Morva_c::kVisibleParameters; ++i) {
        SCOPED_TRACE(i);
        const float before = get(i);
        set(i, 0.0f);
        // A parameter counts as moved if either extreme changes it, so one that already starts at
        // 0 or 1 still shows movement.
        const bool movedDown = get(i) != before;
        set(i, 1.0f);
        const bool movedUp = get(i) != before;
        EXPECT_EQ(movedDown || movedUp, !isExcluded(i));
    }
}

TEST_F(MorvaTest, RefusedIndicesAnswerDefaultsAndChangeNothing)
{
    std::vector<float> before;
    for (int i = 0; i < Morva_c::kVisibleParameters; ++i)
        before.push_back(get(i));
    // -1 is below the range, 73 is the first index past the visible ones, and the rest reach into
    // and past the hidden bindings; each must read 0, name "hidden/reserved", show "-" and leave
    // all visible values as they were.
    for (int index : {-1, 73, 137, 138, 255, 256, 100000}) {
        SCOPED_TRACE(index);
        set(index, 0.123f);
        EXPECT_EQ(get(index), 0.0f);
        EXPECT_EQ(text(vst::effGetParamName, index), "hidden/reserved");
        EXPECT_EQ(text(vst::effGetParamLabel, index), "-");
        EXPECT_EQ(text(vst::effGetParamDisplay, index), "-");
    }
    for (int i = 0; i < Morva_c::kVisibleParameters; ++i)
        EXPECT_EQ(get(i), before[static_cast<std::size_t>(i)]) << i;
}

TEST_F(MorvaTest, TextsToTheHostStayWithinTheirCaps)
{
    struct Row {
        vst::VstInt32 opcode;
        std::size_t cap;
    };
    const Row rows[] = {{vst::effGetParamName, 32}, {vst::effGetParamLabel, 23}, {vst::effGetParamDisplay, 23}};
    for (const Row& row : rows) {
        // Runs from -1 to kBindings, one index past each end of every binding.
        for (int i = -1; i < Morva_c::kBindings + 1; ++i) {
            SCOPED_TRACE(i);
            char buffer[128];
            // Filling with '#' means a text without a terminator leaves no zero byte, which the
            // ASSERT_NE below reports.
            std::memset(buffer, '#', sizeof buffer);
            dispatch(row.opcode, i, 0, buffer);
            const void* end = std::memchr(buffer, 0, sizeof buffer);
            ASSERT_NE(end, nullptr);
            // The text's length before its terminator must not pass the cap: 32 for names, 23 for
            // labels and displays.
            EXPECT_LE(static_cast<const char*>(end) - buffer, static_cast<long>(row.cap));
        }
    }
}

TEST_F(MorvaTest, ANoteSoundsInBothChannelsFromItsFrame)
{
    // Four blocks of warm-up, then the captured output is cleared so indices count from the block
    // holding the note.
    renderFrames(4 * kBlock);
    left.clear();
    right.clear();
    // The note-on at frame 256 requires exact zeros before it and the first nonzero sample within
    // 64 frames after it, that is, below index 320.
    send(0x90, kNoteKey, 100, 256);
    render(kBlock);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(left[static_cast<std::size_t>(i)], 0.0f) << i;
        ASSERT_EQ(right[static_cast<std::size_t>(i)], 0.0f) << i;
    }
    for (const std::vector<float>* channel : {&left, &right}) {
        const auto first = std::find_if(channel->begin() + 256, channel->end(), [](float s) { return s != 0.0f; });
        ASSERT_NE(first, channel->end());
        EXPECT_LT(first - channel->begin(), 256 + 64);
    }
}

TEST_F(MorvaTest, ReleasedNotesFallSilentWithinTheReleaseAndAQuarterSecond)
{
    // The release time as the amplitude envelope shows it, in seconds.
    const double release = std::stod(text(vst::effGetParamDisplay, 24));
    struct Row {
        const char* what;
        std::uint8_t status;
    };
    // A note-on of velocity 0 must release the note just as a note-off does.
    const Row rows[] = {{"note-off", 0x80}, {"note-on of velocity 0", 0x90}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        left.clear();
        right.clear();
        send(0x90, kNoteKey, 100);
        renderFrames(20 * kBlock);
        // A peak above -30 dB proves the note sounded, so the silence measured afterwards comes
        // from the release.
        ASSERT_GT(measure::toDb(measure::peak(left)), -30.0);
        // The frame index at which the release event is sent.
        const std::size_t off = left.size();
        send(row.status, kNoteKey, 0);
        // One second more than the release leaves room to see output that lasts past the allowed
        // release + 0.25 s.
        renderFrames(static_cast<int>((release + 1.0) * kRate));
        EXPECT_LE(secondsUntilSilent(left, right, off), release + 0.25);
    }
}

TEST_F(MorvaTest, ControllersOfTheDefaultMapMoveTheirParameters)
{
    for (const MapRow& row : kMap) {
        SCOPED_TRACE(row.controller);
        send(0xB0, static_cast<std::uint8_t>(row.controller), 0);
        // Rendering between the two sends lets each controller be processed before its binding is
        // read.
        render(64);
        const float low = get(row.binding);
        send(0xB0, static_cast<std::uint8_t>(row.controller), 127);
        render(64);
        EXPECT_NE(get(row.binding), low) << "binding " << row.binding;
    }
    // Channel 2 is not in the map.
    const float before = get(13);
    // Controller 74 moves binding 13 on channel 1; the value is sent at the end away from the
    // current one, so any move on channel 2 would show.
    send(0xB1, 74, before > 0.5f ? 0 : 127);
    render(64);
    EXPECT_EQ(get(13), before);
}

TEST_F(MorvaTest, AChangedMappedParameterSendsOneControllerEvent)
{
    // One block is rendered and sent is cleared first, so only events caused by the set below are
    // counted.
    render(64);
    sent.clear();
    set(13, 1.0f);
    render(64);
    // Setting binding 13 to 1.0 must send exactly one controller 74 of value 127 on channel 1 at
    // delta 0, the reverse of map row {74, 13}.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].byteSize, 32);
    EXPECT_EQ(sent[0].deltaFrames, 0);
    EXPECT_EQ(sent[0].bytes[0], 0xB0);
    EXPECT_EQ(sent[0].bytes[1], 74);
    EXPECT_EQ(sent[0].bytes[2], 127);
}

TEST_F(MorvaTest, PlayingAllocatesNothing)
{
    render(kBlock);
    // Two notes are started and one block rendered before counting, so voices are already running
    // while allocations are watched.
    send(0x90, kNoteKey, 100);
    send(0x90, 64, 90, 100);
    render(kBlock);
    std::vector<float> outL(kBlock);
    std::vector<float> outR(kBlock);
    float* outputs[2] = {outL.data(), outR.data()};
    // The event and list are built once before the counter starts; in the loop only the value byte
    // changes, stepping controller 81 (binding 12) through 0, 16, and so on up to 112.
    vst::VstMidiEvent event{};
    event.type = vst::kVstMidiType;
    event.byteSize = sizeof event;
    event.midiData[0] = static_cast<char>(0xB0);
    event.midiData[1] = 81;
    event.midiData[2] = 100;
    vst::VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<vst::VstEvent*>(&event);
    AllocationCounter counter;
    for (int i = 0; i < 8; ++i) {
        event.midiData[2] = static_cast<char>(i * 16);
        record->dispatcher(record, vst::effProcessEvents, 0, 0, &list, 0.0f);
        record->processReplacing(record, nullptr, outputs, kBlock);
    }
    EXPECT_EQ(counter.count(), 0u);
}

// A host that automates a wave on its audio thread and never calls idle (an
// offline render) hears the change from the next block on, even when the
// mix could not be built at the set (another thread still read every spare
// table).
TEST_F(MorvaTest, AnAutomatedWaveReachesTheSoundWithoutIdleCalls)
{
    // The source's mix for wave 17 has not been built yet; the build count and the current mix
    // pointer are kept to compare after one block.
    WaveROM3C_c& source = leaveWaveMixWaiting();
    ASSERT_EQ(source.getValue(0, WaveROM3C_c::kWave1), 17);
    const int builds = source.getMixBuildCount();
    const WaveROM3_c::Mix* kept = source.getMix(0);

    std::vector<float> outL(kBlock);
    std::vector<float> outR(kBlock);
    float* outputs[2] = {outL.data(), outR.data()};
    AllocationCounter counter;
    // A single block with no idle call must build exactly one new mix, install it in place of the
    // kept one, and allocate nothing while doing so.
    record->processReplacing(record, nullptr, outputs, kBlock);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(source.getMixBuildCount(), builds + 1);
    EXPECT_NE(source.getMix(0), kept);
}

// Every program load sets "GUI Resolution" to 0 (a program's fixed values).
// Loads that change no system setting that way write nothing to the settings
// store; a real change is written by the next idle call, not by the load.
TEST_F(MorvaTest, LoadsThatChangeNoSystemSettingWriteNoSettings)
{
    // Copies the chunk bytes out, since the pointer comes from the plug-in; index 0 asks for the
    // bank and 1 for the current program.
    auto chunk = [this](int index) {
        void* data = nullptr;
        const auto size = dispatch(vst::effGetChunk, index, 0, &data);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    };
    auto load = [this](int index, std::vector<unsigned char>& bytes) {
        return dispatch(vst::effSetChunk, index, static_cast<vst::VstIntPtr>(bytes.size()), bytes.data());
    };
    SysGlo_c& settings = synth->getSysGlo();
    const std::string value = settings.getValueName();
    // Returns the settings store's text for the value SysGlo names, or an empty string when
    // nothing is written there.
    auto stored = [&value] {
        std::string text;
        readRegString(value, &text);
        return text;
    };
    std::vector<unsigned char> bank = chunk(0);
    std::vector<unsigned char> program = chunk(1);
    ASSERT_FALSE(bank.empty());
    ASSERT_FALSE(program.empty());
    // The idle call flushes any pending write before the value is deleted, so anything stored
    // afterwards was written by the steps below.
    dispatch(vst::effIdle);
    deleteRegValue(value); // any write shows again

    // Reloading the chunks just taken leaves every system setting, GUI resolution 0 included,
    // unchanged, so render's idle call must write nothing.
    EXPECT_NE(load(0, bank), 0);
    EXPECT_NE(load(1, program), 0);
    render(kBlock); // and an idle call
    EXPECT_EQ(stored(), "");

    // Setting the resolution to 1 makes the next program load a real change back to 0, which only
    // the following idle call may write.
    settings.setValue(0, SysGlo_c::kGuiResolution, 1);
    EXPECT_EQ(stored(), ""); // not written where it changed
    dispatch(vst::effIdle);
    ASSERT_NE(stored(), "");
    deleteRegValue(value);
    EXPECT_NE(load(1, program), 0); // puts the resolution back to 0
    EXPECT_EQ(settings.getValue(0, SysGlo_c::kGuiResolution), 0);
    dispatch(vst::effIdle);
    EXPECT_NE(stored(), "");
}

// A host that sends no idle calls (as Linux hosts may to a plug-in without
// an editor): controllers assigned to settings that are carried out on the
// user-interface side, "Glo Tune" and a system setting, still take effect,
// and the system setting is written without waiting for an idle call or the
// close.
TEST_F(MorvaTest, AssignedControllersTakeEffectWithoutIdleCalls)
{
    // Binding 113 is "Glo Tune" and 128 the accept-program-change setting; controllers 3 and 9 are
    // assigned to them on channel 1 in new slots, and assign returns a negative value on failure.
    constexpr int kGloTuneBinding = 113;
    constexpr int kAcceptProgramChangeBinding = 128;
    constexpr std::uint8_t kTuneController = 3;
    constexpr std::uint8_t kSettingController = 9;
    constexpr std::uint8_t kControllerOnChannel1 = 0xB0;
    constexpr int kA440 = 4400;
    ECS2_c& assignments = synth->getEcs();
    ASSERT_GE(assignments.assign(0, kTuneController, 0, kGloTuneBinding, ECS2_c::kForceNewSlot, 0), 0);
    ASSERT_GE(assignments.assign(0, kSettingController, 0, kAcceptProgramChangeBinding, ECS2_c::kForceNewSlot, 0), 0);
    SysGlo_c& settings = synth->getSysGlo();
    ASSERT_TRUE(settings.isOn(0, SysGlo_c::kAcceptProgramChange));
    ASSERT_EQ(synth->getSynGlo().getValue(0, SynGlo_c::kGloTune), kA440);
    // Deleting the stored settings lets the final check see a write made without an idle call.
    deleteRegValue(settings.getValueName());

    // The audio thread's block, and no idle call after it: the user-interface
    // side is left alone.
    releaseUserInterface(synth);
    // Controller 3 at 127 drives "Glo Tune" to its highest value, and controller 9 at 0 turns
    // accepting program changes off.
    send(kControllerOnChannel1, kTuneController, 127);
    send(kControllerOnChannel1, kSettingController, 0);
    render(kBlock, kWithoutIdle);

    constexpr std::uint32_t kPatienceMs = 5000;
    // Polls the condition by running the loop without idle calls until it holds or 5000 ms pass.
    auto eventually = [](const std::function<bool()>& done) { return runLoopWithoutIdleCallsUntil(done, kPatienceMs); };
    // The highest "Glo Tune", 466.2 Hz for A, and the master tuning's factor with it.
    constexpr int kHighestTune = 4662;
    // 4662 / 4400 gives about 1.0595, the factor the master tuning must reach to within 1e-5.
    constexpr float kHighestFactor = static_cast<float>(kHighestTune) / kA440;
    // "Glo Tune" already holds its new value after the block, while the tuning factor and the
    // stored settings arrive later from the user-interface side.
    EXPECT_EQ(synth->getSynGlo().getValue(0, SynGlo_c::kGloTune), kHighestTune);
    EXPECT_TRUE(eventually([&] { return std::fabs(synth->getTuneFactor() - kHighestFactor) < 1e-5f; }));
    EXPECT_TRUE(eventually([&] {
        std::string stored;
        return !settings.isOn(0, SysGlo_c::kAcceptProgramChange) && readRegString(settings.getValueName(), &stored) &&
               !stored.empty();
    }));
}
