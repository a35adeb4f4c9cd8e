/*
 * Keeps up to 128 controller assignments as one parameter set: 7 globals, then 11 fields per slot
 * at field(n, k) = 7 + 11n + k, so slot 2's Group is parameter 39. Incoming controllers go through
 * parseControl, which tracks NRPN selection. nextAssignment then walks the slots that match key,
 * channel and active group, adding acceleration for data steps. Learning stores a packed target in
 * touchParameter on the editor thread; learnControl takes it on the audio thread and calls assign.
 * Changes of On/Off and Mode reach paraChanged, which loads or saves the registry blob and runs
 * the one-shot modes through reactToMode.
 */
#include "framework/ECS2.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/MessageBox.h"
#include "foundation/SystemTime.h"
#include "foundation/UnitClamp.h"
#include "framework/ParaRows.h"
#include "framework/SectionBlob.h"

namespace {

// Fixed 9-character entries in the order of the Mode enum, so value 3 picks "Clear All".
constexpr char kModeList[] = "Off      Learn    Clear    Clear AllLoad     Save     Rest.Fact";
static_assert(sizeof(kModeList) - 1 == 7 * 9, "7 entries of 9 characters");
// Fixed 10-character entries; value 0, "Unused", is the slot mode that every scan below treats as
// a free slot.
constexpr char kSlotModeList[] = "Unused    Normal    Relative ARelative BRelative C";
static_assert(sizeof(kSlotModeList) - 1 == 5 * 10, "5 entries of 10 characters");

// Rows in parameter order, so On/Off, Mode and Active Group land on indices 1, 2 and 3 of the
// Global enum.
constexpr ParaRow kGlobalRows[] = {
    versionRow(),
    onOffRow("On/Off", 0),
    listRow("Mode", "", 0, 6, 9, 0, kModeList),
    numericRow("Active Group", "", 0.0f, 1, 5, 0, 1),
    numericRow("Glo Reserved1", "", 0.0f, 0, 1, 0, 0),
    onOffRow("Glo Reserved Sw0", 0),
    onOffRow("Glo Reserved Sw1", 0),
};
static_assert(sizeof(kGlobalRows) / sizeof(kGlobalRows[0]) == ECS2_c::kGlobals, "one row per global");

// Max CC stores 127 - the upper end, so its default 0 means 127.
constexpr ParaRow kFieldRows[] = {
    numericRow("CCIdx", "", 0.0f, 0, 999999999, 0, 0), numericRow("EditIdx", "", 0.0f, -999999999, 999999999, 0, 0),
    numericRow("Min Par", "", 0.0f, 0, 1000, 1, 0),    numericRow("Max Par", "", 0.0f, 0, 1000, 1, 1000),
    numericRow("Ins Idx", "", 0.0f, 0, 1024, 0, 0),    numericRow("MIDI Ch", "", 0.0f, 0, 15, 0, 0),
    numericRow("Curve", "", 0.0f, -9, 9, 0, 0),        listRow("Mode", "", 0, 4, 10, 0, kSlotModeList),
    numericRow("Min CC", "", 0.0f, 0, 127, 0, 0),      numericRow("Max CC", "", 0.0f, 0, 127, 0, 0),
    numericRow("Group", "", 0.0f, 0, 5, 0, 0),
};
static_assert(sizeof(kFieldRows) / sizeof(kFieldRows[0]) == ECS2_c::kFields, "one row per field");

// Controller numbers 96 to 99 are the MIDI data increment, data decrement, NRPN LSB and NRPN MSB
// controllers.
constexpr int kMaxCCValue = 127;
constexpr int kParRangeScale = 1000;
constexpr int kDataIncrement = 96;
constexpr int kDataDecrement = 97;
constexpr int kNrpnLsb = 98;
constexpr int kNrpnMsb = 99;
// Upper bound on the elapsed milliseconds used by the acceleration.
constexpr std::uint32_t kMaxInterval = 999999999;
constexpr const char* kModuleFileName = "ECS";

} // namespace

ECS2_c::ECS2_c(ModuleHost_i* synth, const std::string& productName)
    : valueName(productName + "ECS2"), clock(getMilliseconds)
{
    setSynth(synth);
}

