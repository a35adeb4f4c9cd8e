// The voice: destination bases, the modulation matrix and its order, detune,
// pitch bend, glide, control steps and the end of a note, played through the
// engine fixture.
#include "engine/voice/MorvaTone.h"

#include "engine/voice/EngineFixture.h"
#include "framework/TuningTable.h"
#include "support/PitchCurve.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using enginetest::EngineFixture;
using enginetest::StereoSignal;
using T = MorvaTone_c;

constexpr float kRate = 44100.0f;

int slotOfKey(EngineFixture& e, int key)
{
    for (int s = 0; s < e.slots().getSlotCount(); ++s)
        if (e.slots().getSlot(s).state != VoiceTable_c::kFree && e.slots().getSlot(s).key == key)
            return s;
    return -1;
}

// Plays a note and renders one block; the voice that plays it.
MorvaTone_c& playOne(EngineFixture& e, int key, int velocity, int frames = 64)
{
    e.midi(0, 0x90, key, velocity);
    e.render(frames);
    const int slot = slotOfKey(e, key);
    EXPECT_GE(slot, 0);
    return e.voice(slot < 0 ? 0 : slot);
}

double cents(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

// A voice module of every voice switched off or on, between host blocks.
void switchModule(EngineFixture& e, int module, bool on)
{
    for (int v = 0; v < MorvaEngine_c::kVoices; ++v) {
        Part_c* part = e.voice(v).getModule(module);
        if (on)
            part->enable();
        else
            part->disable();
    }
}

// ---- Destinations and matrix ----

TEST(VoiceMatrix, EmptyMatrixKeepsEveryBaseValue)
{
    struct Row {
        int balance; // "Osc Bal" 0..100 (0.00..1.00)
        int detune;  // "Detune" tenths of a cent
        int spread;  // "Spread" hundredths
        int mainVol; // "Main Vol." fifths of a dB
        int resonance;
    };
    const Row rows[] = {{50, 0, 0, 0, 0}, {30, 100, 0, -30, 40}, {100, 1000, 500, 90, 100}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.balance);
        EngineFixture e;
        e.setGlobal(MorvaGlo_c::kOscBal, r.balance);
        e.setGlobal(MorvaGlo_c::kDetune, r.detune);
        e.setGlobal(MorvaGlo_c::kSpread, r.spread);
        e.setGlobal(MorvaGlo_c::kMainVol, r.mainVol);
        e.setModule(T::kFilter, FilterSV3_c::kResonance, r.resonance);
        MorvaTone_c& v = playOne(e, 60, 100);
        for (int list = 0; list < Tone_c::kListCount; ++list)
            EXPECT_EQ(v.getList(list)[0].source, nullptr) << list;

        const float b = r.balance * 0.01f;
        const float halve = r.spread * 0.01f > 0.001f ? 0.5f : 1.0f;
        const float detune = r.detune * 0.1f / 1200.0f;
        EXPECT_FLOAT_EQ(v.getDestinationValue(T::kDstOsc1Amp), 0.7f * (1.0f - b) * 0.5f * halve);
        EXPECT_FLOAT_EQ(v.getDestinationValue(T::kDstOsc2Amp), 0.7f * b * 0.5f * halve);
        EXPECT_FLOAT_EQ(v.getDestinationValue(T::kDstOsc1Pitch), detune);
        EXPECT_FLOAT_EQ(v.getDestinationValue(T::kDstOsc2Pitch), -detune);
        EXPECT_EQ(v.getDestinationValue(T::kDstOsc1Sym), 1.0f);
        EXPECT_EQ(v.getDestinationValue(T::kDstOsc2Sym), 1.0f);
        EXPECT_EQ(v.getDestinationValue(T::kDstCutoff), 0.0f);
        EXPECT_FLOAT_EQ(v.getDestinationValue(T::kDstResonance), r.resonance * 0.01f);
        // A level's gain is 2^(1/30) per 0.2 dB step.
        EXPECT_NEAR(v.getDestinationValue(T::kDstMainAmp), std::exp2(r.mainVol / 30.0),
                    1e-5 * std::exp2(r.mainVol / 30.0));
        EXPECT_EQ(v.getDestinationValue(T::kDstMainPitch), 0.0f);
        EXPECT_EQ(v.getDestinationValue(T::kDstLfo1Speed), 0.0f);
        for (int d = 0; d < T::kDepthDestinations; ++d)
            EXPECT_EQ(v.getDestinationValue(T::kDstDepth1 + d), 0.0f) << d;
        const T::Streams& s = v.getStreams();
        for (int t = 0; t < v.getLastSteps(); ++t) {
            // The key is the oscillators' base: the streams carry the detune alone.
            EXPECT_FLOAT_EQ(s.oscPitch[0][t], detune);
            EXPECT_FLOAT_EQ(s.oscPitch[1][t], -detune);
        }
    }
}

