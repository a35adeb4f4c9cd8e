// The voice's control steps against a plain reference of one voice, written
// from their rules rather than from the voice's code:
//   - six modulators (amplitude envelope, glide, filter envelope, LFO 1..3)
//     hand straight segments to three cells each: value, step, steps left;
//   - per piece the destinations take their bases from the program, the
//     block-rate routes of the matrix apply and the result is saved;
//   - per step of 8 frames (a partial step counts as a whole one) every cell
//     moves by its step and counts down, the saved destinations come back,
//     the per-step routes apply (additive, then multiplicative), one value of
//     every stream is written, and each modulator whose countdown fell below
//     1 writes its next segment, in the order above; LFO 1 takes 2 x its
//     speed destination, clamped into -1..1, whenever that changed;
//   - surplus frames of 9 or more stretch every running segment by a step
//     (its step scaled by n / (n + 1)).
// The reference holds its own copies of the six modulators on the voice's
// parameter sets and runs them in a scalar loop; the voice's streams must
// equal its streams bit for bit, piece by piece, from the note-on to the end
// of the release.
#include "engine/modulators/EnvADSFR.h"
#include "engine/modulators/LFO.h"
#include "engine/modulators/RampGlide.h"
#include "engine/voice/EngineFixture.h"
#include "engine/voice/MorvaTone.h"
#include "framework/ParaSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using enginetest::EngineFixture;
using T = MorvaTone_c;

constexpr int kStepFrames = 8;
constexpr int kStretchAt = 9;      // surplus frames that stretch the running segments
constexpr int kMatrixRows = 11;    // the voice reads matrix rows 1..11
constexpr int kDepthRows = 8;      // "Matrix Depth 1..8": the amounts of rows 1..8
constexpr int kMaxDepthLevels = 6; // deeper depth chains count as block-rate
constexpr float kLevelFactor = 0.7f;
constexpr float kSpreadOn = 0.001f;
constexpr float kCutoffFollow = 0.002f; // c' = 0.002 own + 0.998 c per step
constexpr double kSlowestTicks = 16.0;  // the instrument's largest tick-rate factor

// Sources: block-rate ones keep their value for a piece.
bool isBlockRateSource(int s)
{
    return s == T::kSrcAftertouch || s == T::kSrcPitchWheel || s == T::kSrcModWheel || s == T::kSrcConstant;
}

// Destinations: levels and resonance scale, everything else adds.
bool isAdditiveDestination(int d)
{
    return !(d == T::kDstOsc1Amp || d == T::kDstOsc2Amp || d == T::kDstResonance || d == T::kDstMainAmp);
}

struct MatrixRow {
    int row; // 1..11
    int source;
    float amount;
    int destination;
};

class PlainVoice {
public:
    // After the voice started `key`: the note's own values come from it.
    PlainVoice(EngineFixture& e, T& voice, int key, int velocity) : e(e), voice(voice)
    {
        Modulator_c* const modulators[kCells] = {&ampEnv, &glide, &filEnv, &lfos[0], &lfos[1], &lfos[2]};
        const int modules[kCells] = {T::kAmpEnv, T::kGlide, T::kFilEnv, T::kLfo1, T::kLfo2, T::kLfo3};
        for (int c = 0; c < kCells; ++c) {
            owner[c] = modulators[c];
            ParaSet_c* set = e.engine().getVoiceSet(modules[c]);
            owner[c]->defineParas(set, MorvaEngine_c::kSets);
            owner[c]->bind(&e, nullptr);
            owner[c]->setSampleRate(e.getSampleRate());
            owner[c]->setCells(cells[c]);
        }
        glide.setProgressCell(&glideProgress);
        glide.setRange(key, false);
        for (Modulator_c* m : {static_cast<Modulator_c*>(&lfos[0]), static_cast<Modulator_c*>(&lfos[1]),
                               static_cast<Modulator_c*>(&lfos[2]), static_cast<Modulator_c*>(&ampEnv),
                               static_cast<Modulator_c*>(&filEnv), static_cast<Modulator_c*>(&glide)})
            m->noteEvent(0, Note_c(key, velocity), false, false);
        glide.startRamp();

        const Parameter_c* row = program();
        noteValue = voice.getNoteValue();
        velocityBipolar = voice.getVelocityValue() * 2.0f - 1.0f;
        const float depth = row[MorvaGlo_c::kEnvDepth].getFloat();
        envDepth = std::fabs(depth);
        envTarget = depth < 0.0f ? 0.0f : 1.0f;
        const float velToVol = row[MorvaGlo_c::kVelToVol].getFloat() * 0.5f;
        volumeScale = 1.0f - velToVol * (1.0f - voice.getVelocityValue());
        cutoffSmoothed = ownCutoff();
        buildRoutes(row);
    }

