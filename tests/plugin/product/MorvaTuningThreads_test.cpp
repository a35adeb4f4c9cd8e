// The tuning changes while notes start: the user-interface thread loads
// tuning files, returns to equal temperament and turns "Glo Tune" while the
// audio thread starts and ends a note in every block. A note reads the table
// and the master tuning as they were published whole (the thread sanitizer
// build runs this test to show that they cross over as well-defined
// accesses); here the output stays finite throughout.
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "MorvaFixture.h"

namespace morvatest {
namespace {

constexpr int kBlocks = 400;
constexpr long kUserInterfaceSteps = 600;
constexpr int kFrames = 128;
constexpr int kGloTuneBinding = 113;

// A quarter-tone scale: every key a quarter tone above the one below.
std::filesystem::path writeQuarterTones()
{
    const std::filesystem::path path = std::filesystem::current_path() / "morva_tuning_threads.tun";
    std::ofstream file(path);
    for (int key = 0; key < 128; ++key)
        file << "note " << key << " = " << 6000 + (key - 60) * 50 << "\n";
    return path;
}

TEST_F(MorvaTest, TuningsAndGloTuneChangeWhileNotesStart)
{
    const std::filesystem::path quarterTones = writeQuarterTones();
    std::atomic<bool> userInterfaceDone{false};
    std::atomic<long> nonFinite{0};
    std::thread audio([&] {
        std::vector<float> outL(kFrames);
        std::vector<float> outR(kFrames);
        float* outputs[2] = {outL.data(), outR.data()};
        for (int b = 0; b < kBlocks || !userInterfaceDone.load(); ++b) {
            const auto key = static_cast<std::uint8_t>(30 + b % 60);
            vst::VstMidiEvent events[2] = {makeMidiEvent(0x80, static_cast<std::uint8_t>(key - 1), 0, 0),
                                           makeMidiEvent(0x90, key, 100, 32)};
            vst::VstEvents list{};
            list.numEvents = 2;
            list.events[0] = reinterpret_cast<vst::VstEvent*>(&events[0]);
            list.events[1] = reinterpret_cast<vst::VstEvent*>(&events[1]);
            record->dispatcher(record, vst::effProcessEvents, 0, 0, &list, 0.0f);
            record->processReplacing(record, nullptr, outputs, kFrames);
            for (int i = 0; i < kFrames; ++i)
                nonFinite += std::isfinite(outL[i]) && std::isfinite(outR[i]) ? 0 : 1;
        }
    });
    // The editor's side meanwhile: a tuning file chosen, equal temperament
    // chosen again, the master tuning's knob turned.
    NoteFreqTable_c& tuning = synth->getTuning();
    for (long step = 0; step < kUserInterfaceSteps; ++step) {
        Synth::BusyScope busy(*synth);
        switch (step % 3) {
        case 0:
            tuning.setFromText(0, NoteFreqTable_c::kLoadCommand, quarterTones.string().c_str());
            break;
        case 1:
            tuning.fillTable(NoteFreqTable_c::kEqualTemperament);
            break;
        default:
            synth->setModulePara(kGloTuneBinding, &synth->getSynGlo(), 0, SynGlo_c::kGloTune,
                                 static_cast<float>(step % 101) / 100.0f, true);
            break;
        }
    }
    userInterfaceDone.store(true);
    audio.join();
    std::filesystem::remove(quarterTones);
    EXPECT_EQ(nonFinite.load(), 0);
}

} // namespace
} // namespace morvatest