void ECS2_c::defineGlobalParas(ParaSet_c*& classSet)
{
    // One parameter set holding the globals and all 128 slots.
    createParas(classSet, 1, kParaCount);
    if (paras == nullptr)
        return;
    // Rows are defined only on a set that is not a copy: the global rows once, then the same 11
    // field rows for each slot starting at field(n, 0).
    if (!paras->isCopied()) {
        defineParaColumns(*paras, kGlobalRows, kGlobals);
        for (int n = 0; n < kSlots; ++n)
            defineParaColumns(*paras, kFieldRows, kFields, field(n, 0));
        paras->copyFirstSet();
    }
    setCurRow(0);
}

void ECS2_c::defineParas(ParaSet_c*& classSet, int /*sets*/)
{
    defineGlobalParas(classSet);
}

void ECS2_c::setClock(Clock newClock)
{
    // A null clock falls back to getMilliseconds, so accelerationFor can always call clock().
    clock = newClock != nullptr ? newClock : getMilliseconds;
}

// ---- The table ----

int ECS2_c::value(int n, int k) const
{
    return paras != nullptr ? paras->getValue(0, field(n, k)) : 0;
}

void ECS2_c::setField(int n, int k, int v)
{
    if (paras != nullptr)
        paras->setValue(0, field(n, k), v);
}

// Out-of-range slots or a missing set give the default record. Max CC is stored as 127 minus the
// upper end, so a stored 0 reads as 127 and a stored 27 as 100.
EcsAssignment ECS2_c::getRecord(int n) const
{
    EcsAssignment r;
    if (paras == nullptr || n < 0 || n >= kSlots)
        return r;
    r.ccIdx = value(n, kCCIdx);
    r.editIdx = value(n, kEditIdx);
    r.minPar = paras->getNormalized(0, field(n, kMinPar));
    r.maxPar = paras->getNormalized(0, field(n, kMaxPar));
    r.minCC = value(n, kMinCC);
    r.maxCC = kMaxCCValue - value(n, kMaxCC);
    r.insIdx = value(n, kInsIdx);
    r.midiCh = value(n, kMidiCh);
    r.curve = value(n, kCurve);
    r.mode = value(n, kSlotMode);
    r.group = value(n, kGroup);
    return r;
}

void ECS2_c::setRecord(int n, const EcsAssignment& r)
{
    if (paras == nullptr || n < 0 || n >= kSlots)
        return;
    setField(n, kCCIdx, r.ccIdx);
    setField(n, kEditIdx, r.editIdx);
    // NaN becomes 0 and the value is clamped to 0..1, then scaled to the stored 0..1000 and
    // rounded: 0.25 is stored as 250.
    setField(n, kMinPar, static_cast<int>(std::lround(clampUnitNanToZero(r.minPar) * kParRangeScale)));
    setField(n, kMaxPar, static_cast<int>(std::lround(clampUnitNanToZero(r.maxPar) * kParRangeScale)));
    setField(n, kInsIdx, r.insIdx);
    setField(n, kMidiCh, r.midiCh);
    setField(n, kCurve, r.curve);
    setField(n, kSlotMode, r.mode);
    setField(n, kMinCC, r.minCC);
    // Clamped first, then stored as 127 minus the end, so a Max CC of 100 is stored as 27.
    setField(n, kMaxCC, kMaxCCValue - std::clamp(r.maxCC, 0, kMaxCCValue));
    setField(n, kGroup, r.group);
}

void ECS2_c::storeFactory()
{
    // A snapshot of the whole table for restoreFactory to write back after a "Rest.Fact".
    for (int n = 0; n < kSlots; ++n)
        factory[static_cast<std::size_t>(n)] = getRecord(n);
}

void ECS2_c::restoreFactory()
{
    for (int n = 0; n < kSlots; ++n)
        setRecord(n, factory[static_cast<std::size_t>(n)]);
}

void ECS2_c::clearAll()
{
    for (int n = 0; n < kSlots; ++n)
        setRecord(n, EcsAssignment());
    nrpnSelected = false;
    nrpnNumber = 0;
    lastAccelPara = -1;
    lastAccelInstrument = -1;
    lastAccelTime = 0u;
    // No learn pending: the packed (-1, -1) target, which learnControl ignores.
    learnTarget.store(packTarget(LearnTarget{}));
    clearMode = false;
    learning = false;
    // Through setOwn, so the switch-off is reported like any change of the module's own parameter.
    setOwn(kOnOff, 0);
}

