// MIDI intake: the host's event lists go into the instruments' queues (the
// instruments play them at their frames); controllers come back from the
// instruments' MIDI handlers on the audio thread and reach host parameters
// through the controller assignments (ECS2_c), after the per-channel NRPN
// parser has taken what belongs to the preset and bank steps. Controller
// values go out to the host while "MIDI CC Mode" sends.
//
// Nothing here allocates or waits: the host's events go into the
// instruments' intake rings, and a controller's set runs its engine reaction
// in the block and leaves reactions that are not audio work, and every
// redraw, to the idle queue.
#include <algorithm>
#include <cmath>

#include "engine/voice/Instrument.h"
#include "plugin/synth/Synth.h"

namespace {

constexpr std::uint8_t kStatusFirst = 0x80;
constexpr std::uint8_t kSystemFirst = 0xF0;
constexpr std::uint8_t kNoteOnStatus = 0x90;
constexpr std::uint8_t kNoteOffStatus = 0x80;
constexpr std::uint8_t kControllerStatus = 0xB0;
constexpr std::uint8_t kSysexStart = 0xF0;
constexpr std::uint8_t kSysexEnd = 0xF7;
constexpr std::uint8_t kSystemReset = 0xFF;
constexpr int kDataMask = 0x7F;
constexpr int kChannelMask = 0x0F;

constexpr int kNrpnHigh = 99;
constexpr int kNrpnLow = 98;
constexpr int kDataEntry = 6;
constexpr int kDataEntryLow = 38;
constexpr int kNrpnMax = 16383;

// NRPN numbers that step presets and bank entries.
enum NrpnStep { kNrpnPreviousPreset = 1024, kNrpnNextPreset, kNrpnPreviousBank, kNrpnNextBank };
// An NRPN step acts only when its data reaches 64, so a button sending 127 on press and 0 on
// release steps once.
constexpr int kNrpnStepThreshold = 64;

// A channel setting of 16 means the instrument listens on every channel.
constexpr int kAllChannels = 16;
// Caps how many values a step divides the range into, so a parameter with a range above 512 still
// moves by at least 1/512 per step.
constexpr int kMaxStepRange = 512;

// Clamps to a 7-bit data byte: 200 becomes 127 and -5 becomes 0.
std::uint8_t dataByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, kDataMask));
}

// Data increment and decrement: the normalised value one step on, at least
// one value of the parameter, more the faster the controller turns
// (acceleration 0..1).
float steppedValue(Part_c& module, int instance, int para, int direction, float acceleration)
{
    const Parameter_c* p = module.getPara(instance, para);
    // A missing parameter counts as a range of one value.
    const int range = p != nullptr ? p->getMax() - p->getMin() : 1;
    const float n = static_cast<float>(std::clamp(range, 1, kMaxStepRange));
    const float a = acceleration;
    // The base step is slightly more than one value's share of the range.
    float step = 1.00001f / n;
    // Blends from that base step at acceleration 0 to 5% of the range at acceleration 1. For a
    // range of 127 at acceleration 0.5 it is (1/127)·0.5 + 0.025 ≈ 0.029, about 3.7 values; it is
    // used only when not smaller than the base step.
    const float accelerated = (1.0f / n) * (1.0f - a) * 1.00001f + a * 0.05f;
    if (accelerated >= step)
        step = std::min(accelerated, 1.0f);
    // The module's own step for that direction wins when it is larger.
    step = std::max(step, std::fabs(module.getStep(instance, para, direction)));
    const float moved = module.getNormalized(instance, para) + static_cast<float>(direction) * step;
    // The moved value is kept inside 0..1, so stepping past either end stops there.
    return std::clamp(moved, 0.0f, 1.0f);
}

} // namespace

// ---- Intake ----

