// The instrument's MIDI handler: notes (with the sustain pedal and the mono
// note stack), pressure, pitch bend and controllers.
#include <algorithm>

#include "engine/voice/Instrument.h"
#include "engine/voice/VoiceTable.h"

namespace {
// doMidi compares these with status & 0xF0, but compares kSystem with the whole byte, so every
// status from 0xF0 up goes to sysexIn.
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kPolyPressure = 0xA0;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kPitchBend = 0xE0;
constexpr std::uint8_t kSystem = 0xF0;

// The 14-bit bend value at rest. Values below it are divided by 8192 and values above by 8191, so
// 0 gives -1, 8192 gives 0 and 16383 gives exactly 1.
constexpr int kBendCentre = 8192;
constexpr int kFirstModeController = 123; // 123..127 end all notes
// bipolar(64) is about 0.0079, so doController sets a centred pan to 0 itself.
constexpr int kPanCentre = 64;

// Controllers that "MW Source" and "AT Source" can name, by setting value;
// -1 names none.
constexpr int kAssignableControllers[] = {-1, -1, -1, -1, -1, 16, 17, 18, 19};
constexpr int kAssignableCount = sizeof(kAssignableControllers) / sizeof(kAssignableControllers[0]);
static_assert(kAssignableCount == 9);

enum Controller {
    kCcModWheel = 1,
    kCcBreath = 2,
    kCcFoot = 4,
    kCcDataEntry = 6,
    kCcVolume = 7,
    kCcPan = 10,
    kCcExpression = 11,
    kCcGeneral1 = 16,
    kCcGeneral4 = 19,
    kCcBankLsb = 32,
    kCcDataEntryLsb = 38,
    kCcSustain = 64,
    kCcRpnLsb = 100,
    kCcRpnMsb = 101,
    kCcResetControllers = 121,
};

float unipolar(int value)
{
    return static_cast<float>(value) / 127.0f;
}

// Maps 0..127 to -1..1: 0 gives -1 and 127 gives 1, and no integer value lands exactly on 0.
float bipolar(int value)
{
    return 2.0f * unipolar(value) - 1.0f;
}

// Out-of-range settings are clamped to the table's ends. Setting 5 names controller 16 and 12
// names 19, while 0..4 or a negative setting give -1, which no controller number 0..127 matches.
int assignableOf(int setting)
{
    return kAssignableControllers[std::clamp(setting, 0, kAssignableCount - 1)];
}
} // namespace

// ---- Messages ----

void Instrument_c::doMidi(const std::uint8_t bytes[3], bool checkAccept)
{
    if (!host || !midiEnabled || !bytes)
        return;
    host->midiReceived(index);
    const std::uint8_t status = bytes[0];
    const int channel = status & 0x0F;
    const int data1 = bytes[1] & 0x7F;
    const int data2 = bytes[2] & 0x7F;
    if (status >= kSystem) {
        host->sysexIn(bytes);
    } else {
        switch (status & 0xF0) {
        // A note-on with velocity 0 falls through and is handled as a note-off with velocity 0.
        case kNoteOn:
            if (data2 > 0) {
                handleNoteOn(bytes, channel, checkAccept);
                break;
            }
            [[fallthrough]];
        case kNoteOff:
            noteOff(NoteC_c(data1, data2, channel));
            break;
        case kPolyPressure:
            handlePolyPressure(channel, data1, data2);
            break;
        case kControlChange:
            handleController(bytes, channel);
            return; // controllers leave an RPN pair as it is
        case kProgramChange:
            if (host->getSystemSetting(InstrumentHost_i::kSysAcceptProgramChange) != 0)
                host->postIdleCommand(InstrumentHost_i::kCmdProgramChange, index, data1);
            break;
        case kChannelPressure:
            setPressure(unipolar(data1));
            break;
        case kPitchBend: {
            const int v = data2 * 128 + data1;
            if (v < kBendCentre)
                ctl.bend = static_cast<float>(v) / kBendCentre - 1.0f;
            else
                ctl.bend = static_cast<float>(v - kBendCentre) / (kBendCentre - 1);
            break;
        }
        default:
            break;
        }
    }
    // Any non-controller message drops a half-formed RPN number, so no note, bend or other
    // non-controller message may come between its two halves.
    rpnHalf = false;
}

void Instrument_c::handleNoteOn(const std::uint8_t bytes[3], int channel, bool checkAccept)
{
    // keySource is set from this copy's key, which startNote's folding does not touch because
    // noteOn takes the note by value.
    const NoteC_c note(bytes[1] & 0x7F, bytes[2] & 0x7F, channel);
    if (checkAccept && !host->acceptsNote(index, note))
        return;
    noteOn(note);
    ctl.keySource = unipolar(note.key);
}