    void noteOff(int key)
    {
        for (Modulator_c* m : owner)
            m->noteOff(0, Note_c(key, 0));
    }

    // The streams of one piece of `frames` frames; its steps.
    int piece(int frames)
    {
        setBases();
        const int steps = (frames + kStepFrames - 1) / kStepFrames;
        surplus += steps * kStepFrames - frames;
        for (; surplus >= kStretchAt; surplus -= kStepFrames)
            stretchSegments();
        passLfoSpeed();
        for (int t = 0; t < steps; ++t) {
            bool ended[kCells];
            for (int c = 0; c < kCells; ++c) {
                cells[c].value += cells[c].step;
                ended[c] = --cells[c].count < 1;
            }
            restoreDestinations();
            applyRoutes(stepAdd, true);
            applyRoutes(stepMul, false);
            writeStreams(t);
            if (!ended[kLfo1])
                passLfoSpeed(); // between its segments' ends
            for (int c = 0; c < kCells; ++c) {
                if (!ended[c])
                    continue;
                if (c == kLfo1)
                    passLfoSpeed();
                owner[c]->process();
            }
        }
        return steps;
    }

    const T::Streams& streams() const { return out; }

private:
    static constexpr int kCells = 6;
    enum Cell { kAmp, kGlide, kFil, kLfo1 };
    struct Route {
        int source;
        int row; // whose amount
        int destination;
    };

    const Parameter_c* program() const { return e.engine().globals.getParaSet()->getParas(0); }
    float ownCutoff() const { return voice.filterModule().getOutputValue(FilterSV3_c::kOutputCutoffPosition); }

    // ---- Matrix ----

    // A row modulating a depth destination gets the level of the row whose
    // amount it moves, plus one (at most the depth count + 1); lists fill
    // from the highest level down, rows in index order within a level.
    void buildRoutes(const Parameter_c* row)
    {
        int source[kMatrixRows], dest[kMatrixRows], level[kMatrixRows] = {};
        for (int r = 0; r < kMatrixRows; ++r) {
            source[r] = row[MorvaGlo_c::kModSource + r].getValue();
            dest[r] = row[MorvaGlo_c::kModDest + r].getValue();
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (int r = 0; r < kMatrixRows; ++r) {
                const int target = dest[r] - T::kDstDepth1;
                if (source[r] < 0 || target < 0 || target >= kDepthRows)
                    continue;
                const int next = std::min(level[target] + 1, kDepthRows + 1);
                changed = changed || next != level[r];
                level[r] = next;
            }
        }
        for (int lv = kDepthRows + 1; lv >= 0; --lv) {
            for (int r = 0; r < kMatrixRows; ++r) {
                if (source[r] < 0 || dest[r] < 0 || level[r] != lv)
                    continue;
                const bool additive = isAdditiveDestination(dest[r]);
                auto& list =
                    isBlockRate(source, dest, r, 0) ? (additive ? blockAdd : blockMul) : (additive ? stepAdd : stepMul);
                list.push_back({source[r], r, dest[r]});
            }
        }
    }

    // A block-rate source whose depth no row moves is block-rate; else the
    // last row moving its depth decides, one level deeper.
    static bool isBlockRate(const int* source, const int* dest, int r, int depth)
    {
        if (!isBlockRateSource(source[r]))
            return false;
        if (depth > kMaxDepthLevels || r >= kDepthRows)
            return true;
        int last = -1;
        for (int m = 0; m < kMatrixRows; ++m)
            if (source[m] >= 0 && dest[m] == T::kDstDepth1 + r)
                last = m;
        return last < 0 || isBlockRate(source, dest, last, depth + 1);
    }

