// The engine as a whole: MIDI in, stereo out through voices, chorus and
// limiter, as the plug-in wires them.
#include "engine/support/FilterSets.h"
#include "engine/support/QuadSets.h"
#include "engine/voice/EngineFixture.h"

#include "foundation/Random.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using enginetest::EngineFixture;
using enginetest::StereoSignal;

double keyHz(int key)
{
    return 440.0 * std::exp2((key - 69) / 12.0);
}

void expectClean(const StereoSignal& s)
{
    for (const std::vector<float>* side : {&s.left, &s.right}) {
        const measure::BadSamples bad = measure::badSamples(*side);
        EXPECT_EQ(bad.nans, 0u);
        EXPECT_EQ(bad.infinities, 0u);
        EXPECT_EQ(bad.denormals, 0u);
    }
}

// Frequency of one held key, played alone with sine waves.
double playedHz(float rate, int key)
{
    EngineFixture e(rate);
    e.plainSine();
    e.midi(0, 0x90, key, 100);
    const StereoSignal s = e.render(static_cast<int>(rate));
    return measure::zeroCrossingFrequency(s.left, rate, static_cast<std::size_t>(rate / 4));
}

constexpr int kChordKeys[16] = {36, 39, 42, 45, 48, 51, 54, 57, 60, 63, 66, 69, 72, 75, 78, 81};

TEST(EngineRender, SixteenNoteChordIsCleanAndHoldsItsFundamentals)
{
    constexpr float kRate = 44100.0f;
    EngineFixture e(kRate);
    e.plainSine();
    e.setGlobal(MorvaGlo_c::kMainVol, -90); // -18 dB: 16 sines stay below the limiter's threshold
    for (int key : kChordKeys)
        e.midi(0, 0x90, key, 100);
    const StereoSignal s = e.render(static_cast<int>(kRate));
    expectClean(s);
    EXPECT_EQ(e.slots().getSoundingCount(), 16);
    // One note alone gives the level every fundamental should have.
    EngineFixture single(kRate);
    single.plainSine();
    single.setGlobal(MorvaGlo_c::kMainVol, -90);
    single.midi(0, 0x90, 60, 100);
    const StereoSignal one = single.render(static_cast<int>(kRate));
    const double reference = measure::amplitudeAt(one.left, keyHz(60), kRate, 22050);
    ASSERT_GT(reference, 0.01);
    for (int key : kChordKeys) {
        SCOPED_TRACE(key);
        const double hz = keyHz(key);
        EXPECT_NEAR(measure::toDb(measure::amplitudeAt(s.left, hz, kRate, 22050) / reference), 0.0, 1.0);
        // Halfway to the next key of the chord there is (next to) nothing.
        EXPECT_LT(measure::amplitudeAt(s.left, hz * std::exp2(1.5 / 12.0), kRate, 4410), reference * 0.01);
    }
}

TEST(EngineRender, LoudChordAndReleaseTailsStayClean)
{
    // The default patch (saw and square), full velocity: the limiter works;
    // then every note is released and the tails run out.
    EngineFixture e;
    e.setGlobal(MorvaGlo_c::kSpread, 1000);
    for (int key : kChordKeys)
        e.midi(0, 0x90, key, 127);
    StereoSignal s = e.render(22050);
    for (int key : kChordKeys)
        e.midi(0, 0x80, key, 0);
    const StereoSignal tail = e.render(88200);
    s.left.insert(s.left.end(), tail.left.begin(), tail.left.end());
    s.right.insert(s.right.end(), tail.right.begin(), tail.right.end());
    expectClean(s);
    EXPECT_LT(measure::peak(s.left), 2.0);
    EXPECT_GT(measure::rms(s.left, 0, 22050), 0.1);
    EXPECT_EQ(e.slots().getSoundingCount(), 0);
    EXPECT_LT(measure::peak(tail.left, 44100), 1e-3);
}

