#include "engine/generators/OscDigital3.h"

#include "OscReference.h"
#include "engine/generators/WaveROM3C.h"
#include "engine/support/EngineHarness.h"
#include "engine/support/QuadSets.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace enginetest;

constexpr int kSine = 0;
constexpr int kSawtooth = 2;
constexpr int kSquare = 3;

// v(m)^4, the pitch polynomial as the oscillator's pitch stream is defined.
double polynomialRatio(double m)
{
    const double v = ((0.05362607007876781 * m + 0.2480732860777168) * m + 0.695218770961068) * m + 1.0;
    return v * v * v * v;
}

// One oscillator on its own wave source, bound as the product binds it (no
// tuning table: every note-on plays 440 Hz), with constant control streams.
class OscRig {
public:
    explicit OscRig(float rate, int wave = kSine, const TuningTable_i* tuning = nullptr, int busFrames = kBlockFrames)
        : out(1, busFrames)
    {
        source.bind(&host, nullptr);
        source.defineParas(sourceSet, 1);
        source.setValue(0, WaveROM3C_c::kWave1, wave);
        source.setValue(0, WaveROM3C_c::kBalance, 0); // wave 1 alone
        source.buildNoteTables();
        source.setSampleRate(rate);

        if (tuning != nullptr)
            osc.bind(&host, tuning);
        else
            osc.bindGenerator(&host);
        osc.defineParas(oscSet, 1);
        osc.setWaveSource(&source);
        osc.setStreams(amp.data(), pitch.data(), sym.data(), ControlStream::kTicks);
        osc.setOutputs(&out, 0);
        osc.setSampleRate(rate);
    }

    void noteOn(int key = 60, bool takenOver = false, int instance = 0)
    {
        osc.noteOn(instance, Note_c(key, 100), takenOver);
    }

    std::vector<float> play(int frames, float spread = 0.0f)
    {
        return renderMono(out, frames, [&](int n) {
            if (spread > 0.0f)
                osc.renderDetuned(n, spread);
            else
                osc.render(n);
        });
    }

    FakeModuleHost host;
    ParaSet_c* sourceSet = nullptr;
    ParaSet_c* oscSet = nullptr;
    WaveROM3C_c source;
    OscDigital3_c osc;
    ControlStream amp{1.0f}, pitch{0.0f}, sym{1.0f};
    TestBus out;
};

TEST(OscDigital3, PitchStreamZeroPlays440Hz)
{
    for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        OscRig rig(rate);
        ASSERT_TRUE(rig.osc.isReady());
        rig.noteOn(72); // the key reaches the oscillator only through the pitch stream
        const std::vector<float> s = rig.play(static_cast<int>(rate));
        EXPECT_NEAR(measure::zeroCrossingFrequency(s, rate, 100), 440.0, 0.01);
        EXPECT_NEAR(measure::peak(s), 1.0, 0.01);
    }
}

