// The product voice: its modules, sources and destinations, binding and the
// start of a note. The control loop and the audio are in MorvaToneRender.cpp.
#include "engine/voice/MorvaTone.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/generators/OscKernel.h"
#include "engine/voice/Instrument.h"
#include "engine/voice/MorvaGlo.h"
#include "foundation/Random.h"
#include "framework/ParaSet.h"
#include "framework/TuningTable.h"

namespace {

constexpr float kLevelFactor = 0.7f;
constexpr float kVelToVolScale = 0.5f;
constexpr float kVolumeRampSeconds = 0.003f; // a take-over's change of level
constexpr int kFirstSourcePara = MorvaGlo_c::kModSource;
constexpr int kFirstAmountPara = MorvaGlo_c::kModAmount;
constexpr int kFirstDestPara = MorvaGlo_c::kModDest;

// Controller choices of "MW Source" and "AT Source".
enum ControllerChoice {
    kChoiceModWheel,
    kChoicePressure,
    kChoiceBreath,
    kChoiceExpression,
    kChoiceFoot,
    kChoiceCc16,
    kChoiceLast = 8
};

// The voices' tuning when they are given no table.
const EqualTemperament kEqualTemperament;

// The table of random values every voice's noise reads, filled once. An
// atomic flag rather than a guarded static: in the Windows builds each
// guarded static costs the process handles at every unload of the library.
std::atomic<bool> sNoiseTableFilled{false};

void fillSharedNoiseOnce()
{
    if (!sNoiseTableFilled.exchange(true))
        OscNoiseWPB_c::fillNoiseTable(morvaRand);
}

} // namespace

MorvaTone_c::MorvaTone_c()
{
    fillSharedNoiseOnce();
    Part_c* const modules[kModuleCount] = {&lfos[0], &lfos[1], &lfos[2], &ampEnv, &filEnv, &glide,
                                           &osc[0],  &osc[1],  &noise,   &ring,   &dist,   &filter};
    for (int m = 0; m < kModuleCount; ++m)
        setChild(m, modules[m]);
    for (OscDigital3_c& o : osc)
        o.setSubVoiceCount(3);
    Modulator_c* const owners[kCellCount] = {&ampEnv, &glide, &filEnv, &lfos[0], &lfos[1], &lfos[2]};
    for (int c = 0; c < kCellCount; ++c) {
        cellOwner[c] = owners[c];
        owners[c]->setCells(&cells.value[c], &cells.step[c], &cells.count[c]);
        owners[c]->setCountFloor(&countFloor);
    }
    glide.setProgressCell(&glideProgress);
    registerSourcesAndDestinations();
}

MorvaTone_c::~MorvaTone_c() = default;

void MorvaTone_c::registerSourcesAndDestinations()
{
    registerSource(kSrcNote, &ramp[kRampNote].value, false, false, false);
    registerSource(kSrcVelocity, &ramp[kRampVelocity].value, false, false, false);
    registerSource(kSrcAftertouch, &pressure, true, true, false);
    registerSource(kSrcPitchWheel, &kConstantOne, true, false, false);
    registerSource(kSrcModWheel, &kConstantOne, true, true, false);
    registerSource(kSrcAmpEnv, &cells.value[kCellAmp], false, true, false);
    registerSource(kSrcFilEnv, &cells.value[kCellFil], false, true, false);
    registerSource(kSrcLfo1, &cells.value[kCellLfo1], false, false, false);
    registerSource(kSrcConstant, &kConstantOne, true, true, false);

    struct Row {
        int index;
        bool additive;
    };
    constexpr Row kRows[] = {{kDstOsc1Amp, false},  {kDstOsc1Pitch, true}, {kDstOsc1Sym, true},  {kDstOsc2Amp, false},
                             {kDstOsc2Pitch, true}, {kDstOsc2Sym, true},   {kDstCutoff, true},   {kDstResonance, false},
                             {kDstMainAmp, false},  {kDstMainPitch, true}, {kDstLfo1Speed, true}};
    for (const Row& r : kRows)
        registerDestination(r.index, &dest[r.index], r.additive, false);
    for (int d = 0; d < kDepthDestinations; ++d)
        registerDestination(kDstDepth1 + d, &amounts[d], true, false);
}

void MorvaTone_c::defineParas(ParaSet_c* (&sets)[kModuleCount], int rows)
{
    for (int m = 0; m < kModuleCount; ++m) {
        getChild(m)->defineParas(sets[m], rows);
        if (sets[m] != nullptr)
            sets[m]->setOrder(kModuleOrder[m]);
    }
}

