// Helpers for the control and menu tests: a listener that records what the
// controls tell it (and, like the editor, reads the edited entries back), a
// windowless frame with an editor interface that records begin/end-edit,
// film strips whose frames each have their own colour, and pixel reads.
#pragma once

#include "editor/CControlVk.h"
#include "vstgui/CFrame.h"
#include "vstgui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace edctest {

using Calls = std::vector<std::string>;

// The listener's record: "begin <tag> <r|l>", "end <tag>", "changed <tag> <value>",
// "step <tag> up|down", "text <tag> <text>" (values with 4 decimals).
class RecordingListener : public CControlListenerVk {
public:
    void valueChanged(CControl* control) override;
    void touchBegin(CControl* control, bool right) override;
    void touchEnd(CControl* control) override;
    int scale(int coordinate) override { return coordinate * zoomNumerator / zoomDenominator; }

    // The calls since the last take.
    Calls take();
    // The last value reported by valueChanged, -1 before any.
    float lastValue = -1.0f;
    std::vector<CControl*> changed;
    Calls calls;
    int zoomNumerator = 1;
    int zoomDenominator = 1;
};

class EditRecorder : public VSTGUIEditorInterface {
public:
    void beginEdit(long index) override { calls.push_back("host begin " + std::to_string(index)); }
    void endEdit(long index) override { calls.push_back("host end " + std::to_string(index)); }
    Calls calls;
};

// A windowless frame of 400 x 300 with an editor interface.
struct FrameHolder {
    FrameHolder() : frame(new CFrame(CRect(0, 0, 400, 300), nullptr, &editor)) {}
    ~FrameHolder() { frame->forget(); }
    FrameHolder(const FrameHolder&) = delete;

    // Adds the view (the frame holds it from now on) and returns it.
    template <class View> View* add(View* view)
    {
        frame->addView(view);
        return view;
    }

    EditRecorder editor;
    CFrame* frame;
};

// Colour of frame k of a test strip: distinct, opaque, never black.
CColor stripColour(int frame);
// A strip of `frames` frames of width x height stacked vertically, frame k
// filled with stripColour(k); the caller owns the reference.
CBitmap* makeStrip(int frames, int width, int height);
// The frame of the test strip whose colour the pixel has; -1 for none.
int stripFrameAt(COffscreenContext& context, int x, int y, int frames);

// A value with 4 decimals, as the listener writes it.
std::string fixed4(float value);

} // namespace edctest
