// One plug-in instance as the test host drives it: creation through the
// library's entry, typed dispatcher calls and the host's usual start and stop
// sequences.
#pragma once

#include <string>
#include <vector>

#include "PluginLibrary.h"

class PluginInstance {
public:
    explicit PluginInstance(vst::AEffect* effect) : effect(effect) {}
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // Calls the entry with the host callback; null when the plug-in refuses.
    static vst::AEffect* create(PluginEntryProc entry);

    vst::VstIntPtr dispatch(vst::VstInt32 opcode, vst::VstInt32 index = 0, vst::VstIntPtr value = 0,
                            void* ptr = nullptr, float opt = 0.0f);
    // A text query through a generous, sentinel-filled buffer.
    std::string text(vst::VstInt32 opcode, vst::VstInt32 index = 0, vst::VstIntPtr value = 0);
    vst::VstInt32 canDo(const char* what);

    // open (unless withOpen is false: the plug-in then opens at its first call),
    // sample rate, block size, mains on, start process.
    void start(double sampleRate, vst::VstInt32 blockSize, bool withOpen = true);
    // stop process, mains off.
    void stop();
    // Mains off and on again, as a host does when it changes its set-up.
    void cycleMains();
    // effClose; the plug-in deletes itself.
    void close();

    void processReplacing(float** inputs, float** outputs, vst::VstInt32 frames);
    void processEvents(const std::vector<vst::VstMidiEvent>& events);

    vst::AEffect* effect;

private:
    bool started = false;
    std::vector<char> eventStorage;
};
