// MorvaTone_c: the product's voice, 12 modules (children 0..11 in this
// order, the order of note events): LFO 1-3, amplitude and filter envelope,
// glide, oscillator 1 and 2, noise, ring modulator, distortion, filter.
//
// One piece (render), at most kMaxFrames frames:
//   1. per block: matrix amounts, destination bases from the program, the
//      block-rate routes, the pitch-bend offset (sumModulations);
//   2. per control step of 8 frames (a partial step counts as one): the six
//      modulators' values advance by their steps, the per-step routes apply,
//      and one value of every control stream is written; a modulator whose
//      segment ran out writes its next one (process);
//   3. audio, into the patch bay's buses: oscillators (and noise as filter
//      FM), ring modulator, distortion in place; then the filter into the
//      effect bus, which a voice bound to a filter bank leaves to the bank
//      (FilterBank_c), to run with the other voices' filters once every
//      voice has rendered its piece.
//
// Pitch: the key reaches the oscillators once, as their note-on base (the
// key's frequency from the tuning table, or equal temperament with key 69 at
// 440 Hz, times the master tuning), so every key 0..127 sounds at its own
// pitch; the oscillators' own "Octave", "Semitone", "Cent" and "Track" play
// no part. The pitch stream (1.0 = 48 semitones up, sounding as the ratio
// Q(m)^4) carries only what moves around the key, with the sizes it has at
// 440 Hz: the pitch-bend offset, the glide and the Main and Osc Pitch
// destinations. A glide from the previous note starts at the offset whose
// ratio is that note's sounding frequency over the new note's.
#pragma once

#include "engine/effects/DistSimp2.h"
#include "engine/effects/FilterBank.h"
#include "engine/effects/FilterSV3.h"
#include "engine/effects/RingMod.h"
#include "engine/generators/OscDigital3.h"
#include "engine/generators/OscNoiseWPB.h"
#include "engine/modulators/EnvADSFR.h"
#include "engine/modulators/LFO.h"
#include "engine/modulators/ModCells.h"
#include "engine/modulators/RampGlide.h"
#include "engine/voice/Tone.h"

class MorvaGlo_c;
class TuningTable_i;
class WaveROM3C_c;

class MorvaTone_c final : public Tone_c {
public:
    static constexpr int kModuleCount = 12;
    static constexpr int kMaxFrames = 64; // the instrument's sub-block
    static constexpr int kMaxSteps = kMaxFrames / kStepFrames;

    enum Module { kLfo1, kLfo2, kLfo3, kAmpEnv, kFilEnv, kGlide, kOsc1, kOsc2, kNoise, kRingMod, kDist, kFilter };
    enum Source {
        kSrcNote,
        kSrcVelocity,
        kSrcAftertouch,
        kSrcPitchWheel,
        kSrcModWheel,
        kSrcAmpEnv,
        kSrcFilEnv,
        kSrcLfo1,
        kSrcConstant,
        kSourceUsed
    };
    enum Destination {
        kDstOsc1Amp,
        kDstOsc1Pitch,
        kDstOsc1Sym,
        kDstOsc2Amp,
        kDstOsc2Pitch,
        kDstOsc2Sym,
        kDstCutoff,
        kDstResonance,
        kDstMainAmp,
        kDstMainPitch,
        kDstDepth1,
        kDstLfo1Speed = 18,
        kDestinationUsed
    };
    static constexpr int kDepthDestinations = 8;
    static constexpr int kMatrixRowsUsed = 11;
    // The six modulators in the order their segment ends are handled.
    enum Cell { kCellAmp, kCellGlide, kCellFil, kCellLfo1, kCellLfo2, kCellLfo3, kCellCount };

