// The product with its two threads at once: the host's user-interface thread
// sets and reads parameters, learns controllers, changes programs, loads
// chunks, undoes and changes the sample rate, while the audio thread plays
// automation, notes and mapped controllers. Every value crosses over as a
// well-defined access (the thread sanitizer and address sanitizer builds run
// these tests to show it), and the audio thread's calls neither allocate,
// nor wait, nor open a file (AudioThreadProbe, native build).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "AudioSide.h"
#include "MorvaFixture.h"
#include "foundation/TempFolder.h"
#include "framework/ECS2.h"
#include "plugin/synth/CommandCodes.h"
#include "support/AudioThreadProbe.h"

namespace morvatest {
namespace {

constexpr int kBlocks = 600;
constexpr long kUserInterfaceSteps = 1500;
constexpr int kFrames = 128;
// Controllers of the default map (parameters set on the audio thread) and
// the modulation wheel.
constexpr std::uint8_t kMappedControllers[] = {74, 12, 83, 25, 117, 1};
// The ten wave bindings (waves, ranges, mixes) rebuild their source's wave
// mix on a set: that hand-over is the wave set's own, not the subject here.
constexpr int kFirstSetBinding = 10;
constexpr long kLearnSteps = 64;

constexpr int kBindCutoff = 11;
constexpr int kBindVelocity = 53; // read at note starts only
constexpr int kBindDrive = 61;
constexpr int kBindChorusWet = 69;
constexpr int kBindPresetPulse = Morva_c::kBindPresetPulse;

// The host's audio thread for the length of a test's user-interface steps:
// at least minBlocks blocks, each with what handOver gives it, until finish().
class AudioRun {
public:
    using HandOver = std::function<void(AudioSide& side, long block)>;

    AudioRun(vst::AEffect* effect, long minBlocks, const HandOver& handOver)
        : thread([this, effect, minBlocks, handOver] {
              AudioSide side(effect);
              for (long b = 0; b < minBlocks || !done.load(); ++b) {
                  handOver(side, b);
                  nonFinite += side.block() ? 0 : 1;
              }
          })
    {
    }
    AudioRun(const AudioRun&) = delete;
    AudioRun& operator=(const AudioRun&) = delete;
    // Ends the run: every sample was finite, and the audio thread's calls
    // neither allocated nor waited.
    void finish()
    {
        done = true;
        thread.join();
        EXPECT_EQ(nonFinite.load(), 0);
        expectTheAudioThreadNeitherAllocatedNorWaited();
    }

private:
    std::atomic<bool> done{false};
    std::atomic<long> nonFinite{0};
    std::thread thread;
};

// The first frame at which two renders differ; -1 when they are the same.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return static_cast<long>(std::min(a.size(), b.size()));
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    return at.first == a.end() ? -1 : static_cast<long>(at.first - a.begin());
}

TEST_F(MorvaTest, ParameterSetsMeetNoteStartsAndControllersOnTheAudioThread)
{
    // Each thread does its share and the audio thread goes on while the
    // other one works, so the two always overlap.
    std::atomic<bool> userInterfaceDone{false};
    std::atomic<long> nonFinite{0};
    std::thread audio([&] {
        std::vector<float> outL(kFrames);
        std::vector<float> outR(kFrames);
        float* outputs[2] = {outL.data(), outR.data()};
        for (int b = 0; b < kBlocks || !userInterfaceDone.load(); ++b) {
            const auto key = static_cast<std::uint8_t>(40 + b % 40);
            const std::uint8_t controller = kMappedControllers[b % std::size(kMappedControllers)];
            vst::VstMidiEvent events[4] = {
                makeMidiEvent(0x80, static_cast<std::uint8_t>(key - 1), 0, 0),
                makeMidiEvent(0x90, key, 100, 16),
                makeMidiEvent(0xB0, controller, static_cast<std::uint8_t>(b * 7 % 128), 32),
                makeMidiEvent(0xE0, 0, static_cast<std::uint8_t>(b * 3 % 128), 48),
            };
            vst::VstEvents list{};
            list.numEvents = 2;
            list.events[0] = reinterpret_cast<vst::VstEvent*>(&events[0]);
            list.events[1] = reinterpret_cast<vst::VstEvent*>(&events[1]);
            vst::VstEvents more{};
            more.numEvents = 2;
            more.events[0] = reinterpret_cast<vst::VstEvent*>(&events[2]);
            more.events[1] = reinterpret_cast<vst::VstEvent*>(&events[3]);
            record->dispatcher(record, vst::effProcessEvents, 0, 0, &list, 0.0f);
            record->dispatcher(record, vst::effProcessEvents, 0, 0, &more, 0.0f);
            record->processReplacing(record, nullptr, outputs, kFrames);
            for (int i = 0; i < kFrames; ++i)
                nonFinite += std::isfinite(outL[i]) && std::isfinite(outR[i]) ? 0 : 1;
        }
    });
    // The editor's side meanwhile: knobs grabbed and moved, displays read,
    // controller learning switched on and off (a touched knob then takes
    // the next controller the audio thread receives).
    ECS2_c& assignments = synth->getEcs();
    std::mt19937 random(20);
    const int params = record->numParams;
    for (long step = 0; step < kUserInterfaceSteps; ++step) {
        const auto span = static_cast<unsigned>(params - kFirstSetBinding);
        const int index = kFirstSetBinding + static_cast<int>(random() % span);
        if (step % kLearnSteps == 0)
            assignments.setValue(0, ECS2_c::kMode,
                                 step % (2 * kLearnSteps) == 0 ? ECS2_c::kModeLearn : ECS2_c::kModeOff);
        synth->beginParaEdit(index);
        set(index, static_cast<float>(random() % 1001) / 1000.0f);
        synth->endParaEdit(index);
        EXPECT_GE(get(index), 0.0f);
        text(vst::effGetParamDisplay, index);
        dispatch(vst::effEditIdle);
        dispatch(vst::effIdle);
    }
    userInterfaceDone.store(true);
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);
}