TEST(VoiceMatrix, VelocityToOsc1AmplitudeAtFullAmount)
{
    struct Row {
        int velCurve, velocity;
        double value; // the velocity value: 2 v - 1 is the source
    };
    const Row rows[] = {
        {9, 64, 64.0 / 127.0}, {9, 127, 1.0}, {9, 1, 1.0 / 127.0}, {0, 127, 1.0}, {0, 1, std::exp(-6.3)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.velCurve << " " << r.velocity);
        EngineFixture e;
        e.systemSettings[InstrumentHost_i::kSysVelCurve] = r.velCurve;
        e.setMatrixRow(1, T::kSrcVelocity, 1.0f, T::kDstOsc1Amp);
        MorvaTone_c& v = playOne(e, 60, r.velocity);
        EXPECT_NEAR(v.getVelocityValue(), r.value, 1e-6);
        // x (1 + s a) with s = 2 v - 1 and a = 1: twice the velocity value.
        EXPECT_NEAR(v.getDestinationValue(T::kDstOsc1Amp), 0.175 * 2.0 * r.value, 1e-6);
        EXPECT_NEAR(v.getStreams().oscAmp[0][0], 0.175 * 2.0 * r.value, 1e-6);
        EXPECT_FLOAT_EQ(v.getDestinationValue(T::kDstOsc2Amp), 0.175f);
    }
}

TEST(VoiceMatrix, DepthRowActsBeforeTheRowItScales)
{
    // Row 1: Constant -> Main Pitch at 0.1; row 2 (or row 3) raises row 1's amount by 0.25.
    for (int depthRow : {2, 3}) {
        SCOPED_TRACE(depthRow);
        EngineFixture e;
        e.setMatrixRow(1, T::kSrcConstant, 0.1f, T::kDstMainPitch);
        e.setMatrixRow(depthRow, T::kSrcConstant, 0.25f, T::kDstDepth1);
        MorvaTone_c& v = playOne(e, 60, 100);
        EXPECT_NEAR(v.getDestinationValue(T::kDstMainPitch), 0.35, 1e-6);
        e.render(128);
        EXPECT_NEAR(v.getDestinationValue(T::kDstMainPitch), 0.35, 1e-6); // once per pass, not piling up
    }
    // A per-step source: Amp Envelope -> Main Pitch at 0, its depth from velocity at 0.5.
    EngineFixture e;
    e.setMatrixRow(1, T::kSrcAmpEnv, 0.0f, T::kDstMainPitch);
    e.setMatrixRow(2, T::kSrcVelocity, 0.5f, T::kDstDepth1);
    MorvaTone_c& v = playOne(e, 60, 100);
    const double velocity = 2.0 * 100.0 / 127.0 - 1.0;
    EXPECT_NEAR(v.getDestinationValue(T::kDstMainPitch), v.getCells(T::kCellAmp).value * velocity * 0.5, 1e-6);
    EXPECT_NE(v.getList(Tone_c::kStepAdd)[0].source, nullptr);
}

TEST(VoiceMatrix, RowsWithoutSourceOrDestinationAndMutualDepths)
{
    EngineFixture e;
    e.setMatrixRow(1, -1, 1.0f, T::kDstMainPitch);
    e.setMatrixRow(2, T::kSrcConstant, 1.0f, -1);
    // Rows 3 and 4 scale each other's amounts: both end at the level limit
    // and apply once per pass, row 3 first.
    e.setMatrixRow(3, T::kSrcConstant, 0.1f, T::kDstDepth1 + 3);
    e.setMatrixRow(4, T::kSrcConstant, 0.2f, T::kDstDepth1 + 2);
    MorvaTone_c& v = playOne(e, 60, 100);
    EXPECT_EQ(v.getDestinationValue(T::kDstMainPitch), 0.0f);
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_NEAR(v.getDestinationValue(T::kDstDepth1 + 3), 0.2 + 0.1, 1e-6);
        EXPECT_NEAR(v.getDestinationValue(T::kDstDepth1 + 2), 0.1 + 0.3, 1e-6);
        e.render(64);
    }
}