    // The program's values that every voice of an instrument reads alike at
    // the start of a piece (matrix amounts, oscillator balance, spread and
    // detune, base resonance and drive, main level, ring modulator and
    // filter FM switches): the first voice of a piece reads them, the
    // others take them over.
    struct ProgramValues {
        const Instrument_c* instrument = nullptr;
        std::uint32_t piece = 0;      // the instrument's piece they were read in
        std::uint32_t generation = 0; // counts the reads that changed a value
        float amounts[kMatrixRowsUsed] = {};
        float balance = 0.0f;
        float spread = 0.0f;
        float detune = 0.0f;
        float resonance = 0.0f;
        float drive = 0.0f;
        float mainAmp = 1.0f;
        float ringMix = 0.0f;
        float pan = 0.0f; // the instrument's: moves only between pieces
        bool ringOn = false;
        bool fmOn = false;
        int fmSource = 0;

        // Every value bit for bit the same (a move to -0 or a NaN counts).
        bool sameValues(const ProgramValues& other) const;
    };

    // Everything a voice is bound to. scratch: the per-voice buses the voice
    // clears before each piece (filter and ring-modulator inputs).
    struct Binding {
        InstrumentHost_i* host = nullptr;
        MorvaGlo_c* globals = nullptr;
        int voiceIndex = 0;
        WaveROM3C_c* waveSource[2] = {};
        const TuningTable_i* tuning = nullptr;
        InBuffer2_c* scratch[4] = {};
        FilterBank_c* filters = nullptr;  // null: the voice runs its own filter
        ProgramValues* program = nullptr; // shared by the voices; null: read by each
    };

    // Fills the shared noise table the first time a voice is made.
    MorvaTone_c();
    ~MorvaTone_c() override;

    // Section order of each module's parameter set (its module-table row).
    static constexpr int kModuleOrder[kModuleCount] = {0, 1, 2, 0, 1, 0, 0, 1, 1, 1, 0, 0};
    // Defines every module's parameter set. sets: the owner's pointers, one
    // per module position, shared by that module of every voice; rows: the
    // sets' rows (one per instrument).
    void defineParas(ParaSet_c* (&sets)[kModuleCount], int rows);

    // Binds the voice and its modules: wave sources, control streams, cells.
    void bindVoice(const Binding& binding);
    void startNote(Instrument_c* instrument, NoteC_c note, bool takenOver, bool legato) override;
    bool render(int frames) override;
    void sumModulations() override;
    void assignControllerSources() override;
    void setPlainRender(bool on) override;

    Part_c* getModule(int m) const { return getChild(m); }
    LFO_c& lfo(int i) { return lfos[i]; }
    EnvADSFR_c& ampEnvelope() { return ampEnv; }
    EnvADSFR_c& filterEnvelope() { return filEnv; }
    RampGlide_c& glideRamp() { return glide; }
    OscDigital3_c& oscillator(int i) { return osc[i]; }
    OscNoiseWPB_c& noiseGenerator() { return noise; }
    RingMod_c& ringModulator() { return ring; }
    DistSimp2_c& distortion() { return dist; }
    FilterSV3_c& filterModule() { return filter; }

    // ---- What the voice computed, for tests and the benchmark ----
    // The streams of the last piece, one value per control step.
    struct Streams {
        float oscAmp[2][kMaxSteps];
        float oscPitch[2][kMaxSteps];
        float oscSym[2][kMaxSteps];
        float cutoff[kMaxSteps];
        float resonance[kMaxSteps];
        float level[kMaxSteps];
        float pan[kMaxSteps];
        float ringLevel[kMaxSteps];
        float ringMix[kMaxSteps];
        float drive[kMaxSteps];
        float noiseAmp[kMaxSteps];
    };
    const Streams& getStreams() const { return streams; }
    int getLastSteps() const { return lastSteps; }
    // The destination values of the last control step.
    float getDestinationValue(int d);
    ModCells getCells(int c) const { return {cells.value[c], cells.step[c], cells.count[c]}; }
    float getBendOffset() const { return bendOffset; }
    float getRampedNote() const { return ramp[kRampNote].value; }
    bool isFinished() const { return ampEnv.isFinished(); }

private:
    // The five note values that glide with the note (glide's progress cell).
    enum Ramp { kRampNote, kRampVelocity, kRampSign, kRampRandom, kRampRandomBipolar, kRampCount };
    struct RampValue {
        float value = 0.0f;
        float step = 0.0f;
    };

