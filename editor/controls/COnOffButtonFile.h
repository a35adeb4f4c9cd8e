// A two-state button that also shows a file path held by another parameter:
// either the file's name without extension or the name of its folder. With
// end zones, a press near either end steps to the next or previous preset
// instead of switching the button.
#pragma once

#include "editor/controls/COnOffButtonVk.h"

class Synth;

class COnOffButtonFile : public COnOffButtonVk {
public:
    static constexpr int kTextLeftMargin = 5;
    static constexpr int kTextRightMargin = 2;

    // `pathPara`: the host parameter whose value text is the path; `showName`:
    // the file name (else the folder's); `endZones`: preset steps at the ends.
    COnOffButtonFile(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* bitmap, Synth* synth,
                     int pathPara, bool showName, bool endZones);

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void draw(CDrawContext* pContext) override;
    CView* newCopy() const override { return new COnOffButtonFile(*this); }

    // The text drawn for the path now held by the path parameter.
    std::string pathText() const;
    // Where the text goes: the control less the margins, centred on the font's height.
    CRect textRect() const;

private:
    Synth* synth;
    int pathPara;
    bool showName;
    bool endZones;
};
