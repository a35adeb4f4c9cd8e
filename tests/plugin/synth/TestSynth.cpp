/*
 * TestSynth is a small, observable Synth used by the tests, together with the configuration the
 * tests build it from. It plays MIDI through one instrument and a bank of sine voices, and records
 * each other engine callback as a text line. MIDI from processEvents is queued on instrument 0,
 * and noteOn takes a slot from the voice table and starts the SineVoice in that slot. The voice
 * adds its samples into the output pointers that getInputBuffer caches, shifted by outputOffset.
 * The record is shared by the audio thread, the timer thread and the test thread, so a mutex
 * guards it. Tests read it with called() and takeCalls(), and steer the engine through
 * failParaTables, requeueSelectPreset, onSelectPreset and onParameterDisplay.
 */
#include "TestSynth.h"

#include <cmath>

#include "foundation/Registry.h"
#include "support/ProductNames.h"

namespace synthtest {

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr int kFadeOnStop = 32;
} // namespace

// Uses equal temperament around key 69 at 440 Hz. Key 81 gives 880 Hz. At 44100 Hz, 440 Hz
// advances about 0.0627 radians per frame. Velocity scales the level linearly: 127 gives kLevel
// and 64 about half of it.
void SineVoice::play(const NoteC_c& note)
{
    const double frequency = 440.0 * std::pow(2.0, (note.key - 69) / 12.0);
    // If no sample rate has been set yet, 44100 Hz is used instead of dividing by zero.
    const double rate = getSampleRate() > 0.0f ? getSampleRate() : 44100.0;
    increment = kTwoPi * frequency / rate;
    level = kLevel * static_cast<float>(note.velocity) / 127.0f;
    phase = 0.0;
    playing = true;
    releasing = false;
    // The release fade always starts from its full length for a new note.
    fadeLeft = kFadeFrames;
}

void SineVoice::reset()
{
    // The base reset runs first, then both flags are cleared, so a reset voice renders nothing.
    PartGroup_c::reset();
    playing = false;
    releasing = false;
}

// Adds the voice into the outputs instead of overwriting them, so voices mix. Returns true once
// the voice is silent and false while it still sounds.
bool SineVoice::render(int frames)
{
    if (!playing)
        return true;
    float* left = owner != nullptr ? owner->outputAt(0) : nullptr;
    float* right = owner != nullptr ? owner->outputAt(1) : nullptr;
    for (int i = 0; i < frames; ++i) {
        float gain = level;
        // A released voice fades linearly from fadeLeft over kFadeFrames down to zero. When the
        // fade runs out, the voice stops and the rest of the block is left untouched.
        if (releasing) {
            if (fadeLeft <= 0) {
                playing = false;
                return true;
            }
            gain *= static_cast<float>(fadeLeft--) / kFadeFrames;
        }
        const auto sample = static_cast<float>(std::sin(phase)) * gain;
        // The phase is wrapped to one cycle so that it does not grow without bound over long
        // notes.
        phase = std::fmod(phase + increment, kTwoPi);
        if (left != nullptr)
            left[i] += sample;
        if (right != nullptr)
            right[i] += sample;
    }
    return false;
}

// The smallest usable configuration. Bindings equal the four visible parameters, the instrument
// count sets the number of stored programs, and there is one stereo output with no inputs or
// effect units.
SynthConfig testConfig(const std::string& productName, int instruments)
{
    SynthConfig config;
    config.storedPrograms = instruments;
    config.storedFxPrograms = 0;
    config.numPrograms = 8;
    config.bindings = 4;
    config.visibleParameters = 4;
    config.stride = 256;
    config.instruments = instruments;
    config.voices = TestSynth::kVoices;
    config.effectUnits = 0;
    config.stereoOutputs = 1;
    config.monoOutputs = 0;
    config.inputs = 0;
    config.productName = keepForProcess(productName);
    config.acceptedIds = "ZTst,ZTs2";
    config.versionText = "1.2 test";
    return config;
}

// Deletes the registry values stored under the product name for each settings suffix, so one
// test's saved settings do not carry into the next.
void deleteSettingsValues(const std::string& productName)
{
    for (const char* suffix : {"SysGlo", "_SPP", "ECS2"})
        deleteRegValue(productName + suffix);
}

// Each sine voice learns which synth owns its output buffers. Reserving room keeps most record
// calls from reallocating.
TestSynth::TestSynth(vst::audioMasterCallback host, const SynthConfig& config) : Synth(host, config)
{
    for (SineVoice& voice : sineVoices)
        voice.bindOwner(this);
    calls.reserve(4096);
}

TestSynth::~TestSynth() = default;

