/*
 * Bridges the host's C ABI to the AudioEffect class. The constructor fills the AEffect record with
 * static callbacks and a back pointer in object, and each callback recovers the instance from that
 * pointer and forwards to a virtual method. dispatcher sorts opcodes into core,
 * program-and-parameter and editor groups. Host calls all go through callHost, and every formatter
 * ends in copyToHost, so each string written for the host is bounded and terminated.
 */
#include "plugin/vst/AudioEffect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace vst;

namespace {

// The width counts sign, integral digits and the point too, so 1234567.5 gives "1234567." with no
// fraction digits, while 0.5 gives "0.500000".
constexpr std::size_t kFormattedTextLength = 8; // float2string fills to this width
// float2string prints kHugeText for NaN, for values at or above kHugePositive and for values at or
// below minus kHugeNegative.
constexpr double kHugePositive = 99999999.0;
constexpr double kHugeNegative = 9999999.0;
constexpr VstInt32 kHugeInteger = 100000000;
constexpr const char* kHugeText = "Huge!";
constexpr const char* kMinusInfinityText = "-oo";
constexpr float kVuScale = 32767.0f;

// A null record and a record with a null object both yield null, which each callback turns into a
// no-op or a 0 answer.
AudioEffect* effectOf(AEffect* e)
{
    return e != nullptr ? static_cast<AudioEffect*>(e->object) : nullptr;
}

VstIntPtr VSTCALLBACK dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                          float opt)
{
    AudioEffect* effect = effectOf(e);
    if (effect == nullptr)
        return 0;
    // effClose first lets the instance run its close path, then destroys it. The AEffect record is
    // a member of the deleted object, so the host must make no further call through it.
    if (opcode == effClose) {
        effect->dispatcher(opcode, index, value, ptr, opt);
        delete effect;
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

void VSTCALLBACK processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (AudioEffect* effect = effectOf(e))
        effect->process(inputs, outputs, sampleFrames);
}

void VSTCALLBACK processReplacingClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (AudioEffect* effect = effectOf(e))
        effect->processReplacing(inputs, outputs, sampleFrames);
}

void VSTCALLBACK processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames)
{
    if (AudioEffect* effect = effectOf(e))
        effect->processDoubleReplacing(inputs, outputs, sampleFrames);
}

void VSTCALLBACK setParameterClass(AEffect* e, VstInt32 index, float value)
{
    if (AudioEffect* effect = effectOf(e))
        effect->setParameter(index, value);
}

float VSTCALLBACK getParameterClass(AEffect* e, VstInt32 index)
{
    AudioEffect* effect = effectOf(e);
    return effect != nullptr ? effect->getParameter(index) : 0.0f;
}

} // namespace

// Copies up to maxChars characters, then writes the terminator at dst[n], so dst needs room for
// maxChars + 1; a null src leaves an empty string and a null dst writes nothing.
void copyToHost(char* dst, const char* src, std::size_t maxChars)
{
    if (dst == nullptr)
        return;
    std::size_t n = 0;
    if (src != nullptr) {
        while (n < maxChars && src[n] != 0) {
            dst[n] = src[n];
            ++n;
        }
    }
    dst[n] = 0;
}

// The record starts as a replacing-capable effect with one input and two outputs; derived classes
// change these through setNumInputs, setNumOutputs and the flag setters.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = kShellUniqueId;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingClass;
    cEffect.processDoubleReplacing = processDoubleReplacingClass;
}

AudioEffect::~AudioEffect()
{
    delete editor;
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    // Keeps effFlagsHasEditor in step with the pointer, so passing null clears the flag; the
    // previous editor is not deleted here.
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Every host query in this class and in AudioEffectX goes through here, so with no callback
    // they all see 0.
    return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effGetVu:
        // A level of 0.5 reports 16383, since 16383.5 is truncated.
        return static_cast<VstIntPtr>(getVu() * kVuScale);
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value != 0)
            resume();
        else
            suspend();
        return 0;
    case effIdentify:
        return kIdentifyAnswer;
    case effGetChunk:
        // getChunk writes through ptr as a void**, so a null ptr answers 0 without calling it; a
        // nonzero index passes isPreset as true.
        if (ptr == nullptr)
            return 0;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // value carries the chunk's byte size, and a nonzero index marks a single preset; ptr is
        // passed on unchecked.
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
        return dispatchEditor(opcode, ptr);
    default:
        // Every opcode not listed above, including ones outside 0-24, lands in the
        // program-and-parameter group, which answers 0 for any opcode it does not know.
        return dispatchProgramsAndParameters(opcode, index, value, ptr);
    }
}

