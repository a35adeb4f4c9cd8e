// The product's rules: fixed program values, reactions to its parameters,
// the upgrade of old programs, the editor's pages, the matrix pitch range
// and the product's commands.
#include <algorithm>
#include <cmath>
#include <vector>

#include "MorvaFixture.h"
#include "foundation/Random.h"
#include "plugin/synth/CommandCodes.h"

using namespace morvatest;

namespace {

constexpr int kDestNone = -1;
constexpr int kDestOsc1Pitch = 1;
constexpr int kDestOsc2Pitch = 4;
constexpr int kDestCutoff = 6;
constexpr int kDestMainPitch = 9;
constexpr int kDestDepth1 = 10;
constexpr int kDestLfo1Speed = 18;
constexpr int kSourceNote = 0;

} // namespace

// Each row names a module, a parameter and the value the fresh instance's program 0 must hold, and
// SCOPED_TRACE puts row.what on any failure. "Glo Tune" counts tenths of a hertz, as the idle-free
// test's 4662 / 4400 tuning factor reads it, so 4400 is A at 440 Hz.
TEST_F(MorvaTest, EveryProgramGetsTheFixedValues)
{
    MorvaEngine_c& engine = synth->getEngine();
    struct Row {
        const char* what;
        Part_c* module;
        int para;
        int value;
    };
    const Row rows[] = {
        {"InsChIdx", &synth->getSynGloIns(), SynGloIns_c::kChannel, 16},
        {"Precision", &engine.globals, MorvaGlo_c::kExactness, 100},
        {"Bend up", &engine.globals, MorvaGlo_c::kBendUp, 2},
        {"Bend down", &engine.globals, MorvaGlo_c::kBendDown, 2},
        {"Filter FM depth", &engine.globals, MorvaGlo_c::kFilterFmDepth, 0},
        {"Chorus 1", &engine.chorus, 1, 1},
        {"Chorus 3", &engine.chorus, 3, 30},
        {"Chorus 5", &engine.chorus, 5, 30},
        {"Chorus 7", &engine.chorus, 7, 1},
        {"Chorus 8", &engine.chorus, 8, 0},
        {"Glo Tune", &synth->getSynGlo(), SynGlo_c::kGloTune, 4400},
        {"Osc 1 Freerun", &engine.voice(0).oscillator(0), OscDigital3_c::kFreeRun, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.module->getValue(0, row.para), row.value);
    }
}

TEST_F(MorvaTest, FilterTypeChoosesTheFiltersMode)
{
    // The filter mode that each of the five filter types maps to, indexed by type: type 2 gives
    // mode 9. The modes are not in type order.
    const int modes[] = {1, 2, 9, 5, 3};
    for (int type = 0; type < 5; ++type) {
        SCOPED_TRACE(type);
        set(Morva_c::kBindFilterType, static_cast<float>(type) / 4.0f);
        EXPECT_EQ(synth->getEngine().globals.getValue(0, MorvaGlo_c::kFilType), type);
        EXPECT_EQ(synth->getEngine().voice(0).filterModule().getValue(0, FilterSV3_c::kType), modes[type]);
    }
}