TEST(OscDigital3, PitchFollowsThePolynomial)
{
    const float rate = 44100.0f;
    const float pitches[] = {-0.5f, -0.1f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (float m : pitches) {
        SCOPED_TRACE(m);
        OscRig rig(rate);
        rig.pitch.fill(m);
        rig.noteOn();
        const std::vector<float> s = rig.play(44100);
        const double expected = 440.0 * polynomialRatio(m);
        EXPECT_NEAR(measure::zeroCrossingFrequency(s, rate, 100), expected, 2e-6 * expected + 0.005);
    }
    EXPECT_NEAR(polynomialRatio(1.0), 15.9, 0.05); // "about 15.9 times the base"
}

TEST(OscDigital3, MovingStreamsFollowTheStraightTickSetUp)
{
    // Pitch, symmetry and amplitude hold for a few ticks and then move (the
    // oscillator keeps the last tick's increment, zone and warp while their
    // inputs stay, and renders a run of equal ticks as one span); every tick
    // set up from scratch as the reference, one copy and the spread copies.
    // hold 1: every tick moves; 8: whole pieces alike; 15: pieces alike, or
    // changing anywhere, the last tick too.
    for (const auto& [spread, hold] :
         {std::pair{0.0f, 1}, std::pair{0.8f, 1}, std::pair{0.0f, 8}, std::pair{0.8f, 15}}) {
        SCOPED_TRACE(testing::Message() << "spread " << spread << " hold " << hold);
        const float rate = 44100.0f;
        OscRig rig(rate, kSawtooth);
        rig.noteOn();
        const WaveROM3_c::Mix* mix = rig.source.getMix(0);
        ASSERT_NE(mix, nullptr);
        osc::ZoneFinder zones;
        zones.setSampleRate(rate);
        const float pulseOffset = 2.0f * 0.5f - 0.95f; // "PW" 0.50
        const int copies = spread > 0.0f ? rig.osc.getSubVoiceCount() : 1;
        std::vector<double> phases(copies, rig.osc.getPhase(0));
        std::vector<float> want;
        int block = 0;
        const std::vector<float> got = renderMono(rig.out, 64 * 60, [&](int n) {
            for (int t = 0; t < ControlStream::kTicks; ++t) {
                const int g = block * 8 + t;
                const int h = g / hold;
                rig.pitch.values[t] = -0.4f + 0.09f * static_cast<float>((h / 3) % 13);
                rig.sym.values[t] = 0.5f * static_cast<float>((h / 5) % 4); // 1.0 plays unwarped
                rig.amp.values[t] = 0.5f + 0.1f * static_cast<float>(h % 3);
            }
            if (spread > 0.0f)
                rig.osc.renderDetuned(n, spread);
            else
                rig.osc.render(n);
            std::vector<float> out(static_cast<std::size_t>(n));
            for (int c = 0; c < copies; ++c) {
                const float base = rig.osc.getBaseIncrement() * rig.osc.detuneFactor(c, spread);
                for (int f = 0, t = 0; f < n; f += 8, ++t) {
                    osc::Tick tick;
                    tick.amp = rig.amp.values[t];
                    tick.inc = osc::tickIncrement(rig.pitch.values[t], base, mix->factor);
                    tick.table = mix->zoneTable(zones.zoneFor(tick.inc));
                    osc::setWarp(tick, rig.sym.values[t], pulseOffset);
                    phases[c] = osctest::plainSpan(phases[c], tick, out.data() + f, std::min(8, n - f));
                }
            }
            want.insert(want.end(), out.begin(), out.end());
            ++block;
        });
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 2e-6f) << i;
    }
}