void Instrument_c::handlePolyPressure(int channel, int key, int value)
{
    VoiceTable_c* slots = table();
    const int slot = slots ? slots->findSlot(index, key, channel) : -1;
    // No voice plays the key: nothing to press.
    if (slot < 0)
        return;
    if (InstrumentVoice_i* voice = host->getVoice(slot))
        voice->setPressure(unipolar(value));
}

void Instrument_c::handleController(const std::uint8_t bytes[3], int channel)
{
    const int number = bytes[1] & 0x7F;
    if (number == 0)
        return;
    // Controllers 123..127 release this channel's notes and reach neither the host's intake nor
    // doController.
    if (number >= kFirstModeController) {
        allNotesOff(channel);
        return;
    }
    // Only the instrument with index 0 passes controllers to the host's intake.
    if (index == 0)
        host->controllerIn(bytes);
    doController(channel, number, bytes[2] & 0x7F);
}

void Instrument_c::setPressure(float pressure)
{
    ctl.pressure = pressure;
    VoiceTable_c* slots = table();
    if (!slots || !host)
        return;
    int key = -1;
    for (int s = slots->findFirstByOwner(index, key); s >= 0; s = slots->findNextByOwner(index, key)) {
        if (InstrumentVoice_i* voice = host->getVoice(s))
            voice->setPressure(pressure);
    }
}

// ---- Controllers ----

void Instrument_c::doController(int channel, int number, int value)
{
    value = std::clamp(value, 0, 127);
    const float v = unipolar(value);
    switch (number) {
    case kCcModWheel:
        ctl.modWheel = v;
        if (host)
            host->postIdleCommand(InstrumentHost_i::kCmdModWheel, index, value);
        break;
    case kCcBreath:
        ctl.breath = v;
        break;
    case kCcFoot:
        ctl.foot = v;
        break;
    case kCcDataEntry:
        dataEntry(value);
        break;
    case kCcVolume:
        // Volume is kept as -1..0, so 127 gives 0 and 0 gives -1. currentVolume follows it at once
        // only while volumeFollow is set.
        ctl.volume = v - 1.0f;
        if (volumeFollow)
            ctl.currentVolume = ctl.volume;
        break;
    case kCcPan:
        ctl.pan = value == kPanCentre ? 0.0f : bipolar(value);
        break;
    case kCcExpression:
        ctl.expression = v;
        break;
    case kCcBankLsb:
        if (host && host->getSystemSetting(InstrumentHost_i::kSysAcceptProgramChange) != 0)
            host->postIdleCommand(InstrumentHost_i::kCmdBankSelect, index, value);
        break;
    case kCcDataEntryLsb:
        break;
    case kCcSustain:
        setSustain(channel, value > kSustainThreshold);
        break;
    // The two halves add up in either order: MSB 1 then LSB 5, or LSB 5 then MSB 1, both give 133.
    case kCcRpnLsb:
        handleRpn(value);
        break;
    case kCcRpnMsb:
        handleRpn(value * 128);
        break;
    case kCcResetControllers:
        resetControllers();
        break;
    default:
        // CC 16..19 are stored as -1..1 in general[0..3]. Every unlisted controller, these
        // included, is also checked against the two assignable sources.
        if (number >= kCcGeneral1 && number <= kCcGeneral4)
            ctl.general[number - kCcGeneral1] = bipolar(value);
        checkAssignable(number, v);
        break;
    }
}

void Instrument_c::handleRpn(int part)
{
    if (!rpnHalf) {
        rpnNumber = part;
        rpnHalf = true;
    } else {
        rpnNumber += part;
        rpnHalf = false;
    }
}

void Instrument_c::dataEntry(int value)
{
    // Only a complete RPN pair equal to kRpnBendRange is acted on. rpnNumber stays set afterwards,
    // so later data entries keep writing the bend range until another pair arrives.
    if (rpnHalf || rpnNumber != kRpnBendRange || !host)
        return;
    host->setInstrumentSetting(0, InstrumentHost_i::kInsBendUp, value);
    // -1: the down range follows the up range.
    host->setInstrumentSetting(0, InstrumentHost_i::kInsBendDown, -1);
}

void Instrument_c::checkAssignable(int number, float v)
{
    if (!host)
        return;
    // Both sources may name the same controller, and then assign1 and assign2 both follow it.
    if (number == assignableOf(host->getSystemSetting(InstrumentHost_i::kSysMwSource)))
        ctl.assign1 = v;
    if (number == assignableOf(host->getSystemSetting(InstrumentHost_i::kSysAtSource)))
        ctl.assign2 = v;
}

// ---- Notes ----

int Instrument_c::foldKey(int key)
{
    // Shifts the key by whole octaves and keeps its pitch class: keys above kHighestKey drop by 12
    // until they fit, and negative keys rise by 12.
    while (key > kHighestKey)
        key -= 12;
    while (key < 0)
        key += 12;
    return key;
}

