// A small VST 2.4 instrument for testing the test host's validator: eight
// sine voices with a short release, four parameters, chunks of the parameter
// values. Built once without a fault, which the validator must pass whole,
// and once per seeded fault (FIXTURE_FAULT), each of which it must report.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "plugin/vst/VstAbi.h"

using namespace vst;

namespace {

// Selected at build time by FIXTURE_FAULT; each value other than kNoFault turns on one deviation
// tested below, and the rest of the plug-in works as it does without it.
enum Fault {
    kNoFault,
    kNanOutput,        // a NaN at the start of every sounding block
    kUnwrittenFrame,   // the last frame of every block left alone
    kWritePastEnd,     // one frame written past the end of the first block
    kDenormalSilence,  // silence written as a denormal number
    kLongName,         // parameter names longer than 32 characters
    kUnstableChunk,    // every chunk holds a count of the chunks taken
    kIgnoredOffsets,   // every event played at frame 0
    kForeignEvents,    // events of any type read as MIDI
    kSharedParameters, // every instance reads the same parameters
    kUnclampedValues,  // setParameter keeps any value, NaN included
};

#ifndef FIXTURE_FAULT
#define FIXTURE_FAULT 0
#endif
constexpr Fault kFault = static_cast<Fault>(FIXTURE_FAULT);

constexpr int kParams = 4;
constexpr int kPrograms = 2;
constexpr int kVoices = 8;
constexpr int kQueue = 512;
// Caps count characters; copyText writes one more byte for the NUL.
constexpr std::size_t kNameCap = 32;
constexpr std::size_t kTextCap = 23;
constexpr std::size_t kProgramNameCap = 27;
constexpr float kReleaseSeconds = 0.02f;
constexpr float kTwoPi = 6.283185307f;
constexpr float kQuietest = 1e-20f;               // output below this is silence (no denormal numbers)
constexpr std::uint32_t kChunkMagic = 0x46495854; // "FIXT"
constexpr const char* kParamNames[kParams] = {"Level", "Detune", "Release", "Tone"};

// Read and written instead of ownValues only in the kSharedParameters build, so every instance in
// the process sees one set.
float gSharedValues[kParams];

// A parameter value as the fixture keeps it: 0..1, never a denormal number.
bool isUnitValue(float value)
{
    // Zero passes but subnormal values do not: 1e-40 fails, as do -0.1, 1.5 and NaN.
    return (value == 0.0f || std::isnormal(value)) && value >= 0.0f && value <= 1.0f;
}

// Copies at most cap characters and always ends with a NUL, so the buffer behind ptr needs cap + 1
// bytes; a null ptr writes nothing.
void copyText(void* ptr, const char* text, std::size_t cap)
{
    if (ptr == nullptr)
        return;
    char* out = static_cast<char*>(ptr);
    const std::size_t n = std::min(std::strlen(text), cap);
    std::memcpy(out, text, n);
    out[n] = 0;
}

// key is -1 while the voice is free; step is the phase advance in radians per frame.
struct Voice {
    int key = -1;
    float phase = 0.0f;
    float step = 0.0f;
    float level = 0.0f;
    float fall = 0.0f; // per frame while released
    bool released = false;
};

class Fixture {
public:
    // Every instance starts with all parameters at 0.5; in the kSharedParameters build, creating
    // one also resets the values the others read.
    explicit Fixture(audioMasterCallback host) : host(host)
    {
        effect.magic = kEffectMagic;
        effect.dispatcher = &dispatchProc;
        effect.setParameter = &setParameterProc;
        effect.getParameter = &getParameterProc;
        effect.processReplacing = &processProc;
        effect.numPrograms = kPrograms;
        effect.numParams = kParams;
        effect.numOutputs = 2;
        effect.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth;
        effect.ioRatio = 1.0f;
        effect.object = this;
        effect.uniqueID = fourCC('V', 'F', 'i', 'x');
        effect.version = 1;
        for (float& v : ownValues)
            v = 0.5f;
        if (kFault == kSharedParameters)
            std::copy(ownValues, ownValues + kParams, gSharedValues);
    }

    AEffect effect{};

private:
    static Fixture* self(AEffect* e) { return static_cast<Fixture*>(e->object); }
    static VstIntPtr VSTCALLBACK dispatchProc(AEffect* e, VstInt32 op, VstInt32 index, VstIntPtr value, void* ptr,
                                              float opt)
    {
        Fixture* fixture = self(e);
        // effClose frees the fixture and with it the AEffect it owns, so nothing may use e
        // afterwards.
        if (op == effClose) {
            delete fixture;
            return 1;
        }
        return fixture->dispatch(op, index, value, ptr, opt);
    }
    static void VSTCALLBACK setParameterProc(AEffect* e, VstInt32 index, float value) { self(e)->set(index, value); }
    static float VSTCALLBACK getParameterProc(AEffect* e, VstInt32 index) { return self(e)->get(index); }
    static void VSTCALLBACK processProc(AEffect* e, float** in, float** out, VstInt32 frames)
    {
        self(e)->process(in, out, frames);
    }

