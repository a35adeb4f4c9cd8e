/*
 * Extends the 2.0 effect with the VST 2.x opcodes and host calls. dispatcher handles the 2.x
 * opcodes itself and passes the rest to dispatchHostQueries. That group hands the offline,
 * editor-key and MIDI-program opcodes to their helpers and sends anything still unmatched to
 * AudioEffect::dispatcher. Each opcode's index, value, ptr and opt are unpacked into typed
 * arguments for a virtual hook, and bool answers become 1 or 0. The host-side wrappers pack their
 * arguments into callHost the same way. The speaker-arrangement helpers allocate with calloc and
 * release with free.
 */
#include "plugin/vst/AudioEffectX.h"

#include <cstdlib>
#include <cstring>

using namespace vst;

namespace {

// resume passes this string to the effect's own canDo to decide whether a non-synth effect asks
// for MIDI.
constexpr const char* kReceiveMidiCanDo = "receiveVstMidiEvent";
// One less than the name buffer, which leaves the last byte for the terminator.
constexpr std::size_t kSpeakerNameChars = kVstMaxNameLen - 1;

// The record ends in its speakers array, so the size covers the header up to speakers plus one
// VstSpeakerProperties per channel; 0 channels give the header alone.
std::size_t arrangementBytes(VstInt32 channels)
{
    return offsetof(VstSpeakerArrangement, speakers) +
           sizeof(VstSpeakerProperties) * static_cast<std::size_t>(channels);
}

} // namespace

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode) {
    case effProcessEvents:
        // Events reach processEvents only with a non-null list, and its answer goes to the host
        // unchanged.
        return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetNumProgramCategories:
        return getNumCategories();
    case effGetProgramNameIndexed:
        if (ptr == nullptr)
            return 0;
        // value carries the program number and index the category; a null buffer answers 0.
        return getProgramNameIndexed(static_cast<VstInt32>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case effCopyProgram:
        return copyProgram(index) ? 1 : 0;
    case effConnectInput:
        inputConnected(index, value != 0);
        // A pin-connection change always answers 1, whatever inputConnected and outputConnected
        // do.
        return 1;
    case effConnectOutput:
        outputConnected(index, value != 0);
        return 1;
    case effGetInputProperties:
        return ptr != nullptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return ptr != nullptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effGetCurrentPosition:
        return reportCurrentPosition();
    case effGetDestinationBuffer:
        // The buffer pointer travels back to the host as an integer, so a null pointer answers 0.
        return reinterpret_cast<VstIntPtr>(reportDestinationBuffer());
    case effProcessVarIo:
        return processVariableIo(static_cast<VstVariableIo*>(ptr)) ? 1 : 0;
    case effSetSpeakerArrangement:
        // The host passes the input arrangement in value and the output one in ptr, so value is
        // reinterpreted as a pointer.
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effSetBlockSizeAndSampleRate:
        // Both settings arrive in one call, the frames in value and the rate in opt, and the
        // answer is always 1.
        setBlockSizeAndSampleRate(static_cast<VstInt32>(value), opt);
        return 1;
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetParameterProperties:
        return ptr != nullptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effKeysRequired:
        // The answer is inverted: 0 when keysRequired() is true, 1 otherwise.
        return keysRequired() ? 0 : 1;
    case effGetVstVersion:
        return getVstVersion();
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case effGetSpeakerArrangement:
        // As with the setter, value holds the address that receives the input arrangement pointer,
        // and ptr the one for the output arrangement.
        return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                     static_cast<VstSpeakerArrangement**>(ptr))
                   ? 1
                   : 0;
    case effShellGetNextPlugin:
        // The next shell plug-in's name is written into ptr; a null buffer answers 0.
        return ptr != nullptr ? getNextShellPlugin(static_cast<char*>(ptr)) : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetTotalSampleToProcess:
        return setTotalSampleToProcess(static_cast<VstInt32>(value));
    case effSetPanLaw:
        return setPanLaw(static_cast<VstInt32>(value), opt) ? 1 : 0;
    case effBeginLoadBank:
        return beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr));
    case effBeginLoadProgram:
        return beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr));
    case effSetProcessPrecision:
        return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        return dispatchHostQueries(opcode, index, value, ptr, opt);
    }
}

// Picks out the event, process-state, VU, tail-size, position, buffer, variable-I/O and
// total-samples opcodes and answers false for every other opcode. It only classifies and calls
// nothing.
bool AudioEffectX::isAudioThreadOpcode(VstInt32 opcode)
{
    switch (opcode) {
    case effProcessEvents:
    case effStartProcess:
    case effStopProcess:
    case effGetVu:
    case effGetTailSize:
    case effGetCurrentPosition:
    case effGetDestinationBuffer:
    case effProcessVarIo:
    case effSetTotalSampleToProcess:
        return true;
    default:
        return false;
    }
}

