// Start here for the editor's controls. Each is a CControlVk (editor/
// CControlVk.h) that the editor's builders place and bind to a parameter
// slot (its tag): the base turns presses, drags, wheel steps and double or
// right clicks into edit values and reports them to the editor, and the
// editor refreshes the displayed values from the synth; the classes here
// only say how a point becomes a value (valueFromDrag, valueFromPosition,
// their own onMouseDown) and how a value is drawn. The rules themselves are
// in ControlRules.h, the shared drawing steps in ControlDrawing.h.
//
// CMIKnob: a knob drawn from a film strip of frames stacked vertically,
// dragged vertically: 240 pixels (2400 with Shift) cover the whole range.
#pragma once

#include "editor/CControlVk.h"
#include "editor/controls/ControlDrawing.h"

class CMIKnob : public CControlVk {
public:
    static constexpr float kDefaultDragRange = 120.0f;

    CMIKnob(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* bitmap, int frames,
            float dragRange = kDefaultDragRange);

    float valueFromDrag(const CPoint& where, bool fine) override;
    // Frame int(v x (frames - 1) + 0.001), offset by that many control heights.
    void draw(CDrawContext* pContext) override;
    CView* newCopy() const override { return new CMIKnob(*this); }

    int getFrames() const { return frames; }

private:
    controldrawing::HeldBitmap bitmap;
    int frames;
    float dragRange;
};