TEST(VoiceMatrix, ControllerSourcesFollowTheirSettings)
{
    struct Row {
        int setting;    // kSysMwSource or kSysAtSource
        int choice;     // list value
        int controller; // the controller that drives the source
        int source;
    };
    const Row rows[] = {
        {InstrumentHost_i::kSysMwSource, 0, 1, T::kSrcModWheel},
        {InstrumentHost_i::kSysMwSource, 5, 16, T::kSrcModWheel},
        {InstrumentHost_i::kSysMwSource, 2, 2, T::kSrcModWheel},
        {InstrumentHost_i::kSysAtSource, 3, 11, T::kSrcAftertouch}, // "Expression C."
        {InstrumentHost_i::kSysAtSource, 4, 4, T::kSrcAftertouch},  // "Foot Contr."
        {InstrumentHost_i::kSysAtSource, 8, 19, T::kSrcAftertouch},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.setting << " " << r.choice);
        EngineFixture e;
        e.systemSettings[r.setting] = r.choice;
        e.systemSettings[InstrumentHost_i::kSysMwSource == r.setting ? InstrumentHost_i::kSysAtSource
                                                                     : InstrumentHost_i::kSysMwSource] = r.choice;
        e.setMatrixRow(1, r.source, 1.0f, T::kDstMainPitch);
        e.midi(0, 0xB0, r.controller, 127);
        MorvaTone_c& v = playOne(e, 60, 100);
        e.render(44100); // the instrument's smoothing settles
        EXPECT_NEAR(v.getDestinationValue(T::kDstMainPitch), 1.0, 1e-3);
    }
}

TEST(VoiceMatrix, PressureIsSmoothedEverySixtyFourFrames)
{
    // "AT Source" 1: the voice's own pressure, which moves c = 1400 / fs of
    // the way to its target once per 64 frames.
    EngineFixture e;
    e.setMatrixRow(1, T::kSrcAftertouch, 1.0f, T::kDstMainPitch);
    e.midi(0, 0xD0, 127, 0);
    MorvaTone_c& v = playOne(e, 60, 100, 640);
    const double c = 1400.0 / kRate;
    EXPECT_NEAR(v.getPressure(), 1.0 - std::pow(1.0 - c, 10), 1e-5);
    EXPECT_NEAR(v.getDestinationValue(T::kDstMainPitch), 1.0 - std::pow(1.0 - c, 9), 1e-5); // as of this block's start
    e.midi(0, 0xD0, 0, 0);
    e.render(64 * 200);
    EXPECT_LT(v.getPressure(), 0.01);
}

// ---- Pitch ----

// A tuning of the test's own, far from equal temperament: every key a
// quarter tone apart from key 60 at 300 Hz.
class QuarterToneTuning : public TuningTable_i {
public:
    float getFrequency(float note) const override
    {
        return static_cast<float>(300.0 * std::exp2((note - 60.0) / 24.0));
    }
};

TEST(VoicePitch, TheKeyReachesTheOscillatorsOnce)
{
    // With the voice's own table, with none (equal temperament), and with
    // every module bound to the table again as the plug-in's module table
    // binds them: each key sounds at the table's frequency for it.
    enum Binding { kVoiceTable, kNoTable, kRowsRebound };
    QuarterToneTuning quarterTones;
    const EqualTemperament equal;
    for (Binding binding : {kVoiceTable, kNoTable, kRowsRebound}) {
        for (int key : {0, 21, 60, 69, 100, 127}) {
            SCOPED_TRACE(testing::Message() << "binding " << binding << " key " << key);
            const TuningTable_i* table = binding == kNoTable ? nullptr : &quarterTones;
            EngineFixture e(kRate, table);
            if (binding == kRowsRebound)
                for (int v = 0; v < MorvaEngine_c::kVoices; ++v)
                    for (int m = 0; m < T::kModuleCount; ++m)
                        e.voice(v).getModule(m)->bind(&e, table);
            e.plainSine();
            e.midi(0, 0x90, key, 100);
            const StereoSignal s = e.render(44100);
            const double expected = (table != nullptr ? table : &equal)->getFrequency(static_cast<float>(key));
            const double hz = measure::zeroCrossingFrequency(s.left, kRate, 4410);
            EXPECT_NEAR(cents(hz, expected), 0.0, 0.5);
        }
    }
}

