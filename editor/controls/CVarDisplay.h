// A value shown as text: the parameter's display text when the editor has
// set one, else the value in the parameter's own units (whole dB for levels,
// "-oo" at the bottom). A vertical drag changes it slowly.
#pragma once

#include "editor/CControlVk.h"

class Synth;

class CVarDisplay : public CControlVk {
public:
    static constexpr CColor kDefaultColour = {0, 0, 0, 255};

    // Reads min, max, decimals and kind of slot `tag`'s parameter from the synth.
    CVarDisplay(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth);

    // 0.004 per pixel upwards (0.0004 with Shift).
    float valueFromDrag(const CPoint& where, bool fine) override;
    void draw(CDrawContext* pContext) override;
    CView* newCopy() const override { return new CVarDisplay(*this); }

    // The text draw shows now.
    std::string shownText() const;

private:
    int paraMin = 0;
    int paraMax = 0;
    int decimals = 0;
    int kind = 0;
};
