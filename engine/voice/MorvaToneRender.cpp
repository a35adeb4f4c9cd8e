// The product voice's piece: block modulation, the control loop at one step
// per 8 frames, and the audio modules in their order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "engine/voice/InBuffer2.h"
#include "engine/voice/Instrument.h"
#include "engine/voice/MorvaGlo.h"
#include "engine/voice/MorvaTone.h"
#include "framework/ParaSet.h"

namespace {

constexpr float kSpreadOn = 0.001f;
constexpr float kSpreadOsc1 = 0.8625f;
constexpr float kDetuneScale = 1.0f / 1200.0f; // "Detune" 10.0 is 10/1200 pitch units, 40 cents
constexpr float kFmOn = 0.001f;
constexpr float kCutoffFollow = 0.002f; // the cutoff parameter's smoothing per step
constexpr int kStretchAt = 9;           // surplus frames that stretch the segments by a step

} // namespace

// ---- Block ----

void MorvaTone_c::readProgram(const Parameter_c* row, ProgramValues& v) const
{
    for (int r = 0; r < kMatrixRowsUsed; ++r)
        v.amounts[r] = row[MorvaGlo_c::kModAmount + r].getFloat();
    v.balance = row[MorvaGlo_c::kOscBal].getFloat();
    v.spread = row[MorvaGlo_c::kSpread].getFloat();
    v.detune = row[MorvaGlo_c::kDetune].getFloat() * kDetuneScale;
    v.resonance = filter.getOutputValue(FilterSV3_c::kOutputResonance);
    // The program's drive: the distortion's own row moves only at the note
    // starts it was on for.
    const ParaSet_c* distSet = dist.getParaSet();
    const Parameter_c* distRow = distSet != nullptr ? distSet->getParas(instance) : nullptr;
    v.drive = distRow != nullptr ? distRow[DistSimp2_c::kIntense].getFloat() : 0.0f;
    const float volume = instrument != nullptr ? instrument->controls().currentVolume : 0.0f;
    v.mainAmp = (volume + 1.0f) * row[MorvaGlo_c::kMainVol].getGain();
    v.pan = instrument != nullptr ? instrument->controls().pan : 0.0f;
    v.ringOn = row[MorvaGlo_c::kRingModOol].isOn();
    v.ringMix = row[MorvaGlo_c::kRingmodMix].getFloat();
    v.fmOn = row[MorvaGlo_c::kFilterFmDepth].getFloat() > kFmOn;
    v.fmSource = row[MorvaGlo_c::kFilterFmSource].getValue();
}

void MorvaTone_c::takeProgram(const ProgramValues& v)
{
    std::copy(v.amounts, v.amounts + kMatrixRowsUsed, amounts);
    spread = v.spread;
    const float halve = spread > kSpreadOn ? 0.5f : 1.0f;
    dest[kDstOsc1Amp] = levelFactor * (1.0f - v.balance) * 0.5f * halve;
    dest[kDstOsc2Amp] = levelFactor * v.balance * 0.5f * halve;
    dest[kDstOsc1Pitch] = v.detune;
    dest[kDstOsc2Pitch] = -v.detune;
    dest[kDstOsc1Sym] = dest[kDstOsc2Sym] = 1.0f;
    dest[kDstCutoff] = 0.0f;
    dest[kDstResonance] = v.resonance;
    dest[kDstMainAmp] = v.mainAmp;
    dest[kDstMainPitch] = 0.0f;
    dest[kDstLfo1Speed] = 0.0f;
    drive = v.drive;
    ringOn = v.ringOn;
    ringMix = v.ringMix;
    fmOn = v.fmOn;
    fmSource = v.fmSource;
    // The noise is heard only as the filter's FM input: it runs only then.
    noiseOn = fmSource == noiseFmSource && (fmOn || plainRender);
}