TEST(VoicePitch, OscillatorPitchSettingsLeaveTheKeyAlone)
{
    // "Octave", "Semitone", "Cent" and "Track" are stored with the program
    // but play no part: under a tuning table too, each key sounds at the
    // table's frequency for it.
    struct Settings {
        int track;
        int octave;
        int semitone;
        int cent;
    };
    const Settings rows[] = {{0, 0, 0, 0}, {1, 2, 0, 0}, {1, -2, 0, 0}, {1, 0, 7, 0}, {1, 0, 0, -50}, {0, 1, -5, 30}};
    QuarterToneTuning quarterTones;
    for (const Settings& r : rows) {
        for (int key : {21, 69, 100}) {
            SCOPED_TRACE(testing::Message() << "Track " << r.track << " Octave " << r.octave << " Semitone "
                                            << r.semitone << " Cent " << r.cent << " key " << key);
            EngineFixture e(kRate, &quarterTones);
            e.plainSine();
            for (int osc : {T::kOsc1, T::kOsc2}) {
                e.setModule(osc, OscDigital3_c::kTrack, r.track);
                e.setModule(osc, OscDigital3_c::kOctave, r.octave);
                e.setModule(osc, OscDigital3_c::kSemitone, r.semitone);
                e.setModule(osc, OscDigital3_c::kCent, r.cent);
            }
            e.midi(0, 0x90, key, 100);
            const StereoSignal s = e.render(44100);
            const double hz = measure::zeroCrossingFrequency(s.left, kRate, 4410);
            EXPECT_NEAR(cents(hz, quarterTones.getFrequency(static_cast<float>(key))), 0.0, 0.5);
        }
    }
}

TEST(VoicePitch, DetuneMovesTheOscillatorsApart)
{
    for (int detune : {0, 100, 500}) {
        SCOPED_TRACE(detune);
        const double d = detune * 0.1;
        for (int osc = 0; osc < 2; ++osc) {
            EngineFixture e;
            e.plainSine();
            e.setGlobal(MorvaGlo_c::kDetune, detune);
            e.setGlobal(MorvaGlo_c::kOscBal, osc == 0 ? 0 : 100); // one oscillator heard
            e.midi(0, 0x90, 69, 100);
            const StereoSignal s = e.render(22050);
            MorvaTone_c& v = e.voice(slotOfKey(e, 69));
            const double sign = osc == 0 ? 1.0 : -1.0;
            EXPECT_NEAR(v.getStreams().oscPitch[osc][0], sign * d / 1200.0, 1e-7);
            const double hz = measure::zeroCrossingFrequency(s.left, kRate, 4410);
            EXPECT_NEAR(cents(hz, 440.0 * pitchcurve::ratio(sign * d / 1200.0)), 0.0, 0.1);
            EXPECT_NEAR(cents(hz, 440.0), sign * 4.0 * d, 1.0);
        }
    }
}

TEST(VoicePitch, PitchBendByTheInstrumentsRangeAtEveryKey)
{
    // The master tuning ("Glo Tune") moves the key and leaves the bend's size.
    struct Row {
        int key;
        int bendLsb, bendMsb;
        int rangeSemitones; // RPN 0 data entry; -1 leaves the default (2)
        double semitones;
        double gloTune = 440.0;
    };
    const Row rows[] = {{69, 0x7F, 0x7F, -1, 2.0},   {69, 0, 0, -1, -2.0},        {69, 0x7F, 0x7F, 12, 12.0},
                        {69, 0, 0x40, -1, 0.0},      {120, 0x7F, 0x7F, 12, 12.0}, {127, 0, 0, -1, -2.0},
                        {5, 0, 0, 12, -12.0},        {5, 0x7F, 0x7F, -1, 2.0},    {69, 0x7F, 0x7F, -1, 2.0, 466.2},
                        {60, 0, 0, 12, -12.0, 415.3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "key " << r.key << " bend " << r.bendMsb << " range " << r.rangeSemitones
                                        << " Glo Tune " << r.gloTune);
        EngineFixture e;
        e.tuneOffset = static_cast<float>(std::log2(r.gloTune / 440.0) / 4.0);
        e.plainSine();
        if (r.rangeSemitones >= 0) {
            e.midi(0, 0xB0, 101, 0);
            e.midi(0, 0xB0, 100, 0);
            e.midi(0, 0xB0, 6, r.rangeSemitones);
        }
        e.midi(0, 0xE0, r.bendLsb, r.bendMsb);
        e.midi(0, 0x90, r.key, 100);
        const StereoSignal s = e.render(44100);
        const double keyHz = r.gloTune * std::exp2((r.key - 69) / 12.0);
        const double hz = measure::zeroCrossingFrequency(s.left, kRate, 22050);
        EXPECT_NEAR(cents(hz, keyHz * pitchcurve::ratio(r.semitones / 48.0)), 0.0, 0.1);
        if (std::fabs(r.semitones) <= 2.0) {
            EXPECT_NEAR(cents(hz, keyHz), 100.0 * r.semitones, 1.0);
        }
    }
}

