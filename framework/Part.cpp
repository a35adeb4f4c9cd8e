/*
 * Runs the module tree's lifecycle and note calls and keeps a module's per-note state. PartGroup_c
 * holds a fixed array of child pointers and passes sample rate, reset, start, defaults and row
 * refreshes to each non-null child. Note and update broadcasts go only to children whose
 * beginRender() succeeds, and each is followed by endRender(). Part_c's overrides call the group
 * version first, so children act before the module itself, and then store the note, key offset and
 * velocity gain that the pitch and velocity helpers use. disable() and beginRender() touch the
 * enabled and rendering atomics in a fixed order, which lets the user-interface thread wait until
 * the audio thread has let go of a module.
 */
#include "framework/Part.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>

#include "framework/SafeDivide.h"

namespace {

constexpr float kKeyOffsetFactor = 0.010416667f; // 1/96
constexpr float kVelocityScale = 0.031496f;      // 4/127
constexpr float kMaxVelocityResult = 1e9f;
constexpr auto kDisablePoll = std::chrono::milliseconds(5);
constexpr int kMaxParaListLength = 4096;

// Velocity 0..127 to a gain of about 0.25..4 (1 near 64).
float velocityGainOf(int velocity)
{
    // x runs from -2 at velocity 0 to 2 at 127 (127 x 4/127 - 2); at 64 it is about 0.016.
    const float x = static_cast<float>(velocity) * kVelocityScale - 2.0f;
    const double p = ((0.000837907344980747 * x + 0.0155045803798573) * x + 0.173804692740267) * x + 1.0;
    // The cubic is raised to the fourth power: at x = 2 it is about 1.416, giving about 4.02; at x
    // = -2 it is about 0.708, giving about 0.25.
    return static_cast<float>(p * p * p * p);
}

} // namespace

// ---- PartGroup_c ----

PartGroup_c::PartGroup_c() = default;

PartGroup_c::~PartGroup_c() = default;

void PartGroup_c::setChild(int index, Part_c* part)
{
    // An out-of-range index is clamped, so it lands in slot 0 or 127 and replaces whatever is
    // there.
    index = std::clamp(index, 0, kMaxChildren - 1);
    children[index] = part;
    // childCount only grows, so storing null clears a slot but keeps the count; every loop below
    // therefore skips null entries.
    childCount = std::max(childCount, index + 1);
    if (part != nullptr)
        part->setParent(this);
}

Part_c* PartGroup_c::getChild(int index) const
{
    // Answers null for negative indices and for slots past childCount, even inside the array.
    return index >= 0 && index < childCount ? children[index] : nullptr;
}

void PartGroup_c::setSampleRate(float fs)
{
    sampleRate = fs;
    sampleRateRecip = safeDivide(1.0f, fs);
    for (int i = 0; i < childCount; ++i)
        if (children[i] != nullptr)
            children[i]->setSampleRate(fs);
}

void PartGroup_c::reset()
{
    for (int i = 0; i < childCount; ++i)
        if (children[i] != nullptr)
            children[i]->reset();
}

void PartGroup_c::start()
{
    for (int i = 0; i < childCount; ++i)
        if (children[i] != nullptr)
            children[i]->start();
}

void PartGroup_c::setDefaults()
{
    for (int i = 0; i < childCount; ++i)
        if (children[i] != nullptr)
            children[i]->setDefaults();
}

void PartGroup_c::refreshParas(int set)
{
    for (int i = 0; i < childCount; ++i)
        if (children[i] != nullptr)
            children[i]->paraChanged(set, -1);
}

void PartGroup_c::noteEvent(int instance, Note_c note, bool takenOver, bool legato)
{
    for (int i = 0; i < childCount; ++i) {
        Part_c* child = children[i];
        // A disabled child is skipped, and endRender runs only after beginRender returned true, so
        // each raised flag is lowered once.
        if (child != nullptr && child->beginRender()) {
            child->noteEvent(instance, note, takenOver, legato);
            child->endRender();
        }
    }
}

void PartGroup_c::noteOff(int instance, Note_c note)
{
    for (int i = 0; i < childCount; ++i) {
        Part_c* child = children[i];
        if (child != nullptr && child->beginRender()) {
            child->noteOff(instance, note);
            child->endRender();
        }
    }
}

void PartGroup_c::update()
{
    for (int i = 0; i < childCount; ++i) {
        Part_c* child = children[i];
        if (child != nullptr && child->beginRender()) {
            child->update();
            child->endRender();
        }
    }
}

// ---- Part_c: lifecycle ----

Part_c::Part_c() = default;

