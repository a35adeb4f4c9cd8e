// What the views of the GUI framework ask of the editor that owns their
// frame: paced idle work during long mouse tracking, the host's knob mode,
// and the begin and end of a parameter edit. AEffGUIEditor implements it.
#pragma once

class VSTGUIEditorInterface {
public:
    // Lets the editor and the host do their idle work (paced by the editor).
    virtual void doIdleStuff() {}
    // The host's knob mode: 0 circular, 1 relative circular, 2 linear.
    virtual long getKnobMode() const { return 0; }
    // Tell the host that the user starts / ends changing parameter `index`.
    virtual void beginEdit(long index) {}
    virtual void endEdit(long index) {}
    virtual ~VSTGUIEditorInterface() = default;
};
