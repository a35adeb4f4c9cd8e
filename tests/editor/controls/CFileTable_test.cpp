// The file table: a click selects the entry under it (down the rows, then
// across), a double click within 2000 ms also asks to leave the file page
// (when double clicks are on), the selected entry is drawn in its own
// colour, lists longer than the table scroll by columns, and odd or long
// file names stay inside their cells.
#include "ControlTestSupport.h"
#include "ControlTestSynth.h"

#include "editor/controls/CFileTable.h"
#include "foundation/FileList.h"
#include "foundation/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace edctest;

namespace {

// Text colours; their green channels, 154 and 221, tell a normal entry from the selected one in
// the pixel checks.
constexpr CColor kNormal = {144, 154, 167, 255};
constexpr CColor kSelected = {206, 221, 239, 255};
const CRect kTable(18, 24, 18 + 760, 24 + 238); // 5 columns of 152, 17 rows of 14

// fakeClock returns sNow, so the test sets each click's time.
std::uint32_t sNow = 0;
std::uint32_t fakeClock()
{
    return sNow;
}

// The middle of cell (column, row) of the table.
CPoint cellPoint(int column, int row)
{
    // The point lies 40 pixels into the 152-wide column and 7 (half a 14-pixel row) down, so cell
    // (2, 3) is (362, 73).
    return CPoint(kTable.left + column * 152 + 40, kTable.top + row * 14 + 7);
}

struct FileTableTest : testing::Test {
    FileTableTest()
    {
        synth.open();
        // Drains idle work queued at open, so later checks see only what clicks queue.
        synth.takeIdle();
        StringList_c fxp;
        fxp.setText("fxp");
        // The 208 given here comes back as the table's maximum, and a selection of entry i is
        // reported as i / 207.
        list.setFilter(fxp, 208);
    }

    // n files "p000.fxp" ... in a fresh folder, listed.
    void fillList(int n)
    {
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%03d.fxp", i);
            folder.file(name);
        }
        list.setFolder(folder.path(), false);
        ASSERT_EQ(list.getCount(), n);
    }

    CFileTable_c* make(bool doubleClicks)
    {
        auto* table = holder.add(
            new CFileTable_c(kTable, &listener, 117, &synth, 5, 17, &list, kNormalFont, kNormal, kSelected, kLeftText));
        table->setDoubleClick(doubleClicks);
        table->setClock(&fakeClock);
        return table;
    }

