// The product with its two threads at once: the host's user-interface thread
// sets and reads parameters and learns controllers while the audio thread
// starts and ends notes and moves mapped controllers, which set parameters
// too. Every value crosses
// over as a well-defined access (the thread sanitizer build runs this test
// to show it); here the output stays finite throughout.
#include <atomic>
#include <cmath>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "MorvaFixture.h"
#include "framework/ECS2.h"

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

} // namespace
} // namespace morvatest