// The glide's offset after `elapsed` ticks of a ramp from `start` to 0 over
// `ticks`, drawn as n straight segments of about 12.5 ms: segment k ends at
// the share 1 - u of the way, r = (k + 1) x 0.999999 / n, u = (1 - r)^(1/c)
// for c <= 1, else 1 - r^(1/(2 - c)); c = 1 is one straight line.
double curvedGlideOffset(double start, int ticks, double curve, double tickRate, int elapsed)
{
    const int perSegment = static_cast<int>(tickRate * 0.0125);
    int n = std::abs(curve - 1.0) > 0.001 ? static_cast<int>(static_cast<double>(ticks) / perSegment + 0.5) : 1;
    n = std::clamp(n, 1, 32);
    double level = start;
    int used = 0;
    for (int k = 0; k < n; ++k) {
        const double r = std::min((k + 1) * (0.999999 / n), 1.0);
        const double u = curve <= 1.0 ? std::pow(1.0 - r, 1.0 / curve) : 1.0 - std::pow(r, 1.0 / (2.0 - curve));
        const double end = start * std::max(u, 0.0);
        const int length = std::max(1, (ticks - used) / (n - k));
        if (elapsed <= used + length)
            return level + (end - level) * (elapsed - used) / length;
        level = end;
        used += length;
    }
    return 0.0;
}

TEST(VoicePitch, GlideStartsAtThePreviousPitchAndFollowsItsCurve)
{
    // "HELD" and " ON " start at the offset whose curve value is the ratio
    // of the previous key's frequency to the new one's (an octave from 72
    // to 60 in equal temperament, half of one in quarter tones), whatever
    // the master tuning; "BEND" at its "Bend" of 12 semitones, 12 / 48.
    // Every glide runs "Time" 0.030 s: int(44100 / 8 x 0.03 + 0.5) = 165
    // ticks along its curve, with no jump when a segment ends.
    struct Row {
        int mode;
        int curve; // "Curve" hundredths
        int from;
        int to;
        bool quarterTones = false;
        double gloTune = 440.0;
    };
    const Row rows[] = {
        {RampGlide_c::kModeHeld, 30, 72, 60},
        {RampGlide_c::kModeHeld, 100, 72, 60},
        {RampGlide_c::kModeHeld, 170, 72, 60},
        {RampGlide_c::kModeOn, 50, 72, 60},
        {RampGlide_c::kModeOn, 100, 72, 60},
        {RampGlide_c::kModeOn, 150, 72, 60},
        {RampGlide_c::kModeBend, 50, 72, 60},
        {RampGlide_c::kModeBend, 150, 72, 60},
        {RampGlide_c::kModeOn, 100, 96, 48},
        {RampGlide_c::kModeHeld, 150, 36, 84},
        {RampGlide_c::kModeOn, 100, 72, 60, true},
        {RampGlide_c::kModeHeld, 30, 60, 84, true},
        {RampGlide_c::kModeOn, 150, 84, 60, false, 466.2},
        {RampGlide_c::kModeBend, 100, 72, 60, false, 415.3},
    };
    const int ticks = 165;
    QuarterToneTuning quarterTones;
    const EqualTemperament equal;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " curve " << r.curve << " from " << r.from << " to "
                                        << r.to << (r.quarterTones ? " quarter tones" : "") << " Glo Tune "
                                        << r.gloTune);
        const TuningTable_i& tuning = r.quarterTones ? static_cast<const TuningTable_i&>(quarterTones) : equal;
        EngineFixture e(kRate, &tuning);
        e.tuneOffset = static_cast<float>(std::log2(r.gloTune / 440.0) / 4.0);
        e.setModule(T::kGlide, RampGlide_c::kGlideMode, r.mode);
        e.setModule(T::kGlide, RampGlide_c::kBend, 12);
        e.setModule(T::kGlide, RampGlide_c::kCurve, r.curve);
        e.midi(0, 0x90, r.from, 100); // held on: "HELD" glides from it
        e.render(4096);
        e.midi(0, 0x90, r.to, 100);
        std::vector<float> pitch;
        MorvaTone_c* v = nullptr;
        e.render(64 * 40, 64, [&](int) {
            if (v == nullptr)
                v = &e.voice(slotOfKey(e, r.to));
            for (int t = 0; t < v->getLastSteps(); ++t)
                pitch.push_back(v->getStreams().oscPitch[0][t]);
        });
        const double start =
            r.mode == RampGlide_c::kModeBend
                ? 12.0 / 48.0
                : pitchcurve::offsetOf(tuning.getFrequency(static_cast<float>(r.from)) /
                                       static_cast<double>(tuning.getFrequency(static_cast<float>(r.to))));
        ASSERT_GT(pitch.size(), static_cast<std::size_t>(ticks + 10));
        for (int t = 0; t < ticks - 1; ++t)
            ASSERT_NEAR(pitch[t], curvedGlideOffset(start, ticks, r.curve / 100.0, kRate / 8.0, t + 1), 2e-5) << t;
        // The key itself (the oscillators' base) from the ramp's last tick on,
        // but for the float steps' rounding over the ramp.
        const double endSlack = std::max(1e-6, 4e-6 * std::fabs(start));
        for (std::size_t t = ticks - 1; t < pitch.size(); ++t)
            ASSERT_NEAR(pitch[t], 0.0f, endSlack) << t;
    }
}