// Opcodes 38-40, 45-55, 59-66.
VstIntPtr AudioEffectX::dispatchHostQueries(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    // The three offline opcodes share one helper, which turns their bool answers into 1 or 0.
    case effOfflineNotify:
    case effOfflinePrepare:
    case effOfflineRun:
        return dispatchOffline(opcode, index, value, ptr);
    case effGetEffectName:
        // Each text query calls its hook only with a non-null buffer and answers 1 only when the
        // hook reports success.
        return text != nullptr && getEffectName(text) ? 1 : 0;
    case effGetErrorText:
        return text != nullptr && getErrorText(text) ? 1 : 0;
    case effGetVendorString:
        return text != nullptr && getVendorString(text) ? 1 : 0;
    case effGetProductString:
        return text != nullptr && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        // All four arguments pass through untouched, and the hook's value returns as is.
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        // canDo's answer is returned unchanged, so its sign reaches the host.
        return text != nullptr ? canDo(text) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effIdle:
        return fxIdle();
    case effGetIcon:
        return reinterpret_cast<VstIntPtr>(getIcon());
    case effSetViewPosition:
        return setViewPosition(index, static_cast<VstInt32>(value)) ? 1 : 0;
    case effEditKeyDown:
    case effEditKeyUp:
    case effSetEditKnobMode:
        return dispatchEditorKeys(opcode, index, value, opt);
    case effGetMidiProgramName:
    case effGetCurrentMidiProgram:
    case effGetMidiProgramCategory:
    case effHasMidiProgramsChanged:
    case effGetMidiKeyName:
        return dispatchMidiPrograms(opcode, index, ptr);
    default:
        // Every opcode still unmatched goes to the 2.0 dispatcher, which handles 0-24 and answers
        // 0 for the rest.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

VstIntPtr AudioEffectX::dispatchEditorKeys(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt)
{
    // All three opcodes need the editor, so without one they answer 0.
    if (editor == nullptr)
        return 0;
    if (opcode == effSetEditKnobMode)
        return editor->setKnobMode(static_cast<int>(value)) ? 1 : 0;
    // The host packs the key into the call: index is the character, value the virtual key and opt
    // the modifier bits, the last two narrowed to unsigned char.
    VstKeyCode key{};
    key.character = index;
    key.virt = static_cast<unsigned char>(value);
    key.modifier = static_cast<unsigned char>(opt);
    // Answers 1 only when the editor reports that it used the key.
    const bool used = opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
    return used ? 1 : 0;
}

VstIntPtr AudioEffectX::dispatchMidiPrograms(VstInt32 opcode, VstInt32 index, void* ptr)
{
    switch (opcode) {
    case effGetMidiProgramName:
        return ptr != nullptr ? getMidiProgramName(index, static_cast<VstMidiProgramName*>(ptr)) : 0;
    case effGetCurrentMidiProgram:
        // getCurrentMidiProgram is the only hook here that receives ptr even when it is null.
        return getCurrentMidiProgram(index, static_cast<VstMidiProgramName*>(ptr));
    case effGetMidiProgramCategory:
        return ptr != nullptr ? getMidiProgramCategory(index, static_cast<VstMidiProgramCategory*>(ptr)) : 0;
    case effHasMidiProgramsChanged:
        return hasMidiProgramsChanged(index) ? 1 : 0;
    case effGetMidiKeyName:
        return ptr != nullptr && getMidiKeyName(index, static_cast<VstMidiKeyName*>(ptr)) ? 1 : 0;
    default:
        return 0;
    }
}

VstIntPtr AudioEffectX::dispatchOffline(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr)
{
    // value carries the number of files or tasks, narrowed to 32 bits.
    const VstInt32 count = static_cast<VstInt32>(value);
    bool result = false;
    switch (opcode) {
    case effOfflineNotify:
        result = offlineNotify(static_cast<VstAudioFile*>(ptr), count, index != 0);
        break;
    case effOfflinePrepare:
        result = offlinePrepare(static_cast<VstOfflineTask*>(ptr), count);
        break;
    case effOfflineRun:
        result = offlineRun(static_cast<VstOfflineTask*>(ptr), count);
        break;
    default:
        break;
    }
    return result ? 1 : 0;
}

void AudioEffectX::resume()
{
    // A synth always asks for events; any other effect asks only when its own canDo answers
    // exactly 1 for kReceiveMidiCanDo.
    if (!hasFlag(effFlagsIsSynth)) {
        char text[32];
        // canDo takes a writable buffer, so the constant is first copied into a local 32-char
        // array holding at most 31 characters of text.
        copyToHost(text, kReceiveMidiCanDo, sizeof text - 1);
        if (canDo(text) != 1)
            return;
    }
    wantEvents(1);
}

bool AudioEffectX::beginEdit(VstInt32 index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

double AudioEffectX::updateSampleRate()
{
    const VstIntPtr rate = callHost(audioMasterGetSampleRate);
    // The host answers an integer, so a positive answer replaces the cached rate with a whole
    // number of hertz. An answer of 0, a negative answer or a missing callback keeps the previous
    // sampleRate, which is 44100 by default.
    if (rate > 0)
        sampleRate = static_cast<float>(rate);
    return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize()
{
    const VstIntPtr frames = callHost(audioMasterGetBlockSize);
    // A positive answer replaces the cached block size; otherwise blockSize, 1024 by default,
    // stays.
    if (frames > 0)
        blockSize = static_cast<VstInt32>(frames);
    return blockSize;
}

VstInt32 AudioEffectX::getInputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetInputLatency));
}