    // Every parameter read and write goes through here, which is how kSharedParameters reroutes
    // them.
    float* values() { return kFault == kSharedParameters ? gSharedValues : ownValues; }

    void set(VstInt32 index, float value)
    {
        if (index < 0 || index >= kParams)
            return;
        if (kFault == kUnclampedValues) {
            values()[index] = value;
            return;
        }
        // Non-finite values are ignored. Zero and subnormal values store 0, and others are
        // clamped: 1.5 stores 1 and -0.2 stores 0.
        if (std::isfinite(value))
            values()[index] = std::isnormal(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    }
    float get(VstInt32 index) { return index >= 0 && index < kParams ? values()[index] : 0.0f; }

    VstIntPtr dispatch(VstInt32 op, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        char text[64];
        switch (op) {
        case effSetProgram:
            // Only the index is kept; programs carry no values of their own, so the parameters
            // stay as they are.
            if (value >= 0 && value < kPrograms)
                program = static_cast<int>(value);
            return 0;
        case effGetProgram:
            return program;
        case effGetProgramName:
            std::snprintf(text, sizeof text, "Init %d", program + 1);
            copyText(ptr, text, kProgramNameCap);
            return 0;
        case effGetProgramNameIndexed:
            if (index < 0 || index >= kPrograms || ptr == nullptr)
                return 0;
            std::snprintf(text, sizeof text, "Init %d", index + 1);
            copyText(ptr, text, kProgramNameCap);
            return 1;
        case effGetParamName:
            // The long text (35 characters) is copied with a cap of 40, past kNameCap.
            if (kFault == kLongName)
                copyText(ptr, "A parameter name far beyond its cap", 40);
            else
                copyText(ptr, index >= 0 && index < kParams ? kParamNames[index] : "-", kNameCap);
            return 0;
        case effGetParamLabel:
            copyText(ptr, index >= 0 && index < kParams ? "%" : "-", kTextCap);
            return 0;
        case effGetParamDisplay:
            std::snprintf(text, sizeof text, "%.1f", 100.0 * get(index));
            copyText(ptr, text, kTextCap);
            return 0;
        case effSetSampleRate:
            sampleRate = opt;
            return 0;
        case effMainsChanged:
            // Voices and queued events are dropped on both mains off and mains on.
            for (Voice& voice : voices)
                voice = Voice();
            queued = 0;
            return 0;
        case effGetChunk:
            return getChunk(ptr);
        case effSetChunk:
            return setChunk(ptr, value);
        case effProcessEvents:
            return takeEvents(static_cast<const VstEvents*>(ptr));
        case effCanDo:
            // Comparing 20 bytes includes the terminating NUL, so only the exact string matches.
            return ptr != nullptr && std::strncmp(static_cast<const char*>(ptr), "receiveVstMidiEvent", 20) == 0 ? 1
                                                                                                                 : -1;
        case effGetEffectName:
        case effGetProductString:
            copyText(ptr, "Validator Fixture", kVstMaxEffectNameLen);
            return 1;
        case effGetVendorString:
            copyText(ptr, "Morva Project", kVstMaxVendorStrLen);
            return 1;
        case effGetPlugCategory:
            return kPlugCategSynth;
        case effGetVstVersion:
            return kVstVersion;
        default:
            return 0;
        }
    }

    // The chunk lives in the instance, so the pointer handed back stays valid until the next call.
    // It is 6 words (24 bytes): the magic, a count word that is 0 unless kUnstableChunk, and the
    // four float values.
    VstIntPtr getChunk(void* ptr)
    {
        if (ptr == nullptr)
            return 0;
        chunk[0] = kChunkMagic;
        chunk[1] = kFault == kUnstableChunk ? ++chunksTaken : 0;
        std::memcpy(&chunk[2], values(), sizeof(float) * kParams);
        *static_cast<void**>(ptr) = chunk;
        return sizeof chunk;
    }

    // Accepts only a chunk of exactly that size, with the magic and four unit values; anything
    // else returns 0 and leaves the values unchanged. Program and bank chunks are handled alike.
    VstIntPtr setChunk(const void* ptr, VstIntPtr size)
    {
        std::uint32_t data[2 + kParams];
        if (ptr == nullptr || size != static_cast<VstIntPtr>(sizeof data))
            return 0;
        std::memcpy(data, ptr, sizeof data);
        float loaded[kParams];
        std::memcpy(loaded, &data[2], sizeof loaded);
        if (data[0] != kChunkMagic)
            return 0;
        for (int i = 0; i < kParams; ++i)
            if (!isUnitValue(loaded[i]))
                return 0;
        std::copy(loaded, loaded + kParams, values());
        return size;
    }

    VstIntPtr takeEvents(const VstEvents* list)
    {
        if (list == nullptr)
            return 0;
        // Events beyond kQueue are dropped, and events from several calls before a render
        // accumulate.
        for (VstInt32 i = 0; i < list->numEvents && queued < kQueue; ++i) {
            const VstEvent* event = list->events[i];
            // Non-MIDI events are skipped except in the kForeignEvents build, which copies them as
            // if they were MIDI events.
            if (event == nullptr || (event->type != kVstMidiType && kFault != kForeignEvents))
                continue;
            queue[queued++] = *reinterpret_cast<const VstMidiEvent*>(event);
        }
        return 1;
    }

    void midi(const VstMidiEvent& event)
    {
        // The channel is masked off, so messages on every channel act alike.
        const int status = static_cast<unsigned char>(event.midiData[0]) & 0xF0;
        const int key = event.midiData[1] & 0x7F;
        const int velocity = event.midiData[2] & 0x7F;
        // A note-on with velocity 0 releases like a note-off; controllers 120 and 123 release
        // every voice.
        if (status == 0x90 && velocity > 0)
            start(key, velocity);
        else if (status == 0x80 || status == 0x90)
            release(key);
        else if (status == 0xB0 && (key == 120 || key == 123))
            release(-1);
    }

    void start(int key, int velocity)
    {
        // The first free voice, or voice 0 when all eight sound.
        Voice* voice = std::find_if(voices, voices + kVoices, [](const Voice& v) { return v.key < 0; });
        if (voice == voices + kVoices)
            voice = voices;
        // Detune spans -0.05..+0.05 semitone and is 0 at the default 0.5; key 69 then gives 440 Hz
        // and key 81 gives 880 Hz.
        const float detune = (values()[1] - 0.5f) * 0.1f;
        const float hz = 440.0f * std::pow(2.0f, (static_cast<float>(key - 69) + detune) / 12.0f);
        *voice = Voice();
        voice->key = key;
        voice->step = kTwoPi * hz / sampleRate;
        // At the defaults and velocity 127 the level is 0.1; fall then takes it to zero in 0.02 ×
        // 44100 = 882 frames.
        voice->level = 0.2f * values()[0] * static_cast<float>(velocity) / 127.0f;
        voice->fall = voice->level / (kReleaseSeconds * sampleRate);
    }

    void release(int key)
    {
        for (Voice& voice : voices)
            if (voice.key >= 0 && (key < 0 || voice.key == key))
                voice.released = true;
    }

    float render()
    {
        float sum = 0.0f;
        for (Voice& voice : voices) {
            if (voice.key < 0)
                continue;
            sum += voice.level * std::sin(voice.phase);
            // Wrapping keeps the phase bounded however long the note sounds.
            voice.phase = std::fmod(voice.phase + voice.step, kTwoPi);
            if (voice.released) {
                voice.level -= voice.fall;
                // A released voice is freed once its level reaches zero, which makes it available
                // to start again.
                if (voice.level <= 0.0f)
                    voice = Voice();
            }
        }
        // Tiny sums are flushed to zero so no subnormal number reaches the output.
        return std::fabs(sum) < kQuietest ? 0.0f : sum;
    }

    void process(float** /*inputs*/, float** outputs, VstInt32 frames)
    {
        if (frames <= 0 || outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr)
            return;
        // Below 1000 Hz, or with a non-finite rate, the block is written as silence, though events
        // are still taken.
        const bool usable = std::isfinite(sampleRate) && sampleRate > 1000.0f;
        // stable_sort keeps events with equal offsets in the order they arrived.
        std::stable_sort(queue, queue + queued,
                         [](const VstMidiEvent& a, const VstMidiEvent& b) { return a.deltaFrames < b.deltaFrames; });
        int next = 0;
        const VstInt32 written = kFault == kUnwrittenFrame && frames > 1 ? frames - 1 : frames;
        // Only once: a plug-in that overruns every block brings a host down.
        const VstInt32 end = kFault == kWritePastEnd && !overrunDone ? frames + 1 : written;
        // Set on every call, so the extra frame is written in the first block only.
        overrunDone = true;
        for (VstInt32 f = 0; f < end; ++f) {
            // Events start at the first frame at or after their offset; kIgnoredOffsets takes them
            // all at frame 0.
            while (next < queued && (kFault == kIgnoredOffsets || queue[next].deltaFrames <= f))
                midi(queue[next++]);
            float sample = usable ? render() : 0.0f;
            // 1e-40 is subnormal in float.
            if (kFault == kDenormalSilence && sample == 0.0f)
                sample = 1e-40f;
            if (kFault == kNanOutput && f == 0 && sample != 0.0f)
                sample = std::nanf("");
            outputs[0][f] = sample;
            outputs[1][f] = sample;
        }
        // Events with offsets past the block are played after it rather than kept, so the queue is
        // empty for the next call.
        while (next < queued)
            midi(queue[next++]);
        queued = 0;
    }

    audioMasterCallback host;
    float ownValues[kParams];
    float sampleRate = 44100.0f;
    int program = 0;
    Voice voices[kVoices];
    VstMidiEvent queue[kQueue];
    int queued = 0;
    std::uint32_t chunk[2 + kParams] = {};
    std::uint32_t chunksTaken = 0;
    bool overrunDone = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    // Returns null when the host is missing or reports version 0; the fixture created otherwise is
    // freed through effClose.
    if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    return &(new Fixture(host))->effect;
}