Part_c::~Part_c()
{
    // Only the instance that created a non-shared set deletes it; the others that took the same
    // classSet leave it alone.
    if (ownsParaSet)
        delete paras;
}

void Part_c::setSynth(ModuleHost_i* host)
{
    synth = host;
}

void Part_c::setParent(PartGroup_c* group)
{
    parent = group;
}

void Part_c::bind(ModuleHost_i* host, const TuningTable_i* table)
{
    if (host == nullptr)
        return;
    synth = host;
    tuning = table;
    const auto id = static_cast<std::uint32_t>(getTypeId());
    // The id's bytes are written high byte first, so 0x41424344 becomes "ABCD".
    for (int i = 0; i < 4; ++i)
        typeIdText[i] = static_cast<char>(id >> (24 - 8 * i));
    typeIdText[4] = 0;
}

bool Part_c::createSet(ParaSet_c*& classSet, int sets, int parameters, bool shared)
{
    // A set is created only when the caller's pointer is null; the pointer is written back, so
    // later instances of the class reuse that set.
    const bool create = classSet == nullptr;
    if (create)
        classSet =
            shared ? new ParaSetMCFACT_c(getTypeId(), sets, parameters) : new ParaSet_c(getTypeId(), sets, parameters);
    // An owned set from an earlier call is deleted, unless it is the one being taken again.
    if (ownsParaSet && paras != classSet)
        delete paras;
    paras = classSet;
    // Shared sets are never owned here, so no instance deletes them.
    ownsParaSet = create && !shared;
    // curRow pointed into the previous set; the next noteOn rebuilds it.
    curRow = nullptr;
    return create;
}

bool Part_c::createParas(ParaSet_c*& classSet, int sets, int parameters)
{
    return createSet(classSet, sets, parameters, kOwnSet);
}

bool Part_c::createSharedParas(ParaSet_c*& classSet, int sets, int parameters)
{
    return createSet(classSet, sets, parameters, kSharedSet);
}

void Part_c::setSampleRate(float fs)
{
    PartGroup_c::setSampleRate(fs);
    twoOverFs = safeDivide(2.0f, fs);
    // At 96000 Hz this gives about 0.459; at 22050 Hz it would be 2 and is capped at 1.
    rateFactor = std::min(safeDivide(44100.0f, fs), 1.0f);
    signal(kUpdateSampleRate);
}

void Part_c::reset()
{
    PartGroup_c::reset();
    if (ready)
        resetSelf();
}

void Part_c::setDefaults()
{
    PartGroup_c::setDefaults();
    if (paras != nullptr)
        paras->resetAll();
}

void Part_c::resetSets(int first, int end)
{
    if (paras == nullptr)
        return;
    PartGroup_c::setDefaults();
    paras->resetSets(first, end);
    if (end < 1)
        return;
    // Example: first 5 and end 3 give first 2 and end 3 (capped by getSetCount), so only row 2
    // gets paraChanged(2, -1).
    first = std::clamp(first, 0, end - 1);
    end = std::min(std::max(end, first + 1), paras->getSetCount());
    for (int set = first; set < end; ++set)
        paraChanged(set, -1);
}

void Part_c::checkReady()
{
    ready = true;
}

void Part_c::signal(int code)
{
    // The base checkReady always sets ready, so update runs unless an override clears it.
    checkReady();
    if (ready)
        update(code, -1, -1);
}

void Part_c::refresh()
{
    if (enabled && ready)
        update(kUpdateRefresh, -1, -1);
}

void Part_c::enable()
{
    enabled = true;
    // The counter is shared by all modules and moves after the flag's store.
    ++enableChanges;
    update(kUpdateEnabled, -1, -1);
}

void Part_c::disable()
{
    // enabled is cleared before either flag is looked at, and a renderer
    // raises its flag before it looks at enabled: one sees the other.
    enabled = false;
    ++enableChanges;
    // Waits on this module's own flag and on the parent's child or block guard.
    while (rendering || (parent != nullptr && parent->isChildRendering()))
        std::this_thread::sleep_for(kDisablePoll);
}

bool Part_c::beginRender()
{
    // Inside the parent's block guard, which went up before anything looked at enabled.
    if (parent != nullptr && parent->isBlockGuardUp())
        return enabled;
    // Raise the flag before looking at enabled: disable() clears enabled
    // before it looks at the flag, so one of the two sees the other.
    rendering = true;
    if (enabled)
        return true;
    // Lowered again, so a waiting disable() can return.
    rendering = false;
    return false;
}

// ---- Part_c: notes ----