Synth::VstInt32 Synth::processEvents(vst::VstEvents* events)
{
    // With no list, or while resuming, the events are dropped; the host is told 1 on every path.
    if (events == nullptr || resuming.load())
        return 1;
    // A negative count becomes 0, and a longer list is cut to its first kMaxEventsPerList events.
    const int count = std::clamp(static_cast<int>(events->numEvents), 0, kMaxEventsPerList);
    if (count == 0)
        return 1;
    // The render counter goes up before the open flag is read (as for a block).
    renderCount.fetch_add(1);
    inProcess.store(true);
    if (openFlag.load()) {
        vst::VstEvent* const* list = events->events;
        for (int i = 0; i < count; ++i) {
            const vst::VstEvent* event = list[i];
            // Only MIDI events are routed; other event types, such as system-exclusive events, are
            // skipped.
            if (event == nullptr || event->type != vst::kVstMidiType)
                continue;
            const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
            const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(midi->midiData[0]),
                                           static_cast<std::uint8_t>(midi->midiData[1]),
                                           static_cast<std::uint8_t>(midi->midiData[2])};
            // Offsets beyond the block are played at its end by the instrument.
            routeMidi(std::clamp(static_cast<int>(midi->deltaFrames), 0, kMaxFrameOffset), bytes);
        }
    }
    // The flags are released in the reverse order of setting: inProcess is cleared before the
    // render count drops.
    inProcess.store(false);
    renderCount.fetch_sub(1);
    return 1;
}

void Synth::routeMidi(int frame, const std::uint8_t bytes[3])
{
    // A first byte below 0x80 is a data byte rather than a status, so the message is dropped.
    if (!openFlag.load() || bytes == nullptr || bytes[0] < kStatusFirst)
        return;
    // System messages carry no channel and go only to the first instrument.
    if (bytes[0] >= kSystemFirst) {
        if (Instrument_c* first = instrumentAt(0))
            first->queueMidi(frame, bytes);
        return;
    }
    const int channel = bytes[0] & kChannelMask;
    // A channel message is queued on every instrument listening on its channel, so two instruments
    // on the same channel both get it.
    for (int i = 0; i < instrumentCount; ++i) {
        Instrument_c* instrument = instrumentAt(i);
        if (instrument != nullptr && acceptsChannel(channel, i))
            instrument->queueMidi(frame, bytes);
    }
}

bool Synth::acceptsChannel(int channel, int instrument) const
{
    // An out-of-range instrument uses the nearest one, and the channel is clamped to the valid
    // channels before comparing.
    instrument = std::clamp(instrument, 0, std::max(instrumentCount - 1, 0));
    const int listening = synGloIns.getValue(instrument, SynGloIns_c::kChannel);
    return listening == std::clamp(channel, 0, kMidiChannels - 1) || listening == kAllChannels;
}

bool Synth::acceptsNote(int instrument, const NoteC_c& note)
{
    instrument = std::clamp(instrument, 0, std::max(instrumentCount - 1, 0));
    if (!acceptsChannel(note.channel, instrument))
        return false;
    const auto setting = [&](int para) { return synGloIns.getValue(instrument, para); };
    // Ranges are inclusive at both ends: with a key range of 36 to 60, key 60 plays and 61 does
    // not. Velocity is checked the same way.
    return note.key >= setting(SynGloIns_c::kNoteLo) && note.key <= setting(SynGloIns_c::kNoteHi) &&
           note.velocity >= setting(SynGloIns_c::kVeloLo) && note.velocity <= setting(SynGloIns_c::kVeloHi);
}

void Synth::sysexIn(const std::uint8_t bytes[3])
{
    if (bytes == nullptr)
        return;
    // 0xF0 and 0xF7 only flag whether a system-exclusive message is running, 0xFF resets
    // everything, and every other byte is ignored.
    if (bytes[0] == kSysexStart)
        inSysex = true;
    else if (bytes[0] == kSysexEnd)
        inSysex = false;
    else if (bytes[0] == kSystemReset)
        resetAll();
}

// ---- Controllers ----

std::uint32_t Synth::midiNow() const
{
    // Audio time: a number's expiry follows the music, also in a render
    // faster than real time.
    return midiClock != nullptr ? midiClock() : audioMilliseconds(-1);
}