TEST(OscDigital3, AlikePiecesFollowEveryInputThatMoves)
{
    // One copy whose streams hold for several pieces keeps the span set-up
    // of the last piece; each input it was made from moves in turn, between
    // pieces and within one, and the render must follow as the generator's
    // own loop (tick by tick, nothing kept) has it, bit for bit: short and
    // whole pieces, of a tick or less, of whole quads or not, and pieces
    // that ask for more frames than the output has left, each set of the
    // oscillator quads.
    struct Move {
        const char* input;
        void (*apply)(OscRig&);
    };
    const Move moves[] = {
        {"pitch", [](OscRig& r) { r.pitch.fill(0.3f); }},
        {"symmetry", [](OscRig& r) { r.sym.fill(0.4f); }},
        {"amplitude", [](OscRig& r) { r.amp.fill(0.25f); }},
        {"wave", [](OscRig& r) { r.source.setValue(0, WaveROM3C_c::kWave1, kSquare); }},
        {"range", [](OscRig& r) { r.source.setValue(0, WaveROM3C_c::kRange1, -1); }},
        // Four new mixes in a row: the last is built in the kept mix's buffer.
        {"wave four times",
         [](OscRig& r) {
             for (const int wave : {kSine, kSawtooth, kSine, kSawtooth})
                 r.source.setValue(0, WaveROM3C_c::kWave1, wave);
         }},
        {"range four times",
         [](OscRig& r) {
             for (const int range : {0, 1, 2, -2})
                 r.source.setValue(0, WaveROM3C_c::kRange1, range);
         }},
        {"note frequency",
         [](OscRig& r) {
             r.osc.setNoteFrequency(523.25f);
             r.noteOn(72, true);
         }},
        {"pulse width",
         [](OscRig& r) {
             r.osc.setValue(0, OscDigital3_c::kPW, 30);
             r.noteOn(67, true);
         }},
        {"sample rate", [](OscRig& r) { r.osc.setSampleRate(96000.0f); }},
        {"amplitude within each piece", [](OscRig& r) { std::fill(r.amp.values + 1, std::end(r.amp.values), 0.5f); }},
        {"amplitude back", [](OscRig& r) { r.amp.fill(0.25f); }},
        {"symmetry within each piece", [](OscRig& r) { std::fill(r.sym.values + 3, std::end(r.sym.values), 0.9f); }},
        {"symmetry back", [](OscRig& r) { r.sym.fill(0.4f); }},
        {"pitch within each piece", [](OscRig& r) { std::fill(r.pitch.values + 1, std::end(r.pitch.values), -0.2f); }},
        {"pitch back", [](OscRig& r) { r.pitch.fill(0.0f); }},
        {"amplitude from the fifth tick",
         [](OscRig& r) { std::fill(r.amp.values + 4, std::end(r.amp.values), 0.75f); }},
        {"amplitude back again", [](OscRig& r) { r.amp.fill(0.25f); }},
        {"symmetry in the eighth tick", [](OscRig& r) { r.sym.values[7] = 0.6f; }},
        // Five octaves above 523 Hz at 96 kHz, about 180 table samples a
        // frame: past the wrapping kernel's reach.
        {"ranges and pitch up",
         [](OscRig& r) {
             r.source.setValue(0, WaveROM3C_c::kRange1, 1);
             r.source.setValue(0, WaveROM3C_c::kRange2, 1);
             r.pitch.fill(1.0f);
         }},
        {"pitch down again", [](OscRig& r) { r.pitch.fill(0.0f); }},
        {"output taken away", [](OscRig& r) { r.osc.setOutputs(nullptr, 0); }},
        {"output given back", [](OscRig& r) { r.osc.setOutputs(&r.out, 0); }},
        // Other zones in the pieces' later ticks, then the kept span again.
        {"pitch down within each piece",
         [](OscRig& r) { std::fill(r.pitch.values + 1, std::end(r.pitch.values), -0.2f); }},
        {"pitch back to the kept one", [](OscRig& r) { r.pitch.fill(0.0f); }},
        {"spread, pitch down within each piece",
         [](OscRig& r) {
             r.osc.setStoredSpread(0.5f);
             std::fill(r.pitch.values + 1, std::end(r.pitch.values), -0.2f);
         }},
        {"no spread, the kept pitch",
         [](OscRig& r) {
             r.osc.setStoredSpread(0.0f);
             r.pitch.fill(0.0f);
         }},
        {"pitch down within each piece once more",
         [](OscRig& r) { std::fill(r.pitch.values + 1, std::end(r.pitch.values), -0.2f); }},
        // Any bits at all in the amplitude after other ticks, here a NaN's.
        {"the kept pitch, no number in the first tick's amplitude",
         [](OscRig& r) {
             r.pitch.fill(0.0f);
             r.amp.values[0] = std::numeric_limits<float>::quiet_NaN();
         }},
    };
    constexpr int kPiecesPerMove = 6;
    for (const osc::QuadSet quads : kQuadSets) {
        const ScopedQuadSet chosen(quads);
        if (!chosen.isChosen())
            continue;
        struct Pieces {
            int frames, asked, busFrames;
        };
        for (const Pieces pieces : {Pieces{16, 16, 64}, Pieces{37, 37, 64}, Pieces{64, 64, 64}, Pieces{8, 8, 64},
                                    Pieces{12, 12, 64}, Pieces{20, 20, 64}, Pieces{32, 48, 40}}) {
            const int pieceFrames = pieces.frames;
            SCOPED_TRACE(testing::Message()
                         << quadSetName(quads) << ", pieces of " << pieceFrames << " asking " << pieces.asked);
            OscRig kept(44100.0f, kSawtooth, nullptr, pieces.busFrames),
                plain(44100.0f, kSawtooth, nullptr, pieces.busFrames);
            plain.osc.setCopiesOneByOne(true);
            std::vector<float> got, want;
            std::vector<int> gotZones, wantZones; // sub-voice 0's after each piece
            for (OscRig* rig : {&kept, &plain}) {
                rig->noteOn();
                int piece = 0;
                std::vector<int>& zones = rig == &kept ? gotZones : wantZones;
                (rig == &kept ? got : want) = renderMono(
                    rig->out, pieceFrames * kPiecesPerMove * (std::size(moves) + 1),
                    [&](int n) {
                        if (piece > 0 && piece % kPiecesPerMove == 0)
                            moves[piece / kPiecesPerMove - 1].apply(*rig);
                        rig->osc.render(n + pieces.asked - pieceFrames);
                        zones.push_back(rig->osc.getZone(0));
                        ++piece;
                    },
                    pieceFrames);
            }
            const auto movedLast = [&](std::size_t frame) {
                const std::size_t stage = frame / static_cast<std::size_t>(pieceFrames * kPiecesPerMove);
                return stage == 0 ? "nothing" : moves[stage - 1].input;
            };
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
                    << "moved last: " << movedLast(i) << ", frame " << i;
            EXPECT_EQ(kept.osc.getPhase(0), plain.osc.getPhase(0));
            EXPECT_EQ(gotZones, wantZones);
        }
    }
}