VstInt32 AudioEffectX::getOutputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency));
}

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out)
{
    // Both outputs are cleared before the false answer, so neither keeps an earlier pointer.
    if (in != nullptr)
        *in = nullptr;
    if (out != nullptr)
        *out = nullptr;
    return false;
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    // filter goes out in value, and the host's answer is read back as a pointer, which is null
    // when there is no callback.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

VstInt32 AudioEffectX::getCurrentProcessLevel()
{
    return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState()
{
    return static_cast<VstInt32>(callHost(audioMasterGetAutomationState));
}

bool AudioEffectX::getHostVendorString(char* text)
{
    if (text == nullptr)
        return false;
    // The buffer is emptied before the call, so without a callback it reads as an empty string.
    text[0] = 0;
    return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text)
{
    if (text == nullptr)
        return false;
    text[0] = 0;
    return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostVendorVersion()
{
    return static_cast<VstInt32>(callHost(audioMasterGetVendorVersion));
}

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg)
{
    return callHost(audioMasterVendorSpecific, lArg, lArg2, ptrArg, floatArg);
}

VstInt32 AudioEffectX::canHostDo(char* text)
{
    if (text == nullptr)
        return 0;
    return callHost(audioMasterCanDo, 0, 0, text) != 0 ? 1 : 0;
}

VstInt32 AudioEffectX::getHostLanguage()
{
    return static_cast<VstInt32>(callHost(audioMasterGetLanguage));
}

void* AudioEffectX::getDirectory()
{
    return reinterpret_cast<void*>(callHost(audioMasterGetDirectory));
}

VstInt32 AudioEffectX::getPlugCategory()
{
    // The category follows effFlagsIsSynth: synth when the flag is set, unknown otherwise.
    return hasFlag(effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::openFileSelector(VstFileSelect* ptr)
{
    // A null selector answers false without calling the host; the close and chunk-file calls do
    // the same.
    return ptr != nullptr && callHost(audioMasterOpenFileSelector, 0, 0, ptr) != 0;
}

bool AudioEffectX::closeFileSelector(VstFileSelect* ptr)
{
    return ptr != nullptr && callHost(audioMasterCloseFileSelector, 0, 0, ptr) != 0;
}

bool AudioEffectX::getChunkFile(void* nativePath)
{
    return nativePath != nullptr && callHost(audioMasterGetChunkFile, 0, 0, nativePath) != 0;
}

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 channels)
{
    // A null slot or a negative channel count is refused before any memory is touched.
    if (arrangement == nullptr || channels < 0)
        return false;
    // Any arrangement already in *arrangement is freed first, so the slot must be null or hold
    // memory from calloc, such as an earlier allocation made here.
    deallocateArrangement(arrangement);
    // calloc zeroes every speaker; 2 channels, for example, allocate the header plus two
    // VstSpeakerProperties.
    auto* fresh = static_cast<VstSpeakerArrangement*>(std::calloc(1, arrangementBytes(channels)));
    // On failure *arrangement is already null, because deallocateArrangement cleared it.
    if (fresh == nullptr)
        return false;
    fresh->numChannels = channels;
    *arrangement = fresh;
    return true;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement)
{
    if (arrangement == nullptr)
        return false;
    // free accepts null, so an empty slot is fine; the slot is then nulled so that a later call
    // does not free the same block twice.
    std::free(*arrangement);
    *arrangement = nullptr;
    return true;
}

bool AudioEffectX::copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from)
{
    if (to == nullptr || from == nullptr)
        return false;
    char name[kVstMaxNameLen];
    // All kVstMaxNameLen bytes are copied through a local buffer whose last byte is forced to 0,
    // so an unterminated source name is cut at kSpeakerNameChars.
    std::memcpy(name, from->name, sizeof name);
    name[kSpeakerNameChars] = 0;
    // copyToHost then writes at most kSpeakerNameChars characters plus a terminator into the
    // destination name.
    copyToHost(to->name, name, kSpeakerNameChars);
    to->type = from->type;
    to->azimuth = from->azimuth;
    to->elevation = from->elevation;
    to->radius = from->radius;
    to->reserved = from->reserved;
    std::memcpy(to->future, from->future, sizeof to->future);
    return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from)
{
    // to is reallocated to from's channel count first; allocateArrangement refuses a null to and a
    // negative count.
    if (from == nullptr || !allocateArrangement(to, from->numChannels))
        return false;
    (*to)->type = from->type;
    for (VstInt32 i = 0; i < from->numChannels; ++i) {
        // Whatever the answer, the arrangement allocated above stays in *to, owned by the caller.
        if (!copySpeaker(&(*to)->speakers[i], &from->speakers[i]))
            return false;
    }
    return true;
}

bool AudioEffectX::offlineRead(VstOfflineTask* offline, VstInt32 option, bool readSource)
{
    // readSource selects index 1, and option travels in value.
    return callHost(audioMasterOfflineRead, readSource ? 1 : 0, option, offline) != 0;
}

bool AudioEffectX::offlineWrite(VstOfflineTask* offline, VstInt32 option)
{
    return callHost(audioMasterOfflineWrite, 0, option, offline) != 0;
}

bool AudioEffectX::offlineStart(VstAudioFile* ptr, VstInt32 numAudioFiles, VstInt32 numNewAudioFiles)
{
    // numNewAudioFiles travels in index and numAudioFiles in value, the reverse of the parameter
    // order.
    return callHost(audioMasterOfflineStart, numNewAudioFiles, numAudioFiles, ptr) != 0;
}

VstInt32 AudioEffectX::offlineGetCurrentPass()
{
    return callHost(audioMasterOfflineGetCurrentPass) != 0 ? 1 : 0;
}

VstInt32 AudioEffectX::offlineGetCurrentMetaPass()
{
    return callHost(audioMasterOfflineGetCurrentMetaPass) != 0 ? 1 : 0;
}

void AudioEffectX::wantEvents(VstInt32 filter)
{
    callHost(audioMasterWantMidi, 0, filter);
}

VstInt32 AudioEffectX::tempoAt(VstInt32 pos)
{
    return static_cast<VstInt32>(callHost(audioMasterTempoAt, 0, pos));
}

VstInt32 AudioEffectX::getNumAutomatableParameters()
{
    return static_cast<VstInt32>(callHost(audioMasterGetNumAutomatableParameters));
}

VstInt32 AudioEffectX::getParameterQuantization()
{
    return static_cast<VstInt32>(callHost(audioMasterGetParameterQuantization));
}

bool AudioEffectX::needIdle()
{
    return callHost(audioMasterNeedIdle) != 0;
}

AEffect* AudioEffectX::getPreviousPlug(VstInt32 input)
{
    // The pin number travels in value, and the answer is read as another plug-in's AEffect, which
    // is null without a callback.
    return reinterpret_cast<AEffect*>(callHost(audioMasterGetPreviousPlug, 0, input));
}

AEffect* AudioEffectX::getNextPlug(VstInt32 output)
{
    return reinterpret_cast<AEffect*>(callHost(audioMasterGetNextPlug, 0, output));
}

VstInt32 AudioEffectX::willProcessReplacing()
{
    return static_cast<VstInt32>(callHost(audioMasterWillReplaceOrAccumulate));
}

void AudioEffectX::setOutputSamplerate(float samplerate)
{
    callHost(audioMasterSetOutputSampleRate, 0, 0, nullptr, samplerate);
}

VstSpeakerArrangement* AudioEffectX::getInputSpeakerArrangement()
{
    return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetInputSpeakerArrangement));
}

VstSpeakerArrangement* AudioEffectX::getOutputSpeakerArrangement()
{
    return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetOutputSpeakerArrangement));
}

void* AudioEffectX::openWindow(void* window)
{
    // The window description goes out in ptr, and the answer comes back as a pointer.
    return reinterpret_cast<void*>(callHost(audioMasterOpenWindow, 0, 0, window));
}

bool AudioEffectX::closeWindow(void* window)
{
    return callHost(audioMasterCloseWindow, 0, 0, window) != 0;
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // True only when the host answers exactly 1; any other answer counts as failure, as does a
    // null list.
    return events != nullptr && callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}