// ---- Control steps and the end of a note ----

TEST(VoiceSteps, ControlValuesChangeOnlyOnEightFrameBoundaries)
{
    // Blocks cut at multiples of 8 frames render exactly what whole blocks render.
    auto play = [](int blockFrames) {
        EngineFixture e;
        e.setModule(T::kAmpEnv, EnvADSFR_c::kATime, 50);
        e.midi(0, 0x90, 60, 100);
        e.midi(0, 0x90, 67, 90);
        return e.render(5000, blockFrames);
    };
    const StereoSignal whole = play(64);
    for (int block : {8, 16, 24, 40}) {
        SCOPED_TRACE(block);
        const StereoSignal cut = play(block);
        ASSERT_EQ(cut.left, whole.left);
        ASSERT_EQ(cut.right, whole.right);
    }
    // One value per started step.
    EngineFixture e;
    e.midi(0, 0x90, 60, 100);
    for (int frames : {1, 7, 8, 9, 20, 64}) {
        e.render(frames, frames);
        EXPECT_EQ(e.voice(slotOfKey(e, 60)).getLastSteps(), (frames + 7) / 8) << frames;
    }
}

TEST(VoiceSteps, ShortcutsRenderWhatThePlainRulesRender)
{
    // Empty per-step lists, drive 0 and noise without FM are skipped; the
    // result must not change.
    auto play = [](int patch, bool plain) {
        EngineFixture e;
        for (int v = 0; v < MorvaEngine_c::kVoices; ++v)
            e.voice(v).setPlainRender(plain);
        if (patch == 1) {
            e.setMatrixRow(1, T::kSrcConstant, 0.05f, T::kDstMainPitch);
            e.setMatrixRow(2, T::kSrcModWheel, 0.5f, T::kDstLfo1Speed);
            e.setMatrixRow(3, T::kSrcLfo1, 0.02f, T::kDstOsc2Pitch);
            e.midi(0, 0xB0, 1, 90);
        } else if (patch == 2) {
            e.setGlobal(MorvaGlo_c::kFilterFmSource, 2);
            e.setModule(T::kDist, DistSimp2_c::kIntense, 30);
        }
        e.midi(0, 0x90, 60, 100);
        e.midi(100, 0x90, 64, 80);
        StereoSignal s = e.render(22050);
        e.midi(0, 0x80, 60, 0);
        const StereoSignal tail = e.render(11025);
        s.left.insert(s.left.end(), tail.left.begin(), tail.left.end());
        return s.left;
    };
    for (int patch : {0, 1, 2}) {
        SCOPED_TRACE(patch);
        EXPECT_EQ(play(patch, false), play(patch, true));
    }
}

