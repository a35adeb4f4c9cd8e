/*
 * Implements one voice's modulation routing, note state and pressure smoothing; rendering itself
 * is left to a derived voice. The matrix rows read from the program globals go into four
 * null-terminated route lists through buildOrder, which orders rows that modulate another row's
 * amount ahead of that row. Each block the block-rate lists run and saveDestinations records the
 * result. Each control step applyModulations restores those values and runs the per-step lists.
 * registerDestination and buildOrder both rebuild stepTargets, the positions in the registered
 * list that the per-step lists write, so that save and restore copy only those outside plain
 * rendering.
 */
#include "engine/voice/Tone.h"

#include <algorithm>
#include <cmath>

#include "engine/modulators/Modulator.h"
#include "engine/voice/InBuffer2.h"
#include "engine/voice/Instrument.h"
#include "foundation/Random.h"
#include "framework/ParaSet.h"

namespace {

constexpr float kKeyScale = 1.0f / 127.0f;
constexpr float kPitchUnit = 1.0f / 48.0f; // one semitone in pitch units
constexpr int kNoteValueKey = 63;
constexpr int kKeyFrom60 = 60;
constexpr float kVelocitySlope = 0.05f; // exp((velocity - 127) x 0.05) at "Vel Curve" 0
constexpr int kVelCurveMax = 9;
constexpr float kUnsetRange = -1e-7f;
constexpr int kSmoothEvery = 64;    // frames between pressure smoothing steps
constexpr int kControllerStep = 56; // ... and the instrument's controller step
constexpr float kRandomScale = 1.0f / static_cast<float>(kMorvaRandMax);

} // namespace

// Every source slot points here until registered, so a route from an unregistered source
// multiplies its amount by 1.
const float Tone_c::kConstantOne = 1.0f;

Tone_c::Tone_c()
{
    for (SourceEntry& s : sources)
        s = SourceEntry{&kConstantOne, false, false, false};
    for (DestinationEntry& d : destinations)
        d = DestinationEntry{&dummyDestination, false, false};
    // Leaves each list holding only terminators, so every list reads as empty before buildOrder
    // runs.
    clearLists();
}

Tone_c::~Tone_c() = default;

void Tone_c::bind(InstrumentHost_i* owner, Part_c* programGlobals, int index, InBuffer2_c* const* buses, int count)
{
    if (owner == nullptr || programGlobals == nullptr)
        return;
    host = owner;
    synth = owner;
    globals = programGlobals;
    voiceIndex = index;
    scratchCount = 0;
    // Null buses are skipped and at most kMaxScratchBuses are kept; any beyond that are dropped
    // without notice.
    for (int i = 0; buses != nullptr && i < count && scratchCount < kMaxScratchBuses; ++i)
        if (buses[i] != nullptr)
            scratch[scratchCount++] = buses[i];
}

bool Tone_c::isScratchBus(const InBuffer2_c* bus) const
{
    return bus != nullptr && std::find(scratch, scratch + scratchCount, bus) != scratch + scratchCount;
}

void Tone_c::setSampleRate(float fs)
{
    PartGroup_c::setSampleRate(fs);
    // At fs = 48000 the coefficient is 1400 / 48000 ≈ 0.029, inside the bounds; at fs = 1000 it
    // would be 1.4 and is clamped to 0.25. A rate of zero or below keeps the previous coefficient.
    if (fs > 0.0f)
        smoothing = std::clamp(kSmoothingRate / fs, kMinSmoothing, kMaxSmoothing);
}

// ---- Sources and destinations ----

void Tone_c::registerSource(int index, const float* value, bool blockRate, bool fadeCapable, bool third)
{
    if (index < 0 || index >= kSourceCount || value == nullptr)
        return;
    sources[index] = SourceEntry{value, blockRate, fadeCapable, third};
}

void Tone_c::registerDestination(int index, float* value, bool additive, bool special)
{
    if (index < 0 || index >= kDestinationCount)
        return;
    // A null pointer sends the index back to the dummy, which also removes it from the registered
    // list below.
    if (value == nullptr)
        value = &dummyDestination;
    destinations[index] = DestinationEntry{value, additive, special};
    // registered is rebuilt in index order, so positions can shift after every call. stepTargets
    // stores those positions, which is why it is recollected right after.
    registeredCount = 0;
    for (const DestinationEntry& d : destinations)
        if (d.value != &dummyDestination)
            registered[registeredCount++] = d.value;
    collectStepTargets();
}

