/*
 * Lays the list's entries out down each column in a grid of columns by rows cells, and keeps
 * firstColumn, the left list column shown, within 0 to lastFirstColumn. A press maps the point to
 * a cell through controlrules::fileCellAt, adds firstColumn times rows, and reports that index as
 * a value scaled by maximum. draw turns the displayed value back into an index with
 * fileSelectedIndex and scrolls its column into view whenever that value changes.
 */
#include "editor/controls/CFileTable.h"

#include "editor/controls/ControlDrawing.h"
#include "editor/controls/ControlRules.h"
#include "foundation/FileList.h"
#include "foundation/SystemTime.h"
#include "plugin/synth/CmdBuffer.h"
#include "plugin/synth/CommandCodes.h"
#include "plugin/synth/Synth.h"

#include <algorithm>

// Negative column or row counts become 0, which also makes the cell size 0, and draw then shows
// nothing; maximum is read only once, here.
CFileTable_c::CFileTable_c(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, int columns,
                           int rows, FileList_c* list, CFontRef font, CColor normalColour, CColor selectedColour,
                           CHoriTxtAlign align)
    : CControlVk(size, listener, tag), synth(synth), list(list), columns(std::max(columns, 0)), rows(std::max(rows, 0)),
      cellWidth(columns > 0 ? size.width() / columns : 0), cellHeight(rows > 0 ? size.height() / rows : 0),
      maximum(list ? list->getMaximum() : 0), normalColour(normalColour), selectedColour(selectedColour),
      clock(&getMilliseconds)
{
    setFont(font);
    setHoriAlign(align);
}

int CFileTable_c::entryCount() const
{
    return list ? list->getCount() : 0;
}

int CFileTable_c::lastFirstColumn() const
{
    if (rows <= 0)
        return 0;
    // Ceiling division: 7 entries in 3 rows fill 3 columns, so with 2 columns shown the last first
    // column is 1.
    const int listColumns = (entryCount() + rows - 1) / rows;
    return std::max(listColumns - columns, 0);
}

void CFileTable_c::scrollTo(int column)
{
    // lastFirstColumn is never below 0, so the clamp range is always valid; only a real change
    // marks the control dirty.
    const int clamped = std::clamp(column, 0, lastFirstColumn());
    if (clamped != firstColumn)
        setDirty();
    firstColumn = clamped;
}

void CFileTable_c::showEntry(int index)
{
    if (rows <= 0 || index < 0 || index >= entryCount())
        return;
    // Scrolls as little as needed: with 3 rows, index 7 is in column 2, and with 2 columns shown
    // from column 0, firstColumn becomes 1, so that column is the last one shown.
    const int column = index / rows;
    if (column < firstColumn)
        scrollTo(column);
    else if (column >= firstColumn + columns)
        scrollTo(column - columns + 1);
}

int CFileTable_c::entryAt(const CPoint& where) const
{
    const int cell = controlrules::fileCellAt(size, columns, rows, cellWidth, cellHeight, where);
    if (cell < 0)
        return -1;
    // Cells count from the first shown column, so with 3 rows and firstColumn 2, cell 1 is entry
    // 7.
    const int index = firstColumn * rows + cell;
    return index < entryCount() ? index : -1;
}

void CFileTable_c::select(int index)
{
    setEntryReported(0, -1.0f);
    setEntryEditValueNotify(0, controlrules::fileCellValue(index, maximum));
}

CMouseEventResult CFileTable_c::onMouseDown(CPoint& where, const long& buttons)
{
    // Each press is one complete edit with no drag deltas or steps, begun and ended here, so no
    // move or up events are asked for.
    resetEditState();
    setStepFlags(false, false);
    setNoDelta(true);
    frameBeginEdit();
    // The elapsed time is an unsigned difference, so it stays correct if the millisecond counter
    // wraps; a double click also needs a press seen before.
    const std::uint32_t now = clock();
    const bool doubleClicked =
        getDoubleClick() && (buttons & kDoubleClick) && clicked && now - lastClick < kDoubleClickMs;
    lastClick = now;
    clicked = true;
    const int index = entryAt(where);
    // A double click on an entry selects it, then appends the file-page command to the synth's
    // queue.
    if (index >= 0 && doubleClicked) {
        select(index);
        if (synth)
            synth->pushCmd(kCmdFilePage, -1, 0, nullptr, nullptr, kPushAppend);
    } else if (index >= 0 && (buttons & kLButton) && !doubleClicked) {
        select(index);
    }
    setDirty();
    redrawIfDirty();
    frameEndEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool CFileTable_c::onWheel(const CPoint& /*where*/, const float& distance, const long& /*buttons*/)
{
    if (!getMouseEnabled())
        return false;
    // Positive wheel distance scrolls left, negative scrolls right; at either end scrollTo clamps
    // and marks nothing dirty.
    if (distance > 0.0f)
        scrollTo(firstColumn - 1);
    else if (distance < 0.0f)
        scrollTo(firstColumn + 1);
    redrawIfDirty();
    return true;
}

CRect CFileTable_c::cellTextRect(int column, int row) const
{
    // Insets kCellMargin on both sides and ends one pixel above the next row.
    return CRect(size.left + column * cellWidth + kCellMargin, size.top + row * cellHeight,
                 size.left + (column + 1) * cellWidth - kCellMargin, size.top + (row + 1) * cellHeight - 1);
}

void CFileTable_c::draw(CDrawContext* pContext)
{
    const int selected = controlrules::fileSelectedIndex(entry(0).displayedValue, maximum);
    // Only a change of the displayed value scrolls, so a wheel scroll away from the selection is
    // kept until the selection changes.
    if (entry(0).displayedValue != followedValue) {
        followedValue = entry(0).displayedValue;
        showEntry(selected);
    }
    const int count = entryCount();
    for (int i = 0; list && i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const int index = (firstColumn + i) * rows + j;
            // Entries run down each column, so the first index past the list ends that column, and
            // every later column breaks at once.
            if (index >= count)
                break;
            const std::string name = list->getBaseName(index).getText();
            controldrawing::drawText(pContext, name.c_str(), cellTextRect(i, j), getFont(),
                                     index == selected ? selectedColour : normalColour, getHoriAlign());
        }
    }
    CControlVk::draw(pContext);
}