void TestSynth::open()
{
    // A second open is ignored, so the voices and the instrument are not bound twice.
    if (isOpenFlag())
        return;
    Synth::open();
    // When the tables could not be allocated, the method returns before openFlag is updated. It
    // therefore stays false, as a failed open requires.
    if (!hasParaTables())
        return;
    // Only instrument 0 is set up, whatever count the configuration gives.
    for (int i = 0; i < getInstrumentCount() && i < 1; ++i) {
        instrument.setup(this, i, kVoices);
        setInstrument(i, &instrument);
    }
    for (int i = 0; i < kVoices; ++i)
        setVoiceObject(i, &sineVoices[i], &sineVoices[i]);
    // openFlag mirrors the base class's open state once setup is complete.
    openFlag.store(isOpen());
}

Synth::VstInt32 TestSynth::processEvents(vst::VstEvents* events)
{
    // Events that arrive before open, or after close, are dropped. The host is still answered with
    // 1.
    if (events == nullptr || getInstrument(0) == nullptr)
        return 1;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const vst::VstEvent* event = events->events[i];
        // Only MIDI events are queued. Other event types and null entries are skipped.
        if (event == nullptr || event->type != vst::kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(midi->midiData[0]),
                                       static_cast<std::uint8_t>(midi->midiData[1]),
                                       static_cast<std::uint8_t>(midi->midiData[2])};
        // The event's frame offset goes along with it, so the note starts at that position inside
        // the block.
        getInstrument(0)->queueMidi(midi->deltaFrames, bytes);
    }
    return 1;
}

void TestSynth::getParameterDisplay(VstInt32 index, char* text)
{
    // The hook runs before the text is filled in, so a test can hold the host's call open.
    if (onParameterDisplay)
        onParameterDisplay();
    // Only parameter 0 shows text, the host kind and version. Every other index gets an empty
    // string.
    const std::string shown =
        index == 0 ? "kind=" + std::to_string(getHostKind()) + " version=" + std::to_string(getHostVersion()) : "";
    constexpr std::size_t kDisplayChars = 23; // what hosts read of a display text
    copyToHost(text, shown.c_str(), kDisplayChars);
}

void TestSynth::getInputBuffer()
{
    // Caches the block's two output pointers for outputAt.
    outputs[0] = getOutputPointer(0);
    outputs[1] = getOutputPointer(1);
}

void TestSynth::advanceOutputs(int frames)
{
    outputOffset += frames;
}

float* TestSynth::outputAt(int channel) const
{
    // Channels other than 0 and 1, or a channel with no buffer, give null. SineVoice then skips
    // that side.
    if (channel < 0 || channel > 1 || outputs[channel] == nullptr)
        return nullptr;
    return outputs[channel] + outputOffset;
}

int TestSynth::noteOn(int index, NoteC_c note)
{
    Instrument_c* owner = getInstrument(index);
    // Returns -1 when the instrument is missing or the index is past the configured count.
    if (owner == nullptr || index >= getInstrumentCount())
        return -1;
    bool stolen = false;
    // The voice table picks the slot and may take over a sounding one. The note it stored for that
    // slot is what gets played.
    const int slot = voiceTable.noteOn(index, owner, note, stolen);
    if (slot < 0 || slot >= kVoices)
        return -1;
    NoteC_c slotNote;
    voiceTable.getSlotNote(slot, &slotNote);
    sineVoices[slot].play(slotNote);
    owner->setVoicePointer(note.channel, &sineVoices[slot]);
    return slot;
}

void TestSynth::noteOff(int index, NoteC_c note)
{
    // noteOff is asked again until it returns a negative slot, because one note may hold several
    // slots. Each of them fades out and none is cut off.
    for (int slot = voiceTable.noteOff(index, note); slot >= 0; slot = voiceTable.noteOff(index, note)) {
        if (slot < kVoices)
            sineVoices[slot].release();
    }
}

void TestSynth::allNotesOff(int index)
{
    for (int i = 0; i < voiceTable.getSlotCount(); ++i) {
        int owner = -1;
        int key = -1;
        // Skips slots that hold no note. Unless kAllInstruments is given, it also skips notes
        // owned by another instrument.
        if (!voiceTable.getHeldNote(i, owner, key) || (index != kAllInstruments && owner != index))
            continue;
        NoteC_c note;
        voiceTable.getSlotNote(i, &note);
        noteOff(owner, note);
    }
}

void TestSynth::freeVoice(int slot)
{
    // The voice table is marked whatever the slot number. Only a slot inside the sine bank stops a
    // voice.
    voiceTable.markChoked(slot);
    if (slot >= 0 && slot < kVoices)
        sineVoices[slot].quickStop();
}

void TestSynth::stopVoice(int slot)
{
    // The owner and key are read before freeSlot, so the values passed on are the slot's former
    // ones.
    const VoiceTable_c::Slot& s = voiceTable.getSlot(slot);
    Instrument_c* owner = s.instrument;
    const int key = s.key;
    voiceTable.freeSlot(slot);
    if (owner != nullptr)
        owner->recordStolenSlot(slot, key);
}

