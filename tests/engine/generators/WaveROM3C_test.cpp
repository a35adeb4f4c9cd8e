#include "engine/generators/WaveROM3C.h"

#include "engine/generators/SharedWaveSet.h"
#include "engine/support/EngineHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using enginetest::FakeModuleHost;

// A wave source as the product holds it: one parameter row (source 0).
template <class Rom> struct SourceOf {
    FakeModuleHost host;
    ParaSet_c* set = nullptr;
    Rom rom;

    explicit SourceOf(float rate, bool open = true)
    {
        rom.bind(&host, nullptr);
        rom.defineParas(set, 1);
        if (open)
            rom.buildNoteTables();
        rom.setSampleRate(rate);
    }
};
using Source = SourceOf<WaveROM3C_c>;

TEST(WaveROM3C, ParametersAsTheProductShowsThem)
{
    Source s(44100.0f);
    struct Row {
        int para;
        const char* name;
        int def;
        const char* display;
    };
    const Row rows[] = {{WaveROM3C_c::kWave1, "Wave 1", 2, "Sawtooth"},
                        {WaveROM3C_c::kRange1, "Range 1", 0, " 0 "},
                        {WaveROM3C_c::kWave2, "Wave 2", 3, "Square1 "},
                        {WaveROM3C_c::kBalance, "Balance", 50, "50"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        char name[32] = {};
        s.rom.getName(0, r.para, name, sizeof(name));
        EXPECT_STREQ(name, r.name);
        EXPECT_EQ(s.rom.getValue(0, r.para), r.def);
        std::string display;
        s.rom.getDisplay(0, r.para, display);
        EXPECT_EQ(display, r.display);
    }
    s.rom.setValue(0, WaveROM3C_c::kWave1, 29);
    std::string display;
    s.rom.getDisplay(0, WaveROM3C_c::kWave1, display);
    EXPECT_EQ(display, "Spectra4");
    EXPECT_EQ(s.rom.getTypeId(), 0x544D3031);
}

TEST(WaveROM3C, NoteTablesFollowTheZoneRuleAndTheRangeShift)
{
    Source closed(44100.0f, false);
    const float* table = reinterpret_cast<const float*>(&closed);
    float factor = 7.0f;
    EXPECT_FALSE(closed.rom.getTableForNote(0, 60, table, factor)); // before the note tables
    EXPECT_EQ(factor, 7.0f);

    Source s(44100.0f);
    struct Case {
        int note;
        int zone;
    };
    // The note is clamped into 12..115 first: zone 25 (note 116) serves 115.
    const Case cases[] = {{0, 0}, {12, 0}, {41, 0}, {42, 1}, {60, 7}, {111, 24}, {127, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        ASSERT_TRUE(s.rom.getTableForNote(0, c.note, table, factor));
        EXPECT_EQ(table, s.rom.getInstanceTable(0, waveset::zoneNote(c.zone)));
        EXPECT_EQ(factor, 1.0f);
    }
    EXPECT_FALSE(s.rom.getTableForNote(1, 60, table, factor)); // one source only
    EXPECT_FALSE(s.rom.getTableForNote(-1, 60, table, factor));
    EXPECT_EQ(s.rom.getInstanceTable(3, 60), nullptr);
}

// Range 1 = -2, Range 2 = +1: wave 2 is the upper wave, read 8 times per
// cycle from the zone 36 semitones up; the source plays at a quarter pitch.
TEST(WaveROM3C, MixReadsTheUpperWaveFromItsOwnZone)
{
    Source s(44100.0f);
    s.rom.setValue(0, WaveROM3C_c::kWave1, 0); // Sine
    s.rom.setValue(0, WaveROM3C_c::kWave2, 2); // Sawtooth
    s.rom.setValue(0, WaveROM3C_c::kRange1, -2);
    s.rom.setValue(0, WaveROM3C_c::kRange2, 1);
    s.rom.setValue(0, WaveROM3C_c::kBalance, 30);
    const float* table = nullptr;
    float factor = 0.0f;
    ASSERT_TRUE(s.rom.getTableForNote(0, 60, table, factor));
    EXPECT_EQ(factor, 0.25f);
    EXPECT_EQ(table, s.rom.getInstanceTable(0, 36)); // note 60 - 24

    for (int zone : {0, 5, 12}) {
        SCOPED_TRACE(zone);
        const int base = waveset::zoneNote(zone);
        const float* lower = s.rom.getSharedTable(base, 0);
        const float* upper = s.rom.getSharedTable(base + 36, 2);
        const float* mixed = s.rom.getInstanceTable(0, base);
        for (int i : {0, 1, 100, 513, 1023})
            EXPECT_FLOAT_EQ(mixed[i], 0.3f * upper[(8 * i) % 1024] + 0.7f * lower[i]) << i;
    }
}

// The oscillator plays a zone's table at most at the zone's own note (41 +
// 3z), so every harmonic k that a table holds must stay at or below 0.475 x
// the sample rate there: k f(41 + 3z) <= 0.475 fs. Every wave, alone and
// mixed with a wave read 2 to 16 times per cycle (the upper wave's partials
// count at m times their number), in every zone up to the top ones.
TEST(WaveROM3C, EveryZoneOfEveryMixStaysWithinTheBand)
{
    struct Ranges {
        int range1, range2;
    };
    const Ranges ranges[] = {{0, 0}, {0, 1}, {-1, 1}, {2, -2}, {2, 2}};
    for (float rate : {44100.0f, 96000.0f}) {
        Source s(rate);
        s.rom.setValue(0, WaveROM3C_c::kBalance, 50);
        for (int wave = 0; wave < WaveROM3_c::kWaveCount; ++wave) {
            s.rom.setValue(0, WaveROM3C_c::kWave1, wave);
            s.rom.setValue(0, WaveROM3C_c::kWave2, (wave + 2) % WaveROM3_c::kWaveCount);
            for (const Ranges& r : ranges) {
                s.rom.setValue(0, WaveROM3C_c::kRange1, r.range1);
                s.rom.setValue(0, WaveROM3C_c::kRange2, r.range2);
                for (int zone = 0; zone < WaveROM3_c::kZoneCount; ++zone) {
                    SCOPED_TRACE(testing::Message() << rate << " Hz, wave " << wave << ", ranges " << r.range1 << "/"
                                                    << r.range2 << ", zone " << zone);
                    const int note = 41 + 3 * zone;
                    const double hz = 8.175798915643707 * std::exp2(note / 12.0);
                    const float* t = s.rom.getInstanceTable(0, note);
                    const std::vector<double> h = measure::harmonicAmplitudes(std::vector<float>(t, t + 1024));
                    const double strongest = *std::max_element(h.begin(), h.end());
                    const auto firstAbove = static_cast<std::size_t>(std::floor(0.475 * rate / hz)) + 1;
                    for (std::size_t k = firstAbove; k < h.size(); ++k)
                        ASSERT_LE(h[k], 1e-6 * strongest) << "harmonic " << k;
                }
            }
        }
    }
}

TEST(WaveROM3C, EveryZoneTableEndsWithACopyOfItsFirstSample)
{
    // The oscillator reads sample i and i + 1 in one load, so every mixed
    // table carries sample 0 once more after its cycle, and the next zone's
    // table starts after it.
    Source s(44100.0f);
    for (const int wave : {2, 9, 26}) {
        s.rom.setValue(0, WaveROM3C_c::kWave1, wave);
        s.rom.setValue(0, WaveROM3C_c::kBalance, 40);
        for (int zone = 0; zone < WaveROM3_c::kZoneCount; ++zone) {
            SCOPED_TRACE(testing::Message() << "wave " << wave << " zone " << zone);
            const float* t = s.rom.getInstanceTable(0, waveset::zoneNote(zone));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t[WaveROM3_c::kTableSize], t[0]);
            EXPECT_NE(t[0], t[1]);
            if (zone > 0) {
                EXPECT_EQ(t, s.rom.getInstanceTable(0, waveset::zoneNote(zone - 1)) + WaveROM3_c::kReadTableSize);
            }
        }
    }
}

TEST(WaveROM3C, OneSharedSetPerRateBuiltOnce)
{
    const int builds = SharedWaveSet::buildCount();
    {
        Source first(44100.0f);
        Source second(44100.0f);
        EXPECT_EQ(SharedWaveSet::buildCount(), builds + 1); // the second instance does not rebuild
        EXPECT_EQ(SharedWaveSet::liveCount(), 1);

        // An instance at another rate gets its own set; the first keeps its tables.
        const float* before = first.rom.getSharedTable(60, 2);
        Source other(96000.0f);
        EXPECT_EQ(SharedWaveSet::buildCount(), builds + 2);
        EXPECT_EQ(SharedWaveSet::liveCount(), 2);
        EXPECT_EQ(first.rom.getSharedRate(), 44100.0f);
        EXPECT_EQ(first.rom.getSharedTable(60, 2), before);
        EXPECT_EQ(other.rom.getSharedRate(), 96000.0f);

        // Moving an instance to the other rate takes the existing set.
        second.rom.setSampleRate(96000.0f);
        EXPECT_EQ(SharedWaveSet::buildCount(), builds + 2);
        EXPECT_EQ(second.rom.getSharedTable(60, 2), other.rom.getSharedTable(60, 2));
    }
    EXPECT_EQ(SharedWaveSet::liveCount(), 0);
    Source again(44100.0f); // all gone: built anew
    EXPECT_EQ(SharedWaveSet::buildCount(), builds + 3);
}

TEST(WaveROM3C, NoSetAtOrBelowTenKilohertz)
{
    Source s(8000.0f);
    EXPECT_EQ(s.rom.getSharedTable(60, 0), nullptr);
    const float* table = nullptr;
    float factor = 0.0f;
    EXPECT_FALSE(s.rom.getTableForNote(0, 60, table, factor));
    s.rom.setSampleRate(44100.0f);
    EXPECT_TRUE(s.rom.getTableForNote(0, 60, table, factor));
}

TEST(WaveROM3C, BalanceWeighsTheTwoWaves)
{
    Source s(44100.0f);
    s.rom.setValue(0, WaveROM3C_c::kWave1, 0); // Sine
    s.rom.setValue(0, WaveROM3C_c::kWave2, 0);
    s.rom.setValue(0, WaveROM3C_c::kRange2, 1); // the same sine an octave up
    s.rom.setValue(0, WaveROM3C_c::kBalance, 25);
    const float* t = s.rom.getInstanceTable(0, 60);
    const std::vector<double> h = measure::harmonicAmplitudes(std::vector<float>(t, t + 1024));
    EXPECT_NEAR(h[1], 0.75, 1e-4);
    EXPECT_NEAR(h[2], 0.25, 1e-4);
}

// A renderer reading the published mix while another thread changes the
// waves always sees one complete mix, never a table being written.
TEST(WaveROM3C, RenderersNeverSeeAMixBeingWritten)
{
    Source s(44100.0f);
    s.rom.setValue(0, WaveROM3C_c::kBalance, 0);
    std::vector<std::vector<float>> complete;
    for (int wave : {0, 2}) {
        s.rom.setValue(0, WaveROM3C_c::kWave1, wave);
        const float* t = s.rom.getMix(0)->tables;
        complete.emplace_back(t, t + WaveROM3_c::kZoneCount * WaveROM3_c::kReadTableSize);
    }
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 400; ++i)
            s.rom.setValue(0, WaveROM3C_c::kWave1, i % 2 == 0 ? 0 : 2);
        done = true;
    });
    std::vector<float> copy(complete[0].size());
    int reads = 0, torn = 0;
    while (!done || reads < 100) {
        s.rom.beginRead();
        const WaveROM3_c::Mix* mix = s.rom.getMix(0);
        std::copy(mix->tables, mix->tables + copy.size(), copy.begin());
        s.rom.endRead();
        torn += copy != complete[0] && copy != complete[1] ? 1 : 0;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

std::vector<float> tablesOf(const WaveROM3_c::Mix* mix)
{
    return mix != nullptr ? std::vector<float>(std::begin(mix->tables), std::end(mix->tables)) : std::vector<float>();
}

// A set that leaves the mix's recipe as it is builds nothing; a set that
// changes it builds exactly one new mix.
TEST(WaveROM3C, OnlyASetThatChangesTheMixBuildsOne)
{
    Source s(44100.0f);
    struct Row {
        int para;
        int other;
    };
    const Row rows[] = {{WaveROM3C_c::kWave1, 9},
                        {WaveROM3C_c::kRange1, -1},
                        {WaveROM3C_c::kWave2, 0},
                        {WaveROM3C_c::kRange2, 2},
                        {WaveROM3C_c::kBalance, 70}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.para);
        const int builds = s.rom.getMixBuildCount();
        const WaveROM3_c::Mix* mix = s.rom.getMix(0);
        s.rom.setValue(0, r.para, s.rom.getValue(0, r.para));
        s.rom.paraChanged(0, -1);
        s.rom.setValue(0, WaveROM3C_c::kVersion, 310); // not part of the mix
        EXPECT_EQ(s.rom.getMixBuildCount(), builds);
        EXPECT_EQ(s.rom.getMix(0), mix);

        s.rom.setValue(0, r.para, r.other);
        EXPECT_EQ(s.rom.getMixBuildCount(), builds + 1);
        EXPECT_NE(s.rom.getMix(0), mix);
        s.rom.setValue(0, r.para, r.other);
        EXPECT_EQ(s.rom.getMixBuildCount(), builds + 1);
    }
}