    void registerSourcesAndDestinations();
    void bindStreams();
    // The oscillators' base and the glide's start for a new key.
    void tuneNote(const MorvaTone_c* previous, int newKey);
    // The key's frequency with the master tuning and the glide's offset on
    // it: the pitch the note sounds at, bends and modulation aside.
    double getGlidingFrequency() const;
    void routeProgramOutputs();
    void startNoteValueRamps();
    // Steps of the note-value copies for the glide's current segment.
    void followGlideProgress();
    void rampVolumeScale(float target, bool takenOver);
    void settleNoteValueRamps();
    float ownRampValue(int r) const;
    void readProgram(const Parameter_c* row, ProgramValues& v) const;
    // The program row of the voice's instrument; null without one.
    const Parameter_c* programRow() const;
    // The values shared by the voices for this piece (its first voice reads
    // them); null when the voice reads its own.
    const ProgramValues* programOfPiece();
    // The first voice of a piece reads the shared values (programOfPiece).
    const ProgramValues* readSharedProgram();
    void takeProgram(const ProgramValues& v);
    // Reads and takes the row's values for this voice alone.
    void takeOwnProgram(const Parameter_c* row);
    // sumModulations, inline in render.
    void sumPieceModulations();
    // The block modulation's inputs have not moved since the last piece
    // (the first voice of a piece reads the shared values for it).
    bool inputsHeld();
    // A per-step route moves the destinations within the block.
    bool routedPerStep() const { return hasStepRoutes() || plainRender; }
    void runControlSteps(int steps);
    void refillSpareCounts();
    // Advances the cells, the glide's note values and the volume ramp by a step.
    void advanceCells();
    int lowestCount() const;
    // lowestCount, at most 2^24 (where a float's counts stop being exact).
    int lowestExactCount() const;
    // A countdown fell below 1: a segment ran out.
    bool segmentEnded() const;
    // The control steps of a block without, and one step with, per-step routes.
    void runBlockRateSteps(int steps);
    void routedControlStep(int t);
    // The streams that only the destinations move: every step's value from
    // the block's destinations (fillBlockStreams: only those that moved since
    // the last fill), or step t's (writeRoutedStreams).
    void fillBlockStreams();
    void refillBlockStreams();
    void writeRoutedStreams(int t);
    // The streams that the cells move, at step t.
    void writeStep(int t);
    void passLfoSpeed();
    void takeOwnCutoff();
    // Processes the modulators whose countdown fell below 1.
    void endSegments();
    void stretchSegments();
    // How the filter runs this piece: in the bank, shaping its input or not,
    // or on its own.
    enum class FilterRun { kBankShaped, kBanked, kOwn };
    template <bool kCommon> FilterRun renderSources(int frames, SteadyShaping& shaping);
    void renderFilter(int frames, FilterRun run, const SteadyShaping& shaping, bool common);
    template <bool kCommon> void clearScratch(int frames);
    // The common piece's audio: the oscillators write the filter's input, a
    // scratch bus, and the distortion shapes it in place (commonAudio).
    bool staysOnCommonBus() const;
    bool commonModulesEnabled();
    bool findCommonModulesEnabled(std::uint32_t changes);

    LFO_c lfos[3];
    EnvADSFR_c ampEnv;
    EnvADSFR_c filEnv;
    RampGlide_c glide;
    OscDigital3_c osc[2];
    OscNoiseWPB_c noise;
    RingMod_c ring;
    DistSimp2_c dist;
    FilterSV3_c filter;
    FilterBank_c* filterBank = nullptr;
    ProgramValues* sharedProgram = nullptr;
    const TuningTable_i* keyTuning = nullptr;