TEST(VoiceSteps, ValuesMovedBetweenSmallBlocksRenderWhatThePlainRulesRender)
{
    // A voice takes last piece's block values over while nothing moved them:
    // every value it could keep (the pitch bend too, which the instrument
    // smooths over several pieces) is moved between host blocks of 16 and 13
    // frames, and of sizes in turn (one piece each), alone and together,
    // while notes start and end; each voice reading and writing its values
    // anew (plain rendering) must give the same bits. The ring modulator
    // switched off under a note that started with it leaves that note's
    // oscillators on the ring modulator's buses; modules switched off and on
    // leave the voice's common piece, and the distortion switched back on
    // drives the notes that started while it was off.
    static constexpr int kSwitched[] = {T::kOsc2, T::kFilter};
    struct Move {
        int every; // blocks
        void (*apply)(EngineFixture&, int round);
    };
    static const Move kMoves[] = {
        {3, [](EngineFixture& e, int r) { e.midi(0, 0xB0, 10, r % 2 == 0 ? 20 : 110); }}, // pan
        {5, [](EngineFixture& e, int r) { e.midi(0, 0xB0, 7, 127 - 9 * (r % 7)); }},      // volume
        {4, [](EngineFixture& e, int r) { e.setGlobal(MorvaGlo_c::kOscBal, 10 + 20 * (r % 4)); }},
        {7, [](EngineFixture& e, int r) { e.setGlobal(MorvaGlo_c::kRingModOol, r % 2); }},
        {6, [](EngineFixture& e, int r) { e.setModule(T::kDist, DistSimp2_c::kIntense, 20 * (r % 3)); }},
        {8, [](EngineFixture& e, int r) { e.midi(0, 0xE0, 0, r % 3 == 0 ? 64 : 30 + 40 * (r % 2)); }}, // bend
        {9, [](EngineFixture& e, int r) { e.midi(0, 0x90, 50 + r % 12, 90); }},
        {11, [](EngineFixture& e, int r) { e.midi(0, 0x80, 50 + (r + 6) % 12, 0); }},
        {10, [](EngineFixture& e, int r) { switchModule(e, kSwitched[r % 2], r % 4 >= 2); }},
        {12, [](EngineFixture& e, int r) { switchModule(e, T::kDist, r % 2 == 0); }},
    };
    auto play = [](const std::vector<int>& blocks, bool plain) {
        EngineFixture e;
        for (int v = 0; v < MorvaEngine_c::kVoices; ++v)
            e.voice(v).setPlainRender(plain);
        for (int key : {48, 55, 62})
            e.midi(0, 0x90, key, 100);
        std::vector<float> left;
        for (int round = 1; left.size() < 6000; ++round) {
            const int n = blocks[static_cast<std::size_t>(round) % blocks.size()];
            const StereoSignal s = e.render(n, n);
            left.insert(left.end(), s.left.begin(), s.left.end());
            for (const Move& m : kMoves)
                if (round % m.every == 0)
                    m.apply(e, round / m.every);
        }
        return left;
    };
    for (const std::vector<int>& blocks : {std::vector<int>{16}, {13}, {16, 13, 40, 9, 16, 11}}) {
        SCOPED_TRACE(testing::PrintToString(blocks));
        EXPECT_EQ(play(blocks, false), play(blocks, true));
    }
}