    float sourceValue(int s) const
    {
        switch (s) {
        case T::kSrcNote:
            return noteValue;
        case T::kSrcVelocity:
            return velocityBipolar;
        case T::kSrcAmpEnv:
            return cells[kAmp].value;
        case T::kSrcFilEnv:
            return cells[kFil].value;
        case T::kSrcLfo1:
            return cells[kLfo1].value;
        case T::kSrcConstant:
            return 1.0f;
        default:
            ADD_FAILURE() << "source " << s << " is outside what the reference plays";
            return 0.0f;
        }
    }

    float& destination(int d)
    {
        return d >= T::kDstDepth1 && d < T::kDstDepth1 + kDepthRows ? amounts[d - T::kDstDepth1] : dest[d];
    }

    void applyRoutes(const std::vector<Route>& list, bool additive)
    {
        for (const Route& r : list) {
            float& x = destination(r.destination);
            const float s = sourceValue(r.source) * amounts[r.row];
            x = additive ? x + s : x * (1.0f + s);
        }
    }

    void setBases()
    {
        const Parameter_c* row = program();
        for (int r = 0; r < kMatrixRows; ++r)
            amounts[r] = row[MorvaGlo_c::kModAmount + r].getFloat();
        const float balance = row[MorvaGlo_c::kOscBal].getFloat();
        const float halve = row[MorvaGlo_c::kSpread].getFloat() > kSpreadOn ? 0.5f : 1.0f;
        std::fill(std::begin(dest), std::end(dest), 0.0f);
        dest[T::kDstOsc1Amp] = kLevelFactor * (1.0f - balance) * 0.5f * halve;
        dest[T::kDstOsc2Amp] = kLevelFactor * balance * 0.5f * halve;
        dest[T::kDstOsc1Sym] = dest[T::kDstOsc2Sym] = 1.0f;
        dest[T::kDstResonance] = voice.filterModule().getOutputValue(FilterSV3_c::kOutputResonance);
        const float volume = e.instrument().controls().currentVolume;
        dest[T::kDstMainAmp] = (volume + 1.0f) * row[MorvaGlo_c::kMainVol].getGain();
        ringOn = row[MorvaGlo_c::kRingModOol].isOn();
        ringMix = row[MorvaGlo_c::kRingmodMix].getFloat();
        applyRoutes(blockAdd, true);
        applyRoutes(blockMul, false);
        std::copy(std::begin(dest), std::end(dest), savedDest);
        std::copy(std::begin(amounts), std::end(amounts), savedAmounts);
    }

    void restoreDestinations()
    {
        std::copy(std::begin(savedDest), std::end(savedDest), dest);
        std::copy(std::begin(savedAmounts), std::end(savedAmounts), amounts);
    }

    void passLfoSpeed()
    {
        const float r = std::clamp(2.0f * dest[T::kDstLfo1Speed], -1.0f, 1.0f);
        if (r != lfoSpeed) {
            lfoSpeed = r;
            lfos[0].setRateMod(r);
        }
    }

    void stretchSegments()
    {
        for (ModCells& c : cells) {
            if (c.count < 1 || c.count >= kNoFurtherSegment)
                continue;
            c.step *= static_cast<float>(c.count) / static_cast<float>(c.count + 1);
            ++c.count;
        }
    }

