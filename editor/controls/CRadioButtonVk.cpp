/*
 * Covers one bitmap with a grid of columns by rows cells. The bitmap's upper half is drawn whole,
 * then the selected cell is copied over it from the lower half, one control height further down. A
 * press picks a cell through controlrules::radioValue.
 */
#include "editor/controls/CRadioButtonVk.h"

#include "editor/controls/ControlRules.h"
#include "vstgui/CBitmap.h"

CRadioButtonVk::CRadioButtonVk(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* bitmap, int columns,
                               int rows)
    : CControlVk(size, listener, tag), bitmap(bitmap), columns(columns), rows(rows)
{
    setMode(kModeRadio);
}

float CRadioButtonVk::valueFromPosition(const CPoint& where)
{
    return controlrules::radioValue(size, columns, rows, where);
}

float CRadioButtonVk::valueFromDrag(const CPoint& where, bool /*fine*/)
{
    // A drag outside the control keeps the current edit value, passed through flip, instead of
    // picking an edge cell.
    const bool inside = where.h >= size.left && where.h <= size.right && where.v >= size.top && where.v <= size.bottom;
    if (!inside)
        return flip(entry(0).editValue);
    return valueFromPosition(where);
}

CRect CRadioButtonVk::cellRect(int index) const
{
    if (columns <= 0 || rows <= 0)
        return CRect();
    const int cellWidth = size.width() / columns;
    const int cellHeight = size.height() / rows;
    // Cells run across each row first: in 3 columns, index 5 is column 2, row 1.
    const int left = size.left + (index % columns) * cellWidth;
    const int top = size.top + (index / columns) * cellHeight;
    return CRect(left, top, left + cellWidth, top + cellHeight);
}

void CRadioButtonVk::draw(CDrawContext* pContext)
{
    controldrawing::drawFrame(pContext, bitmap.get(), size, 0);
    if (bitmap.get() && getCells() > 0) {
        const int cell = controlrules::radioSelectedCell(entry(0).displayedValue, getCells());
        const CRect rect = cellRect(cell);
        // The source is the same cell one control height lower in the bitmap.
        const CPoint source(rect.left - size.left, size.height() + rect.top - size.top);
        bitmap.get()->drawTransparent(pContext, rect, source);
    }
    CControlVk::draw(pContext);
}