TEST(VoiceSteps, GroupedPiecesAfterPlainOnesFollowTheSegmentsAsThePlainOnesLeftThem)
{
    // Plain pieces count every countdown step by step; grouped pieces after
    // them must end each segment at the step the plain rules end it. The
    // envelopes' stages end within and after the plain stretches.
    struct Window {
        int from, to; // blocks of 16 frames rendered plain
    };
    static const Window kWindows[] = {{3, 40}, {10, 200}, {50, 51}, {120, 400}};
    auto play = [](Window w, bool allPlain) {
        EngineFixture e;
        e.setModule(T::kAmpEnv, EnvADSFR_c::kATime, 20);
        e.setModule(T::kAmpEnv, EnvADSFR_c::kDTime, 15);
        e.setModule(T::kFilEnv, EnvADSFR_c::kATime, 35);
        e.setModule(T::kFilEnv, EnvADSFR_c::kDTime, 25);
        e.midi(0, 0x90, 60, 100);
        std::vector<float> left;
        for (int block = 0; block < 600; ++block) {
            const bool plain = allPlain || (block >= w.from && block < w.to);
            for (int v = 0; v < MorvaEngine_c::kVoices; ++v)
                e.voice(v).setPlainRender(plain);
            const StereoSignal s = e.render(16, 16);
            left.insert(left.end(), s.left.begin(), s.left.end());
        }
        return left;
    };
    for (const Window& w : kWindows) {
        SCOPED_TRACE(testing::Message() << w.from << ".." << w.to);
        EXPECT_EQ(play(w, false), play(w, true));
    }
}

TEST(VoiceSteps, DistortionSwitchedBackOnDrivesTheNotesStartedWithoutIt)
{
    // A note starts while the distortion is off (at drive 0, where off and on
    // sound alike); switched back on, the distortion shapes that note and a
    // new one at the program's drive, as if it had never been off. The
    // voice that renders first reads the drive for all (grouped rendering).
    auto play = [](bool plain, bool switchedOff) {
        EngineFixture e;
        for (int v = 0; v < MorvaEngine_c::kVoices; ++v)
            e.voice(v).setPlainRender(plain);
        e.setModule(T::kDist, DistSimp2_c::kIntense, 0);
        if (switchedOff)
            switchModule(e, T::kDist, false);
        e.midi(0, 0x90, 48, 100);
        e.render(64, 64);
        switchModule(e, T::kDist, true);
        e.midi(0, 0x90, 55, 100);
        e.setModule(T::kDist, DistSimp2_c::kIntense, 60);
        return e.render(1024, 64).left;
    };
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "grouped");
        EXPECT_EQ(play(plain, true), play(plain, false));
    }
}

TEST(VoiceSteps, NoteBeyondTheVoiceLimitChokesTheOldestVoice)
{
    // "Voices" 8 with eight notes held: a ninth note chokes the oldest,
    // which falls silent within the 10 ms quick stop and frees its slot.
    EngineFixture e;
    e.setGlobal(MorvaGlo_c::kVoices, 8);
    for (int i = 0; i < 8; ++i) {
        e.midi(0, 0x90, 40 + i, 100);
        e.render(64);
    }
    const int oldest = slotOfKey(e, 40);
    ASSERT_GE(oldest, 0);
    e.midi(0, 0x90, 70, 100);
    e.render(64);
    EXPECT_EQ(e.freeVoiceCalls, 1);
    EXPECT_EQ(e.slots().getSlot(oldest).state, VoiceTable_c::kChoked);
    e.render(static_cast<int>(kRate * 0.012));
    EXPECT_EQ(e.slots().getSlot(oldest).state, VoiceTable_c::kFree);
    EXPECT_EQ(slotOfKey(e, 40), -1);
    EXPECT_GE(slotOfKey(e, 70), 0);
    EXPECT_EQ(e.slots().getSoundingCount(), 8);
}

TEST(VoiceSteps, SlotIsFreedInThePieceWhereTheAmpEnvelopeEnds)
{
    for (int block : {64, 37}) {
        SCOPED_TRACE(block);
        EngineFixture e;
        e.setModule(T::kAmpEnv, EnvADSFR_c::kRTime, 20); // 0.020 s
        e.midi(0, 0x90, 60, 100);
        e.render(2048, block);
        const int slot = slotOfKey(e, 60);
        ASSERT_GE(slot, 0);
        e.midi(0, 0x80, 60, 0);
        MorvaTone_c& v = e.voice(slot);
        bool wasFinished = false;
        int freedAt = -1;
        e.render(4410, block, [&](int done) {
            const bool finished = v.isFinished();
            const bool free = e.slots().getSlot(slot).state == VoiceTable_c::kFree;
            if (finished && !wasFinished) {
                EXPECT_TRUE(free) << done;
                freedAt = done;
            }
            if (!finished) {
                EXPECT_FALSE(free) << done;
            }
            wasFinished = finished;
        });
        EXPECT_GT(freedAt, 0);
        EXPECT_EQ(e.stopVoiceCalls, 1);
    }
}

} // namespace