TEST(EngineRender, KeysPlayInTune)
{
    struct Row {
        float rate;
        int key;
    };
    const Row rows[] = {{44100.0f, 60}, {44100.0f, 72}, {44100.0f, 69}, {96000.0f, 69}, {48000.0f, 33}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.rate << " " << r.key);
        EXPECT_NEAR(playedHz(r.rate, r.key) / keyHz(r.key), 1.0, 1e-4);
    }
    EXPECT_NEAR(playedHz(44100.0f, 72) / playedHz(44100.0f, 60), 2.0, 2.0 * 0.005);
    EXPECT_NEAR(playedHz(96000.0f, 69) / playedHz(44100.0f, 69), 1.0, 1e-4);
}

TEST(EngineRender, TuningTableAndGlobalTuning)
{
    struct Row {
        float a4;   // the tuning table's A above middle C
        double glo; // "Glo Tune" in Hz
        int key;
    };
    const Row rows[] = {{440.0f, 442.0, 69}, {432.0f, 440.0, 69}, {432.0f, 440.0, 57}, {440.0f, 415.3, 81}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.a4 << " " << r.glo << " " << r.key);
        enginetest::EqualTuning tuning(r.a4);
        EngineFixture e(44100.0f, &tuning);
        e.tuneOffset = static_cast<float>(std::log2(r.glo / 440.0) / 4.0);
        e.plainSine();
        e.midi(0, 0x90, r.key, 100);
        const StereoSignal s = e.render(44100);
        const double expected = r.a4 * std::exp2((r.key - 69) / 12.0) * r.glo / 440.0;
        EXPECT_NEAR(measure::zeroCrossingFrequency(s.left, 44100.0, 11025) / expected, 1.0, 1e-4);
    }
}

TEST(EngineRender, RenderingAllocatesNothing)
{
    EngineFixture e;
    std::vector<float> left(4096);
    std::vector<float> right(4096);
    e.midi(0, 0x90, 60, 100);
    e.renderBlock(left.data(), right.data(), 512);
    AllocationCounter counter;
    // Chords, steals, bends, controllers, pressure and releases, blocks of
    // odd sizes.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i)
            e.midi(i * 3, 0x90, 40 + i * 2 + round, 90);
        e.midi(10, 0xE0, 0, 0x60);
        e.midi(20, 0xB0, 1, 100);
        e.midi(30, 0xD0, 80, 0);
        e.renderBlock(left.data(), right.data(), 1000);
        for (int i = 0; i < 20; ++i)
            e.midi(i, 0x80, 40 + i * 2 + round, 0);
        e.renderBlock(left.data(), right.data(), 333);
        e.renderBlock(left.data(), right.data(), 4096);
    }
    EXPECT_EQ(counter.count(), 0u);
}

using EngineRenderSets = enginetest::FilterSetTest;