bool ECS2_c::belongsTo(int n, int instrument, int parameter) const
{
    // Compares the signed edit index, so a slot learned inverted (negative) does not match the
    // positive parameter.
    return value(n, kSlotMode) > 0 && value(n, kInsIdx) == instrument && value(n, kEditIdx) == parameter;
}

int ECS2_c::assign(int channel, int key, int instrument, int parameter, bool forceNew, int group)
{
    int n = 0;
    // The scan stops at the first free slot or, without forceNew, at an in-use slot already
    // holding the pair.
    while (n < kSlots && value(n, kSlotMode) != 0 && (forceNew || !belongsTo(n, instrument, parameter)))
        ++n;
    if (n == kSlots)
        return kSlots;
    // In clear mode nothing is written; if the stop slot holds the pair, every assignment of the
    // pair is removed.
    if (clearMode) {
        if (belongsTo(n, instrument, parameter))
            removeAssignment(instrument, parameter);
        return n;
    }
    // A reused slot keeps its ranges and curve; only the binding, mode 1 ("Normal") and the group
    // are written.
    setField(n, kCCIdx, key);
    setField(n, kMidiCh, channel);
    setField(n, kEditIdx, parameter);
    setField(n, kInsIdx, instrument);
    setField(n, kSlotMode, 1);
    setField(n, kGroup, group);
    return n;
}

// Every slot of the pair goes; the later ones move down and the last slot
// becomes free. A slot is looked at again after a move, so neighbouring
// assignments of the pair go too; the free records moved in at the end are
// not looked at, so the scan ends.
void ECS2_c::removeAssignment(int instrument, int parameter)
{
    if (paras == nullptr || !paras->isOn(0, kOnOff))
        return;
    // Matched on the absolute edit index, so inverted and plain assignments of the parameter both
    // go.
    const int wanted = std::abs(parameter);
    int end = kSlots;
    for (int i = 0; i < end;) {
        if (value(i, kInsIdx) != instrument || std::abs(value(i, kEditIdx)) != wanted) {
            ++i;
            continue;
        }
        // The shift copies raw stored fields, so Max CC moves in its stored form and needs no
        // conversion.
        for (int j = i; j < kSlots - 1; ++j)
            for (int k = 0; k < kFields; ++k)
                setField(j, k, value(j + 1, k));
        setRecord(kSlots - 1, EcsAssignment());
        --end;
    }
}

bool ECS2_c::getAssignment(int n, int& channel, int& controller, int& instrument, int& parameter) const
{
    if (n < 0 || n >= kSlots)
        return false;
    // The outputs are filled even for a free slot; only the result tells whether it is in use.
    channel = value(n, kMidiCh);
    controller = value(n, kCCIdx);
    instrument = value(n, kInsIdx);
    parameter = std::abs(value(n, kEditIdx));
    return value(n, kSlotMode) != 0;
}

bool ECS2_c::findByControl(int instrument, int parameter, int k, int& channel, int& controller, int& slot) const
{
    for (int n = 0; n < kSlots; ++n) {
        if (value(n, kSlotMode) == 0 || value(n, kInsIdx) != instrument || std::abs(value(n, kEditIdx)) != parameter)
            continue;
        // k counts down over the matching in-use slots: k = 0 returns the first, k = 1 the second.
        if (k-- > 0)
            continue;
        channel = value(n, kMidiCh);
        controller = value(n, kCCIdx);
        slot = n;
        return true;
    }
    return false;
}

// ---- Controller messages ----

