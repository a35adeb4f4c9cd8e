// A group of cells, one per parameter value, numbered along each row first.
// The bitmap holds every cell off in its upper half and every cell on in its
// lower half; the selected cell is copied from the lower half.
#pragma once

#include "editor/CControlVk.h"
#include "editor/controls/ControlDrawing.h"

class CRadioButtonVk : public CControlVk {
public:
    CRadioButtonVk(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* bitmap, int columns, int rows);

    // The value of the cell under the point.
    float valueFromPosition(const CPoint& where) override;
    // Inside the control the cell under the point; outside, the value stays.
    float valueFromDrag(const CPoint& where, bool fine) override;
    void draw(CDrawContext* pContext) override;
    CView* newCopy() const override { return new CRadioButtonVk(*this); }

    int getCells() const { return columns * rows; }
    // The rectangle of cell `index` (control coordinates of the parent).
    CRect cellRect(int index) const;

private:
    controldrawing::HeldBitmap bitmap;
    int columns;
    int rows;
};