void Part_c::setCurRow(int set)
{
    curRow = paras != nullptr ? paras->getParas(set) : nullptr;
}

void Part_c::noteOn(int newInstance, Note_c newNote, bool /*takenOver*/)
{
    // Out-of-range instances are clamped, for example -1 to 0 and 500 to 439.
    instance = std::clamp(newInstance, 0, kMaxInstance);
    newNote.clamp();
    note = newNote;
    key = newNote.key;
    velocity = newNote.velocity;
    // Example: key 72 with base key 60 gives 12/96 = 0.125.
    keyOffset = static_cast<float>(key - baseKey) * kKeyOffsetFactor;
    velocityGain = velocityGainOf(velocity);
    setCurRow(instance);
    // The host is asked to route only while setOutputs has not connected the outputs.
    if (!outputsConnected && routingRequested && synth != nullptr)
        synth->routeEvent(this, instance);
    // Modulation state restarts at zero for every note.
    std::fill(std::begin(modState), std::end(modState), 0.0f);
    noteActive = true;
}

void Part_c::noteEvent(int newInstance, Note_c newNote, bool takenOver, bool legato)
{
    PartGroup_c::noteEvent(newInstance, newNote, takenOver, legato);
    noteOn(newInstance, newNote, takenOver);
}

void Part_c::noteOff(int noteInstance, Note_c offNote)
{
    PartGroup_c::noteOff(noteInstance, offNote);
    noteActive = false;
}

void Part_c::setBaseKey(int newKey)
{
    baseKey = std::clamp(newKey, kMinBaseKey, kMaxBaseKey);
}

float Part_c::applyPitch(float value, float amount) const
{
    // 8 x keyOffset equals (key - base key) / 12, so at amount 1 key 72 over base 60 doubles the
    // value and key 48 halves it.
    return value * std::exp2(8.0f * amount * keyOffset);
}

float Part_c::applyVelocity(float value, float amount) const
{
    const float g = velocityGain - 1.0f;
    // Gain 4 (g = 3) gives 4 x value at a = 1 and value / 4 at a = -1; a = 0 leaves the value
    // unchanged.
    const float result = amount > 0.0f ? value * (g * amount + 1.0f) : safeDivide(value, 1.0f - g * amount);
    // The comparison is false for NaN, so NaN, zero and negative results all become 0.
    if (!(result > 0.0f)) // negative or NaN
        return 0.0f;
    return std::min(result, kMaxVelocityResult);
}

float Part_c::getNoteFreq(float noteNumber) const
{
    return tuning != nullptr ? tuning->getFrequency(noteNumber) : 440.0f;
}

// ---- Part_c: audio buses ----

void Part_c::setInput(InBuffer2_c* bus)
{
    input = bus;
}

void Part_c::setInput2(InBuffer2_c* bus)
{
    input2 = bus;
}

void Part_c::setOutputs(InBuffer2_c* bus, std::int64_t channel)
{
    output = bus;
    outputChannel = channel;
    // Once this is set, noteOn stops asking the host to route; setOutputsFor never sets it.
    outputsConnected = true;
}

void Part_c::setOutputsFor(int forInstance, InBuffer2_c* bus, std::int64_t channel)
{
    if (forInstance != instance)
        return;
    output = bus;
    outputChannel = channel;
}

// ---- Sample buffers ----

float* allocSampleBuf(int n)
{
    if (n < 0)
        return nullptr;
    // Even n = 0 yields 17 floats.
    const std::size_t count = static_cast<std::size_t>(n) + 17;
    auto* buffer = new (std::nothrow) float[count];
    if (buffer != nullptr)
        std::fill(buffer, buffer + count, 0.0f);
    return buffer;
}

void freeSampleBuf(float* buffer)
{
    delete[] buffer;
}

// Keeps the list bounded should a caller forget the terminator.
void notifyOwnChange(Part_c& part, int set, int para)
{
    ModuleHost_i* host = part.getSynth();
    // Does nothing without a host or before the module is ready; links are not applied here.
    if (host == nullptr || !part.isReady())
        return;
    host->redrawModulePara(&part, set, para);
    host->notifyParaChange(Part_c::kUpdateParaChanged, set, &part, para);
}

void Part_c::setParaList(const int* list)
{
    // A null list leaves it empty with no terminator; the list loops also stop at its end.
    paraList.clear();
    if (list == nullptr)
        return;
    // Copies at most 4096 entries and stops at the first negative one, then always appends -1.
    for (int i = 0; i < kMaxParaListLength && list[i] >= 0; ++i)
        paraList.push_back(list[i]);
    paraList.push_back(-1);
}