ECS2_c::Parsed ECS2_c::parseControl(int controller, int v)
{
    // Both inputs are clamped to 0..127. The type stays 0, the selector, for NRPN LSB and MSB
    // messages, so callers skip them.
    const int c = std::clamp(controller, 0, 127);
    v = std::clamp(v, 0, 127);
    Parsed p;
    if (c == kDataIncrement || c == kDataDecrement) {
        p.type = c == kDataIncrement ? kTypeIncrement : kTypeDecrement;
        // Without a preceding NRPN selection, the data step's own value becomes the key.
        if (!nrpnSelected)
            nrpnNumber = v;
        p.key = nrpnNumber;
    } else if (c == kNrpnLsb) {
        // LSB replaces the low 7 bits and MSB the bits above them: MSB 2 then LSB 5 gives 2 * 128
        // + 5 = 261.
        nrpnNumber = v + (nrpnNumber & 0xFF80);
        nrpnSelected = true;
    } else if (c == kNrpnMsb) {
        nrpnNumber = (v << 7) | (nrpnNumber & 0x7F);
        nrpnSelected = true;
    } else {
        p.type = kTypeControl;
        p.key = c;
        // A plain controller also becomes the NRPN number that a later unselected data step would
        // use.
        nrpnNumber = c;
    }
    return p;
}

// 1 for steps 25 ms apart or closer, falling to 0 at 500 ms, for repeated
// steps of the same parameter; 0 otherwise.
float ECS2_c::accelerationFor(int instrument, int parameter)
{
    const std::uint32_t now = clock();
    // The unsigned subtraction stays correct across a clock wrap, and the lower bound of 1 keeps
    // the division below finite.
    const std::uint32_t t = std::clamp<std::uint32_t>(now - lastAccelTime, 1, kMaxInterval);
    float acceleration = 0.0f;
    if (parameter == lastAccelPara && instrument == lastAccelInstrument) {
        // At t = 50 ms: (0.5 - 0.05) * 1.0526 = 0.474, squared 0.224.
        const float x = std::clamp((25.0f / static_cast<float>(t) - 0.05f) * 1.0526316f, 0.0f, 1.0f);
        acceleration = x * x;
    }
    // Updated on every call, so a step on another parameter gives 0 and becomes the new reference.
    lastAccelPara = parameter;
    lastAccelInstrument = instrument;
    lastAccelTime = now;
    return acceleration;
}

bool ECS2_c::nextAssignment(int channel, int controller, int v, int& position, EcsMatch& match)
{
    const Parsed p = parseControl(controller, v);
    // A selector message returns false and leaves position as it was.
    if (p.type == kTypeSelector || paras == nullptr)
        return false;
    const int activeGroup = paras->getValue(0, kActiveGroup);
    // Position -1 starts the scan at slot 0; a later call resumes after the last match.
    for (int n = std::clamp(position, -1, kSlots - 1) + 1; n < kSlots; ++n) {
        const int group = value(n, kGroup);
        // A slot of group 0 matches whatever group is active.
        if (value(n, kSlotMode) <= 0 || value(n, kCCIdx) != p.key || value(n, kMidiCh) != channel ||
            (group != 0 && group != activeGroup))
            continue;
        position = n;
        const int edit = value(n, kEditIdx);
        match.instrument = value(n, kInsIdx);
        match.parameter = std::abs(edit);
        match.inverted = edit < 0;
        match.type = p.type;
        // Plain controllers get 0 and leave the acceleration memory untouched.
        match.acceleration = p.type == kTypeControl ? 0.0f : accelerationFor(match.instrument, match.parameter);
        return true;
    }
    // At the end, position becomes 128, so further calls return false at once.
    position = kSlots;
    return false;
}

// ---- Learning ----

void ECS2_c::touchParameter(int instrument, int parameter)
{
    // Ignored unless learning and both indices are non-negative; in clear mode a touch removes the
    // parameter's assignments instead of setting a target.
    if (!learning || instrument < 0 || parameter < 0)
        return;
    if (clearMode)
        removeAssignment(instrument, parameter);
    else
        learnTarget.store(packTarget(LearnTarget{instrument, parameter}));
}

void ECS2_c::learnControl(int channel, int controller, int v)
{
    // A cheap check before parsing; the exchange below is what guarantees that only one message
    // consumes the target.
    if (unpackTarget(learnTarget.load()).parameter < 0 || !learning || channel < 0 || channel > 15 || controller < 0 ||
        paras == nullptr)
        return;
    const Parsed p = parseControl(controller, v);
    if (p.type == kTypeSelector)
        return;
    // Taken once: a touch that comes meanwhile waits for the next controller.
    const LearnTarget target = unpackTarget(learnTarget.exchange(packTarget(LearnTarget{})));
    if (target.parameter < 0)
        return;
    const GroupLearn groups = unpackGroupLearn(groupLearn.load());
    // Grouping applies only when group learning is on and the parameter differs from the one
    // grouped last; otherwise group 0 lets the slot answer in any group.
    const bool grouped = groups.on && target.parameter != groups.lastGrouped;
    const int group = grouped ? paras->getValue(0, kActiveGroup) : 0;
    // With learnInverted, the parameter is stored negated, which nextAssignment reports as an
    // inverted match.
    assign(channel, p.key, target.instrument, learnInverted ? -target.parameter : target.parameter, kReuseSlot, group);
}