const float* Tone_c::getSource(int s) const
{
    return s >= 0 && s < kSourceCount ? sources[s].value : &kConstantOne;
}

float* Tone_c::getDestination(int d)
{
    return d >= 0 && d < kDestinationCount ? destinations[d].value : &dummyDestination;
}

float* Tone_c::getAmount(int r)
{
    return r >= 0 && r < kAmountCount ? &amounts[r] : nullptr;
}

bool Tone_c::isFadeSource(int s) const
{
    return s >= 0 && s < kSourceCount && sources[s].fadeCapable;
}

bool Tone_c::sourceFlag3(int s) const
{
    return s >= 0 && s < kSourceCount && sources[s].third;
}

bool Tone_c::isBlockRateSource(int s) const
{
    return s >= 0 && s < kSourceCount && sources[s].blockRate;
}

bool Tone_c::isAdditiveDestination(int d) const
{
    return d >= 0 && d < kDestinationCount && destinations[d].additive;
}

void Tone_c::saveDestinations()
{
    // Plain rendering copies every registered destination instead of only the per-step targets.
    if (plainRender) {
        for (int i = 0; i < registeredCount; ++i)
            saved[i] = *registered[i];
        return;
    }
    // restoreDestinations puts back only the per-step routes' destinations.
    for (int k = 0; k < stepTargetCount; ++k)
        saved[stepTargets[k]] = *registered[stepTargets[k]];
}

void Tone_c::restoreDestinations()
{
    if (plainRender) {
        for (int i = 0; i < registeredCount; ++i)
            *registered[i] = saved[i];
        return;
    }
    // Only the per-step routes' destinations can have moved since the save.
    for (int k = 0; k < stepTargetCount; ++k)
        *registered[stepTargets[k]] = saved[stepTargets[k]];
}

void Tone_c::collectStepTargets()
{
    stepTargetCount = 0;
    for (int which : {kStepAdd, kStepMul}) {
        // A route whose destination was never registered (the dummy) has no position in
        // registered, so it is skipped. Duplicates are dropped, so each position appears once, and
        // the array of 2 × kListCapacity is enough for both lists.
        for (const Route* r = lists[which]; r->source != nullptr; ++r) {
            const int i =
                static_cast<int>(std::find(registered, registered + registeredCount, r->destination) - registered);
            if (i < registeredCount &&
                std::find(stepTargets, stepTargets + stepTargetCount, i) == stepTargets + stepTargetCount)
                stepTargets[stepTargetCount++] = i;
        }
    }
}

// ---- Routing ----

void Tone_c::clearLists()
{
    for (auto& list : lists)
        for (Route& route : list)
            route = Route{};
    stepRoutes = false;
    stepTargetCount = 0;
}

const Tone_c::Route* Tone_c::getList(int which) const
{
    return which >= 0 && which < kListCount ? lists[which] : nullptr;
}

namespace {

// x = x + s a over a list.
inline void addRoutes(const Tone_c::Route* list)
{
    for (; list->source != nullptr; ++list)
        *list->destination += *list->source * *list->amount;
}

// x = x (1 + s a) over a list.
inline void scaleRoutes(const Tone_c::Route* list)
{
    for (; list->source != nullptr; ++list)
        *list->destination *= 1.0f + *list->source * *list->amount;
}

} // namespace

void Tone_c::applyList(const Route* list, bool additive)
{
    if (additive)
        addRoutes(list);
    else
        scaleRoutes(list);
}

// A row's level is one more than the level of the row whose amount it targets; rows that target no
// amount stay 0. For example, if row 2's destination is firstDepthDest + 0, row 0 is level 0 and
// row 2 is level 1. In a cycle, such as rows 0 and 1 targeting each other, both levels climb until
// they reach cap = depthDests + 1.
void Tone_c::rowLevels(const int* source, const int* dest, int rows, int firstDepthDest, int depthDests,
                       int* level) const
{
    std::fill(level, level + rows, 0);
    const int cap = depthDests + 1;
    // Levels only grow and are capped, so this ends; the bound is a guard.
    for (int pass = 0; pass <= rows * (cap + 1); ++pass) {
        bool changed = false;
        for (int r = 0; r < rows; ++r) {
            const int target = dest[r] - firstDepthDest;
            // The target must be the amount of a row that exists and that is reachable through a
            // depth destination. Invalid rows were marked -1 by buildOrder.
            if (source[r] < 0 || dest[r] < 0 || target < 0 || target >= depthDests || target >= rows)
                continue;
            const int next = std::min(level[target] + 1, cap);
            if (next != level[r]) {
                level[r] = next;
                changed = true;
            }
        }
        if (!changed)
            return;
    }
}

