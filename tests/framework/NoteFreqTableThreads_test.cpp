// The tuning read on the audio thread while the user-interface thread fills
// the table anew: every frequency a reader gets comes from one whole table,
// the one before the change or the one after, never from entries of both
// (the thread sanitizer build runs this test to show that the table crosses
// over as well-defined accesses).
#include "framework/NoteFreqTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/FakeModuleHost.h"

namespace {

constexpr int kFills = 20000;
// Between the table's entries, where a frequency reads two of them.
constexpr float kFirstNote = 0.5f;
constexpr float kLastNote = 127.5f;

TEST(NoteFreqTableThreads, ReadersGetOneWholeTableWhileItIsFilledAnew)
{
    FakeModuleHost host;
    ParaSet_c* set = nullptr;
    NoteFreqTable_c tuning;
    tuning.bind(&host, nullptr);
    tuning.defineGlobalParas(set);

    // The two tables the writer alternates, read while nothing changes.
    std::vector<float> equal;
    std::vector<float> tonewheel;
    for (float note = kFirstNote; note <= kLastNote; note += 1.0f)
        equal.push_back(tuning.getFrequency(note));
    tuning.fillTable(NoteFreqTable_c::kTonewheel);
    for (float note = kFirstNote; note <= kLastNote; note += 1.0f)
        tonewheel.push_back(tuning.getFrequency(note));
    ASSERT_NE(equal[1], tonewheel[1]);

    std::atomic<bool> done{false};
    std::thread userInterface([&] {
        for (int fill = 0; fill < kFills; ++fill)
            tuning.fillTable(fill % 2 == 0 ? NoteFreqTable_c::kEqualTemperament : NoteFreqTable_c::kTonewheel);
        done.store(true);
    });
    long mixed = 0;
    long reads = 0;
    while (!done.load()) {
        for (std::size_t i = 0; i < equal.size(); ++i) {
            const float hz = tuning.getFrequency(kFirstNote + static_cast<float>(i));
            mixed += hz == equal[i] || hz == tonewheel[i] ? 0 : 1;
            ++reads;
        }
    }
    userInterface.join();
    EXPECT_EQ(mixed, 0) << "of " << reads << " frequencies read from two tables at once";
}

} // namespace