// Automation played on the audio thread between blocks (of lengths a host
// varies, down to a few frames) while the user-interface thread turns
// knobs, picks programs, loads program and bank chunks, and undoes and
// redoes: no heap damage, no race, and the audio thread never waits for the
// other one.
TEST_F(MorvaTest, AutomationOnTheAudioThreadMeetsKnobsProgramsChunksAndUndo)
{
    static constexpr int kHostBlocks[] = {kAudioFrames, 16, 37, 8};
    constexpr long kSteps = 300;
    constexpr long kMinBlocks = 200;
    constexpr int kPresets = 3;
    // Preset files in a bank of their own, so that program changes load files.
    TempFolder folder;
    const std::string bank = synth->getProductString() + " Banks/Bank";
    folder.folder(bank);
    for (int p = 0; p < kPresets; ++p) {
        set(kBindCutoff, 0.2f + 0.3f * static_cast<float>(p));
        set(kBindDrive, 0.1f * static_cast<float>(p));
        synth->exportPatch(0, folder.path(bank + "/preset" + std::to_string(p) + ".fxp").getText());
    }
    synth->setDataFolder(folder.path());
    synth->initPresetLists();
    const std::vector<unsigned char> program = chunkOf(record, true);
    const std::vector<unsigned char> bankChunk = chunkOf(record, false);
    ASSERT_FALSE(program.empty());
    ASSERT_FALSE(bankChunk.empty());

    AudioThreadProbe::reset();
    AudioRun audio(record, kMinBlocks, [](AudioSide& side, long b) {
        side.setFrames(kHostBlocks[b % std::size(kHostBlocks)]);
        const auto key = static_cast<std::uint8_t>(48 + b / 8 % 24);
        side.automate(kBindCutoff, static_cast<float>(b % 100) / 100.0f);
        side.automate(kBindChorusWet, static_cast<float>(b % 37) / 37.0f);
        side.automate(kBindVelocity, static_cast<float>(b % 11) / 11.0f);
        if (b % 8 == 0)
            side.midi(0x90, key, 100);
        if (b % 8 == 6)
            side.midi(0x80, key, 0);
    });
    std::mt19937 random(26);
    for (long step = 0; step < kSteps; ++step) {
        switch (step % 6) {
        case 0: {
            const int index = static_cast<int>(random() % kBindPresetPulse);
            synth->beginParaEdit(index);
            set(index, static_cast<float>(random() % 1001) / 1000.0f);
            synth->endParaEdit(index);
            break;
        }
        case 1:
            dispatch(vst::effSetProgram, 0, step / 6 % kPresets);
            synth->pushCmd(kCmdSelectPreset, 0, static_cast<int>(step % kPresets), nullptr, nullptr, kPushAppend);
            dispatch(vst::effIdle);
            break;
        case 2: {
            std::vector<unsigned char> copy = program;
            dispatch(vst::effSetChunk, 1, static_cast<vst::VstIntPtr>(copy.size()), copy.data());
            break;
        }
        case 3:
            synth->pushCmd(kCmdUndo, 0, 0, nullptr, nullptr, kPushAppend);
            dispatch(vst::effIdle);
            break;
        case 4:
            synth->pushCmd(kCmdRedo, 0, 0, nullptr, nullptr, kPushAppend);
            dispatch(vst::effEditIdle);
            break;
        default:
            if (step % 60 == 5) {
                std::vector<unsigned char> copy = bankChunk;
                dispatch(vst::effSetChunk, 0, static_cast<vst::VstIntPtr>(copy.size()), copy.data());
            } else {
                EXPECT_FALSE(chunkOf(record, false).empty());
            }
            break;
        }
    }
    audio.finish();
}