// A row counts as block-rate only if its own source is block-rate and the row that modulates its
// amount is block-rate too, checked recursively. Only the highest-numbered row targeting this
// amount is followed. Chains deeper than kMaxDepthLevels, rows whose amount is not a depth
// destination, and rows whose amount nothing modulates all count as block-rate once their source
// is.
bool Tone_c::rowIsBlockRate(const int* source, const int* dest, int rows, int firstDepthDest, int depthDests, int r,
                            int depth) const
{
    if (!isBlockRateSource(source[r]))
        return false;
    if (depth > kMaxDepthLevels || r >= depthDests)
        return true;
    int last = -1;
    for (int m = 0; m < rows; ++m)
        if (source[m] >= 0 && dest[m] == firstDepthDest + r)
            last = m;
    if (last < 0)
        return true;
    return rowIsBlockRate(source, dest, rows, firstDepthDest, depthDests, last, depth + 1);
}

void Tone_c::buildOrder(Part_c* programGlobals, int set, int firstSource, int /*firstAmount*/, int firstDest,
                        int firstDepthDest, int rows, int depthDests)
{
    clearLists();
    if (programGlobals == nullptr)
        return;
    // rows is clamped to 0..24 and depthDests to 0..rows, which keeps every array index below
    // within kAmountCount.
    rows = std::clamp(rows, 0, kAmountCount);
    depthDests = std::clamp(depthDests, 0, rows);
    int source[kAmountCount];
    int dest[kAmountCount];
    for (int r = 0; r < rows; ++r) {
        source[r] = programGlobals->getValue(set, firstSource + r);
        dest[r] = programGlobals->getValue(set, firstDest + r);
        // A row with an out-of-range source or destination is marked -1 in both arrays and
        // produces no route.
        if (source[r] < 0 || source[r] >= kSourceCount || dest[r] < 0 || dest[r] >= kDestinationCount)
            source[r] = dest[r] = -1;
    }
    int level[kAmountCount];
    rowLevels(source, dest, rows, firstDepthDest, depthDests, level);

    int filled[kListCount] = {};
    // Going from the highest level down puts each modulating row ahead of the row whose amount it
    // changes, so within a list the amount is updated before it is used.
    for (int lv = depthDests + 1; lv >= 0; --lv) {
        for (int r = 0; r < rows; ++r) {
            if (source[r] < 0 || level[r] != lv)
                continue;
            const bool block = rowIsBlockRate(source, dest, rows, firstDepthDest, depthDests, r, 0);
            const bool additive = isAdditiveDestination(dest[r]);
            const int which = block ? (additive ? kBlockAdd : kBlockMul) : (additive ? kStepAdd : kStepMul);
            if (filled[which] >= kListCapacity)
                continue;
            lists[which][filled[which]++] = Route{getSource(source[r]), getAmount(r), getDestination(dest[r])};
        }
    }
    stepRoutes = filled[kStepAdd] > 0 || filled[kStepMul] > 0;
    collectStepTargets();
}

void Tone_c::applyModulations()
{
    // advanceStep runs on every step, even when there is nothing to route, so the smoothing timing
    // never depends on the routing.
    advanceStep();
    if (!stepRoutes && !plainRender)
        return;
    // Restoring first makes the per-step routes work from the block's saved values instead of
    // adding onto the previous step. Additive routes run before multiplicative ones.
    restoreDestinations();
    addRoutes(lists[kStepAdd]);
    scaleRoutes(lists[kStepMul]);
}

// ---- Pressure ----

void Tone_c::setPressure(float p)
{
    // Non-finite input such as NaN or infinity becomes 0 so it cannot poison the smoothed
    // pressure.
    pressureTarget = std::isfinite(p) ? p : 0.0f;
}

