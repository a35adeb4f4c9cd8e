// A bipolar depth shown as text: -1..1 ("%1.4f"), or with a depth range R
// as semitones:cents of +-R semitones. A drag measures the distance from the
// control's centre, faster further out; a Control-click toggles between the
// default and the value before it, a double click between the centre and the
// value before it; a right click asks for a value in the value dialog.
#pragma once

#include "editor/CControlVk.h"

class CModDepthDisp : public CControlVk {
public:
    static constexpr CColor kDefaultColour = {0, 0, 0, 255};

    CModDepthDisp(const CRect& size, CControlListenerVk* listener, long tag, int range);

    // 0: plain -1..1; else semitones of the range.
    void setDepthRange(int range);
    int getDepthRange() const { return range; }
    // The value remembered by the last toggle, -1 when none.
    float getRemembered() const { return remembered; }
    // The text draw shows now.
    std::string shownText() const;

    float valueFromDrag(const CPoint& where, bool fine) override;
    // Control-click: back to the remembered value, or remember and go to `v` (the default).
    void editValue(long buttons, float v) override;
    // Double click: back to the remembered value, or remember and go to the centre.
    void doubleClickAction() override;
    // Right click: the value dialog's answer.
    void rightClickAction() override;
    // Forgets the remembered value when v differs from the edit value.
    void setValue(float v) override;
    // The editor's refresh: as setValue for entry 0's tag.
    void setValueByTag(long tag, float v) override;
    void draw(CDrawContext* pContext) override;
    CView* newCopy() const override { return new CModDepthDisp(*this); }

protected:
    // The editor's value dialog (its listener's); the value itself without an editor.
    virtual float askValue(float value, bool semitones);

private:
    int range;
    float remembered = -1.0f;
};