TEST(OscDigital3, DetuneOffsetOfTenGivesFortyCents)
{
    OscRig rig(44100.0f);
    rig.pitch.fill(10.0f / 1200.0f);
    rig.noteOn();
    const double hz = measure::zeroCrossingFrequency(rig.play(44100), 44100.0, 100);
    EXPECT_NEAR(1200.0 * std::log2(hz / 440.0), 40.0, 0.2);
}

TEST(OscDigital3, SineHasNoHarmonicDistortion)
{
    for (float m : {0.0f, 0.5f}) {
        SCOPED_TRACE(m);
        OscRig rig(44100.0f);
        rig.pitch.fill(m);
        rig.noteOn();
        const std::vector<float> s = rig.play(44100);
        const double f = 440.0 * polynomialRatio(m);
        const double fundamental = measure::amplitudeAt(s, f, 44100.0);
        double sum = 0.0;
        for (int h = 2; h * f < 20000.0; ++h)
            sum += std::pow(measure::amplitudeAt(s, h * f, 44100.0), 2.0);
        EXPECT_LT(measure::toDb(std::sqrt(sum) / fundamental), -90.0);
    }
}

// Partials of the played note only: every component more than a few bins
// from a harmonic of the fundamental stays 70 dB below it, for a sawtooth at
// every note from 24 to 108.
TEST(OscDigital3, SawtoothDoesNotAlias)
{
    constexpr std::size_t kSize = 32768;
    for (float rate : {44100.0f, 96000.0f}) {
        OscRig rig(rate, kSawtooth);
        for (int note = 24; note <= 108; ++note) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, note " << note);
            const float m = static_cast<float>(note - 69) / 48.0f;
            rig.pitch.fill(m);
            rig.noteOn();
            const double f = 440.0 * polynomialRatio(m);
            const std::vector<float> s = rig.play(static_cast<int>(kSize) + 2048);
            const std::vector<double> bins = measure::spectrum(s, kSize, 2048);
            const double binHz = rate / static_cast<double>(kSize);
            const double fundamental = *std::max_element(bins.begin() + static_cast<long>(f / binHz) - 3,
                                                         bins.begin() + static_cast<long>(f / binHz) + 4);
            double worst = 0.0;
            for (std::size_t k = 8; k < bins.size(); ++k) {
                const double hz = static_cast<double>(k) * binHz;
                const double nearest = std::max(1.0, std::round(hz / f)) * f;
                if (std::fabs(hz - nearest) <= 6.0 * binHz)
                    continue;
                worst = std::max(worst, bins[k]);
            }
            ASSERT_LT(measure::toDb(worst / fundamental), -70.0);
        }
    }
}

