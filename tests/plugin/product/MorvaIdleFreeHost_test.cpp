// The product in a Linux host that sends no idle call at all (some send none
// to a plug-in without an editor). The plug-in's own timer thread does the
// idle work: program changes from the host and through MIDI, the master
// tuning and a system setting through assigned controllers, the settings
// written, the undo records and reactions the audio thread posts. All the
// while the host's audio thread renders and plays automation between
// blocks, and its user-interface thread turns a knob (setParameter outside
// any dispatcher call), reads parameters and displays, changes programs and
// saves and loads chunks. Nothing races (the sanitizer trees run this), the
// audio thread never waits (AudioThreadProbe), no thread hangs (a watchdog
// ends a deadlocked run) and nothing is lost.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AudioSide.h"
#include "MorvaFixture.h"
#include "foundation/MessagePump.h"
#include "foundation/Registry.h"
#include "foundation/SystemTime.h"
#include "foundation/TempFolder.h"
#include "framework/ECS2.h"
#include "support/AudioThreadProbe.h"
#include "support/Watchdog.h"

namespace morvatest {
namespace {

constexpr int kBindCutoff = 11;    // the audio thread's automation
constexpr int kBindResonance = 12; // with the drive, tells the presets apart
constexpr int kBindVelocity = 53;
constexpr int kBindDrive = 61;
constexpr int kBindChorusWet = 69; // the knob of the user-interface thread
constexpr int kBindGloTune = 113;
constexpr int kBindAtSource = 126; // the system setting "AT Source"
constexpr std::uint8_t kTuneController = 3;
constexpr std::uint8_t kSettingController = 9;
constexpr std::uint8_t kControllerOnChannel1 = 0xB0;
constexpr std::uint8_t kProgramOnChannel1 = 0xC0;
constexpr std::uint8_t kTopValue = 127;
// At the controller's top: "Glo Tune" 466.2 Hz for A, "AT Source" its last entry.
constexpr float kTopTuneFactor = 4662.0f / 4400.0f;
constexpr int kLastAtSource = 8;

// The storm picks among the first programs; afterwards one MIDI program
// change and one host program change pick programs picked nowhere else.
constexpr int kPresets = 5;
constexpr int kStormPrograms = 3;
constexpr int kMidiProgram = 3;
constexpr int kHostProgram = 4;

constexpr long kStormSteps = 600;
constexpr long kStormBlocks = 1000;
constexpr long kFinalSteps = 200;
constexpr int kSampleRate = 44100; // the fixture's
constexpr long kReleaseBlocks = 2 * kSampleRate / kAudioFrames;
constexpr std::uint32_t kPatienceMs = 5000;

// What the audio thread plays; it moves on when the test says so.
enum class Phase {
    storm,       // notes, automation, MIDI program changes, assigned controllers
    quiet,       // notes and automation only
    midiProgram, // a MIDI program change to kMidiProgram, then as quiet
    last,        // both assigned controllers at their top, then as quiet
    release,     // the held note released, then silence
};

// The host's audio thread: blocks one after another in real time (or as
// fast as they go when slower), with what the phase asks for handed over
// before each.
class AudioThread {
public:
    explicit AudioThread(vst::AEffect* effect) : side(effect), thread([this] { run(); }) {}
    ~AudioThread() { stop(); }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    // Moves on to a phase and returns once two of its blocks have run.
    void enter(Phase next)
    {
        phase.store(next);
        waitForBlocks(2);
    }
    void waitForBlocks(long count)
    {
        const long target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    }
    void stop()
    {
        done.store(true);
        if (thread.joinable())
            thread.join();
    }
    long rendered() const { return blocks.load(); }
    long nonFiniteBlocks() const { return nonFinite.load(); }
    // The value of the last automation played (read after stop).
    float lastAutomation() const { return automated; }
    float lastPeak() const { return side.lastPeak(); }

private:
    void run()
    {
        constexpr std::chrono::microseconds kBlockTime{1000000 * kAudioFrames / kSampleRate};
        Phase before = Phase::storm;
        auto due = std::chrono::steady_clock::now();
        for (long b = 0; !done.load(); ++b) {
            const Phase now = phase.load();
            handOver(b, now, now != before);
            before = now;
            nonFinite += side.block() ? 0 : 1;
            ++blocks;
            due += kBlockTime;
            std::this_thread::sleep_until(due);
        }
    }
    void handOver(long b, Phase now, bool first)
    {
        if (now == Phase::release) {
            if (first && heldKey >= 0)
                side.midi(0x80, static_cast<std::uint8_t>(heldKey), 0);
            heldKey = -1;
            return;
        }
        playNotes(b);
        automated = static_cast<float>(b % 101) / 100.0f;
        side.automate(kBindCutoff, automated);
        if (now == Phase::storm)
            stormEvents(b);
        if (first && now == Phase::midiProgram)
            side.midi(kProgramOnChannel1, kMidiProgram, 0);
        if (first && now == Phase::last) {
            side.midi(kControllerOnChannel1, kTuneController, kTopValue);
            side.midi(kControllerOnChannel1, kSettingController, kTopValue);
        }
    }
    // A note every 8 blocks, released 6 blocks later.
    void playNotes(long b)
    {
        if (b % 8 == 0) {
            heldKey = 48 + static_cast<int>(b / 8 % 24);
            side.midi(0x90, static_cast<std::uint8_t>(heldKey), 100);
        } else if (b % 8 == 6 && heldKey >= 0) {
            side.midi(0x80, static_cast<std::uint8_t>(heldKey), 0);
            heldKey = -1;
        }
    }
    void stormEvents(long b)
    {
        side.automate(kBindVelocity, static_cast<float>(b % 11) / 11.0f);
        if (b % 40 == 20)
            side.midi(kProgramOnChannel1, static_cast<std::uint8_t>(b / 40 % kStormPrograms), 0);
        if (b % 7 == 0)
            side.midi(kControllerOnChannel1, kTuneController, static_cast<std::uint8_t>(b % 128));
        if (b % 13 == 0)
            side.midi(kControllerOnChannel1, kSettingController, static_cast<std::uint8_t>(b % 128));
    }