bool Synth::parseNrpn(int channel, int controller, int value, int& number, int& data)
{
    // Each MIDI channel keeps its own NRPN state.
    NrpnState& state = nrpn[static_cast<std::size_t>(std::clamp(channel, 0, kMidiChannels - 1))];
    const std::uint32_t now = midiNow();
    // Controllers 99 and 98 set the high and low halves of the number and restart its timeout.
    // They return false, so the caller also passes them on as ordinary controllers.
    if (controller == kNrpnHigh || controller == kNrpnLow) {
        (controller == kNrpnHigh ? state.high : state.low) = value;
        state.timed = true;
        state.time = now;
        return false;
    }
    // Any controller other than data entry (6 or 38) is ordinary.
    if (controller != kDataEntry && controller != kDataEntryLow)
        return false;
    // A number whose data entry comes too late has expired (until the next 99 or 98).
    if (state.timed && now - state.time >= kNrpnTimeoutMs)
        return false;
    // A negative half keeps data entry from forming a number.
    if (state.high < 0 || state.low < 0)
        return false;
    // The number is low + 128·high: high 8 with low 0 gives 1024, the previous-preset step.
    number = std::clamp(state.low + 128 * state.high, 0, kNrpnMax);
    // Data entry 6 gives a 7-bit value and keeps it as the high half; 38 joins its value with that
    // kept half, so 6=1 followed by 38=5 gives 133.
    if (controller == kDataEntry) {
        state.dataHigh = value;
        data = std::clamp(value, 0, kDataMask);
    } else {
        data = std::clamp(value + 128 * state.dataHigh, 0, kNrpnMax);
    }
    // With timed cleared, later data entries for the same number no longer expire; the next 99 or
    // 98 restarts the timeout.
    state.timed = false;
    return true;
}

void Synth::controllerIn(const std::uint8_t bytes[3])
{
    if (bytes == nullptr)
        return;
    const int channel = bytes[0] & kChannelMask;
    const int controller = bytes[1] & kDataMask;
    const int value = bytes[2] & kDataMask;
    int number = 0;
    int data = 0;
    // Anything that is not a complete NRPN goes to controller learning (when learning is on) and
    // then to the controller assignments.
    if (!parseNrpn(channel, controller, value, number, data)) {
        if (ecs.isLearning())
            ecs.learnControl(channel, controller, value);
        applyController(channel, controller, value);
        return;
    }
    // Data below 64 is dropped. Numbers other than the four steps are consumed without any effect
    // and never reach the assignments.
    if (data < kNrpnStepThreshold)
        return;
    // Steps act on the current instrument, moving its program or its bank setting one down or up
    // through an idle command.
    const int instrument = currentInstrument;
    const int program = getProgramOf(instrument);
    const int bank =
        synGloIns.getValue(std::clamp(instrument, 0, std::max(instrumentCount - 1, 0)), SynGloIns_c::kBank);
    switch (number) {
    case kNrpnPreviousPreset:
        pushCmd(kCmdStepPreset, instrument, program - 1, nullptr, nullptr, kPushReplace);
        break;
    case kNrpnNextPreset:
        pushCmd(kCmdStepPreset, instrument, program + 1, nullptr, nullptr, kPushReplace);
        break;
    case kNrpnPreviousBank:
        pushCmd(kCmdStepBank, instrument, bank - 1, nullptr, nullptr, kPushReplace);
        break;
    case kNrpnNextBank:
        pushCmd(kCmdStepBank, instrument, bank + 1, nullptr, nullptr, kPushReplace);
        break;
    default:
        break;
    }
}

void Synth::applyController(int channel, int controller, int value)
{
    // position starts at -1, and nextAssignment advances it through the assignments matching this
    // channel, controller and value.
    int position = -1;
    EcsMatch match;
    while (ecs.nextAssignment(channel, controller, value, position, match)) {
        if (match.type == ECS2_c::kTypeSelector)
            continue;
        const ParaTarget target = lookupPara(match.parameter);
        if (!target.found)
            return;
        float normalized = 0.0f;
        if (match.type == ECS2_c::kTypeControl) {
            // An inverted assignment reads the value from the top: 100 becomes 27.
            normalized = ecs.ccToNorm(position, match.inverted ? kDataMask - value : value);
        } else {
            // Increment and decrement assignments move the parameter's current value by
            // steppedValue, using the assignment's acceleration, instead of taking the controller
            // value as a position.
            const int direction = match.type == ECS2_c::kTypeIncrement ? 1 : -1;
            normalized = ecs.paraFromNorm(
                position, steppedValue(*target.module, target.instance, target.para, direction, match.acceleration));
        }
        // The set is marked as coming from a controller and redraws linked bindings.
        setModulePara(match.parameter, target.module, target.instance, target.para, normalized, true);
    }
}

// ---- Controllers out ----