void Instrument_c::noteOn(NoteC_c note)
{
    // syncMonoLfos runs before the note starts, so while soundingCount is 0 it takes fresh start
    // offsets for the synced LFOs.
    syncMonoLfos();
    startNote(note);
}

void Instrument_c::startNote(NoteC_c note)
{
    // After inactivity, the smoothed values jump to the current controllers instead of gliding
    // from old ones.
    if (!active) {
        takeCurrentControls();
        active = true;
    }
    note.key = foldKey(note.key);
    // Recorded under the folded key, where releaseNote looks for it.
    keyOrder[note.key] = ++noteCounter;
    keyNote[note.key] = note;
    if (host)
        host->noteOn(index, note);
    ctl.sign = -ctl.sign;
    stolenWasHeld = false;
}

void Instrument_c::noteOff(NoteC_c note)
{
    const int channel = std::clamp(note.channel, 0, kChannels - 1);
    // While the pedal is down the note-off is held back; when the deferred list is full, the note
    // is released at once.
    if (sustain[channel] && pushSustained(note))
        return;
    releaseNote(note);
}

void Instrument_c::releaseNote(NoteC_c note)
{
    note.key = foldKey(note.key);
    if (isMono()) {
        monoNoteOff(note);
        return;
    }
    if (host)
        host->noteOff(index, note);
    // A released key must not come back when the instrument turns mono later.
    noteOffKey(note.key);
}

void Instrument_c::monoNoteOff(NoteC_c note)
{
    // Finds the newest held key other than the released one. With 60, 64 and 67 pressed in that
    // order, releasing 67 restarts 64, while releasing 60 restarts nothing because 67 is newer.
    const int released = std::clamp(note.key, 0, kKeys - 1);
    int latest = -1;
    for (int k = 0; k < kKeys; ++k) {
        if (k != released && keyOrder[k] != 0 && (latest < 0 || keyOrder[k] > keyOrder[latest]))
            latest = k;
    }
    // The released key was the newest: the voice goes back to the key
    // pressed last before it.
    if (latest >= 0 && keyOrder[released] > keyOrder[latest]) {
        if (host)
            host->noteOn(index, keyNote[latest]);
        ctl.sign = -ctl.sign;
    }
    if (host)
        host->noteOff(index, note);
    noteOffKey(released);
}

void Instrument_c::noteOffKey(int key)
{
    if (key < 0 || key >= kKeys)
        return;
    keyOrder[key] = 0;
    keyNote[key].reset();
}

// ---- Sustain pedal ----

void Instrument_c::setSustain(int channel, bool on)
{
    channel = std::clamp(channel, 0, kChannels - 1);
    const bool was = sustain[channel];
    sustain[channel] = on;
    if (was && !on)
        flushSustained(channel);
}

bool Instrument_c::pushSustained(const NoteC_c& note)
{
    // One entry is left unused, so the list holds at most size - 1 notes. A full list makes
    // noteOff release the note at once.
    const int room = static_cast<int>(deferred.size()) - 1;
    if (deferredCount >= room)
        return false;
    deferred[static_cast<std::size_t>(deferredCount++)] = note;
    return true;
}

void Instrument_c::flushSustained(int channel)
{
    // The held-back keys are all up: none of them may be handed the mono
    // voice back while the others are released.
    for (int i = 0; i < deferredCount; ++i) {
        const NoteC_c& note = deferred[static_cast<std::size_t>(i)];
        if (note.channel == channel)
            noteOffKey(foldKey(note.key));
    }
    // Releases this channel's notes and packs the rest forward in their order. kept never passes
    // i, so no unread entry is overwritten.
    int kept = 0;
    for (int i = 0; i < deferredCount; ++i) {
        const NoteC_c note = deferred[static_cast<std::size_t>(i)];
        if (note.channel == channel)
            // The normal release path: keys are folded and mono hands back.
            releaseNote(note);
        else
            deferred[static_cast<std::size_t>(kept++)] = note;
    }
    deferredCount = kept;
}

void Instrument_c::allNotesOff(int channel)
{
    if (host)
        host->allNotesOff(index);
    // At kAllChannels or above the function recurses per channel, so host->allNotesOff(index) runs
    // once here and once more for each channel.
    if (channel >= kAllChannels) {
        for (int c = 0; c < kChannels; ++c)
            allNotesOff(c);
        return;
    }
    channel = std::max(channel, 0);
    sustain[channel] = false;
    flushSustained(channel);
    // Keys still held on the channel are dropped from the stack without a note-off, since the host
    // was already told to release the instrument's slots above.
    for (int k = 0; k < kKeys; ++k) {
        if (keyOrder[k] != 0 && keyNote[k].channel == channel)
            noteOffKey(k);
    }
}