// A knob that does not change the held sound, turned on the user-interface
// thread as fast as it goes while the audio thread plays a chord and moves
// a mapped controller every block: the render is bit for bit the render
// without the knob, and the controller's every set arrived (the cutoff ends
// where it ends without the knob).
TEST_F(MorvaTest, KnobsTurnedDuringARenderLeaveItExactlyAsItIs)
{
    constexpr int kBlocksToRender = 400;
    constexpr std::uint8_t kController = 20;
    TestMorva* alone = startInstance();
    vst::AEffect* aloneRecord = alone->getAeffect();
    for (TestMorva* instance : {synth, alone})
        instance->getEcs().assign(0, kController, 0, kBindCutoff, ECS2_c::kForceNewSlot, 0);
    const auto play = [](AudioSide& side, int b) {
        if (b == 0) {
            for (std::uint8_t key : {48, 55, 60, 64})
                side.midi(0x90, key, 100);
        }
        side.midi(0xB0, kController, static_cast<std::uint8_t>(b * 7 % 128), 32);
        return side.block();
    };

    AudioThreadProbe::reset();
    AudioSide reference(aloneRecord, AudioSide::kKeepOutput);
    for (int b = 0; b < kBlocksToRender; ++b)
        ASSERT_TRUE(play(reference, b));

    std::atomic<int> rendered{0};
    std::atomic<bool> knobTurned{false};
    AudioSide threaded(record, AudioSide::kKeepOutput);
    std::thread audio([&] {
        for (int b = 0; b < kBlocksToRender; ++b) {
            EXPECT_TRUE(play(threaded, b));
            rendered.store(b + 1);
            // The rest overlaps the knob however the threads are scheduled.
            while (!knobTurned.load())
                std::this_thread::yield();
        }
    });
    // From the second block on: the first one claims the engine.
    while (rendered.load() < 1)
        std::this_thread::yield();
    std::mt19937 random(2);
    long sets = 0;
    for (; rendered.load() < kBlocksToRender; ++sets) {
        set(kBindVelocity, static_cast<float>(random() % 1001) / 1000.0f);
        knobTurned.store(true);
    }
    audio.join();
    EXPECT_GT(sets, 0);
    EXPECT_EQ(firstDifference(threaded.left, reference.left), -1);
    EXPECT_EQ(firstDifference(threaded.right, reference.right), -1);
    EXPECT_EQ(get(kBindCutoff), aloneRecord->getParameter(aloneRecord, kBindCutoff));
    expectTheAudioThreadNeitherAllocatedNorWaited();
}

// Notes held when a load starts and released while it runs (their note-offs
// come while the load silences the blocks) never hang: after the load, the
// instrument falls silent and every voice is free.
TEST_F(MorvaTest, NotesReleasedDuringALoadDoNotHang)
{
    constexpr int kKeys[] = {48, 52, 55, 60, 64, 67, 72};
    constexpr int kAfterLoadBlocks = 2 * static_cast<int>(kRate) / kAudioFrames;
    struct Row {
        const char* what;
        bool program;
    };
    for (const Row row : {Row{"program chunk", true}, Row{"bank chunk", false}}) {
        SCOPED_TRACE(row.what);
        const std::vector<unsigned char> chunk = chunkOf(record, row.program);
        AudioThreadProbe::reset();
        AudioSide side(record);
        std::thread([&] {
            for (int key : kKeys)
                side.midi(0x90, static_cast<std::uint8_t>(key), 100);
            for (int b = 0; b < 40; ++b)
                side.block();
        }).join();
        ASSERT_GT(side.lastPeak(), 0.0f);
        synth->onInitPrgSound = [&] {
            std::thread([&] {
                for (int key : kKeys)
                    side.midi(0x80, static_cast<std::uint8_t>(key), 0);
                for (int b = 0; b < 4; ++b)
                    side.block();
            }).join();
        };
        std::vector<unsigned char> copy = chunk;
        EXPECT_GT(
            dispatch(vst::effSetChunk, row.program ? 1 : 0, static_cast<vst::VstIntPtr>(copy.size()), copy.data()), 0);
        synth->onInitPrgSound = nullptr;
        std::thread([&] {
            for (int b = 0; b < kAfterLoadBlocks; ++b)
                side.block();
        }).join();
        EXPECT_EQ(side.lastPeak(), 0.0f);
        EXPECT_EQ(synth->getVoiceTable()->getSoundingCount(), 0);
        expectTheAudioThreadNeitherAllocatedNorWaited();
    }
}