TEST_F(MorvaTest, VoicesSetsTheVoiceLimitAndAllMeansSixteen)
{
    constexpr int kVoicesBinding = 68;
    struct Row {
        int value;
        int limit;
    };
    // The binding's values 1 to 13 go over 0..1 as (value - 1) / 12, so 5 is sent as 4 / 12 and
    // gives a limit of 5. Only the top step, 13, gives 16 voices.
    const Row rows[] = {{1, 1}, {5, 5}, {12, 12}, {13, 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        set(kVoicesBinding, static_cast<float>(row.value - 1) / 12.0f);
        EXPECT_EQ(synth->getEngine().instrument.getVoiceLimit(), row.limit);
    }
}

TEST_F(MorvaTest, OldProgramsAreConvertedOnce)
{
    MorvaGlo_c& globals = synth->getEngine().globals;
    // Turning the inversion flag on and reporting the change converts the program once. The flag
    // goes off again and the envelope depth is mirrored about the middle: 60 ends at 0.5 - 0.6 *
    // 0.5 = 0.2 normalised.
    globals.setValue(0, MorvaGlo_c::kEnvDepth, 60);
    globals.setBool(0, MorvaGlo_c::kFilInv, true);
    synth->onParaChanged(0, &globals, MorvaGlo_c::kFilInv);
    EXPECT_FALSE(globals.isOn(0, MorvaGlo_c::kFilInv));
    EXPECT_NEAR(globals.getNormalized(0, MorvaGlo_c::kEnvDepth), 0.5f - 0.6f * 0.5f, 0.01f);
    globals.setValue(0, MorvaGlo_c::kVelToVol, 80);
    globals.setBool(0, MorvaGlo_c::kDmVel, false);
    // A change reported with no module (nullptr, -1) converts the old velocity setting. kVelToVol
    // at 80 with kDmVel off comes back with kDmVel on and kVelToVol at 0.
    synth->onParaChanged(0, nullptr, -1);
    EXPECT_TRUE(globals.isOn(0, MorvaGlo_c::kDmVel));
    EXPECT_EQ(globals.getValue(0, MorvaGlo_c::kVelToVol), 0);
}

TEST_F(MorvaTest, SharedLfosRunAtTheirRateWhileMono)
{
    MorvaEngine_c& engine = synth->getEngine();
    // LFO 1 is synchronised to quarter notes: at 120 bpm two turns a second,
    // so an eighth of a second is a quarter turn.
    constexpr int kEighthSecond = 5512;
    for (bool mono : {true, false}) {
        SCOPED_TRACE(mono);
        engine.globals.setBool(0, MorvaGlo_c::kLfo0Mono, mono);
        synth->onParaChanged(0, &engine.globals, MorvaGlo_c::kLfo0Mono);
        EXPECT_EQ(engine.instrument.getMonoLfoPhase(0), 0.0);
        // Only a mono LFO is advanced here: in poly mode the phase stays at 0.
        engine.instrument.advanceMonoLfos(kEighthSecond);
        EXPECT_NEAR(engine.instrument.getMonoLfoPhase(0), mono ? 0.25 : 0.0, 1e-3);
    }
}

TEST_F(MorvaTest, ProgramDataCarryTheVersionAndOldOnesAreUpgraded)
{
    MorvaGlo_c& globals = synth->getEngine().globals;
    DistSimp2_c& distortion = synth->getEngine().voice(0).distortion();
    globals.setValue(0, MorvaGlo_c::kModDest, kDestLfo1Speed);
    globals.setValue(0, MorvaGlo_c::kModAmount, 7);
    globals.setValue(0, MorvaGlo_c::kModSource + 1, kSourceNote);
    globals.setValue(0, MorvaGlo_c::kModAmount + 1, -10);
    globals.setValue(0, MorvaGlo_c::kSpread, 300);
    distortion.setValue(0, DistSimp2_c::kIntense, 40);
    globals.setValue(0, MorvaGlo_c::kDspVersion, 3200);
    void* data = nullptr;
    // Calling the base class's getProgramData by name skips Morva_c's override, so the data keep
    // the version 3200 set just above. setProgramData then loads them as old data.
    const int size = synth->Synth::getProgramData(0, &data);
    ASSERT_GT(size, 0);
    const std::vector<unsigned char> old(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);

    ASSERT_EQ(synth->setProgramData(0, old.data(), size, nullptr), size);
    // The upgrade scales matrix amounts: 7 becomes 3, and -10 becomes -7 (-7.5 cut toward zero).
    // It clears the spread and the distortion intensity and stamps the current version.
    EXPECT_EQ(globals.getValue(0, MorvaGlo_c::kModAmount), 3);
    EXPECT_EQ(globals.getValue(0, MorvaGlo_c::kModAmount + 1), -7) << "x 3 / 4 toward zero";
    EXPECT_EQ(globals.getValue(0, MorvaGlo_c::kSpread), 0);
    EXPECT_EQ(distortion.getValue(0, DistSimp2_c::kIntense), 0);
    EXPECT_EQ(globals.getValue(0, MorvaGlo_c::kDspVersion), Morva_c::kProgramVersion);

    // Data written at the current version round-trip untouched, so a 7 set after the upgrade stays
    // 7.
    globals.setValue(0, MorvaGlo_c::kModAmount, 7);
    const int current = synth->getProgramData(0, &data);
    ASSERT_GT(current, 0);
    const std::vector<unsigned char> copy(static_cast<unsigned char*>(data),
                                          static_cast<unsigned char*>(data) + current);
    ASSERT_EQ(synth->setProgramData(0, copy.data(), current, nullptr), current);
    EXPECT_EQ(globals.getValue(0, MorvaGlo_c::kModAmount), 7) << "this version's data stay as they are";
}

TEST_F(MorvaTest, OnlyTheRetiredLfoSectionsAreTolerated)
{
    // makeTypeId builds a four-character section tag. 'ML02' is tolerated only in order slots 3
    // and 6. Slots 4 and 0 are refused, and so is the neighbouring tag 'ML01' even in slot 3.
    const std::int32_t retired = makeTypeId('M', 'L', '0', '2');
    struct Row {
        std::int32_t tag;
        int order;
        bool tolerated;
    };
    const Row rows[] = {{retired, 3, true},
                        {retired, 6, true},
                        {retired, 4, false},
                        {retired, 0, false},
                        {makeTypeId('M', 'L', '0', '1'), 3, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.order);
        EXPECT_EQ(synth->ignoreFormatMismatch(row.tag, row.order), row.tolerated);
    }
}

TEST_F(MorvaTest, PageButtonsShowOnePageAtATime)
{
    MorvaTmp_c& tmp = synth->getEngine().tmp;
    struct Row {
        const char* what;
        int binding;
        int page;
        bool loadTitle;
    };
    const Row rows[] = {{"bank browser", Morva_c::kBindBankButton, 2, false},
                        {"sound browser", Morva_c::kBindSoundButton, 3, true},
                        {"setup", Morva_c::kBindSetupButton, 1, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A press at 1.0 switches the edit page and shows exactly one visible flag, the one at
        // page + 1. The flags run from kSetupVisible to kSoundSelectorVisible. The page title is
        // loaded for the sound browser and setup only.
        synth->setParameterAutomated(row.binding, 1.0f);
        EXPECT_EQ(tmp.getValue(0, MorvaTmp_c::kEditPage), row.page);
        EXPECT_EQ(tmp.isOn(0, MorvaTmp_c::kLoadPageTitle), row.loadTitle);
        for (int button = MorvaTmp_c::kSetupVisible; button <= MorvaTmp_c::kSoundSelectorVisible; ++button)
            EXPECT_EQ(tmp.isOn(0, button), button - 1 == row.page) << button;
    }
    // The file-page command returns to page 0. kCmdShowPageButton with -1 lands on page 2, the
    // bank browser's page.
    synth->execCommand(kCmdFilePage, 0, 0, nullptr);
    EXPECT_EQ(tmp.getValue(0, MorvaTmp_c::kEditPage), 0);
    synth->execCommand(kCmdShowPageButton, -1, 0, nullptr);
    EXPECT_EQ(tmp.getValue(0, MorvaTmp_c::kEditPage), 2);
}

TEST_F(MorvaTest, MatrixRowsLeadingToAPitchShowItsRange)
{
    MorvaGlo_c& globals = synth->getEngine().globals;
    struct Row {
        const char* what;
        std::vector<int> destinations; // of rows 1, 2, ...
        int range;
    };
    // A pitch destination gives a range of 48, and cutoff or no destination gives 0. kDestDepth1 +
    // n aims a row at the depth of row n + 1, and the range follows that row to its own
    // destination. Rows aiming at each other's depth give 0.
    const Row rows[] = {
        {"osc 1 pitch", {kDestOsc1Pitch}, 48},
        {"main pitch", {kDestMainPitch}, 48},
        {"cutoff", {kDestCutoff}, 0},
        {"none", {kDestNone}, 0},
        {"depth of a pitch row", {kDestDepth1 + 1, kDestOsc2Pitch}, 48},
        {"depth of a cutoff row", {kDestDepth1 + 1, kDestCutoff}, 0},
        {"a depth loop", {kDestDepth1 + 1, kDestDepth1}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every used row is written, the unlisted ones as kDestNone, so the destinations of the
        // previous row never leak into the next case.
        for (int r = 0; r < MorvaTone_c::kMatrixRowsUsed; ++r) {
            const int dest = r < static_cast<int>(row.destinations.size()) ? row.destinations[r] : kDestNone;
            globals.setValue(0, MorvaGlo_c::kModDest + r, dest);
        }
        EXPECT_EQ(synth->getMatrixPitchRange(0), row.range);
    }
    // A row index one past the used rows yields 0.
    EXPECT_EQ(synth->getMatrixPitchRange(MorvaTone_c::kMatrixRowsUsed), 0);
}

TEST_F(MorvaTest, WaveStepsMoveTheMenusWave)
{
    MorvaEngine_c& engine = synth->getEngine();
    struct Row {
        int code;
        int binding;
        int waveSet;
        int para;
        int step;
    };
    // Bindings 0 and 1 step wave 1 of wave sets 0 and 1 up by one. Bindings 2 and 3 step wave 2 of
    // the same sets down by one. Each command must report that it was handled.
    const Row rows[] = {{kCmdWaveStepUp, 0, 0, WaveROM3C_c::kWave1, 1},
                        {kCmdWaveStepUp, 1, 1, WaveROM3C_c::kWave1, 1},
                        {kCmdWaveStepDown, 2, 0, WaveROM3C_c::kWave2, -1},
                        {kCmdWaveStepDown, 3, 1, WaveROM3C_c::kWave2, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.binding);
        const int before = engine.waveSets[row.waveSet].getValue(0, row.para);
        EXPECT_TRUE(synth->execCommand(row.code, row.binding, 0, nullptr));
        EXPECT_EQ(engine.waveSets[row.waveSet].getValue(0, row.para), before + row.step);
    }
}

TEST_F(MorvaTest, VariationTouchesOnlyItsList)
{
    std::vector<float> before;
    for (int i = 0; i < Morva_c::kBindings; ++i)
        before.push_back(synth->getEditParameter(i));
    // A fixed seed makes the variation repeatable from run to run.
    morvaSrand(12345);
    synth->execCommand(kCmdVariation, -1, 0, nullptr);
    // The only parameters the variation may move; the list is searched, so its order does not
    // matter.
    const int varied[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22,
                          23, 24, 25, 26, 29, 32, 38, 27, 30, 33, 39, 28, 31, 34, 40, 41, 42, 43, 44, 66, 67};
    int changed = 0;
    // Only the visible parameters are checked, although all bindings were recorded. Unlisted ones
    // must keep their value, and at least 10 listed ones must change.
    for (int i = 0; i < Morva_c::kVisibleParameters; ++i) {
        const bool listed = std::find(std::begin(varied), std::end(varied), i) != std::end(varied);
        const bool moved = synth->getEditParameter(i) != before[static_cast<std::size_t>(i)];
        if (listed)
            changed += moved ? 1 : 0;
        else
            EXPECT_FALSE(moved) << i;
    }
    EXPECT_GE(changed, 10);
}