// While a renderer holds the published mix, the sets keep building into the
// spare buffers; once every spare one may still be read, a set leaves its mix
// pending and the renderer's mix stays whole. The next block builds it.
TEST(WaveROM3C, AMixThatCannotBeBuiltYetWaitsForTheNextBlock)
{
    Source s(44100.0f);
    Source reference(44100.0f);
    reference.rom.setValue(0, WaveROM3C_c::kWave1, 17);
    reference.rom.setValue(0, WaveROM3C_c::kBalance, 20);
    reference.rom.setValue(0, WaveROM3C_c::kRange2, -2);
    const std::vector<float> wanted = tablesOf(reference.rom.getMix(0));

    s.rom.beginRead();
    const WaveROM3_c::Mix* held = s.rom.getMix(0);
    const std::vector<float> heldTables = tablesOf(held);
    const int builds = s.rom.getMixBuildCount();
    s.rom.setValue(0, WaveROM3C_c::kWave1, 17);
    s.rom.setValue(0, WaveROM3C_c::kBalance, 20);
    EXPECT_EQ(s.rom.getMixBuildCount(), builds + 2);
    const WaveROM3_c::Mix* last = s.rom.getMix(0);
    s.rom.setValue(0, WaveROM3C_c::kRange2, -2); // no spare buffer left
    s.rom.publishPendingMixes();                 // still none: nothing waits
    EXPECT_EQ(s.rom.getMixBuildCount(), builds + 2);
    EXPECT_EQ(s.rom.getMix(0), last);
    EXPECT_EQ(tablesOf(held), heldTables);
    s.rom.endRead();

    s.rom.publishPendingMixes();
    EXPECT_EQ(s.rom.getMixBuildCount(), builds + 3);
    EXPECT_EQ(tablesOf(s.rom.getMix(0)), wanted);
    EXPECT_EQ(s.rom.getMix(0)->factor, 0.25f);
}