// The top of the keyboard, and pitches bent above it, at the usual rates:
// the frequency played chooses a zone that holds no partial above 0.475 fs
// there, so nothing folds back from above half the sample rate and no line
// off the note's harmonics comes near its strongest one (what remains lies
// at the spectrum's own floor, about -90 dB). A sawtooth, a wave without a
// fundamental and one with its energy high up.
TEST(OscDigital3, TopKeysStayBandLimited)
{
    constexpr std::size_t kSize = 8192;
    constexpr int kOrgan3 = 8, kSpectra4 = 29;
    EqualTuning tuning;
    for (float rate : {44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
        for (int wave : {kSawtooth, kOrgan3, kSpectra4}) {
            OscRig rig(rate, wave, &tuning);
            for (int key = 100; key <= 127; ++key) {
                // Bent up by 0, 2 and 7 semitones on the pitch stream.
                for (float m : {0.0f, 2.0f / 48.0f, 7.0f / 48.0f}) {
                    const double f = 440.0 * std::exp2((key - 69) / 12.0) * polynomialRatio(m);
                    if (f > 0.475 * rate)
                        continue; // not even the fundamental fits
                    SCOPED_TRACE(testing::Message() << rate << " Hz, wave " << wave << ", key " << key << " + "
                                                    << m * 48.0f << " semitones");
                    rig.pitch.fill(m);
                    rig.noteOn(key);
                    const std::vector<float> s = rig.play(static_cast<int>(kSize));
                    const measure::ToneLines lines = measure::toneLines(measure::spectrum(s, kSize), f, rate, 6);
                    if (lines.strongestHarmonic == 0.0)
                        continue; // nothing of the wave fits: silence
                    ASSERT_LT(measure::toDb(lines.strongestStray / lines.strongestHarmonic), -80.0)
                        << "a line at " << lines.strayHz << " Hz";
                }
            }
        }
    }
}

TEST(OscDigital3, SpreadAddsDetunedCopiesAtFullAmplitude)
{
    const float spread = 100.0f;
    struct Case {
        int voices;
        std::vector<double> factors;
    };
    const Case cases[] = {
        {3, {1.0, 1.0 + 0.0011 * spread, 1.0 - 0.00117 * spread}},
        {5, {1.0, 1.0 + 0.0011 * spread, 1.0 - 0.00117 * spread, 1.0 - 0.00056 * spread, 1.0 + 0.0006 * spread}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voices);
        OscRig rig(44100.0f);
        rig.osc.setSubVoiceCount(c.voices);
        rig.noteOn();
        const std::vector<float> s = rig.play(88200, spread);
        for (double factor : c.factors)
            EXPECT_NEAR(measure::amplitudeAt(s, 440.0 * factor, 44100.0), 1.0, 0.02) << factor;
        EXPECT_LT(measure::amplitudeAt(s, 440.0 * (1.0 + 0.0012 * spread), 44100.0), 0.01);
    }
}

TEST(OscDigital3, NoteOnSetsPhasesUnlessTakenOver)
{
    OscRig rig(44100.0f);
    rig.noteOn();
    EXPECT_EQ(rig.osc.getPhase(0), 0.0);
    rig.play(1000);
    const double running = rig.osc.getPhase(0);
    ASSERT_NE(running, 0.0);
    rig.noteOn(64, true);
    EXPECT_EQ(rig.osc.getPhase(0), running); // a taken-over voice keeps its phase

    rig.osc.setValue(0, OscDigital3_c::kPhase, 75);
    rig.noteOn(64, false);
    EXPECT_FLOAT_EQ(static_cast<float>(rig.osc.getPhase(0)), 0.75f); // a position in table samples

    rig.osc.setBool(0, OscDigital3_c::kFreeRun, true);
    for (int i = 0; i < 20; ++i) {
        rig.noteOn(64, false);
        const double p = rig.osc.getPhase(0);
        EXPECT_EQ(p, std::floor(p));
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1023.0);
    }
}