void MorvaTone_c::bindVoice(const Binding& b)
{
    InBuffer2_c* const scratchBuses[] = {b.scratch[0], b.scratch[1], b.scratch[2], b.scratch[3]};
    Tone_c::bind(b.host, b.globals, b.voiceIndex, scratchBuses, 4);
    if (host == nullptr || globals == nullptr)
        return;
    // The voice turns the key into the oscillators' note-on base through
    // the tuning table; the modules are bound without one.
    keyTuning = b.tuning != nullptr ? b.tuning : &kEqualTemperament;
    for (int m = 0; m < kModuleCount; ++m)
        getChild(m)->bind(b.host, nullptr);
    for (int i = 0; i < 2; ++i)
        osc[i].setWaveSource(b.waveSource[i]);
    filterBank = b.filters;
    sharedProgram = b.program;
    // What the last pieces kept belongs to the bank and program values before.
    takenProgramValid = false;
    blockStreamsValid = false;
    commonAudio = false;
    bindStreams();
    for (Part_c* p : {static_cast<Part_c*>(&osc[0]), static_cast<Part_c*>(&osc[1]), static_cast<Part_c*>(&noise),
                      static_cast<Part_c*>(&filter)})
        p->enable();
}

void MorvaTone_c::bindStreams()
{
    Streams& s = streams;
    for (int i = 0; i < 2; ++i)
        osc[i].setStreams(s.oscAmp[i], s.oscPitch[i], s.oscSym[i], kMaxSteps);
    noise.setAmplitudeStream(s.noiseAmp, kMaxSteps);
    noise.setAmplitudeStreamOn(false);
    ring.setStreams(s.ringLevel, s.ringMix, kMaxSteps);
    dist.setDriveStream(s.drive, kMaxSteps);
    filter.setStreams(s.cutoff, s.resonance, s.level, s.pan, kMaxSteps);
}

float MorvaTone_c::getDestinationValue(int d)
{
    return *getDestination(d);
}

// ---- Controller sources ----

void MorvaTone_c::assignControllerSources()
{
    if (host == nullptr || instrument == nullptr)
        return;
    const Instrument_c::SmoothedValues& sm = instrument->smoothed();
    auto choose = [&](int setting, const float* assignable) -> const float* {
        switch (setting) {
        case kChoiceModWheel:
            return &sm.value[Instrument_c::kModWheel];
        case kChoicePressure:
            return &pressure;
        case kChoiceBreath:
            return &sm.value[Instrument_c::kBreath];
        case kChoiceExpression:
            return &sm.value[Instrument_c::kExpression];
        case kChoiceFoot:
            return &sm.value[Instrument_c::kFoot];
        default:
            return setting >= kChoiceCc16 && setting <= kChoiceLast ? assignable : nullptr;
        }
    };
    const float* mw = choose(host->getSystemSetting(InstrumentHost_i::kSysMwSource), &sm.value[Instrument_c::kAssign1]);
    const float* at = choose(host->getSystemSetting(InstrumentHost_i::kSysAtSource), &sm.value[Instrument_c::kAssign2]);
    if (mw != nullptr)
        registerSource(kSrcModWheel, mw, true, true, false);
    if (at != nullptr)
        registerSource(kSrcAftertouch, at, true, true, false);
}

// ---- Note start ----

void MorvaTone_c::startNote(Instrument_c* inst, NoteC_c note, bool isTakenOver, bool legato)
{
    if (host == nullptr || inst == nullptr)
        return;
    note.clamp();
    rampRestart = true;
    takenProgramValid = false; // the level factor and the routes are the new note's
    // The voice that last played on the channel: its key is where the glide
    // starts from, its ramped note values where the note values start from.
    const auto* previous = dynamic_cast<const MorvaTone_c*>(inst->getVoicePointer(note.channel));
    const bool hasPrevious = previous != nullptr && previous->key >= 0;
    for (int r = 0; r < kRampCount; ++r)
        rampStart[r] = hasPrevious ? previous->ramp[r].value : 0.0f;
    rampFromPrevious = hasPrevious;
    glide.setRange(hasPrevious ? previous->key : note.key, !inst->getFirstNoteFlag(note.channel));
    tuneNote(hasPrevious ? previous : nullptr, note.key);
    instrument = inst;
    registerSource(kSrcPitchWheel, &inst->smoothed().value[Instrument_c::kBend], true, false, false);
    assignControllerSources();

    Tone_c::startNote(inst, note, isTakenOver, legato);
    routeProgramOutputs();
    if (globals == nullptr)
        return;
    const Parameter_c* row = globals->getParaSet() ? globals->getParaSet()->getParas(instance) : nullptr;
    if (row == nullptr)
        return;
    for (int i = 0; i < 3; ++i)
        if (row[MorvaGlo_c::kLfo0Mono + i].isOn())
            lfos[i].setPhase(static_cast<float>(inst->getMonoLfoPhase(i)));
    buildOrder(globals, instance, kFirstSourcePara, kFirstAmountPara, kFirstDestPara, kDstDepth1, kMatrixRowsUsed,
               kDepthDestinations);
    levelFactor = kLevelFactor;
    cutoffSmoothed = filter.getOutputValue(FilterSV3_c::kOutputCutoffPosition);
    const float depth = row[MorvaGlo_c::kEnvDepth].getFloat();
    envDepth = std::fabs(depth);
    envTarget = depth < 0.0f ? 0.0f : 1.0f;
    velocityToVolume = row[MorvaGlo_c::kVelToVol].getFloat() * kVelToVolScale;
    rampVolumeScale(1.0f - velocityToVolume * (1.0f - velocityValue), isTakenOver);
    noiseFmSource = row[MorvaGlo_c::kFilterFmSource].findName("Noise");
    glide.startRamp();
}