// A wave source whose next build stops inside, before it publishes, until
// the test lets it go on (or a guard time has passed, so that a fault cannot
// hang the suite).
class HeldWaveSource : public WaveROM3C_c {
public:
    void holdNextBuild() { holdNext = true; }
    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kGuardTime, [this] { return inside; });
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool isInsideBuild()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return inside;
    }

protected:
    void onBuildingMix(int /*source*/) override
    {
        if (!holdNext.exchange(false))
            return;
        std::unique_lock<std::mutex> lock(mutex);
        inside = true;
        changed.notify_all();
        changed.wait_for(lock, kGuardTime, [this] { return released; });
        inside = false;
    }

private:
    static constexpr std::chrono::seconds kGuardTime{20};
    std::atomic<bool> holdNext{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool released = false;
};

// The editor's thread is inside a build of the same source when the host
// automates the source on the audio thread: the audio thread's set returns
// at once and the renderers keep the complete published mix; the change
// reaches the sound as soon as the build is done.
TEST(WaveROM3C, TheAudioThreadNeverWaitsForABuildOnAnotherThread)
{
    SourceOf<HeldWaveSource> s(44100.0f);
    Source reference(44100.0f);
    reference.rom.setValue(0, WaveROM3C_c::kWave1, 26);
    reference.rom.setValue(0, WaveROM3C_c::kWave2, 4);
    const WaveROM3_c::Mix* before = s.rom.getMix(0);
    const std::vector<float> beforeTables = tablesOf(before);

    s.rom.holdNextBuild();
    std::thread editor([&] { s.rom.setValue(0, WaveROM3C_c::kWave1, 26); });
    if (!s.rom.waitUntilHeld()) {
        editor.join();
        FAIL() << "the editor's set built no mix";
    }
    s.rom.setValue(0, WaveROM3C_c::kWave2, 4); // the audio thread's set
    EXPECT_TRUE(s.rom.isInsideBuild()) << "the audio thread's set waited for the other thread's build";
    s.rom.beginRead();
    EXPECT_EQ(s.rom.getMix(0), before);
    EXPECT_EQ(tablesOf(s.rom.getMix(0)), beforeTables);
    s.rom.endRead();

    s.rom.letGo();
    editor.join();
    s.rom.publishPendingMixes(); // the next block, when the editor's thread left it
    EXPECT_EQ(tablesOf(s.rom.getMix(0)), tablesOf(reference.rom.getMix(0)));
}

} // namespace
