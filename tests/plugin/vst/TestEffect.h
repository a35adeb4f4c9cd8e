// A minimal effect over the shell that records which operations ran.
#pragma once

#include <string>
#include <vector>

#include "plugin/vst/AudioEffectX.h"

// Records each operation it overrides as a string in trace, in call order, and answers canDo from
// canDoAnswer.
class TestEffect : public AudioEffectX {
public:
    explicit TestEffect(vst::audioMasterCallback host, VstInt32 programs = 4, VstInt32 params = 2)
        : AudioEffectX(host, programs, params)
    {
    }

    void processReplacing(float**, float**, VstInt32) override {}
    void setParameter(VstInt32 index, float value) override
    {
        // std::to_string prints six decimals, so 0.25 is logged as 0.250000.
        trace.push_back("setParameter " + std::to_string(index) + " " + std::to_string(value));
    }
    void setProgram(VstInt32 program) override
    {
        trace.push_back("setProgram " + std::to_string(program));
        // Forwards to the shell, so effGetProgram reports the program afterwards.
        AudioEffectX::setProgram(program);
    }
    void suspend() override { trace.push_back("suspend"); }
    VstInt32 canDo(char* text) override
    {
        trace.push_back(std::string("canDo ") + text);
        return canDoAnswer;
    }
    void close() override { trace.push_back("close"); }

    using AudioEffect::hasFlag;
    std::vector<std::string> trace;
    VstInt32 canDoAnswer = 0;
};

class TestEditor : public AEffEditor {
public:
    explicit TestEditor(AudioEffect* effect) : AEffEditor(effect) {}
    bool getRect(vst::ERect** rect) override
    {
        *rect = &area;
        return true;
    }
    bool onKeyDown(vst::VstKeyCode& key) override
    {
        lastKey = key;
        return true;
    }
    bool setKnobMode(int mode) override
    {
        knobMode = mode;
        return true;
    }
    bool onWheel(float) override { return false; }

    vst::ERect area{0, 0, 300, 400};
    vst::VstKeyCode lastKey{};
    int knobMode = -1;
};
