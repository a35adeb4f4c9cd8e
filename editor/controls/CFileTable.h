// A table of the entries of a file list (presets or banks) without their
// extensions: cells run down the rows, then across the columns. A click
// selects an entry (the parameter's value is the entry's index over the
// list's maximum); a double click, when enabled, also asks the synth to
// leave the file page. Lists longer than the table scroll by whole columns:
// the wheel moves them, and a selection made elsewhere (preset steps, host
// program changes) is brought into view.
#pragma once

#include "editor/CControlVk.h"

#include <cstdint>

class FileList_c;
class Synth;

class CFileTable_c : public CControlVk {
public:
    static constexpr int kCellMargin = 3;
    static constexpr std::uint32_t kDoubleClickMs = 2000;
    using Clock = std::uint32_t (*)();

    // The list's maximum number of entries at this time is the value scale.
    CFileTable_c(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, int columns, int rows,
                 FileList_c* list, CFontRef font, CColor normalColour, CColor selectedColour, CHoriTxtAlign align);

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // One column per event, when the list is longer than the table.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using CControlVk::onWheel;
    void draw(CDrawContext* pContext) override;
    CView* newCopy() const override { return new CFileTable_c(*this); }

    // The list index of the cell under the point; -1 outside the table or past the list.
    int entryAt(const CPoint& where) const;
    // The text rectangle of the cell in column i, row j of the table.
    CRect cellTextRect(int column, int row) const;
    // The first list column shown (scrolling); 0 for lists that fit.
    int getFirstColumn() const { return firstColumn; }
    int getMaximum() const { return maximum; }
    // For tests: the millisecond clock that times double clicks.
    void setClock(Clock newClock) { clock = newClock; }

private:
    int entryCount() const;
    int lastFirstColumn() const;
    void scrollTo(int column);
    // Brings the entry's column into view.
    void showEntry(int index);
    void select(int index);

    Synth* synth;
    FileList_c* list;
    int columns;
    int rows;
    int cellWidth;
    int cellHeight;
    int maximum;
    CColor normalColour;
    CColor selectedColour;
    Clock clock;
    std::uint32_t lastClick = 0;
    bool clicked = false; // a press was seen (the last click time is valid)
    int firstColumn = 0;
    float followedValue = -1.0f; // the displayed value whose entry was last brought into view
};