// The host changes the sample rate, stops and starts the instance and
// changes the block size while its audio thread renders (outside the
// interface's rules, but hosts do it): each change waits for the block in
// progress or lands before the next one, and nothing breaks.
TEST_F(MorvaTest, RateAndBlockSizeChangesDuringARenderBreakNothing)
{
    constexpr double kRates[] = {96000.0, 22050.0, 48000.0, 44100.0};
    constexpr int kChanges = 40;
    AudioThreadProbe::reset();
    AudioRun audio(record, 1, [](AudioSide& side, long b) {
        if (b % 16 == 0)
            side.midi(0x90, static_cast<std::uint8_t>(48 + b / 16 % 24), 100);
        if (b % 16 == 12)
            side.midi(0x80, static_cast<std::uint8_t>(48 + b / 16 % 24), 0);
        side.automate(kBindChorusWet, static_cast<float>(b % 13) / 13.0f);
    });
    for (int i = 0; i < kChanges; ++i) {
        dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRates[i % std::size(kRates)]));
        if (i % 5 == 4) {
            dispatch(vst::effMainsChanged, 0, 0);
            dispatch(vst::effMainsChanged, 0, 1);
        }
        if (i % 7 == 3)
            dispatch(vst::effSetBlockSize, 0, i % 2 == 0 ? 256 : kBlock);
    }
    audio.finish();
}

// A wave mix that had to wait (every spare table was being read) is built
// by a block, inside the block: never by a block that comes while a load
// holds the engine.
TEST_F(MorvaTest, AWaitingWaveMixIsNotBuiltWhileALoadHoldsTheEngine)
{
    WaveROM3C_c& source = leaveWaveMixWaiting();
    const int builds = source.getMixBuildCount();
    std::vector<float> outL(kBlock);
    std::vector<float> outR(kBlock);
    float* outputs[2] = {outL.data(), outR.data()};
    ASSERT_TRUE(synth->beginModuleChange());
    record->processReplacing(record, nullptr, outputs, kBlock);
    EXPECT_EQ(source.getMixBuildCount(), builds) << "nothing built while the load held the engine";
    synth->endModuleChange();
    record->processReplacing(record, nullptr, outputs, kBlock);
    EXPECT_EQ(source.getMixBuildCount(), builds + 1);
}

// The probe itself sees each thing it counts, so that its zeros above mean
// something (in the builds that count them).
TEST(AudioThreadProbeCheck, SeesAllocationsWaitsAndFileOpens)
{
    if (!AudioThreadProbe::isCounting())
        GTEST_SKIP() << "this build does not count the system's calls";
    AudioThreadProbe::reset();
    std::mutex mutex;
    {
        AudioThreadProbe::Scope probe;
        {
            const std::lock_guard<std::mutex> guard(mutex);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1));
        if (std::FILE* file = std::fopen("/dev/null", "rb"))
            std::fclose(file);
        const auto allocated = std::make_unique<int>(1);
        {
            AudioThreadProbe::Pause hostWork;
            const std::lock_guard<std::mutex> guard(mutex);
        }
    }
    EXPECT_EQ(AudioThreadProbe::allocations(), 1u);
    EXPECT_EQ(AudioThreadProbe::waits(), 2u);
    EXPECT_EQ(AudioThreadProbe::fileOpens(), 1u);
}

// Timed waits and opens reach the system through other names than the plain
// lock and fopen: each is seen too.
TEST(AudioThreadProbeCheck, SeesTimedWaitsAndStreamOpens)
{
    if (!AudioThreadProbe::isCounting())
        GTEST_SKIP() << "this build does not count the system's calls";
    std::timed_mutex timed;
    std::condition_variable condition;
    struct Case {
        const char* name;
        std::function<void(std::unique_lock<std::mutex>& held)> call;
        std::size_t waits;
        std::size_t opens;
    };
    const Case cases[] = {
        {"timed mutex try_lock_for",
         [&](std::unique_lock<std::mutex>&) {
             if (timed.try_lock_for(std::chrono::milliseconds(1)))
                 timed.unlock();
         },
         1, 0},
        {"condition wait_for",
         [&](std::unique_lock<std::mutex>& held) { condition.wait_for(held, std::chrono::microseconds(1)); }, 1, 0},
        {"ifstream open", [](std::unique_lock<std::mutex>&) { std::ifstream stream("/dev/null"); }, 0, 1},
        {"ofstream open", [](std::unique_lock<std::mutex>&) { std::ofstream stream("/dev/null"); }, 0, 1},
    };
    std::mutex mutex;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_lock<std::mutex> held(mutex);
        AudioThreadProbe::reset();
        {
            AudioThreadProbe::Scope probe;
            c.call(held);
        }
        EXPECT_EQ(AudioThreadProbe::waits(), c.waits);
        EXPECT_EQ(AudioThreadProbe::fileOpens(), c.opens);
    }
}

} // namespace
} // namespace morvatest