    Calls click(CFileTable_c* table, CPoint where, long buttons, std::uint32_t at)
    {
        // Sets the fake clock and discards earlier reports, so only this click's reports are
        // returned.
        sNow = at;
        listener.take();
        EXPECT_EQ(table->onMouseDown(where, buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        return listener.take();
    }

    // The brightest green of the pixels of a cell's text.
    static int brightestGreen(COffscreenContext& context, const CRect& rect)
    {
        int best = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                best = std::max<int>(best, guitest::pixelAt(context, x, y).g);
        return best;
    }

    ControlTestSynth synth;
    TempFolder folder;
    FileList_c list;
    RecordingListener listener;
    FrameHolder holder;
};

TEST_F(FileTableTest, AClickSelectsTheEntryUnderIt)
{
    fillList(100);
    CFileTable_c* table = make(false);
    EXPECT_EQ(table->getMaximum(), 208);
    // Entries run down the 17 rows, then across, so column 2, row 3 is 2 x 17 + 3 = 37.
    EXPECT_EQ(table->entryAt(cellPoint(2, 3)), 37);
    EXPECT_EQ(click(table, cellPoint(2, 3), kLButton, 1000), (Calls{"changed 117 " + fixed4(37.0f / 207.0f)}));
    EXPECT_EQ(click(table, cellPoint(0, 0), kLButton, 5000), (Calls{"changed 117 0.0000"}));
    // The bottom-right cell is 4 x 17 + 16 = 84.
    EXPECT_EQ(click(table, cellPoint(4, 16), kLButton, 9000), (Calls{"changed 117 " + fixed4(84.0f / 207.0f)}));
    // Each click brackets its change with a host begin and end for tag 117.
    EXPECT_EQ(holder.editor.calls, (Calls{"host begin 117", "host end 117", "host begin 117", "host end 117",
                                          "host begin 117", "host end 117"}));
    EXPECT_TRUE(table->isNoDelta());
    // With double clicks off, nothing is queued for idle.
    EXPECT_TRUE(synth.takeIdle().empty());
}

TEST_F(FileTableTest, AClickPastTheListOrWithTheRightButtonSelectsNothing)
{
    fillList(40);
    CFileTable_c* table = make(true);
    // With 40 files the last is 39, at column 2, row 5; the next cell would be 40 and reads -1.
    EXPECT_EQ(table->entryAt(cellPoint(2, 5)), 39);
    EXPECT_EQ(table->entryAt(cellPoint(2, 6)), -1);
    EXPECT_TRUE(click(table, cellPoint(2, 6), kLButton, 1000).empty());
    // The right button, and a point right of the table, select nothing.
    EXPECT_TRUE(click(table, cellPoint(0, 1), kRButton, 9000).empty());
    EXPECT_TRUE(click(table, CPoint(kTable.right + 5, 30), kLButton, 19000).empty());
    EXPECT_TRUE(synth.takeIdle().empty());
}

TEST_F(FileTableTest, DoubleClicksLeaveThePresetPage)
{
    fillList(30);
    CFileTable_c* table = make(true);
    const std::string entry5 = "changed 117 " + fixed4(5.0f / 207.0f);
    // The double-click flag alone does not leave the page; an earlier press must also be recent.
    EXPECT_EQ(click(table, cellPoint(0, 5), kLButton | kDoubleClick, 1000), (Calls{entry5}))
        << "no earlier press: a plain selection";
    EXPECT_TRUE(synth.takeIdle().empty());
    // At 1999 ms after the last press, the selection is reported and one command is queued for
    // idle.
    EXPECT_EQ(click(table, cellPoint(0, 5), kLButton | kDoubleClick, 2999), (Calls{entry5}));
    EXPECT_EQ(synth.takeIdle(), (std::vector<ExecRecord>{{55, -1, 0}}));
    // Here the gap is exactly 2000 ms, which counts as too late.
    EXPECT_EQ(click(table, cellPoint(0, 5), kLButton | kDoubleClick, 4999), (Calls{entry5}));
    EXPECT_TRUE(synth.takeIdle().empty()) << "2000 ms after the last press is too late";
    // Cell (3, 5) is 56, beyond 30 files, so not even a selection is made.
    EXPECT_TRUE(click(table, cellPoint(3, 5), kLButton | kDoubleClick, 5000).empty());
    EXPECT_TRUE(synth.takeIdle().empty()) << "a double click past the list";
}

TEST_F(FileTableTest, OnTheBankPageADoubleClickOnlySelects)
{
    fillList(30);
    CFileTable_c* table = make(false);
    // With double clicks off, a second press 100 ms later that has the flag set only selects
    // again.
    click(table, cellPoint(0, 5), kLButton, 1000);
    EXPECT_EQ(click(table, cellPoint(0, 5), kLButton | kDoubleClick, 1100),
              (Calls{"changed 117 " + fixed4(5.0f / 207.0f)}));
    EXPECT_TRUE(synth.takeIdle().empty());
}

TEST_F(FileTableTest, TheSelectedEntryIsDrawnInItsColour)
{
    fillList(50);
    CFileTable_c* table = make(false);
    // 37 / 207 selects entry 37, drawn at column 2, row 3.
    table->setValueByTag(117, 37.0f / 207.0f);
    guitest::BlackCanvas canvas(800, 300);
    table->draw(canvas.context);
    // Selected text reaches above 190 in green, while normal text stays at or below kNormal's 154.
    EXPECT_GT(brightestGreen(*canvas, table->cellTextRect(2, 3)), 190);
    const int normal = brightestGreen(*canvas, table->cellTextRect(2, 2));
    EXPECT_GT(normal, 100);
    EXPECT_LE(normal, kNormal.green);
    EXPECT_EQ(guitest::countChanged(*canvas, table->cellTextRect(3, 0), guitest::kOpaqueBlack), 0)
        << "entry 51 does not exist";
    // A cell's text rectangle is inset 3 pixels on each side and 1 at the bottom: column 2 spans
    // 18 + 304 to 18 + 456 before the inset.
    EXPECT_EQ(table->cellTextRect(2, 3), CRect(18 + 304 + 3, 24 + 42, 18 + 456 - 3, 24 + 56 - 1));
}

TEST_F(FileTableTest, LongListsScrollByColumns)
{
    fillList(100); // 6 columns of 17: one more than the table shows
    CFileTable_c* table = make(false);
    EXPECT_EQ(table->getFirstColumn(), 0);
    CPoint where = cellPoint(0, 0);
    // A wheel of -1 moves the view one column on, after which cell (0, 0) shows entry 17.
    EXPECT_TRUE(table->onWheel(where, -1.0f, 0));
    EXPECT_EQ(table->getFirstColumn(), 1);
    EXPECT_EQ(table->entryAt(cellPoint(0, 0)), 17);
    // (4 + 1) x 17 + 14 = 99 is the last file; the row below would be 100 and reads -1.
    EXPECT_EQ(table->entryAt(cellPoint(4, 14)), 82 + 17);
    EXPECT_EQ(table->entryAt(cellPoint(4, 15)), -1);
    // The sixth column is already in view, so a further move is refused.
    table->onWheel(where, -1.0f, 0);
    EXPECT_EQ(table->getFirstColumn(), 1) << "the last column is in view";
    EXPECT_EQ(click(table, cellPoint(4, 14), kLButton, 1000), (Calls{"changed 117 " + fixed4(99.0f / 207.0f)}));
    // A wheel of +1 goes back and stops at column 0.
    table->onWheel(where, 1.0f, 0);
    EXPECT_EQ(table->getFirstColumn(), 0);
    table->onWheel(where, 1.0f, 0);
    EXPECT_EQ(table->getFirstColumn(), 0);
}

TEST_F(FileTableTest, ASelectionMadeElsewhereIsBroughtIntoView)
{
    fillList(150);
    CFileTable_c* table = make(false);
    guitest::BlackCanvas canvas(800, 300);
    // 130 = 7 x 17 + 11, so drawing scrolls until column 7 is the last of five shown: first column
    // 7 - 4 = 3, with 130 at cell (4, 11).
    table->setValueByTag(117, 130.0f / 207.0f); // column 7
    table->draw(canvas.context);
    EXPECT_EQ(table->getFirstColumn(), 3);
    EXPECT_EQ(table->entryAt(cellPoint(4, 11)), 130);
    // The wheel may move away from it; drawing again keeps the view.
    table->onWheel(cellPoint(0, 0), 1.0f, 0);
    table->draw(canvas.context);
    EXPECT_EQ(table->getFirstColumn(), 2);
    table->setValueByTag(117, 3.0f / 207.0f);
    table->draw(canvas.context);
    EXPECT_EQ(table->getFirstColumn(), 0);
}

TEST_F(FileTableTest, ShortListsDoNotScroll)
{
    // 85 = 5 x 17 files exactly fill the five columns shown, so the wheel cannot move.
    fillList(85);
    CFileTable_c* table = make(false);
    table->onWheel(cellPoint(0, 0), -1.0f, 0);
    EXPECT_EQ(table->getFirstColumn(), 0);
}

TEST_F(FileTableTest, OddAndLongNamesStayInTheirCells)
{
    // A 180-character name, non-ASCII characters, extra dots, and a name that is only the
    // extension.
    folder.file(std::string(180, 'W') + ".fxp");
    folder.file("Ünïcödé ☃ Pad.fxp");
    folder.file("a.b.c.fxp");
    folder.file(".fxp");
    list.setFolder(folder.path(), false);
    ASSERT_EQ(list.getCount(), 4);
    CFileTable_c* table = make(false);
    auto* font = new CFontDesc("Arial", 14);
    table->setFont(font);
    // The test drops its own reference once the font is handed to the table.
    font->forget();
    guitest::BlackCanvas canvas(800, 300);
    table->draw(canvas.context);
    int lit = 0;
    for (int row = 0; row < 4; ++row)
        lit += guitest::countChanged(*canvas, table->cellTextRect(0, row), guitest::kOpaqueBlack);
    EXPECT_GT(lit, 50);
    // No pixel changes right of the first column's text limit, 18 + 152 - 3.
    EXPECT_EQ(guitest::countChanged(*canvas, CRect(18 + 152 - 3, 0, 800, 300), guitest::kOpaqueBlack), 0)
        << "nothing beyond the first column's cells";
}

TEST_F(FileTableTest, WithoutListNothingHappens)
{
    auto* table = holder.add(
        new CFileTable_c(kTable, &listener, 117, &synth, 5, 17, nullptr, kNormalFont, kNormal, kSelected, kLeftText));
    // With no list the maximum is 0, a click reports nothing and drawing leaves the canvas black.
    EXPECT_EQ(table->getMaximum(), 0);
    EXPECT_TRUE(click(table, cellPoint(0, 0), kLButton, 1000).empty());
    guitest::BlackCanvas canvas(800, 300);
    table->draw(canvas.context);
    EXPECT_EQ(guitest::countChanged(*canvas, CRect(0, 0, 800, 300), guitest::kOpaqueBlack), 0);
}

} // namespace