    AudioSide side;
    std::atomic<Phase> phase{Phase::storm};
    std::atomic<long> blocks{0};
    std::atomic<long> nonFinite{0};
    std::atomic<bool> done{false};
    int heldKey = -1;
    float automated = 0.0f;
    std::thread thread;
};

// Preset files in a bank of their own, each with its own resonance and
// drive, and the instance's program list made of them.
class PresetBank {
public:
    explicit PresetBank(TestMorva& synth)
    {
        vst::AEffect* record = synth.getAeffect();
        const std::string bank = synth.getProductString() + " Banks/Bank";
        folder.folder(bank);
        for (int p = 0; p < kPresets; ++p) {
            record->setParameter(record, kBindResonance, 0.1f + 0.15f * static_cast<float>(p));
            record->setParameter(record, kBindDrive, 0.05f + 0.2f * static_cast<float>(p));
            resonance[p] = record->getParameter(record, kBindResonance);
            drive[p] = record->getParameter(record, kBindDrive);
            synth.exportPatch(0, folder.path(bank + "/preset" + std::to_string(p) + ".fxp").getText());
        }
        synth.setDataFolder(folder.path());
        synth.initPresetLists();
    }

    float resonance[kPresets] = {};
    float drive[kPresets] = {};

private:
    TempFolder folder;
};

bool eventually(const std::function<bool()>& done)
{
    return runLoopWithoutIdleCallsUntil(done, kPatienceMs);
}

TEST_F(MorvaTest, AHostWithoutIdleCallsLosesNothingWhileBothOfItsThreadsCall)
{
    const Watchdog watchdog("AHostWithoutIdleCallsLosesNothingWhileBothOfItsThreadsCall", std::chrono::seconds(300));
    ASSERT_GE(synth->getEcs().assign(0, kTuneController, 0, kBindGloTune, ECS2_c::kForceNewSlot, 0), 0);
    ASSERT_GE(synth->getEcs().assign(0, kSettingController, 0, kBindAtSource, ECS2_c::kForceNewSlot, 0), 0);
    ASSERT_NE(synth->getSysGlo().getValue(0, SysGlo_c::kAtSource), kLastAtSource);
    const PresetBank presets(*synth);
    // The chunks the storm loads: taken with a preset of the bank loaded.
    dispatch(vst::effSetProgram, 0, 1);
    dispatch(vst::effIdle);
    ASSERT_EQ(dispatch(vst::effGetProgram), 1);
    const std::vector<unsigned char> programChunk = chunkOf(record, true);
    const std::vector<unsigned char> bankChunk = chunkOf(record, false);
    ASSERT_FALSE(programChunk.empty());
    ASSERT_FALSE(bankChunk.empty());
    // The values a host gets for the same sets on a quiet instance.
    vst::AEffect* quiet = startInstance()->getAeffect();
    const auto quietValue = [quiet](int index, float value) {
        quiet->setParameter(quiet, index, value);
        return quiet->getParameter(quiet, index);
    };

    // From here on the test is the host's user-interface thread, calling
    // between its dispatcher calls too, and it sends no idle call.
    releaseUserInterface(synth);
    AudioThreadProbe::reset();
    AudioThread audio(record);
    std::mt19937 random(4);
    const auto anyIndex = [&random] { return static_cast<int>(random() % Morva_c::kBindPresetPulse); };
    const auto anyValue = [&random] { return static_cast<float>(random() % 1001) / 1000.0f; };
    std::uint32_t lastChunkLoad = getMilliseconds();
    for (long step = 0; step < kStormSteps || audio.rendered() < kStormBlocks; ++step) {
        switch (step % 8) {
        case 0:
            set(anyIndex(), anyValue());
            break;
        case 1: {
            const float value = get(anyIndex());
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << value;
            break;
        }
        case 2:
            text(vst::effGetParamDisplay, anyIndex());
            break;
        case 3:
            dispatch(vst::effSetProgram, 0, step / 8 % kStormPrograms);
            break;
        case 4:
            EXPECT_FALSE(chunkOf(record, step % 16 == 4).empty());
            break;
        case 5:
            if (step % 32 == 5) {
                std::vector<unsigned char> copy = step % 128 == 5 ? bankChunk : programChunk;
                dispatch(vst::effSetChunk, step % 128 == 5 ? 0 : 1, static_cast<vst::VstIntPtr>(copy.size()),
                         copy.data());
                lastChunkLoad = getMilliseconds();
            }
            break;
        case 6: {
            const auto program = dispatch(vst::effGetProgram);
            EXPECT_TRUE(program >= 0 && program < record->numPrograms) << program;
            break;
        }
        default:
            set(kBindChorusWet, anyValue());
            break;
        }
    }

    // The storm's program changes and controllers are all handed over; a
    // MIDI program change, then a host one, each comes into force.
    audio.enter(Phase::quiet);
    audio.enter(Phase::midiProgram);
    EXPECT_TRUE(eventually([&] { return dispatch(vst::effGetProgram) == kMidiProgram; }));
    // A host asks for the program again just after restoring a chunk: the
    // plug-in only shows it then.
    while (getMilliseconds() - lastChunkLoad <= Synth::kAfterSetChunkMs)
        sleepMs(Synth::kAfterSetChunkMs / 10);
    dispatch(vst::effSetProgram, 0, kHostProgram);
    EXPECT_TRUE(eventually([&] { return dispatch(vst::effGetProgram) == kHostProgram; }));

    // The last sets of both threads, with the controllers at their top.
    audio.enter(Phase::last);
    float knob = 0.0f;
    for (long step = 0; step < kFinalSteps; ++step) {
        switch (step % 4) {
        case 0:
            knob = anyValue();
            set(kBindChorusWet, knob);
            break;
        case 1:
            EXPECT_LE(get(anyIndex()), 1.0f);
            break;
        case 2:
            text(vst::effGetParamDisplay, anyIndex());
            break;
        default:
            EXPECT_FALSE(chunkOf(record, step % 8 == 3).empty());
            break;
        }
    }
    audio.enter(Phase::release);
    audio.waitForBlocks(kReleaseBlocks);
    audio.stop();
    EXPECT_EQ(audio.nonFiniteBlocks(), 0);
    expectTheAudioThreadNeitherAllocatedNorWaited();

    EXPECT_TRUE(eventually([&] { return std::fabs(synth->getTuneFactor() - kTopTuneFactor) < 1e-5f; }));
    EXPECT_TRUE(eventually([&] { return synth->getSysGlo().getValue(0, SysGlo_c::kAtSource) == kLastAtSource; }));
    EXPECT_EQ(dispatch(vst::effGetProgram), kHostProgram);
    EXPECT_EQ(get(kBindResonance), presets.resonance[kHostProgram]);
    EXPECT_EQ(get(kBindDrive), presets.drive[kHostProgram]);
    EXPECT_EQ(get(kBindCutoff), quietValue(kBindCutoff, audio.lastAutomation()));
    EXPECT_EQ(get(kBindChorusWet), quietValue(kBindChorusWet, knob));
    EXPECT_EQ(audio.lastPeak(), 0.0f);
    EXPECT_EQ(synth->getVoiceTable()->getSoundingCount(), 0);
    // The setting is in the settings store before any close: a fresh instance reads it.
    TestMorva* fresh = startOwnInstance();
    EXPECT_EQ(fresh->getSysGlo().getValue(0, SysGlo_c::kAtSource), kLastAtSource);
    closeOwnInstance(fresh);
}

// A host reads the program chunk it got at any time before it asks for the
// next one: a program change that the plug-in's own thread loads meanwhile
// (no idle call) leaves the chunk as the host got it.
TEST_F(MorvaTest, AProgramChunkStaysIntactWhileTheTimerThreadLoadsAProgram)
{
    const PresetBank presets(*synth);
    dispatch(vst::effSetProgram, 0, 1);
    dispatch(vst::effIdle);
    ASSERT_EQ(dispatch(vst::effGetProgram), 1);
    void* data = nullptr;
    const auto size = dispatch(vst::effGetChunk, 1, 0, &data);
    ASSERT_GT(size, 0);
    ASSERT_NE(data, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::vector<unsigned char> got(bytes, bytes + size);

    dispatch(vst::effSetProgram, 0, 2);
    releaseUserInterface(synth);
    ASSERT_TRUE(eventually([&] { return dispatch(vst::effGetProgram) == 2; }));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes));
}

// A host may answer the plug-in's calls under a lock of its own that its
// user-interface thread holds while it calls the plug-in. The plug-in's own
// thread tells the host of a program change it loaded (the display to
// update, the preset pulse automated) without holding the user-interface
// lock, which that host call waits for: both threads go on.
TEST_F(MorvaTest, TheTimerThreadTellsTheHostOfAProgramChangeWithoutHoldingWhatTheHostsCallsWaitFor)
{
    if (!timersFireOnAThreadOfTheirOwn())
        GTEST_SKIP() << "the timers fire in the host's own message loop: no thread of the plug-in's calls the host";
    const Watchdog watchdog("TheTimerThreadTellsTheHostOfAProgramChangeWithoutHoldingWhatTheHostsCallsWaitFor",
                            std::chrono::seconds(60));
    constexpr std::uint32_t kHostPatienceMs = 2000;
    const PresetBank presets(*synth);
    // The hook may still run on the timer's thread when the test ends: what
    // it touches lives as long as the hook does.
    struct HostSide {
        std::mutex lock;
        std::atomic<int> notices{0};
        std::atomic<int> stuck{0};
    };
    const auto hostSide = std::make_shared<HostSide>();
    const std::thread::id userInterface = std::this_thread::get_id();
    host.onCall = [hostSide, userInterface](vst::AEffect*, vst::VstInt32 opcode) {
        const bool notice = opcode == vst::audioMasterUpdateDisplay || opcode == vst::audioMasterAutomate;
        if (!notice || std::this_thread::get_id() == userInterface)
            return;
        ++hostSide->notices;
        // The host's lock, waited for a while (polled: the sanitizer sees no timed lock).
        if (!runLoopWithoutIdleCallsUntil([&] { return hostSide->lock.try_lock(); }, kHostPatienceMs)) {
            ++hostSide->stuck;
            return;
        }
        hostSide->lock.unlock();
    };
    releaseUserInterface(synth);
    {
        const std::lock_guard<std::mutex> hostBusy(hostSide->lock);
        dispatch(vst::effSetProgram, 0, 2);
        ASSERT_TRUE(eventually([&] { return hostSide->notices.load() > 0; }));
        dispatch(vst::effGetProgram);
    }
    EXPECT_TRUE(eventually([&] { return dispatch(vst::effGetProgram) == 2; }));
    host.onCall = nullptr;
    EXPECT_EQ(hostSide->stuck.load(), 0) << "a notice from the timer's thread waited for the host's lock";
    EXPECT_EQ(get(kBindDrive), presets.drive[2]);
}

// A host may answer the timer thread's notice with a call of its own, while
// its user-interface thread closes the plug-in: closing waits for the
// notice, and the host's call inside it goes through.
TEST_F(MorvaTest, AHostCallInsideANoticeFromTheTimerThreadMeetsNoCloseInProgress)
{
    if (!timersFireOnAThreadOfTheirOwn())
        GTEST_SKIP() << "the timers fire in the host's own message loop: no thread of the plug-in's calls the host";
    struct HostSide {
        std::atomic<bool> noticeInFlight{false};
        std::atomic<bool> closing{false};
        std::atomic<bool> answered{false};
    };
    const Watchdog watchdog("AHostCallInsideANoticeFromTheTimerThreadMeetsNoCloseInProgress", std::chrono::seconds(30));
    const auto hostSide = std::make_shared<HostSide>();
    const PresetBank presets(*synth);
    vst::AEffect* effect = record;
    const std::thread::id userInterface = std::this_thread::get_id();
    host.onCall = [hostSide, userInterface, effect](vst::AEffect* from, vst::VstInt32 opcode) {
        const bool notice = opcode == vst::audioMasterUpdateDisplay || opcode == vst::audioMasterAutomate;
        if (!notice || from != effect || std::this_thread::get_id() == userInterface ||
            hostSide->noticeInFlight.exchange(true))
            return;
        while (!hostSide->closing.load())
            std::this_thread::yield();
        // Let the close begin before the host's own call.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        from->dispatcher(from, vst::effGetProgram, 0, 0, nullptr, 0.0f);
        hostSide->answered = true;
    };
    releaseUserInterface(synth);
    dispatch(vst::effSetProgram, 0, 2);
    ASSERT_TRUE(eventually([&] { return hostSide->noticeInFlight.load(); }));
    hostSide->closing = true;
    dispatch(vst::effClose);
    record = nullptr; // closed: the fixture has nothing left to close
    synth = nullptr;
    host.onCall = nullptr;
    EXPECT_TRUE(hostSide->answered.load());
}

// While the user-interface side is busy (a long load, a dialog; here the
// test holds its lock), the host's audio thread plays automation, and every
// set posts its undo record to the idle queue: more records than the queue
// holds. A MIDI program change and a system setting through an assigned
// controller that come after them are not crowded out: once the
// user-interface side is free, both take effect without any idle call, and
// the setting is written.
TEST_F(MorvaTest, UndoRecordsOfAutomationCrowdOutNeitherAProgramChangeNorASetting)
{
    const Watchdog watchdog("UndoRecordsOfAutomationCrowdOutNeitherAProgramChangeNorASetting",
                            std::chrono::seconds(120));
    ASSERT_GE(synth->getEcs().assign(0, kSettingController, 0, kBindAtSource, ECS2_c::kForceNewSlot, 0), 0);
    const PresetBank presets(*synth);
    SysGlo_c& settings = synth->getSysGlo();
    deleteRegValue(settings.getValueName());
    AudioThreadProbe::reset();
    std::thread([this] {
        AudioSide side(record);
        for (int b = 0; b < Synth::kQueueCapacity; ++b) {
            side.automate(kBindCutoff, static_cast<float>(b % 101) / 100.0f);
            side.block();
        }
        side.midi(kProgramOnChannel1, kMidiProgram, 0);
        side.midi(kControllerOnChannel1, kSettingController, kTopValue);
        side.block();
    }).join();
    expectTheAudioThreadNeitherAllocatedNorWaited();

    releaseUserInterface(synth);
    EXPECT_TRUE(eventually([&] { return dispatch(vst::effGetProgram) == kMidiProgram; }));
    EXPECT_EQ(get(kBindDrive), presets.drive[kMidiProgram]);
    EXPECT_TRUE(eventually([&] {
        std::string stored;
        return readRegString(settings.getValueName(), &stored) && !stored.empty();
    }));
    TestMorva* fresh = startOwnInstance();
    EXPECT_EQ(fresh->getSysGlo().getValue(0, SysGlo_c::kAtSource), kLastAtSource);
    closeOwnInstance(fresh);
}

} // namespace
} // namespace morvatest