    void writeStreams(int t)
    {
        const float pitchBase = dest[T::kDstMainPitch] + 0.0f /* no bend */ + cells[kGlide].value;
        out.oscPitch[0][t] = pitchBase + dest[T::kDstOsc1Pitch];
        out.oscPitch[1][t] = pitchBase + dest[T::kDstOsc2Pitch];
        out.oscAmp[0][t] = ringOn ? 1.0f : dest[T::kDstOsc1Amp];
        out.oscAmp[1][t] = ringOn ? 1.0f : dest[T::kDstOsc2Amp];
        out.oscSym[0][t] = dest[T::kDstOsc1Sym];
        out.oscSym[1][t] = dest[T::kDstOsc2Sym];
        cutoffSmoothed = kCutoffFollow * ownCutoff() + (1.0f - kCutoffFollow) * cutoffSmoothed;
        const float c = dest[T::kDstCutoff] + cutoffSmoothed;
        out.cutoff[t] = c + envDepth * (envTarget - c) * cells[kFil].value;
        out.resonance[t] = dest[T::kDstResonance];
        out.level[t] = cells[kAmp].value * dest[T::kDstMainAmp] * volumeScale;
        out.ringLevel[t] = dest[T::kDstOsc2Amp];
        out.ringMix[t] = ringMix;
    }

    EngineFixture& e;
    T& voice;
    LFO_c lfos[3];
    EnvADSFR_c ampEnv, filEnv;
    RampGlide_c glide;
    Modulator_c* owner[kCells] = {};
    ModCells cells[kCells];
    float glideProgress = 0.0f;

    std::vector<Route> blockAdd, blockMul, stepAdd, stepMul;
    float dest[T::kDestinationUsed] = {};
    float amounts[kMatrixRows] = {};
    float savedDest[T::kDestinationUsed] = {};
    float savedAmounts[kMatrixRows] = {};
    float lfoSpeed = 0.0f;
    bool ringOn = false;
    float ringMix = 0.0f;

    float noteValue = 0.0f;
    float velocityBipolar = 0.0f;
    float envDepth = 0.0f;
    float envTarget = 1.0f;
    float volumeScale = 1.0f;
    float cutoffSmoothed = 0.0f;
    int surplus = 0;
    T::Streams out = {};
};

struct ModuleValue {
    int module;
    int para;
    int value;
};

struct StepCase {
    const char* name;
    int blockFrames;
    std::vector<MatrixRow> rows;
    std::vector<ModuleValue> modules;
    bool ringOn;
};

int slotOfKey(EngineFixture& e, int key)
{
    for (int s = 0; s < e.slots().getSlotCount(); ++s)
        if (e.slots().getSlot(s).state != VoiceTable_c::kFree && e.slots().getSlot(s).key == key)
            return s;
    return -1;
}

// The streams of the voice's last piece against the reference's, step by step.
void expectSameStreams(const T::Streams& got, const T::Streams& want, int steps)
{
    struct Stream {
        const char* name;
        const float* got;
        const float* want;
    };
    const Stream streams[] = {
        {"osc 1 level", got.oscAmp[0], want.oscAmp[0]},
        {"osc 2 level", got.oscAmp[1], want.oscAmp[1]},
        {"osc 1 pitch", got.oscPitch[0], want.oscPitch[0]},
        {"osc 2 pitch", got.oscPitch[1], want.oscPitch[1]},
        {"osc 1 symmetry", got.oscSym[0], want.oscSym[0]},
        {"osc 2 symmetry", got.oscSym[1], want.oscSym[1]},
        {"cutoff", got.cutoff, want.cutoff},
        {"resonance", got.resonance, want.resonance},
        {"level", got.level, want.level},
        {"ring level", got.ringLevel, want.ringLevel},
        {"ring mix", got.ringMix, want.ringMix},
    };
    for (const Stream& s : streams)
        for (int t = 0; t < steps; ++t)
            ASSERT_EQ(s.got[t], s.want[t]) << s.name << ", step " << t;
}