TEST_P(EngineRenderSets, WorkSharedByTheVoicesRendersWhatEachVoiceRendersAlone)
{
    // Once with each instruction set of the filter group kernels, and within
    // it with each set of the oscillator quads.
    const enginetest::ScopedFilterSet set(GetParam());
    // The voices' filters run in groups once every voice has rendered its
    // piece, the program values of a piece are read once for all voices,
    // and an oscillator's spread copies run side by side; each voice running
    // its own filter, reading its own values and rendering its copies one
    // after another (plain rendering) must give the same bits. Chords of 16,
    // steals beyond a voice limit of 8, notes ending inside a piece, the
    // filter type, detune, volume, oscillator balance and resonance changed
    // while notes sound, noise as filter FM, the ring modulator with routes
    // that move destinations every control step, spread copies under moving
    // pitch and symmetry, blocks of odd sizes and of whole, half and quarter
    // pieces.
    auto play = [](int patch, bool plain) {
        morvaSrand(1); // the noise jumps through its table by random steps
        EngineFixture e;
        for (int v = 0; v < MorvaEngine_c::kVoices; ++v) {
            e.voice(v).setPlainRender(plain);
            for (int i = 0; i < 2; ++i)
                e.voice(v).oscillator(i).setCopiesOneByOne(plain);
        }
        e.setModule(MorvaTone_c::kAmpEnv, EnvADSFR_c::kRTime, 15);
        e.setModule(MorvaTone_c::kFilter, FilterSV3_c::kResonance, 80);
        e.setModule(MorvaTone_c::kDist, DistSimp2_c::kIntense, 40);
        if (patch == 1) {
            e.setGlobal(MorvaGlo_c::kFilterFmSource, 2);
            e.setGlobal(MorvaGlo_c::kFilterFmDepth, 50);
            e.setGlobal(MorvaGlo_c::kFilType, 2); // LP2+
        }
        if (patch == 2) {
            e.setGlobal(MorvaGlo_c::kRingModOol, 1);
            e.setMatrixRow(1, MorvaTone_c::kSrcLfo1, 0.3f, MorvaTone_c::kDstOsc1Pitch);
            e.setMatrixRow(2, MorvaTone_c::kSrcFilEnv, -0.5f, MorvaTone_c::kDstResonance);
            e.setMatrixRow(3, MorvaTone_c::kSrcAmpEnv, 0.4f, MorvaTone_c::kDstLfo1Speed);
            e.setMatrixRow(4, MorvaTone_c::kSrcLfo1, 0.2f, MorvaTone_c::kDstOsc2Amp);
        }
        if (patch == 3) {
            e.setGlobal(MorvaGlo_c::kSpread, 350);
            e.setMatrixRow(1, MorvaTone_c::kSrcLfo1, 0.05f, MorvaTone_c::kDstMainPitch);
            e.setMatrixRow(2, MorvaTone_c::kSrcFilEnv, -0.6f, MorvaTone_c::kDstOsc1Sym);
        }
        StereoSignal out;
        auto append = [&](const StereoSignal& s) {
            out.left.insert(out.left.end(), s.left.begin(), s.left.end());
            out.right.insert(out.right.end(), s.right.begin(), s.right.end());
        };
        // The host block sizes while the chord sounds and after its release.
        constexpr int kBlocks[][2] = {{37, 61}, {37, 61}, {37, 61}, {37, 61}, {64, 16}, {32, 64}};
        for (int round = 0; round < 6; ++round) {
            e.setGlobal(MorvaGlo_c::kVoices, round % 2 == 0 ? MorvaGlo_c::kVoicesAll : 8);
            e.setGlobal(MorvaGlo_c::kFilType, (patch + round) % 5);
            e.setGlobal(MorvaGlo_c::kDetune, 100 * round);
            e.setGlobal(MorvaGlo_c::kOscBal, 20 + 15 * round);
            e.setModule(MorvaTone_c::kFilter, FilterSV3_c::kResonance, 80 - 10 * round);
            e.midi(40, 0xB0, 7, 127 - 20 * round); // volume
            for (int i = 0; i < 16; ++i)
                e.midi(i * 5, 0x90, 36 + 3 * i + round, 60 + 4 * i);
            append(e.render(3000, kBlocks[round][0]));
            for (int i = 0; i < 16; i += 2)
                e.midi(i, 0x80, 36 + 3 * i + round, 0);
            append(e.render(2000, kBlocks[round][1]));
        }
        return out;
    };
    for (const osc::QuadSet quads : enginetest::kQuadSets) {
        const enginetest::ScopedQuadSet chosen(quads);
        if (!chosen.isChosen())
            continue; // not run here: the SSE2 quads are checked alone
        SCOPED_TRACE(enginetest::quadSetName(quads));
        for (int patch : {0, 1, 2, 3}) {
            SCOPED_TRACE(patch);
            const StereoSignal grouped = play(patch, false);
            const StereoSignal plain = play(patch, true);
            ASSERT_EQ(grouped.left, plain.left);
            ASSERT_EQ(grouped.right, plain.right);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, EngineRenderSets, testing::ValuesIn(enginetest::kFilterSets), enginetest::filterSetName);

} // namespace