VstIntPtr AudioEffect::dispatchProgramsAndParameters(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effSetProgram:
        // A program number outside 0 to numPrograms - 1 is ignored; with 16 programs, for example,
        // 16 is dropped and setProgram never sees it.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        // The text opcodes hand the host's buffer to their hook only when ptr is non-null; the
        // hooks get no length and must keep within the host's limits.
        if (text != nullptr)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text != nullptr)
            getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text != nullptr)
            getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text != nullptr)
            getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text != nullptr)
            getParameterName(index, text);
        return 0;
    default:
        return 0;
    }
}

VstIntPtr AudioEffect::dispatchEditor(VstInt32 opcode, void* ptr)
{
    if (editor == nullptr)
        return 0;
    switch (opcode) {
    case effEditGetRect:
        if (ptr == nullptr)
            return 0;
        // effEditGetRect needs somewhere to store the rectangle pointer, so a null ptr answers 0
        // before getRect runs.
        return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return editor->open(ptr) ? 1 : 0;
    case effEditClose:
        editor->close();
        return 0;
    case effEditIdle:
        editor->idle();
        return 0;
    default:
        return 0;
    }
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    setParameter(index, value);
    // The value is applied locally before the host hears of it, so a host that reads the parameter
    // back during audioMasterAutomate already sees the new value.
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion()
{
    const VstIntPtr version = callHost(audioMasterVersion);
    return version != 0 ? static_cast<VstInt32>(version) : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId()
{
    return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle()
{
    callHost(audioMasterIdle);
}

bool AudioEffect::isInputConnected(VstInt32 input)
{
    // index carries the pin number, and value selects the direction: 0 for an input, 1 for an
    // output.
    return callHost(audioMasterPinConnected, input, 0) == 0;
}

bool AudioEffect::isOutputConnected(VstInt32 output)
{
    return callHost(audioMasterPinConnected, output, 1) == 0;
}

void AudioEffect::dB2string(float value, char* text, VstInt32 maxLen)
{
    // Zero and negative gains have no logarithm and print as kMinusInfinityText. Otherwise
    // 20·log10 turns the gain into decibels, so 1.0 prints as 0.000000 and 0.5 as about -6.02.
    if (value <= 0.0f)
        copyToHost(text, kMinusInfinityText, static_cast<std::size_t>(maxLen));
    else
        float2string(20.0f * std::log10(value), text, maxLen);
}

void AudioEffect::Hz2string(float samples, char* text, VstInt32 maxLen)
{
    // A period in samples becomes a frequency: 100 samples at 44100 Hz give 441, and zero samples
    // print 0.
    const float hz = samples != 0.0f ? sampleRate / samples : 0.0f;
    float2string(hz, text, maxLen);
}

void AudioEffect::ms2string(float samples, char* text, VstInt32 maxLen)
{
    // A length in samples becomes milliseconds: 44100 samples at 44100 Hz give 1000, and a
    // non-positive rate prints 0.
    const float ms = sampleRate > 0.0f ? samples * 1000.0f / sampleRate : 0.0f;
    float2string(ms, text, maxLen);
}

void AudioEffect::float2string(float value, char* text, VstInt32 maxLen)
{
    // maxLen is checked before it is cast to size_t, because a negative value would become a huge
    // limit.
    if (text == nullptr || maxLen < 0)
        return;
    double v = value;
    if (std::isnan(v) || v >= kHugePositive || v <= -kHugeNegative) {
        copyToHost(text, kHugeText, static_cast<std::size_t>(maxLen));
        return;
    }
    // The huge bounds cap the integral part at eight digits, so the sign, digits and point stay
    // well inside 32 bytes.
    char buffer[32];
    const bool negative = v < 0.0;
    if (negative)
        v = -v;
    const double integral = std::floor(v);
    double fraction = v - integral;
    // %.0f prints the integral magnitude without decimals; -2.25, for example, starts as "-2."
    // with length 3.
    int length = std::snprintf(buffer, sizeof buffer, "%s%.0f.", negative ? "-" : "", integral);
    // Fraction digits are added one at a time, by multiplying by ten and truncating, until the
    // text reaches kFormattedTextLength; -2.25 ends as "-2.25000".
    while (length < static_cast<int>(kFormattedTextLength)) {
        fraction *= 10.0;
        const int digit = static_cast<int>(fraction);
        fraction -= digit;
        buffer[length++] = static_cast<char>('0' + digit);
    }
    buffer[length] = 0;
    // The caller's limit is applied only here, so a short host buffer loses trailing digits rather
    // than overrunning.
    copyToHost(text, buffer, static_cast<std::size_t>(maxLen));
}

void AudioEffect::int2string(VstInt32 value, char* text, VstInt32 maxLen)
{
    if (maxLen < 0)
        return;
    // Only large positive values print as kHugeText; negative ones print in full through %d before
    // the limit applies.
    if (value >= kHugeInteger) {
        copyToHost(text, kHugeText, static_cast<std::size_t>(maxLen));
        return;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    copyToHost(text, buffer, static_cast<std::size_t>(maxLen));
}