TEST(VoiceStepsReference, StreamsEqualThePlainVoiceBitForBit)
{
    constexpr int kKey = 57, kVelocity = 90;
    const std::vector<ModuleValue> envelopes = {
        {T::kAmpEnv, EnvADSFR_c::kATime, 30},   {T::kAmpEnv, EnvADSFR_c::kDTime, 200},
        {T::kAmpEnv, EnvADSFR_c::kSLevel, 500}, {T::kAmpEnv, EnvADSFR_c::kRTime, 120},
        {T::kFilEnv, EnvADSFR_c::kATime, 15},   {T::kFilEnv, EnvADSFR_c::kDTime, 90},
        {T::kFilEnv, EnvADSFR_c::kSLevel, 300}, {T::kLfo1, LFO_c::kSync, 0},
        {T::kLfo1, LFO_c::kFrequency, 730},     {T::kLfo1, LFO_c::kDelay, 40},
        {T::kLfo1, LFO_c::kAttack, 60},
    };
    const StepCase cases[] = {
        {"envelopes alone, whole pieces", 64, {}, envelopes, false},
        {"envelopes alone, pieces of 58 frames", 58, {}, envelopes, false},
        {"block-rate routes, pieces of 40 frames",
         40,
         {{1, T::kSrcConstant, 0.1f, T::kDstMainPitch},
          {2, T::kSrcConstant, 0.5f, T::kDstOsc1Amp},
          {3, T::kSrcConstant, -0.2f, T::kDstCutoff},
          {4, T::kSrcConstant, 0.25f, T::kDstLfo1Speed}},
         envelopes,
         false},
        {"per-step routes, depth rows, LFO speed, ring modulator, pieces of 37 frames",
         37,
         {{1, T::kSrcLfo1, 0.3f, T::kDstOsc1Pitch},
          {2, T::kSrcFilEnv, -0.5f, T::kDstResonance},
          {3, T::kSrcAmpEnv, 0.4f, T::kDstLfo1Speed},
          {4, T::kSrcLfo1, 0.2f, T::kDstOsc2Amp},
          {5, T::kSrcVelocity, 0.5f, T::kDstDepth1},
          {6, T::kSrcNote, 0.3f, T::kDstCutoff},
          {7, T::kSrcConstant, 0.6f, T::kDstDepth1 + 7},
          {8, T::kSrcAmpEnv, -0.3f, T::kDstMainAmp},
          {9, T::kSrcConstant, 0.2f, T::kDstDepth1 + 2}},
         envelopes,
         true},
        {"a block-rate row whose depth moves per step, pieces of 61 frames",
         61,
         {{1, T::kSrcConstant, 0.4f, T::kDstOsc1Sym},
          {2, T::kSrcAmpEnv, 0.5f, T::kDstDepth1},
          {3, T::kSrcConstant, 0.3f, T::kDstMainPitch},
          {4, T::kSrcConstant, -0.5f, T::kDstDepth1 + 2}},
         envelopes,
         false},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture e;
        // The instrument's tempo ticks every 2 s: no tick cuts a host block
        // within the note, so each block is one piece.
        e.instrument().setRateFactor(kSlowestTicks);
        for (const ModuleValue& m : c.modules)
            e.setModule(m.module, m.para, m.value);
        e.setGlobal(MorvaGlo_c::kEnvDepth, -60);
        e.setGlobal(MorvaGlo_c::kOscBal, 30);
        e.setGlobal(MorvaGlo_c::kRingModOol, c.ringOn ? 1 : 0);
        e.setGlobal(MorvaGlo_c::kRingmodMix, 40);
        for (const MatrixRow& r : c.rows)
            e.setMatrixRow(r.row, r.source, r.amount, r.destination);

        e.midi(0, 0x90, kKey, kVelocity);
        e.render(c.blockFrames, c.blockFrames);
        const int slot = slotOfKey(e, kKey);
        ASSERT_GE(slot, 0);
        T& voice = e.voice(slot);
        PlainVoice plain(e, voice, kKey, kVelocity);
        const int noteOffBlock = static_cast<int>(0.35 * e.getSampleRate()) / c.blockFrames;
        bool finished = false;
        for (int block = 0; !finished; ++block) {
            SCOPED_TRACE("piece " + std::to_string(block));
            if (block > 0) {
                if (block == noteOffBlock) {
                    e.midi(0, 0x80, kKey, 0);
                    plain.noteOff(kKey);
                }
                e.render(c.blockFrames, c.blockFrames);
            }
            const int steps = plain.piece(c.blockFrames);
            ASSERT_EQ(voice.getLastSteps(), steps);
            expectSameStreams(voice.getStreams(), plain.streams(), steps);
            if (testing::Test::HasFatalFailure())
                return;
            finished = voice.isFinished();
            ASSERT_LT(block, 100000) << "the note never ended";
        }
    }
}

} // namespace