void Synth::sendMidiOut(int channel, int controller, int value)
{
    // Nothing goes out unless the plug-in is open and MIDI CC Mode is 1 or more.
    if (!openFlag.load() || synGlo.getValue(0, SynGlo_c::kCcMode) < 1)
        return;
    // The event and the list are members reused for each send, so sending allocates nothing; the
    // event is cleared and rebuilt every time.
    midiOutEvent = vst::VstMidiEvent{};
    midiOutEvent.type = vst::kVstMidiType;
    midiOutEvent.byteSize = static_cast<VstInt32>(sizeof(vst::VstMidiEvent));
    midiOutEvent.deltaFrames = 0;
    // The status is 0xB0 plus the low four bits of channel, and both data bytes are clamped.
    // Channel 2, controller 200 and value 64 go out as 0xB2, 127, 64.
    midiOutEvent.midiData[0] = static_cast<char>(kControllerStatus + (channel & kChannelMask));
    midiOutEvent.midiData[1] = static_cast<char>(dataByte(controller));
    midiOutEvent.midiData[2] = static_cast<char>(dataByte(value));
    midiOutList.numEvents = 1;
    midiOutList.reserved = 0;
    midiOutList.events[0] = reinterpret_cast<vst::VstEvent*>(&midiOutEvent);
    midiOutList.events[1] = nullptr;
    sendVstEventsToHost(&midiOutList);
}

void Synth::applyControllerMap(int instrument, int hostIndex)
{
    if (!openFlag.load() || synGlo.getValue(0, SynGlo_c::kCcMode) < 1)
        return;
    const EPAS_c* entry = getBinding(hostIndex);
    if (entry == nullptr || !entry->isMapped())
        return;
    // The binding's current value for this instrument is sent once for each assignment found on
    // it, mapped by that assignment's slot.
    const float value = entry->module->getNormalized(BindingTable::instanceOf(*entry, instrument), entry->para);
    int channel = 0;
    int controller = 0;
    int slot = 0;
    // k counts assignments for this control, and the loop stops at the first k that findByControl
    // cannot find, or after kSlots.
    for (int k = 0; k < ECS2_c::kSlots && ecs.findByControl(instrument, hostIndex, k, channel, controller, slot); ++k)
        sendMidiOut(channel, controller, ecs.mapValue(slot, value));
}

void Synth::applyAllControllerMaps()
{
    if (!openFlag.load() || synGlo.getValue(0, SynGlo_c::kCcMode) < 1)
        return;
    // Sends the current value of every assigned slot; slots with no assignment or with an unmapped
    // binding are skipped.
    for (int n = 0; n < ECS2_c::kSlots; ++n) {
        int channel = 0;
        int controller = 0;
        int instrument = 0;
        int parameter = 0;
        if (!ecs.getAssignment(n, channel, controller, instrument, parameter))
            continue;
        // The assignment's parameter is used without its sign as the binding index.
        const EPAS_c* entry = getBinding(std::abs(parameter));
        if (entry == nullptr || !entry->isMapped())
            continue;
        const int owner = std::clamp(instrument, 0, std::max(instrumentCount - 1, 0));
        sendMidiOut(
            channel, controller,
            ecs.mapValue(n, entry->module->getNormalized(BindingTable::instanceOf(*entry, owner), entry->para)));
    }
}

// ---- Notes from the editor ----

void Synth::queueNote(int instrument, NoteC_c note, bool editorNote)
{
    const int key = std::clamp(note.key, 0, kDataMask);
    int velocity = std::clamp(note.velocity, 0, kDataMask);
    const int channel = std::clamp(note.channel, 0, kMidiChannels - 1);
    // With pad velocity off, every note-on plays at 127, while velocity 0 stays 0 and becomes a
    // note-off.
    if (!sysGlo.isOn(0, SysGlo_c::kPadVelocity) && velocity > 0)
        velocity = kDataMask;
    CmdRecord record;
    // Editor notes and other notes are queued under different command codes.
    record.code = editorNote ? kCmdNote : kCmdNoteUnchecked;
    record.a = instrument;
    // The status is note-on 0x90 or note-off 0x80 plus the channel: channel 3 with velocity 0
    // gives 0x83.
    record.midi[0] = static_cast<std::uint8_t>((velocity > 0 ? kNoteOnStatus : kNoteOffStatus) + channel);
    record.midi[1] = static_cast<std::uint8_t>(key);
    record.midi[2] = static_cast<std::uint8_t>(velocity);
    // Appended to processQueue, so notes keep their order.
    queueCmd(processQueue, record, kPushAppend);
}

void Synth::playEditorNote(const NoteC_c& note)
{
    // Editor notes go to the first instrument on channel 0, and only once that instrument exists.
    if (instrumentAt(0) == nullptr)
        return;
    queueNote(0, NoteC_c(std::clamp(note.key, 0, kDataMask), std::clamp(note.velocity, 0, kDataMask), 0), kEditorNote);
}