std::uint64_t ECS2_c::packTarget(LearnTarget target)
{
    // Instrument in the high 32 bits and parameter in the low, so a single atomic word carries
    // both; the casts in unpackTarget turn (-1, -1) back from all ones.
    return (std::uint64_t{static_cast<std::uint32_t>(target.instrument)} << 32) |
           static_cast<std::uint32_t>(target.parameter);
}

ECS2_c::LearnTarget ECS2_c::unpackTarget(std::uint64_t word)
{
    return LearnTarget{static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32)),
                       static_cast<std::int32_t>(static_cast<std::uint32_t>(word))};
}

std::uint64_t ECS2_c::packGroupLearn(GroupLearn state)
{
    // The switch sits in bit 32 and the last grouped parameter in the low 32 bits.
    return (std::uint64_t{state.on ? 1u : 0u} << 32) | static_cast<std::uint32_t>(state.lastGrouped);
}

ECS2_c::GroupLearn ECS2_c::unpackGroupLearn(std::uint64_t word)
{
    return GroupLearn{(word >> 32) != 0, static_cast<std::int32_t>(static_cast<std::uint32_t>(word))};
}

// ---- Mapping ----

float ECS2_c::paraFromNorm(int n, float x) const
{
    if (paras == nullptr || n < 0 || n >= kSlots)
        return 0.0f;
    const float lo = paras->getNormalized(0, field(n, kMinPar));
    const float hi = paras->getNormalized(0, field(n, kMaxPar));
    // Linear between the slot's normalised bounds, which may run downward; a NaN x gives lo. With
    // lo 0.2, hi 0.6 and x 0.5 the result is 0.4.
    return lo + (hi - lo) * clampUnitNanToZero(x);
}

float ECS2_c::ccToNorm(int n, int v) const
{
    if (n < 0 || n >= kSlots)
        return 0.0f;
    const int a = value(n, kMinCC);
    const int b = kMaxCCValue - value(n, kMaxCC);
    // Ordering the ends lets a range stored upside down still map from its low end.
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    v = std::clamp(v, lo, hi);
    float f = 0.5f;
    if (lo != hi) {
        // For 0..127: s = 128 and m = 64, so v = 64 gives 0.5 and v = 127 gives 1. For 0..2: s = 3
        // is odd and linear, so v = 1 gives 0.5. A single-value range stays at 0.5.
        const int s = hi - lo + 1;
        const int m = lo + s / 2;
        // An even range puts its centre value on 0.5; a range of two values
        // has no room above the centre and maps straight onto 0..1.
        if (s % 2 == 0 && hi > m) {
            if (v > m)
                f = (1.0f + static_cast<float>(v - m) / static_cast<float>(hi - m)) * 0.5f;
            else
                f = static_cast<float>(v - lo) / static_cast<float>(m - lo) * 0.5f;
        } else {
            f = static_cast<float>(v - lo) / static_cast<float>(hi - lo);
        }
    }
    return paraFromNorm(n, clampUnitNanToZero(f));
}

