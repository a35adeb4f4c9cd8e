// Edit: a link from one host parameter to a control and a display that
// show it, itself the control's listener; and GroupDeltaValue_c, the change
// a group edit hands to the synth. The editor keeps one Edit per parameter
// slot; a product that binds none lets every control report to the editor.
#pragma once

#include "editor/CControlVk.h"
#include "plugin/synth/SynthEditorLink.h"

class Synth;

// The change (new normalised value - old) of one edited parameter.
class GroupDeltaValue_c : public PSUData_i {
public:
    explicit GroupDeltaValue_c(float delta = 0.0f) : delta(delta) {}
    float getDelta() const { return delta; }

private:
    float delta;
};

class Edit : public CControlListenerVk {
public:
    Edit() = default;
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;

    // Binds host parameter `index` of the synth to the control (which reports
    // here) and the display (either may be null).
    void bind(Synth* newSynth, int index, CControlVk* newControl, CControlVk* newDisplay);
    // Lets go of the control and the display (the view tree owns them).
    void forgetControls();
    bool isBound() const { return parameter >= 0 && synth != nullptr; }
    int getParameter() const { return parameter; }
    CControlVk* getControl() const { return control; }
    CControlVk* getDisplay() const { return display; }
    // Both follow the parameter's value and text.
    void refresh();

    // The control's edited value goes to the parameter with host automation.
    void valueChanged(CControl* changed) override;
    void touchBegin(CControl* touched, bool right) override;
    void touchEnd(CControl* touched) override;

private:
    int parameter = -1;
    CControlVk* control = nullptr;
    CControlVk* display = nullptr;
    Synth* synth = nullptr;
};