namespace {

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

bool MorvaTone_c::ProgramValues::sameValues(const ProgramValues& o) const
{
    return std::memcmp(amounts, o.amounts, sizeof amounts) == 0 && sameBits(balance, o.balance) &&
           sameBits(spread, o.spread) && sameBits(detune, o.detune) && sameBits(resonance, o.resonance) &&
           sameBits(drive, o.drive) && sameBits(mainAmp, o.mainAmp) && sameBits(ringMix, o.ringMix) &&
           sameBits(pan, o.pan) && ringOn == o.ringOn && fmOn == o.fmOn && fmSource == o.fmSource;
}

const Parameter_c* MorvaTone_c::programRow() const
{
    const ParaSet_c* set = globals != nullptr ? globals->getParaSet() : nullptr;
    return set != nullptr ? set->getParas(instance) : nullptr;
}

// Inline in the piece, as the parts of the piece below: each is run once a
// voice-piece, and a call's frame costs about as much as the part's work.
[[gnu::always_inline]] inline const MorvaTone_c::ProgramValues* MorvaTone_c::programOfPiece()
{
    if (sharedProgram == nullptr || plainRender || instrument == nullptr)
        return nullptr;
    ProgramValues& v = *sharedProgram;
    if (v.instrument == instrument && v.piece == instrument->getPieceCount())
        return &v;
    return readSharedProgram();
}

// Apart from programOfPiece, so that the other voices' calls need no stack
// for the values read.
[[gnu::noinline]] const MorvaTone_c::ProgramValues* MorvaTone_c::readSharedProgram()
{
    ProgramValues& v = *sharedProgram;
    const Parameter_c* row = programRow();
    if (row == nullptr)
        return nullptr;
    ProgramValues read;
    readProgram(row, read);
    if (v.instrument != instrument || !read.sameValues(v)) {
        read.generation = v.generation + 1;
        v = read;
    }
    v.instrument = instrument;
    v.piece = instrument->getPieceCount();
    return &v;
}

[[gnu::noinline]] void MorvaTone_c::takeOwnProgram(const Parameter_c* row)
{
    ProgramValues v;
    readProgram(row, v);
    takeProgram(v);
}

void MorvaTone_c::setPlainRender(bool on)
{
    Tone_c::setPlainRender(on);
    takenProgramValid = false;
}

void MorvaTone_c::sumModulations()
{
    sumPieceModulations();
}

// Everything the piece's block modulation reads is as the last piece left it:
// the shared values of the same generation taken (takenProgramValid: no
// block or per-step route, no note start since; the pan is one of the
// values), the block streams filled from them, and the same bend (which the
// instrument smooths in the voices' steps, so within a piece too). The
// piece then keeps dest, the block streams and the LFO 1 speed as they are;
// one check instead of one a stage.
// takenProgramValid implies the rest of the voice's own state: a piece that
// leaves it set has filled the block streams for good (only a per-step route
// leaves them unknown, and one clears it), and plain rendering clears it in
// every piece and when it is switched on.
// The first voice of a piece reads the shared values here: values it finds
// unmoved hold for it as for the voices after it.
[[gnu::always_inline]] inline bool MorvaTone_c::inputsHeld()
{
    if (!takenProgramValid)
        return false;
    const ProgramValues& v = *sharedProgram;
    if ((v.instrument != instrument || v.piece != instrument->getPieceCount()) && readSharedProgram() == nullptr)
        return false;
    return v.generation == takenProgram && sameBits(instrument->smoothed().value[Instrument_c::kBend], bend);
}

[[gnu::always_inline]] inline void MorvaTone_c::sumPieceModulations()
{
    bool programKept = false;
    if (const ProgramValues* v = programOfPiece()) {
        // dest and amounts still hold what the same values gave unless a
        // route or a note start moved them.
        programKept = takenProgramValid && takenProgram == v->generation;
        if (!programKept) {
            takeProgram(*v);
            takenProgram = v->generation;
        }
        takenProgramValid = true;
    } else if (const Parameter_c* row = programRow()) {
        takeOwnProgram(row);
        takenProgramValid = false;
    } else {
        drive = dist.getOutputValue(0);
        takenProgramValid = false;
    }
    takeOwnCutoff();
    pan = instrument != nullptr ? instrument->controls().pan : 0.0f;
    bend = instrument != nullptr ? instrument->smoothed().value[Instrument_c::kBend] : 0.0f;
    bendOffset = bend * (bend > 0.0f ? bendUp : bendDown);
    if (lists[kBlockAdd][0].source != nullptr || lists[kBlockMul][0].source != nullptr) {
        applyList(lists[kBlockAdd], true);
        applyList(lists[kBlockMul], false);
        takenProgramValid = false;
    }
    // Only the per-step routes put the saved values back.
    if (routedPerStep()) {
        saveDestinations();
        takenProgramValid = false;
    }
    destinationsKept = programKept && takenProgramValid;
    commonAudio = !(spread > kSpreadOn) && !ringOn && !plainRender && filterBank != nullptr && drive > 0.0f && !fmOn &&
                  staysOnCommonBus();
}

// The buses as the patch bay left them: it routes the oscillators at a note
// start (after which this is asked again), and the other modules' buses
// stay as the engine bound them. The engine sizes its buses once: one that
// takes a whole piece keeps taking it.
bool MorvaTone_c::staysOnCommonBus() const
{
    const InBuffer2_c* bus = filter.getInput();
    return osc[0].getOutput() == bus && osc[1].getOutput() == bus && dist.shapesInPlaceOn(bus) && isScratchBus(bus) &&
           bus->takesBlocksOf(kMaxFrames);
}

// ---- Control steps ----
// The per-step helpers are inline: every voice runs them 8 times a piece, and
// a call each costs about as much as their work.

namespace {

void fillSteps(float (&stream)[MorvaTone_c::kMaxSteps], float value)
{
    std::fill(std::begin(stream), std::end(stream), value);
}

} // namespace

// Every step of the array, not only this block's: the consumers read only
// the block's steps, and a whole array is a few vector stores. Values that
// have not moved since the last fill are in place already.
inline void MorvaTone_c::fillBlockStreams()
{
    // Kept destinations give the last fill's values; only the pan can move.
    if (destinationsKept && blockStreamsValid && sameBits(pan, blockStreams.pan))
        return;
    refillBlockStreams();
}

// Apart from the piece: most pieces keep the streams.
[[gnu::noinline]] void MorvaTone_c::refillBlockStreams()
{
    const BlockStreamValues values = {pan,
                                      ringMix,
                                      drive,
                                      ringOn ? 1.0f : dest[kDstOsc1Amp],
                                      ringOn ? 1.0f : dest[kDstOsc2Amp],
                                      dest[kDstOsc1Sym],
                                      dest[kDstOsc2Sym],
                                      dest[kDstResonance],
                                      dest[kDstOsc2Amp]};
    if (blockStreamsValid && !routedPerStep() && std::memcmp(&values, &blockStreams, sizeof values) == 0)
        return;
    blockStreams = values;
    blockStreamsValid = !routedPerStep();
    fillSteps(streams.pan, values.pan);
    fillSteps(streams.ringMix, values.ringMix);
    fillSteps(streams.drive, values.drive);
    fillSteps(streams.noiseAmp, 0.0f);
    fillSteps(streams.oscAmp[0], values.osc1Amp);
    fillSteps(streams.oscAmp[1], values.osc2Amp);
    fillSteps(streams.oscSym[0], values.osc1Sym);
    fillSteps(streams.oscSym[1], values.osc2Sym);
    fillSteps(streams.resonance, values.resonance);
    fillSteps(streams.ringLevel, values.ringLevel);
}

inline void MorvaTone_c::writeRoutedStreams(int t)
{
    streams.oscAmp[0][t] = ringOn ? 1.0f : dest[kDstOsc1Amp];
    streams.oscAmp[1][t] = ringOn ? 1.0f : dest[kDstOsc2Amp];
    streams.oscSym[0][t] = dest[kDstOsc1Sym];
    streams.oscSym[1][t] = dest[kDstOsc2Sym];
    streams.resonance[t] = dest[kDstResonance];
    streams.ringLevel[t] = dest[kDstOsc2Amp];
}

inline void MorvaTone_c::writeStep(int t)
{
    // The glide's offset starts from the previous note's sounding pitch; the
    // note values glide along its curve for the modulation sources.
    const float pitchBase = dest[kDstMainPitch] + bendOffset + cells.value[kCellGlide];
    streams.oscPitch[0][t] = pitchBase + dest[kDstOsc1Pitch];
    streams.oscPitch[1][t] = pitchBase + dest[kDstOsc2Pitch];

    cutoffSmoothed = ownCutoffShare + (1.0f - kCutoffFollow) * cutoffSmoothed;
    const float c = dest[kDstCutoff] + cutoffSmoothed;
    streams.cutoff[t] = c + envDepth * (envTarget - c) * cells.value[kCellFil];
    streams.level[t] = cells.value[kCellAmp] * dest[kDstMainAmp] * volumeScale;
}

// The product's first term, once a piece.
inline void MorvaTone_c::takeOwnCutoff()
{
    ownCutoffShare = kCutoffFollow * filter.getOutputValue(FilterSV3_c::kOutputCutoffPosition);
}

inline void MorvaTone_c::passLfoSpeed()
{
    const float r = std::clamp(2.0f * dest[kDstLfo1Speed], -1.0f, 1.0f);
    if (r != lastLfoSpeed) {
        lastLfoSpeed = r;
        lfos[0].setRateMod(r);
    }
}

// The spare lanes count down too, from where the last segment end left them:
// a spare lane that reaches 0 (after 2^31 steps without one) ends nothing
// but comes back full here.
inline void MorvaTone_c::refillSpareCounts()
{
    std::fill(cells.count + kCellCount, cells.count + kCellLanes, kNoFurtherSegment);
}

void MorvaTone_c::endSegments()
{
    refillSpareCounts();
    for (int c = 0; c < kCellCount; ++c) {
        if (cells.count[c] >= 1)
            continue;
        if (c == kCellLfo1)
            passLfoSpeed();
        cellOwner[c]->process();
        if (c == kCellGlide && rampGliding) {
            if (glide.isGliding())
                followGlideProgress();
            else
                settleNoteValueRamps();
        }
    }
}

inline void MorvaTone_c::advanceCells()
{
    for (int c = 0; c < kCellLanes; ++c)
        cells.value[c] += cells.step[c];
    for (int c = 0; c < kCellLanes; ++c)
        --cells.count[c];
    if (rampGliding)
        for (RampValue& r : ramp)
            r.value += r.step;
    if (volumeSteps > 0)
        volumeScale = --volumeSteps > 0 ? volumeScale + volumeStep : volumeTarget;
}

// The eight lanes folded in halves (inline: a call costs about as much), as
// floats: SSE2 has a minimum of float lanes but none of 32-bit integer ones.
// Counts up to 2^24 convert exactly; a larger lowest one comes back rounded
// but still far beyond a piece's steps, which is all its caller asks.
inline int MorvaTone_c::lowestCount() const
{
    static_assert(kCellLanes == 8, "two vectors of four countdowns");
    const __m128i* lanes = reinterpret_cast<const __m128i*>(cells.count);
    __m128 low = _mm_min_ps(_mm_cvtepi32_ps(_mm_loadu_si128(lanes)), _mm_cvtepi32_ps(_mm_loadu_si128(lanes + 1)));
    low = _mm_min_ps(low, _mm_movehl_ps(low, low));
    low = _mm_min_ss(low, _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvttss_si32(low);
}

inline int MorvaTone_c::lowestExactCount() const
{
    constexpr int kExactCounts = 1 << 24;
    return std::min(lowestCount(), kExactCounts);
}

// One vector compare over the lanes.
inline bool MorvaTone_c::segmentEnded() const
{
    int ended = 0;
    for (int c = 0; c < kCellLanes; ++c)
        ended |= cells.count[c] < 1 ? 1 : 0;
    return ended != 0;
}

// Without per-step routes only a segment's end moves the countdowns apart
// from their steps, so the lowest one is followed (from the floor the last
// piece left) instead of searched for. A floor below the lowest count calls
// endSegments before any segment ended, which then ends none.
[[gnu::always_inline]] inline void MorvaTone_c::runBlockRateSteps(int steps)
{
    int stepsToEnd = countFloor;
    for (int t = 0; t < steps; ++t) {
        advanceCells();
        Tone_c::advanceStep();
        writeStep(t);
        if (--stepsToEnd < 1) {
            endSegments();
            stepsToEnd = lowestExactCount();
        }
    }
    countFloor = stepsToEnd;
}

inline void MorvaTone_c::routedControlStep(int t)
{
    advanceCells();
    applyModulations();
    writeRoutedStreams(t);
    writeStep(t);
    // Only a per-step route moves the LFO 1 speed within a block.
    if (cells.count[kCellLfo1] >= 1)
        passLfoSpeed(); // may move LFO 1's countdown
    if (segmentEnded() || plainRender)
        endSegments();
}

[[gnu::always_inline]] inline void MorvaTone_c::runControlSteps(int steps)
{
    fillBlockStreams();
    // Kept destinations pass the speed they passed last piece.
    if (cells.count[kCellLfo1] >= 1 && !destinationsKept)
        passLfoSpeed();
    if (routedPerStep()) {
        for (int t = 0; t < steps; ++t)
            routedControlStep(t);
        countFloor = lowestExactCount();
    } else {
        runBlockRateSteps(steps);
    }
}

// A partial step counts as a whole one; once the steps have run more than a
// step ahead of the frames, every running segment is stretched by one step
// (same end value, so the step shrinks by n / (n + 1)).
void MorvaTone_c::stretchSegments()
{
    for (int c = 0; c < kCellCount; ++c) {
        const int n = cells.count[c];
        if (n < 1 || n >= kNoFurtherSegment)
            continue;
        cells.step[c] *= static_cast<float>(n) / static_cast<float>(n + 1);
        cells.count[c] = n + 1;
    }
}

// ---- Audio ----

// The engine binds all four buses: their begins one after the other, without
// a loop (a turn of the loop costs as much as an idle bus's begin). The
// common piece writes and reads only the filter's input: the other buses
// begin in the first piece that may write or read them (nothing reads a
// scratch bus outside a voice's piece).
template <bool kCommon> [[gnu::always_inline]] inline void MorvaTone_c::clearScratch(int frames)
{
    if (kCommon) {
        filter.getInput()->beginFoundBlock(frames);
        return;
    }
    constexpr int kBound = std::extent_v<decltype(Binding::scratch)>;
    if (scratchCount == kBound) {
#pragma GCC unroll 4
        for (int i = 0; i < kBound; ++i)
            scratch[i]->beginBlock(frames);
        return;
    }
    for (int i = 0; i < scratchCount; ++i)
        scratch[i]->beginBlock(frames);
}

namespace {

// Under the voice's guard for its children (render), an enabled module runs;
// the common piece has found all of its modules enabled at its start.
template <bool kCommon, typename Fn> void runModule(const Part_c& module, Fn&& fn)
{
    if (kCommon || module.isEnabled())
        fn();
}

} // namespace

// The modules the common piece runs, enabled: found so at the same count
// of enable changes, or each flag looked at once.
[[gnu::always_inline]] inline bool MorvaTone_c::commonModulesEnabled()
{
    const std::uint32_t changes = Part_c::getEnableChanges();
    return changes == commonEnabledAt || findCommonModulesEnabled(changes);
}

// The count is read before the flags: a change after it moves it again.
bool MorvaTone_c::findCommonModulesEnabled(std::uint32_t changes)
{
    // A compare and a branch each: the compiler does not take an atomic
    // flag's byte for 0 or 1, so a bitwise and of them costs twice as much.
    if (!(osc[0].isEnabled() && osc[1].isEnabled() && dist.isEnabled() && filter.isEnabled()))
        return false;
    commonEnabledAt = changes;
    return true;
}

// The sources and the distortion; the common piece (kCommon: commonAudio,
// its modules enabled) takes its choices as constants. The filter's run that
// follows is one for both (renderFilter, told whether the piece was the
// common one), so that the bank's add has one caller.
template <bool kCommon>
[[gnu::always_inline]] inline MorvaTone_c::FilterRun MorvaTone_c::renderSources(int frames, SteadyShaping& shaping)
{
    clearScratch<kCommon>(frames);
    const bool detuned = !kCommon && spread > kSpreadOn;
    for (int i = 0; i < 2; ++i) {
        const float amount = i == 0 ? spread * kSpreadOsc1 : spread;
        runModule<kCommon>(osc[i], [&] {
            if (detuned)
                osc[i].renderDetuned(frames, amount);
            else
                osc[i].render(frames);
        });
    }
    if (!kCommon && noiseOn)
        runModule<kCommon>(noise, [&] { noise.render(frames); });
    if (!kCommon && ringOn)
        runModule<kCommon>(ring, [&] { ring.process(frames); });
    // Drive 0 is the identity. The drive stream holds one value a block.
    // Without FM the banked filter is the distortion's only reader: the bank
    // shapes the filter's input as it copies it.
    static_assert(kMaxFrames <= FilterBank_c::kMaxFrames, "a piece fits the bank");
    const bool banked = kCommon || (filterBank != nullptr && !plainRender);
    bool shapedByBank = false;
    if (!kCommon && plainRender)
        runModule<kCommon>(dist, [&] { dist.render(frames); });
    else if (kCommon || drive > 0.0f)
        runModule<kCommon>(dist, [&] {
            // The common piece's bus is the one its distortion was found
            // bound to, begun above and written by the oscillators' mono
            // writes only.
            if (kCommon) {
                dist.handNarrowSteadyShaping(frames, shaping);
                shapedByBank = true;
            } else
                shapedByBank =
                    banked && !fmOn && filter.isEnabled() && dist.handSteadyShaping(frames, filter.getInput(), shaping);
            if (!shapedByBank)
                dist.renderSteady(frames);
        });
    return shapedByBank ? FilterRun::kBankShaped : banked ? FilterRun::kBanked : FilterRun::kOwn;
}

[[gnu::always_inline]] inline void MorvaTone_c::renderFilter(int frames, FilterRun run, const SteadyShaping& shaping,
                                                             bool common)
{
    if (common || filter.isEnabled()) {
        const bool fm = !common && fmOn;
        filter.setMode(fm ? FilterSV3_c::kModeFm : 0);
        if (fm) {
            Part_c* const fm[3] = {&osc[0], &osc[1], &noise};
            filter.setInput2(fm[std::clamp(fmSource, 0, 2)]->getOutput());
        }
        if (run == FilterRun::kBankShaped)
            filterBank->addShaped(filter, frames, shaping);
        else if (run == FilterRun::kBanked)
            filterBank->add(filter, frames);
        else
            filter.process(frames);
    }
}

// ---- Piece ----

bool MorvaTone_c::render(int frames)
{
    // One compare for a piece of 1..kMaxFrames frames.
    if (static_cast<unsigned>(frames) - 1u >= static_cast<unsigned>(kMaxFrames)) {
        frames = std::clamp(frames, 0, kMaxFrames);
        if (frames == 0)
            return ampEnv.isFinished();
    }
    if (instrument == nullptr)
        return ampEnv.isFinished();
    // One guard for every module of the voice for the whole piece.
    beginChildRender();
    if (rampRestart)
        startNoteValueRamps();
    // The stretch moves only the cells' steps and countdowns, which the
    // block modulation does not read: it comes first, so that the held and
    // the summing piece part once.
    const int steps = (frames + kStepFrames - 1) / kStepFrames;
    // Whole steps leave the surplus below kStretchAt.
    if (frames % kStepFrames != 0) {
        surplusFrames += steps * kStepFrames - frames;
        while (surplusFrames >= kStretchAt) {
            stretchSegments();
            surplusFrames -= kStepFrames;
        }
    }
    if (inputsHeld()) {
        // No per-step route; the block streams and the LFO 1 speed are the
        // last piece's.
        takeOwnCutoff();
        runBlockRateSteps(steps);
    } else {
        sumPieceModulations();
        runControlSteps(steps);
    }
    lastSteps = steps;
    SteadyShaping shaping;
    const bool common = commonAudio && commonModulesEnabled();
    const FilterRun run = common ? renderSources<true>(frames, shaping) : renderSources<false>(frames, shaping);
    renderFilter(frames, run, shaping, common);
    endChildRender();
    return ampEnv.isFinished();
}