TEST(OscDigital3, PulseWidthWarpsTheCycle)
{
    // PW 0.50 with symmetry 0: w = 0.05, the first 25.6 table samples of
    // phase play the first half of the sine, so it spends 1/40 of the cycle
    // above zero.
    OscRig rig(44100.0f);
    rig.sym.fill(0.0f);
    rig.noteOn();
    const std::vector<float> s = rig.play(44100);
    const auto positive = std::count_if(s.begin(), s.end(), [](float x) { return x > 0.0f; });
    EXPECT_NEAR(static_cast<double>(positive) / static_cast<double>(s.size()), 0.025, 0.003);
    EXPECT_NEAR(measure::zeroCrossingFrequency(s, 44100.0, 100), 440.0, 0.05);
}

TEST(OscDigital3, TuningTableGivesThePlayedNote)
{
    EqualTuning tuning;
    struct Case {
        int key;
        bool track;
        int octave;
        int semitone;
        int cent;
        double hz;
    };
    const Case cases[] = {
        {69, true, 0, 0, 0, 440.0},
        {69, true, 1, -2, 0, 440.0 * std::exp2(10.0 / 12.0)},
        {69, true, 0, 0, 50, 440.0 * std::exp2(0.5 / 12.0)},
        {69, false, 0, 0, 0, 440.0 * std::exp2((24.0 - 69.0) / 12.0)}, // Track Off: note 24
        {100, false, 2, 3, 0, 440.0 * std::exp2((24.0 + 27.0 - 69.0) / 12.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " track " << c.track);
        OscRig rig(44100.0f, kSine, &tuning);
        rig.osc.setBool(0, OscDigital3_c::kTrack, c.track);
        rig.osc.setValue(0, OscDigital3_c::kOctave, c.octave);
        rig.osc.setValue(0, OscDigital3_c::kSemitone, c.semitone);
        rig.osc.setValue(0, OscDigital3_c::kCent, c.cent);
        rig.noteOn(c.key);
        EXPECT_NEAR(rig.osc.getBaseIncrement() * 44100.0 / 1024.0, c.hz, c.hz * 1e-5);
    }
}

TEST(OscDigital3, MissingSourceRowOrOutputRendersNothing)
{
    OscRig rig(44100.0f);
    rig.noteOn(60, false, 1); // instance 1: the wave source holds one source
    std::vector<float> s = rig.play(512);
    EXPECT_EQ(measure::peak(s), 0.0);

    OscRig unbound(44100.0f);
    unbound.osc.setOutputs(nullptr, 0);
    unbound.noteOn();
    EXPECT_FALSE(unbound.osc.renderWave(64, 0));
    EXPECT_FALSE(unbound.osc.isRendering());
    for (const int frames : {16, 64}) {
        unbound.osc.setRendering(true);
        EXPECT_FALSE(unbound.osc.render(frames));
        EXPECT_FALSE(unbound.osc.isRendering());
    }
}

TEST(OscDigital3, InputVariantsMultiplyAndModulate)
{
    OscRig rig(44100.0f);
    TestBus in(1);
    rig.osc.setInput(&in);
    rig.noteOn();
    const std::vector<float> half(64, 0.5f);

    rig.osc.setRenderMode(Generator_c::kModeTimesInput);
    const std::vector<float> ring = renderMono(rig.out, 44100, [&](int n) {
        in.beginBlock(n);
        in.writeMono(half.data(), n);
        rig.osc.render(n);
    });
    EXPECT_NEAR(measure::peak(ring), 0.5, 0.01);

    // FM by an input of 0.5: half the increment, 220 Hz.
    rig.osc.setRenderMode(Generator_c::kModeFmByInput);
    const std::vector<float> fm = renderMono(rig.out, 44100, [&](int n) {
        in.beginBlock(n);
        in.writeMono(half.data(), n);
        rig.osc.render(n);
    });
    EXPECT_NEAR(measure::zeroCrossingFrequency(fm, 44100.0, 100), 220.0, 0.01);

    rig.osc.setRenderMode(7); // unknown modes render nothing
    EXPECT_EQ(measure::peak(rig.play(256)), 0.0);
}

TEST(OscDigital3, RenderingAllocatesNothing)
{
    OscRig rig(44100.0f, kSawtooth);
    rig.noteOn();
    rig.play(64);
    AllocationCounter counter;
    for (int block = 0; block < 100; ++block) {
        rig.out.beginBlock(64);
        rig.osc.renderDetuned(64, 0.5f);
    }
    EXPECT_EQ(counter.count(), 0u);
}

// The spread copies from their rules, one copy after another over a block:
// copy j plays the base increment times 1 + d_j x spread (d = 0, 0.0011,
// -0.00117, -0.00056, 0.0006); per tick of 8 frames its increment is
// v(m)^4 x B x k for the tick's pitch m clamped into -1..1.0022775 (the
// stream reaches four octaves up, where v^4 = 16), halved while
// above a cycle per frame, and its table that of the lowest zone whose note
// lies at or above the frequency it plays (the top zone above them all); the
// warp and the amplitude are the tick's for every copy; each frame reads as
// the straight loop (plainSpan) has it. Copy j's samples add after copy j-1's.
class PlainCopies {
public:
    PlainCopies(const OscRig& rig, int count) : rig(rig), phases(count, rig.osc.getPhase(0)) {}

    void render(float spread, float* out, int n)
    {
        static constexpr float kDetune[] = {0.0f, 0.0011f, -0.00117f, -0.00056f, 0.0006f};
        const WaveROM3_c::Mix& mix = *rig.source.getMix(0);
        for (std::size_t j = 0; j < phases.size(); ++j) {
            const float base = rig.osc.getBaseIncrement() * (1.0f + kDetune[j] * spread);
            for (int f = 0, t = 0; f < n; f += 8, ++t) {
                osc::Tick tick;
                tick.amp = rig.amp.values[t];
                tick.inc = increment(rig.pitch.values[t], base, mix.factor);
                tick.table = mix.tables + zoneOf(tick.inc) * WaveROM3_c::kReadTableSize;
                const float w = std::clamp(rig.sym.values[t] * 0.95f + kPulseOffset, 0.05f, 1.95f);
                tick.breakpoint = 512.0 * w;
                tick.slopeLow = 1.0 / w;
                tick.slopeHigh = 1.0 / (2.0 - w);
                phases[j] = osctest::plainSpan(phases[j], tick, out + f, std::min(8, n - f));
            }
        }
    }
    double phase(int j) const { return phases[static_cast<std::size_t>(j)]; }

private:
    static constexpr float kPulseOffset = 2.0f * 0.5f - 0.95f; // "PW" 0.50

    static float increment(float pitch, float base, float rangeFactor)
    {
        const double m = std::clamp(pitch, -1.0f, 1.0022775f);
        const double v = ((0.05362607007876781 * m + 0.2480732860777168) * m + 0.695218770961068) * m + 1.0;
        const double fourth = (v * v) * (v * v);
        auto e = static_cast<float>(fourth * base * rangeFactor);
        while (e > 1024.0f)
            e *= 0.5f;
        return e;
    }
    int zoneOf(float inc) const
    {
        const double hz = inc * static_cast<double>(rig.osc.getSampleRate()) / 1024.0;
        int zone = 0;
        while (zone < WaveROM3_c::kZoneCount - 1 && 8.175798915643707 * std::exp2((41 + 3 * zone) / 12.0) < hz)
            ++zone;
        return zone;
    }

    const OscRig& rig;
    std::vector<double> phases;
};

TEST(OscDigital3, SpreadCopiesGiveTheirPlainRenderBitForBit)
{
    // Pitch (up to the top zones), symmetry and amplitude hold for `hold`
    // ticks and move; three and five copies; whole and partial pieces; each
    // set of the oscillator quads.
    struct Case {
        int copies, hold, blockFrames;
        float spread;
    };
    const Case cases[] = {{3, 1, 64, 2.5f}, {3, 8, 61, 0.7f}, {5, 3, 40, 12.0f}, {5, 15, 64, 40.0f}};
    for (const osc::QuadSet quads : kQuadSets) {
        const ScopedQuadSet chosen(quads);
        if (!chosen.isChosen())
            continue; // not run here: the SSE2 quads are checked alone
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << quadSetName(quads) << ", copies " << c.copies << " hold " << c.hold
                                            << " block " << c.blockFrames << " spread " << c.spread);
            OscRig rig(44100.0f, kSawtooth);
            rig.osc.setSubVoiceCount(c.copies);
            rig.noteOn();
            PlainCopies plain(rig, c.copies);
            std::vector<float> want;
            int block = 0;
            const std::vector<float> got = renderMono(
                rig.out, 64 * 80,
                [&](int n) {
                    for (int t = 0; t < ControlStream::kTicks; ++t) {
                        const int h = (block * 8 + t) / c.hold;
                        rig.pitch.values[t] = -0.4f + 0.09f * static_cast<float>((h / 3) % 17);
                        rig.sym.values[t] = 0.5f * static_cast<float>((h / 5) % 4); // 1.0 plays unwarped
                        rig.amp.values[t] = 0.5f + 0.1f * static_cast<float>(h % 3);
                    }
                    rig.osc.renderDetuned(n, c.spread);
                    std::vector<float> out(static_cast<std::size_t>(n));
                    plain.render(c.spread, out.data(), n);
                    want.insert(want.end(), out.begin(), out.end());
                    ++block;
                },
                c.blockFrames);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << "frame " << i;
            for (int j = 0; j < c.copies; ++j)
                EXPECT_EQ(rig.osc.getPhase(j), plain.phase(j)) << "copy " << j;
        }
    }
}