    // The six modulators' cells (ModCells.h) side by side, so that a control
    // step advances them together in two vector registers; the lanes after
    // the six stay at 0 with no further segment.
    static constexpr int kCellLanes = 8;
    struct CellColumns {
        float value[kCellLanes] = {};
        float step[kCellLanes] = {};
        int count[kCellLanes] = {kNoFurtherSegment, kNoFurtherSegment, kNoFurtherSegment, kNoFurtherSegment,
                                 kNoFurtherSegment, kNoFurtherSegment, kNoFurtherSegment, kNoFurtherSegment};
    };
    CellColumns cells;
    // At most the lowest countdown between pieces: the modulators lower it
    // with every count they write, the steps count it down with the cells,
    // and a segment end (which only raises counts) finds it anew. One found
    // anew stays within the counts a float holds exactly.
    int countFloor = 0;
    Modulator_c* cellOwner[kCellCount] = {};
    float glideProgress = 0.0f;

    float dest[kDestinationUsed] = {};
    // The shared values' generation that dest and amounts hold, unless a
    // route or a note start has moved them since (takenProgramValid).
    std::uint32_t takenProgram = 0;
    bool takenProgramValid = false;
    // This piece's dest and block values are last piece's: the same shared
    // values, and no route or note start has moved them since. Set and read
    // by the pieces that sum their modulations (a held piece keeps them all).
    bool destinationsKept = false;
    // The values the block streams were last filled with; a route that
    // writes them step by step leaves them unknown (blockStreamsValid).
    struct BlockStreamValues {
        float pan, ringMix, drive, osc1Amp, osc2Amp, osc1Sym, osc2Sym, resonance, ringLevel;
    };
    BlockStreamValues blockStreams = {};
    // The block values send the audio the common way: both oscillators
    // without spread, no ring modulator, a drive, and the banked filter
    // without FM (so no noise either), all on one bus (staysOnCommonBus);
    // set with the block values and kept while they hold.
    bool commonAudio = false;
    // The count of enable changes at which the common piece's modules were
    // last found enabled (one before the first: none found yet).
    std::uint32_t commonEnabledAt = Part_c::getEnableChanges() - 1;
    bool blockStreamsValid = false;
    Streams streams = {};
    int lastSteps = 0;
    int surplusFrames = 0;

    RampValue ramp[kRampCount];
    float rampStart[kRampCount] = {};
    bool rampRestart = false;
    bool rampFromPrevious = false;
    bool rampGliding = false;

    // Per note.
    float noteFrequency = 0.0f;
    float levelFactor = 0.7f;
    float cutoffSmoothed = 1.0f;
    float envDepth = 0.0f;  // |"EnvDepth0"|
    float envTarget = 1.0f; // 1 for a positive depth, 0 for a negative one
    float velocityToVolume = 0.0f;
    float volumeScale = 1.0f; // 1 - "Vel->Vol" / 2 (1 - velocity value)
    // A taken-over voice moves to the new velocity's level over a few ms.
    float volumeTarget = 1.0f;
    float volumeStep = 0.0f;
    int volumeSteps = 0;
    int noiseFmSource = 2;

    // Per block.
    float bend = 0.0f; // the instrument's smoothed bend the offset was taken from
    float bendOffset = 0.0f;
    float lastLfoSpeed = 0.0f;
    bool ringOn = false;
    bool noiseOn = false;
    bool fmOn = false;
    int fmSource = 0;
    float spread = 0.0f;
    float ringMix = 0.0f;
    float drive = 0.0f;
    // The filter's cutoff position's share of the cutoff smoothing's step
    // (kCutoffFollow x the position; takeOwnCutoff).
    float ownCutoffShare = 0.0f;
    float pan = 0.0f;
};