// ---- Pitch ----

// The previous voice may be this one (a mono take-over): what it sounds is
// read before the new key replaces it.
void MorvaTone_c::tuneNote(const MorvaTone_c* previous, int newKey)
{
    const double previousFrequency = previous != nullptr ? previous->getGlidingFrequency() : 0.0;
    float keyHz = keyTuning->getFrequency(static_cast<float>(newKey));
    // A table that answers nothing usable (not filled yet) plays equal temperament.
    if (!(keyHz > 0.0f && std::isfinite(keyHz)))
        keyHz = kEqualTemperament.getFrequency(static_cast<float>(newKey));
    // One reading of the master tuning for both oscillators and the glide.
    noteFrequency = keyHz * static_cast<float>(std::exp2(4.0 * host->getTuneOffset()));
    for (OscDigital3_c& o : osc)
        o.setNoteFrequency(noteFrequency);
    glide.setStartRatio(previousFrequency > 0.0 ? previousFrequency / noteFrequency : 1.0);
}

double MorvaTone_c::getGlidingFrequency() const
{
    return noteFrequency * osc::pitchFactor(osc::clampPitch(cells.value[kCellGlide]));
}

// The oscillators' and the noise's buses follow the program ("RingMod OOL",
// "Filter FM Source"): their connections are resolved at every note.
void MorvaTone_c::routeProgramOutputs()
{
    for (Part_c* p : {static_cast<Part_c*>(&osc[0]), static_cast<Part_c*>(&osc[1]), static_cast<Part_c*>(&noise)})
        host->routeEvent(p, instance);
}

// ---- Note-value ramps ----

float MorvaTone_c::ownRampValue(int r) const
{
    switch (r) {
    case kRampNote:
        return noteValue;
    case kRampVelocity:
        return velocityBipolar;
    case kRampSign:
        return startSign;
    case kRampRandom:
        return startRandom;
    default:
        return startRandomBipolar;
    }
}

void MorvaTone_c::startNoteValueRamps()
{
    rampRestart = false;
    rampGliding = glide.isGliding();
    for (int r = 0; r < kRampCount; ++r) {
        if (!(rampGliding && rampFromPrevious))
            rampStart[r] = ownRampValue(r);
        ramp[r].value = rampStart[r];
    }
    followGlideProgress();
}

void MorvaTone_c::followGlideProgress()
{
    // The progress cell holds the share of the way the glide's current
    // segment covers per tick (negative): the copies follow the glide's
    // curve and arrive as the ramp ends.
    const float progress = -glideProgress;
    for (int r = 0; r < kRampCount; ++r)
        ramp[r].step = rampGliding ? (ownRampValue(r) - rampStart[r]) * progress : 0.0f;
}

void MorvaTone_c::settleNoteValueRamps()
{
    for (int r = 0; r < kRampCount; ++r)
        ramp[r] = RampValue{ownRampValue(r), 0.0f};
    rampGliding = false;
}

// ---- Level ----

// A sounding voice that takes the new note over keeps its level: a new
// velocity's level is reached in a few ms instead of one control step.
void MorvaTone_c::rampVolumeScale(float target, bool takenOver)
{
    volumeTarget = target;
    volumeSteps = 0;
    if (!takenOver || target == volumeScale) {
        volumeScale = target;
        return;
    }
    const float steps = kVolumeRampSeconds * getSampleRate() / static_cast<float>(kStepFrames) + 0.5f;
    volumeSteps = std::max(1, static_cast<int>(steps));
    volumeStep = (target - volumeScale) / static_cast<float>(volumeSteps);
}
