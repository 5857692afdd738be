/*
 * Exercises the self-drawn list: its row window and cache, scrolling by rows, pages and columns,
 * the focus cell and editor, cell measuring, scroll bar notifications and painting. MakeRows and
 * MakeCreated build a list over a MemorySource with given row heights, and tests compare the shown
 * records with the cache after a move. Create must run before the rows handle is used, because it
 * is taken there. The expected positions count a 2 pixel frame inside the list's rectangle and a 1
 * pixel line after a row or column.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/message_queue.h"
#include "tests/xi/controls/lists/lists_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface_events.h"
#include "xi/classes/line_edit.h"
#include "xi/classes/window.h"
#include "xi/controls/lists/list_v2_viewport.h"
#include "xi/lib/interface.h"
#include "xi/lib/preferences.h"
#include "xin/services/scroll_clipboard.h"

namespace xi_test {
namespace {

// The first and last shown record of a row viewport, the cut-off flag, and
// what the cache holds.
struct Window {
    // A missing record is held as -1. The last record is the last whole row, so a cut row shows up
    // in the flag and in the cache but not here.
    int32_t first, last;
    bool partial;
    std::vector<int32_t> cached;
    bool operator==(const Window&) const = default;
};
// GoogleTest prints a value through this operator when a comparison fails; without it a failed
// step would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const Window& w) {
    out << "rows " << w.first << ".." << w.last << (w.partial ? " (cut)" : "") << ", cached";
    for (int32_t n : w.cached)
        out << ' ' << n;
    return out;
}

class ListV2Test : public ListsTest {
protected:
    // A list without heading and bars over a memory source, with columns of
    // width 100, whose row viewport is the given height; created unless the
    // test adds to it first (Create).
    void MakeRows(std::vector<int32_t> heights, int32_t viewportHeight, int32_t columns = 1,
                  bool create = true) {
        list = XiMake<XiListV2Imp>(0, XiRect{});
        // The 4 added is the frame, 2 pixels on each side: a height of 50 gives a rectangle from
        // 10 to 64. The width leaves 300 pixels for columns that take 101 each, so two whole ones
        // fit.
        list->SetPixelRect(XiRect{10, 10, 10 + viewportHeight + 4, 314});
        list->noHeading = true;
        source = XiMake<MemorySource>(std::move(heights));
        list->SetRecordSource(source);
        for (int32_t i = 0; i < columns; ++i)
            list->AddColumn(Column(i + 1, 100));
        if (create)
            Create();
    }
    void Create() {
        CreateWith({list});
        ASSERT_TRUE(list->IsCreated());
        rows = XiHandle<XiListRowViewportImp>(list->GetRowViewport());
    }
    Window Now() {
        XiHandle<XiRowV2Imp> first, last;
        rows->GetFirstRow(first, *list);
        rows->GetLastRow(last, *list);
        return {first.IsSet() ? MemorySource::NumberOf(*first) : -1,
                last.IsSet() ? MemorySource::NumberOf(*last) : -1, rows->IsLastRowPartial(), Cached(*list)};
    }
    // Every cached row is shown exactly once.
    void ExpectOnlyShownRowsCached() {
        // The last row index includes a cut row, although GetLastRow names the last whole one.
        // With rows 0 to 2 cached and row 2 cut, the indexes give 2 - 0 + 1 = 3. A first index
        // below 0 means that no row is shown.
        const int32_t shown =
            rows->GetFirstRowIndex() < 0 ? 0 : rows->GetLastRowIndex() - rows->GetFirstRowIndex() + 1;
        EXPECT_EQ(list->GetRowCount(), shown);
        for (int32_t i = 0; i < list->GetRowCount(); ++i) {
            XiHandle<XiRowV2Imp> row;
            list->RowAt(row, i);
            EXPECT_EQ(row->GetUseCount(), 1) << "cache index " << i;
        }
    }

    void TearDown() override {
        // The handles are dropped before the base fixture is torn down, so that none of them keeps
        // a list object alive past it.
        rows.Reset();
        list.Reset();
        source.Reset();
        ListsTest::TearDown();
    }

    XiHandle<XiListV2Imp> list;
    XiHandle<MemorySource> source;
    XiHandle<XiListRowViewportImp> rows;
};

TEST_F(ListV2Test, TheRowViewportShowsWholeAndCutRowsAndCachesOnlyThose) {
    // A step starts from the window the one before it left, so their order matters. Rows of 20
    // take 21 with their line: in 50 pixels rows 0 and 1 end at 42 and row 2 shows 8 pixels. From
    // record 4 the last two rows also fill 42, and the 8 left over cannot hold a whole row 3, so
    // nothing is added above.
    struct Step {
        const char* name;
        bool (*act)(XiListRowViewportImp&, XiListV2Imp&);
        bool answer;
        Window after;
    } steps[] = {
        {"home: the third row is cut, the last whole row is the second",
         [](XiListRowViewportImp& v, XiListV2Imp& l) { return v.Home(l); },
         true,
         {0, 1, true, {0, 1, 2}}},
        {"page down keeps the last whole row on top",
         [](XiListRowViewportImp& v, XiListV2Imp& l) { return v.PageDown(l); },
         true,
         {1, 2, true, {1, 2, 3}}},
        {"a thumb to record 4 fills downward, and upward only with whole rows",
         [](XiListRowViewportImp& v, XiListV2Imp& l) { return v.ScrollToPosition(l, 4); },
         true,
         {4, 5, false, {4, 5}}},
        {"a position without record keeps the rows",
         [](XiListRowViewportImp& v, XiListV2Imp& l) { return v.ScrollToPosition(l, 99); },
         false,
         {4, 5, false, {4, 5}}},
        {"home again",
         [](XiListRowViewportImp& v, XiListV2Imp& l) { return v.Home(l); },
         true,
         {0, 1, true, {0, 1, 2}}},
        {"page up at the first record leaves the window",
         [](XiListRowViewportImp& v, XiListV2Imp& l) { return v.PageUp(l); },
         true,
         {0, 1, true, {0, 1, 2}}},
    };
    MakeRows({20, 20, 20, 20, 20, 20}, 50);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.act(*rows, *list), s.answer);
        EXPECT_EQ(Now(), s.after);
        ExpectOnlyShownRowsCached();
    }
}

TEST_F(ListV2Test, ScrollingByRowsAnswersThePixelsMoved) {
    MakeRows({20, 30, 20, 20, 20}, 50);
    rows->Home(*list);
    // The answer is the height of the rows passed, with their lines, less one: 20 + 1 - 1 = 20
    // here, and 31 + 21 - 1 = 51 for rows 1 and 2 below. Scrolling back gives the same sum for the
    // returning row, negated.
    EXPECT_EQ(rows->ScrollRows(*list, 1), 20) << "row 0 and its line left at the top, less one";
    EXPECT_EQ(Now().first, 1);
    EXPECT_EQ(rows->ScrollRows(*list, 2), 51);
    EXPECT_EQ(Now().first, 3);
    EXPECT_EQ(rows->ScrollRows(*list, -1), -20) << "row 2 came back in at the top";
    EXPECT_EQ(Now().first, 2);
    ExpectOnlyShownRowsCached();
    rows->Home(*list);
    EXPECT_EQ(rows->ScrollRows(*list, -1), 0) << "nothing before the first record";
    EXPECT_EQ(Now().first, 0);
}

TEST_F(ListV2Test, APageDownMovesOnEvenWhenTheFirstRowIsTheOnlyWholeOne) {
    // A row takes 41 of the 50 pixels, so row 0 is both the first and the last whole row. Keeping
    // the last whole row on top would then stay at row 0 for good, so the page has to move on by
    // one.
    MakeRows({40, 40, 40}, 50);
    rows->Home(*list);
    EXPECT_EQ(Now(), (Window{0, 0, true, {0, 1}}));
    rows->PageDown(*list);
    EXPECT_EQ(Now().first, 1);
    ExpectOnlyShownRowsCached();
}

TEST_F(ListV2Test, AViewportWithoutRowsChangesNothing) {
    MakeRows({}, 50);
    // Home answers true even without records; the first index of -1 is what marks the window as
    // empty.
    EXPECT_TRUE(rows->Home(*list));
    EXPECT_EQ(rows->GetFirstRowIndex(), -1);
    EXPECT_FALSE(rows->PageDown(*list));
    EXPECT_EQ(rows->ScrollRows(*list, 3), 0);
    EXPECT_FALSE(rows->MoveFocusCell(*list, XiListViewportImp::kNextCell));
    // A list with no source at all must still answer: false for the first row and -1 for a
    // position.
    list->SetRecordSource(XiHandle<XiRecordSourceImp>());
    EXPECT_FALSE(list->FetchFirstRow());
    EXPECT_EQ(list->FetchRowAtPosition(0), -1);
}

TEST_F(ListV2Test, ColumnsScrollByWholeColumns) {
    // The list stays uncreated. The heading viewport made by hand below works from its columns
    // directly.
    MakeRows({20}, 50, 3, false);
    auto hidden = Column(4, 100);
    hidden->shown = false;
    list->AddColumn(hidden);
    ASSERT_EQ(list->GetShownColumns().GetCount(), 3) << "a hidden column is kept but not shown";
    XiListHeadingViewportImp heading(XiRect{0, 0, 30, 250});
    heading.HomeColumn(*list);
    // The columns end at 101, 202 and 303 while the viewport ends at 250. As a cut column fills
    // the rest, the free area on the right starts at 250 and is empty.
    EXPECT_EQ(heading.GetLastColumn(*list), 1) << "the third column is cut off";
    EXPECT_TRUE(heading.Columns().lastColumnPartial);
    EXPECT_EQ(heading.Columns().rightArea.left, 250);
    // The request goes past the end and is held at column 2. The view then moves left while whole
    // columns fit: columns 1 and 2 take 202 of the 250 pixels, and column 0 would bring that to
    // 303.
    heading.ScrollColumns(*list, 5);
    EXPECT_EQ(heading.GetLastColumn(*list), 2) << "clamped to the last column";
    EXPECT_EQ(heading.GetFirstColumn(*list), 1) << "and the free width filled with whole columns on the left";
    EXPECT_EQ(heading.Columns().rightArea.left, 202);
    heading.ScrollColumns(*list, -9);
    EXPECT_EQ(heading.GetFirstColumn(*list), 0);
    // The last whole column, 1, becomes the first, just as a page down keeps the last whole row on
    // top.
    heading.PageRight(*list);
    EXPECT_EQ(heading.GetFirstColumn(*list), 1);
}

TEST_F(ListV2Test, TheFocusCellMovesThroughRowsAndWithinARow) {
    MakeRows({20, 20, 20, 20, 20, 20}, 200, 3);
    // The first move lands on row 0, column 0, so twelve moves end on cell 11 counted from 0, and
    // 11 = 3 * 3 + 2. The six rows need 126 of the 200 pixels, so no scrolling shifts the row
    // numbers.
    for (int i = 0; i < 12; ++i)
        rows->MoveFocusCell(*list, XiListViewportImp::kNextCell);
    ASSERT_EQ(rows->GetFocusRow(), 3);
    ASSERT_EQ(rows->GetFocusColumn(), 2);
    // The moves run on from one another. Next and previous cross into the neighbouring row, while
    // right and left wrap within theirs, from 2 to 0 and back. An unknown direction such as 99
    // answers true and leaves the focus where it was.
    struct Move {
        int32_t direction, row, column;
    } moves[] = {
        {XiListViewportImp::kNextCell, 4, 0},
        {XiListViewportImp::kPreviousCell, 3, 2},
        {XiListViewportImp::kRightInRow, 3, 0},
        {XiListViewportImp::kLeftInRow, 3, 2},
        {XiListViewportImp::kRowUp, 2, 2},
        {XiListViewportImp::kRowDown, 3, 2},
        {99, 3, 2},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.direction);
        EXPECT_TRUE(rows->MoveFocusCell(*list, m.direction));
        EXPECT_EQ(rows->GetFocusRow(), m.row);
        EXPECT_EQ(rows->GetFocusColumn(), m.column);
    }
}

TEST_F(ListV2Test, ACopyTakesTheRectangleSourceStretchingAndColours) {
    MakeRows({20, 20}, 50, 2, false);
    list->stretchToRight = true;
    list->fillColour = XiColor(0x123456);
    list->textColour = XiColor(0x654321);
    // Set on the original so that its absence from the copy can be seen below.
    list->selectedBackColour = XiColor(0xFF);
    XiListV2Imp copy(*list);
    EXPECT_EQ(copy.GetId(), list->GetId());
    EXPECT_EQ(copy.GetRecordSource().Get(), source.Get());
    EXPECT_TRUE(copy.stretchToRight);
    EXPECT_FALSE(copy.stretchToBottom);
    EXPECT_EQ(copy.fillColour, XiColor(0x123456));
    EXPECT_EQ(copy.textColour, XiColor(0x654321));
    EXPECT_EQ(copy.selectedBackColour, XiColor(0x80000000u)) << "not among the colours copied";
    EXPECT_EQ(copy.GetColumns().GetCount(), 0) << "columns are the list's own";
    EXPECT_EQ(static_cast<XiSelfDrawnDef*>(copy.GetDefinition()->type_def)->pixel_rect,
              (XiRect{10, 10, 64, 314}));
}

TEST_F(ListV2Test, CellsMeasureOneLineOrTheirWrappedTextAndRowsAreCut) {
    MakeRows({0}, 200, 1, false);
    CreateWith({}); // the library's default font
    const int32_t line = TextHeight();
    XiFontHandle font;
    XiFontGetDefault(font);
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    auto multi = Column(2, 100);
    multi->multiLine = true;
    list->AddColumn(multi);
    auto row = XiMake<NumberRow>(0, 0);
    // The second column must be in the list by now, because the cells are created from the
    // columns. The texts are set and marked as loaded by hand, as this row does not come from the
    // source.
    row->CreateCells(list->GetColumns());
    row->GetCell(0)->text = XiString("one");
    row->GetCell(0)->loaded = true;
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "word ";
    row->GetCell(1)->text = XiString(words.c_str());
    row->GetCell(1)->loaded = true;
    EXPECT_EQ(row->GetCell(0)->Measure(*list, 0), line + 4);
    // Leading lies between lines and not after the last one, so one is taken off again. With a
    // line of 12, a leading of 2 and five lines this is 5 * 14 - 2 + 4 = 72.
    const int32_t most = (line + leading) * list->linesPerCell - leading + 4;
    EXPECT_EQ(row->GetCell(1)->Measure(*list, 1), most) << "five lines at most";
    XiHandle<XiWindowImp> none;
    // The last argument caps the row's height. Measuring again with 500 must bring back the full
    // height, so a cap may not outlast its call.
    row->Measure(none, *list, 60);
    EXPECT_EQ(row->GetHeight(), std::min(most, 60));
    row->Measure(none, *list, 500);
    EXPECT_EQ(row->GetHeight(), most);
    EXPECT_EQ(row->GetCell(1)->GetLineHeight(), line);
}

// A list of 50 rows with both scroll bars in an interface.
class CreatedListTest : public ListV2Test {
protected:
    void MakeCreated(bool heading = true) {
        list = XiMake<XiListV2Imp>(5, XiRect{});
        list->SetPixelRect(XiRect{10, 10, 170, 330});
        source = XiMake<MemorySource>(std::vector<int32_t>(50, 20));
        list->SetRecordSource(source);
        list->verticalScrollBar = true;
        // The pixel width is what brings in the horizontal bar. Four columns of 101 need 404, more
        // than the 320 given, so there is something to scroll.
        list->pixelWidth = 320;
        list->noHeading = !heading;
        for (int32_t i = 0; i < 4; ++i)
            list->AddColumn(Column(i + 1, 100));
        CreateWith({list});
        ASSERT_TRUE(list->IsCreated());
    }
    // The bar sizes are read from the preferences, so the expected rectangles hold for whatever
    // sizes are set.
    int32_t Pref(int32_t index) { return static_cast<int32_t>(xi_get_pref(index)); }
};

TEST_F(CreatedListTest, CreationBuildsTheViewportsBarsAndCorner) {
    MakeCreated();
    const int32_t v = Pref(kXiPrefVBarWidth), g = Pref(kXiPrefHBarHeight);
    ASSERT_EQ(list->GetViewports().GetCount(), 2);
    const XiRect heading = list->GetViewports().AtAs<XiListViewportImp>(0)->GetRect();
    // The frame puts the start at 10 + 2 = 12; 30 of heading and 2 of rule follow, so the rows
    // begin at 44. Both viewports stop short of the vertical bar and the rows also stop above the
    // horizontal one, which leaves the corner box where the bars meet.
    EXPECT_EQ(heading, (XiRect{12, 12, 12 + 30 + 2, 328 - v}));
    EXPECT_EQ(list->GetRowViewport()->GetRect(), (XiRect{44, 12, 168 - g, 328 - v}));
    EXPECT_EQ(list->GetCornerRect(), (XiRect{168 - g, 328 - v, 168, 328}));
    ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
    ASSERT_NE(list->GetHorizontalScrollBar(), nullptr);
    EXPECT_GT(list->GetVerticalScrollBarId(), 0);
    EXPECT_NE(list->GetVerticalScrollBarId(), list->GetHorizontalScrollBarId());
    XiHandle<XiControlImp> found;
    itf->FindById(found, list->GetVerticalScrollBarId());
    EXPECT_EQ(found.Get(), list.Get()) << "the bar's notifications reach the list";
    EXPECT_EQ(Cached(*list).front(), 0);
    EXPECT_EQ(XinScrollBarPositionGet(list->GetVerticalScrollBar(), 2), 0);

    auto bare = XiMake<XiListV2Imp>(6, XiRect{});
    bare->SetPixelRect(XiRect{200, 10, 260, 110});
    bare->noHeading = true;
    // Added to an interface that already exists, the list is created at once, without another
    // CreateWith.
    itf->AddChild(bare);
    ASSERT_TRUE(bare->IsCreated());
    EXPECT_EQ(bare->GetViewports().GetCount(), 1);
    EXPECT_EQ(bare->GetRowViewport()->GetRect().top, 202) << "no heading: the rows start inside the frame";
    EXPECT_EQ(bare->GetHorizontalScrollBar(), nullptr) << "no pixel width, no horizontal bar";
    EXPECT_EQ(bare->GetCornerRect(), XiRect{});
}

TEST_F(CreatedListTest, ScrollBarEventsScrollTheRowsAndColumns) {
    MakeCreated();
    const int32_t bar = list->GetVerticalScrollBarId();
    // Rows scrolled off leave the cache, so its first entry is also the first row shown and tells
    // the scroll position.
    auto first = [&] { return Cached(*list).front(); };
    const int32_t page = static_cast<int32_t>(Cached(*list).size());
    list->OnScroll(bar, 2, 0);
    EXPECT_EQ(first(), 1) << "line down";
    list->OnScroll(bar, 4, 0);
    EXPECT_GT(first(), 1) << "page down";
    // For the thumb action the last argument is the record position to go to; the line and page
    // calls pass 0 there.
    list->OnScroll(bar, 5, 30);
    EXPECT_EQ(first(), 30) << "thumb";
    EXPECT_EQ(XinScrollBarPositionGet(list->GetVerticalScrollBar(), 2), 30);
    list->OnScroll(bar, 1, 0);
    EXPECT_EQ(first(), 29) << "line up";
    list->OnScroll(bar, 7, 0);
    list->OnScroll(bar + 1000, 2, 0);
    EXPECT_EQ(first(), 29) << "another action or another bar changes nothing";
    EXPECT_LE(static_cast<int32_t>(Cached(*list).size()), page + 1) << "only shown rows stay cached";

    XiNotifyEvent horizontal;
    // The id field is 16 bits wide, hence the cast. The same action 2 moved the rows above, so it
    // is this id that turns it into a column scroll.
    horizontal.control_id = static_cast<uint16_t>(list->GetHorizontalScrollBarId());
    horizontal.action = 2;
    EXPECT_TRUE(list->OnTabChange(horizontal));
    EXPECT_EQ(list->GetRowViewport()->GetFirstColumn(*list), 1);
    EXPECT_EQ(list->GetViewports().AtAs<XiListViewportImp>(0)->GetFirstColumn(*list), 1)
        << "the heading follows the rows";
}

TEST_F(ListV2Test, TheBarsNotificationReachesTheListThroughItsWindow) {
    // This interface needs the real event handler, since the notification enters at the window and
    // has to find its way to the list by the bar's id.
    auto own = XiMake<XiInterfaceImp>(ItfDef(XiInterfaceEventHandler));
    own->SetDefinitionRect(XiRect{20, 20, 320, 420});
    list = XiMake<XiListV2Imp>(5, XiRect{});
    list->SetPixelRect(XiRect{10, 10, 170, 330});
    list->verticalScrollBar = true;
    list->SetRecordSource(XiMake<MemorySource>(std::vector<int32_t>(50, 20)));
    list->AddColumn(Column(1, 100));
    own->AddChild(list);
    auto frame = XiMake<XiWindowImp>(own);
    ASSERT_TRUE(frame->CreateFrame());
    XiFlushDeferredEvents();
    ASSERT_TRUE(list->IsCreated());
    XinEvent e = XinEventMake(XinEventControl);
    e.v.control.id = static_cast<uint16_t>(list->GetVerticalScrollBarId());
    e.v.control.kind = kXiNotifyVScroll;
    e.v.control.action = XinScrollPageDown;
    xi_event(frame->GetNativeWindow(), &e);
    EXPECT_GT(Cached(*list).front(), 0) << "a page down from the native bar's notification";
    // Closing can leave work queued, so messages and deferred events are run while the interface
    // and its window object still exist.
    frame->Close(false);
    plat::PumpUntilIdle();
    XiFlushDeferredEvents();
}

TEST_F(CreatedListTest, TabMovesTheEditorToTheNextCell) {
    MakeCreated();
    // Taking the focus opens the editor on the first cell, the starting point for the key steps
    // below.
    EXPECT_TRUE(list->OnGetFocus(XiHandle<XiControlImp>(list)));
    XiHandle<XiLineEditImp> editor;
    list->GetRowViewport()->GetEditor(editor);
    ASSERT_TRUE(editor.IsSet());
    EXPECT_TRUE(editor->IsActive());
    EXPECT_STREQ(editor->GetText().c_str(), "r0c0");
    EXPECT_EQ(editor->GetSelectionEnd() - editor->GetSelectionStart(), 4) << "select on edit";
    // With four columns the tabs pass r0c1, r0c2 and r0c3, and the fourth goes on to the next row.
    for (int i = 0; i < 4; ++i) {
        XiKeyEvent tab;
        tab.key = 9;
        list->OnChar(XiHandle<XiControlImp>(list), tab);
    }
    list->GetRowViewport()->GetEditor(editor);
    ASSERT_TRUE(editor.IsSet());
    EXPECT_STREQ(editor->GetText().c_str(), "r1c0") << "past the last column: the next row's first";
    XiKeyEvent back;
    // Key 315 steps the other way, here from the first cell of row 1 to the last cell of row 0.
    back.key = 315;
    list->OnChar(XiHandle<XiControlImp>(list), back);
    list->GetRowViewport()->GetEditor(editor);
    EXPECT_STREQ(editor->GetText().c_str(), "r0c3");
    XiKeyEvent x;
    x.key = 'x';
    // Moving to a cell selects its text, so a single typed character replaces the whole of r0c3.
    list->OnChar(XiHandle<XiControlImp>(list), x);
    EXPECT_STREQ(editor->GetText().c_str(), "x") << "typed over the selection";
    XiFocusEvent leaving;
    EXPECT_TRUE(list->OnLoseFocus(leaving));
    list->GetRowViewport()->GetEditor(editor);
    EXPECT_TRUE(editor.IsEmpty());
}

TEST_F(CreatedListTest, PaintingDrawsFrameCornerGridAndCellColours) {
    MakeCreated();
    list->fillColour = XiColor(0x00FF00);
    XiHandle<XiRowV2Imp> row;
    list->RowAt(row, 0);
    // Highlighting uses the cell's text colour as its background, so 0xFF0000 is what the probe
    // inside this cell must find.
    row->GetCell(1)->highlighted = true;
    row->GetCell(1)->textColour = XiColor(0xFF0000);
    list->RowAt(row, 1);
    row->GetCell(0)->backColour = XiColor(0x0000FF);
    OpenDrawing();
    list->Paint();
    const XiRect corner = list->GetCornerRect();
    // Positions count down in v and across in h. The heading's rules are at 12 + 30 = 42 and at
    // 43, the first row starts at 44 and its line is at 44 + 20 = 64. Row 1 covers 65 to 84 and
    // row 2 starts at 86. The first column covers 12 to 111, so its line is at 112 and 200 falls
    // in the second column.
    struct Probe {
        const char* name;
        int32_t v, h;
        XiColor colour;
    } probes[] = {
        {"outer frame", 10, 100, XiColor(0)},
        {"inner frame", 11, 100, XiColor(0)},
        {"corner box", corner.top + 3, corner.left + 3, XiColor(0x00FF00)},
        {"heading rule", 42, 60, XiColor(0)},
        {"second heading rule", 43, 60, XiColor(0)},
        {"line under the first row", 64, 60, XiColor(0)},
        {"line right of the first column", 50, 112, XiColor(0)},
        {"a highlighted cell with its own text colour has it as background", 54, 200, XiColor(0xFF0000)},
        {"a cell with its own background", 75, 100, XiColor(0x0000FF)},
        {"an ordinary cell", 96, 100, XiColor(XinColorSystemGet(1))},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(At(p.v, p.h), p.colour) << p.name;
}

} // namespace
} // namespace xi_test