void TestSynth::stopInstrumentVoices(int index)
{
    for (int i = 0; i < voiceTable.getSlotCount(); ++i) {
        int key = -1;
        if (voiceTable.getOwnedNote(i, index, key))
            stopVoice(i);
    }
}

void TestSynth::controllerIn(const std::uint8_t bytes[3])
{
    // From here on, each callback records one line in the exact form the tests search for, such as
    // "selectPreset 0 3".
    record("controllerIn " + std::to_string(bytes[1]) + " " + std::to_string(bytes[2]));
}

void TestSynth::sysexIn(const std::uint8_t bytes[3])
{
    record("sysexIn " + std::to_string(bytes[0]));
}

bool TestSynth::allocateParaTables()
{
    record("allocateParaTables");
    paraTables = !failParaTables;
    return paraTables;
}

bool TestSynth::findPara(int index, Part_c*& module, int& para, int& instance)
{
    module = nullptr;
    para = -1;
    instance = -1;
    if (index != 0 || mappedModule == nullptr)
        return false;
    module = mappedModule;
    para = mappedPara;
    instance = 0;
    return true;
}

void TestSynth::redrawPara(int index, int flag, bool withLinks)
{
    record("redrawPara " + std::to_string(index) + " " + std::to_string(flag) + " " + (withLinks ? "links" : "alone"));
}

void TestSynth::setParaFromString(int index, const std::string& text)
{
    record("setParaFromString " + std::to_string(index) + " " + text);
}

void TestSynth::applyControllerMap(int index, int hostIndex)
{
    record("applyControllerMap " + std::to_string(index) + " " + std::to_string(hostIndex));
}

void TestSynth::applyAllControllerMaps()
{
    record("applyAllControllerMaps");
}

void TestSynth::playEditorNote(const NoteC_c& note)
{
    record("playEditorNote " + std::to_string(note.key) + " " + std::to_string(note.velocity));
}

void TestSynth::storeInstrumentPrg(int slot)
{
    record("storeInstrumentPrg " + std::to_string(slot));
}

void TestSynth::storeFxPrg(int slot)
{
    record("storeFxPrg " + std::to_string(slot));
}

void TestSynth::requestProgram(int program)
{
    record("requestProgram " + std::to_string(program));
}

void TestSynth::selectPreset(int index, int preset)
{
    record("selectPreset " + std::to_string(index) + " " + std::to_string(preset));
    // With requeueSelectPreset set, each call queues the next preset, so the queue never runs dry.
    if (requeueSelectPreset)
        pushCmd(kCmdSelectPreset, index, preset + 1, nullptr, nullptr, kPushAppend);
    if (onSelectPreset) {
        std::function<void()> once;
        // The hook is swapped out before it runs, so it fires only once, even if it leads back
        // into selectPreset.
        once.swap(onSelectPreset);
        once();
    }
}

void TestSynth::selectBankEntry(int index, int entry, bool fromMidi)
{
    record("selectBankEntry " + std::to_string(index) + " " + std::to_string(entry) + (fromMidi ? " midi" : " ui"));
}

void TestSynth::stepPreset(int index, bool next)
{
    record("stepPreset " + std::to_string(index) + (next ? " next" : " previous"));
}

void TestSynth::loadStartupPatch()
{
    record("loadStartupPatch");
    // Marking the startup as done is what the base class waits for after this call.
    setStartupDone(true);
}

void TestSynth::onParaChanged(int instance, Part_c* module, int para)
{
    // Names the two settings modules the tests check. Any other module is recorded as "module".
    const char* name = module == &getSysGlo() ? "SysGlo" : module == &getSynGloIns() ? "SynGloIns" : "module";
    record("onParaChanged " + std::to_string(instance) + " " + name + " " + std::to_string(para));
}

void TestSynth::setCurInstrument(int index)
{
    record("setCurInstrument " + std::to_string(index));
}

bool TestSynth::onKey(int key)
{
    record("onKey " + std::to_string(key));
    // Returns true only for keys 11 to 14, so a test can tell handled keys from passed ones.
    return key >= 11 && key <= 14;
}

void TestSynth::record(const std::string& call)
{
    // Calls arrive from the audio thread, the timer thread and the test thread, so every access to
    // the list locks the mutex.
    std::lock_guard<std::mutex> guard(callMutex);
    calls.push_back(call);
}

std::vector<std::string> TestSynth::takeCalls()
{
    std::lock_guard<std::mutex> guard(callMutex);
    // A copy, so that the record keeps its reserved room.
    std::vector<std::string> out(calls.begin(), calls.end());
    calls.clear();
    return out;
}

bool TestSynth::called(const std::string& call)
{
    std::lock_guard<std::mutex> guard(callMutex);
    // Checks for an exact, whole-line match anywhere in the record, without clearing it.
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

} // namespace synthtest
