// The VST editor as the GUI framework builds it: AEffEditor (what the effect
// shell calls for the host's editor opcodes) joined to VSTGUIEditorInterface
// (what the views call). The derived editor sets `rect`, builds its CFrame in
// open and destroys it in close. Idle work is paced: a full pass (the
// editor's idle, one pending paint, the host's idle) runs at most about every
// 100 ms, however often views and the host ask for it.
#pragma once

#include "plugin/vst/AEffEditor.h"
#include "vstgui/CVSTGUITimer.h"
#include "vstgui/OleSession.h"
#include "vstgui/VSTGUIEditorInterface.h"

#include <cstdint>

class CFrame;

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface {
public:
    // Registers itself as the effect's editor (the effect deletes it).
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;
    AEffGUIEditor(const AEffGUIEditor&) = delete;

    // Points *rect at `rect`; true.
    bool getRect(vst::ERect** rect) override;
    // The frame's idle, unless the host's idle is running from doIdleStuff.
    void idle() override;
    bool onKeyDown(vst::VstKeyCode& keyCode) override;
    bool onKeyUp(vst::VstKeyCode& keyCode) override;
    // Stores the knob mode that every editor of the process reports; true.
    bool setKnobMode(int val) override;
    virtual void setParameter(vst::VstInt32 index, float value) {}
    // Redraws the host's rectangle (normalised), or the whole frame for null.
    virtual void draw(vst::ERect* rect);

    void doIdleStuff() override;
    long getKnobMode() const override;
    void beginEdit(long index) override;
    void endEdit(long index) override;

    CFrame* getFrame() const { return frame; }
    // For tests: the clock the idle pacing reads and sleeps with.
    void setClock(const GuiClock* newClock) { clock = newClock; }

protected:
    vst::ERect rect{};
    CFrame* frame = nullptr;
    uint32_t lLastTicks;
    bool inIdleStuff = false;

private:
    const GuiClock* clock = &kSystemGuiClock;
    OleSession oleSession;
};