int ECS2_c::mapValue(int n, float x) const
{
    if (paras == nullptr || n < 0 || n >= kSlots)
        return 0;
    const float b = paras->getNormalized(0, field(n, kMinPar));
    const float c = paras->getNormalized(0, field(n, kMaxPar));
    x = std::isnan(x) ? b : std::clamp(x, std::min(b, c), std::max(b, c));
    // Position within the parameter range, compared with the range's middle.
    const float e = b == c ? 1.0f : clampUnitNanToZero((x - b) / (c - b));
    const int f = value(n, kMinCC);
    const int g = kMaxCCValue - value(n, kMaxCC);
    // h is the signed count of controller values: 0..127 gives 128, and a reversed 127..0 gives
    // -128.
    const int h = g > f ? g - f + 1 : g - f - 1;
    int r = 0;
    // For h = 128: e = 0.5 gives int(64.25) = 64, and e = 1 gives 64 + int(126 * 0.5) = 127.
    if (h % 2 == 0) {
        if (e > 0.5f)
            r = f + h / 2 + static_cast<int>(2.0f * static_cast<float>(g - f - h / 2) * (e - 0.5f));
        else
            r = f + static_cast<int>(static_cast<float>(h) * e + 0.25f);
    } else {
        // The factor keeps e = 1 just inside the range: for 0..2, int(0.9961 * 3) = 2.
        r = f + static_cast<int>(0.9961f * static_cast<float>(h) * e);
    }
    return std::clamp(r, std::min(f, g), std::max(f, g));
}

// ---- Storage and the mode reactions ----

bool ECS2_c::load()
{
    // Without a host or set, the earlier result is returned unchanged.
    if (synth == nullptr || paras == nullptr)
        return loaded;
    // loaded stays true after the first success, even if a later load fails.
    if (loadSectionBlob(*paras, 0, valueName))
        loaded = true;
    // Learning is switched off after every load, successful or not.
    setOwn(kOnOff, 0);
    setOwn(kMode, kModeOff);
    learning = false;
    return loaded;
}

bool ECS2_c::save()
{
    if (synth == nullptr || paras == nullptr)
        return false;
    return saveSectionBlob(*paras, 0, valueName);
}

void ECS2_c::setOwn(int para, int v)
{
    if (paras == nullptr)
        return;
    paras->setValue(0, para, v);
    notifyOwnChange(*this, 0, para);
}

bool ECS2_c::askAndClear(const char* caption, const char* text, bool restore)
{
    // Nothing changes on "no"; after "yes" the cleared or restored table is saved to the registry.
    if (!msgBoxYesNo(caption, text))
        return false;
    clearAll();
    if (restore)
        restoreFactory();
    save();
    return true;
}

void ECS2_c::reactToMode(int mode)
{
    switch (mode) {
    case kModeOff:
        setOwn(kOnOff, 0);
        save();
        return;
    case kModeLearn:
        // Group learning goes off, but its last grouped parameter is kept.
        setGroupLearn(false, unpackGroupLearn(groupLearn.load()).lastGrouped);
        setOwn(kOnOff, 1);
        return;
    case kModeClear:
        setOwn(kOnOff, 1);
        // paraChanged ends clear mode on every parameter change, so it lasts until the next one.
        clearMode = true;
        return;
    case kModeClearAll:
        setOwn(kOnOff, 0);
        askAndClear("Clear ECS", "Do you want to clear all Controller Assigments of this instrument?", kClearOnly);
        break;
    case kModeLoad:
        setOwn(kOnOff, 0);
        if (synth != nullptr)
            synth->moduleFileDialog(this, 0, 0, kModuleFileName);
        save();
        break;
    case kModeSave:
        setOwn(kOnOff, 0);
        save();
        if (synth != nullptr)
            synth->moduleFileDialog(this, 0, 1, kModuleFileName);
        break;
    case kModeRestoreFactory:
        setOwn(kOnOff, 0);
        askAndClear("Restore Factory ECS", "Do you want to restore the ECS factory settings?", kRestoreFactory);
        break;
    default:
        // Off, Learn, Clear and unknown values return early and leave Mode as selected; the
        // one-shot modes reach the reset to Off below.
        return;
    }
    setOwn(kMode, kModeOff);
}

bool ECS2_c::paraChanged(int set, int para)
{
    // The base class reacts first.
    Part_c::paraChanged(set, para);
    clearMode = false;
    if (paras == nullptr)
        return false;
    if (para == kOnOff) {
        if (paras->isOn(0, kOnOff)) {
            load();
            // load() switches On/Off off, so it is switched back on here.
            setOwn(kOnOff, 1);
        } else {
            save();
        }
    } else if (para == kMode) {
        reactToMode(paras->getValue(0, kMode));
    }
    // Read after the reactions, which may have switched On/Off.
    learning = paras->isOn(0, kOnOff);
    return learning;
}
