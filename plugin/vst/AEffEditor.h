// The editor as the effect shell sees it: the host's editor opcodes land
// here. The GUI framework derives the real editor from it; the native build
// has none.
#pragma once

#include "plugin/vst/VstAbi.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
    virtual ~AEffEditor() = default;

    virtual AudioEffect* getEffect() { return effect; }
    // Sets *rect to the editor's rectangle; false when there is none.
    virtual bool getRect(vst::ERect** rect)
    {
        if (rect != nullptr)
            *rect = nullptr;
        return false;
    }
    // Remembers the host's parent window; the derived editor builds its frame.
    virtual bool open(void* ptr)
    {
        systemWindow = ptr;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(vst::VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onKeyUp(vst::VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onWheel(float /*distance*/) { return false; }
    virtual bool setKnobMode(int /*val*/) { return false; }

protected:
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr;
};
