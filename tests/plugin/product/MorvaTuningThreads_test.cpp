// The tuning changes while notes start: the user-interface thread loads
// tuning files, returns to equal temperament and turns "Glo Tune" while the
// audio thread starts a note in every block. A note reads the table
// and the master tuning as they were published whole (the thread sanitizer
// build runs this test to show that they cross over as well-defined
// accesses); here the output stays finite throughout.
#include <algorithm>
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
        std::vector<float> out(2 * kFrames);
        float* outputs[2] = {out.data(), out.data() + kFrames};
        for (int b = 0; b < kBlocks || !userInterfaceDone.load(); ++b) {
            // A note in every block: voices are stolen and started again.
            vst::VstMidiEvent noteOn = makeMidiEvent(0x90, static_cast<std::uint8_t>(30 + b % 60), 100, 32);
            vst::VstEvents list{};
            list.numEvents = 1;
            list.events[0] = reinterpret_cast<vst::VstEvent*>(&noteOn);
            record->dispatcher(record, vst::effProcessEvents, 0, 0, &list, 0.0f);
            record->processReplacing(record, nullptr, outputs, kFrames);
            nonFinite += std::count_if(out.begin(), out.end(), [](float x) { return !std::isfinite(x); });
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