void Tone_c::advanceStep()
{
    stepCounter += kStepFrames;
    // With 8 frames per step, phase 0 comes every 8th step (every 64 frames) and phase 56 comes on
    // the step before it. For example, counter 56 triggers smoothStep and counter 64 updates
    // pressure. Because 2^32 is a multiple of 64, wraparound of the counter keeps this sequence.
    const std::uint32_t phase = stepCounter % kSmoothEvery;
    if (phase == 0) {
        pressure = (1.0f - smoothing) * pressure + smoothing * pressureTarget;
        pressureMinusOne = pressure - 1.0f;
    } else if (phase == kControllerStep && instrument != nullptr) {
        instrument->smoothStep();
    }
}

// ---- Notes ----

void Tone_c::startNote(Instrument_c* inst, NoteC_c note, bool isTakenOver, bool legato)
{
    if (host == nullptr || inst == nullptr)
        return;
    instrument = inst;
    instance = std::max(inst->getIndex(), 0);
    note.clamp();
    key = note.key;
    velocity = note.velocity;
    channel = note.channel;
    takenOver = isTakenOver;

    // Key 0 gives -1 and key 127 gives 1. For key 96: keyBipolar ≈ 0.512 and keyCurved ≈ 0.512 ×
    // 0.512 × 2 ≈ 0.524. For key 75: noteValue = 12 / 48 = 0.25.
    keyBipolar = static_cast<float>(key) * kKeyScale * 2.0f - 1.0f;
    keyCurved = std::clamp(keyBipolar * std::fabs(keyBipolar) * 2.0f, -1.0f, 1.0f);
    keyFrom60 = static_cast<float>(key - kKeyFrom60) * kPitchUnit;
    noteValue = static_cast<float>(key - kNoteValueKey) * kPitchUnit;

    const int curveSetting = std::clamp(host->getSystemSetting(InstrumentHost_i::kSysVelCurve), 0, kVelCurveMax);
    const float c = static_cast<float>(curveSetting) / static_cast<float>(kVelCurveMax);
    // The result blends linearly between an exponential curve and a linear one. At setting 0,
    // velocity 127 gives 1 and velocity 63 gives exp(-3.2) ≈ 0.041; at setting 9 the value is
    // velocity / 127.
    velocityValue = (1.0f - c) * std::exp(static_cast<float>(velocity - 127) * kVelocitySlope) +
                    c * static_cast<float>(velocity) * kKeyScale;
    velocityBipolar = velocityValue * 2.0f - 1.0f;

    setPressure(inst->controls().pressure);

    startSign = inst->controls().sign;
    startRandom = static_cast<float>(morvaRand()) * kRandomScale;
    startRandomBipolar = static_cast<float>(morvaRand()) * 2.0f * kRandomScale - 1.0f;

    PartGroup_c::noteEvent(instance, Note_c(key, velocity), takenOver, legato);

    // The ranges keep their size whatever the master tuning: it moves the
    // oscillators' base, not the intervals around it.
    const int up = host->getInstrumentSetting(instance, InstrumentHost_i::kInsBendUp, 2);
    const int down = host->getInstrumentSetting(instance, InstrumentHost_i::kInsBendDown, -1);
    bendUp = static_cast<float>(up) * kPitchUnit;
    bendDown = static_cast<float>(down) * kPitchUnit;
    // Any negative down range, including the default of -1, counts as unset and copies the up
    // range. For example, with up = 2 both ranges become 2 / 48 ≈ 0.042, while down = 0 stays 0.
    if (bendDown < kUnsetRange)
        bendDown = bendUp;
}

void Tone_c::releaseNote(Note_c note)
{
    PartGroup_c::noteOff(instance, note);
}

void Tone_c::quickStop()
{
    // The group's per-block update slot is a modulator's quick stop.
    PartGroup_c::update();
}

void Tone_c::quickStop(double seconds)
{
    for (int i = 0; i < getChildCount(); ++i) {
        // Only children that are modulators and whose beginRender returns true are stopped, and
        // each such stop is closed by endRender.
        auto* modulator = dynamic_cast<Modulator_c*>(getChild(i));
        if (modulator != nullptr && modulator->beginRender()) {
            modulator->quickStop(seconds);
            modulator->endRender();
        }
    }
}