TEST(OscDigital3, CopiesTogetherGiveTheCopyByCopyRenderExactly)
{
    // The detuned copies in one pass against the copies rendered one after
    // another (the generator's own loop over the sub-voices): bit for bit,
    // three and five copies, streams that hold for whole pieces or move
    // every tick, blocks of whole and partial pieces.
    struct Case {
        int copies, hold, blockFrames;
    };
    for (const Case& c : {Case{3, 1, 64}, Case{3, 8, 64}, Case{3, 8, 61}, Case{5, 3, 40}, Case{5, 15, 64}}) {
        SCOPED_TRACE(testing::Message() << "copies " << c.copies << " hold " << c.hold << " block " << c.blockFrames);
        OscRig together(44100.0f, kSawtooth), apart(44100.0f, kSawtooth);
        std::vector<float> got, want;
        for (OscRig* rig : {&together, &apart}) {
            rig->osc.setSubVoiceCount(c.copies);
            rig->noteOn();
            int block = 0;
            const std::vector<float> s = renderMono(
                rig->out, 64 * 50,
                [&](int n) {
                    for (int t = 0; t < ControlStream::kTicks; ++t) {
                        const int h = (block * 8 + t) / c.hold;
                        rig->pitch.values[t] = -0.4f + 0.09f * static_cast<float>((h / 3) % 13);
                        rig->sym.values[t] = 0.5f * static_cast<float>((h / 5) % 4);
                        rig->amp.values[t] = 0.5f + 0.1f * static_cast<float>(h % 3);
                    }
                    if (rig == &together)
                        rig->osc.renderDetuned(n, 2.5f);
                    else
                        rig->osc.Generator_c::renderDetuned(n, 2.5f);
                    ++block;
                },
                c.blockFrames);
            (rig == &together ? got : want) = s;
        }
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << i;
        for (int j = 0; j < c.copies; ++j)
            EXPECT_EQ(together.osc.getPhase(j), apart.osc.getPhase(j)) << j;
    }
}

} // namespace
