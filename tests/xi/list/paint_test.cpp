/*
 * Draws lists into a window and reads the pixels back to see what was painted where. A test sets
 * what the owner answers, makes a list, floods the window with one flat colour, calls lm_draw_list
 * and then looks at single pixels or counts colours inside rectangles that the list itself
 * reports. The flood has to come before the draw, because whatever still shows its colour
 * afterwards was not painted. Cell texts, colours, fonts, buttons and icons arrive through the
 * owner's answers to cell requests, and the owner's log shows which cells asked and how often. The
 * later tests use the same owner to check text copying, a list deleted during its own paint, and
 * the holding of icons.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "platform/gdi/gdi.h"
#include "tests/xi/list/list_fixture.h"
#include "tests/xi/list/window_pixels.h"
#include "xi/text/text_editor.h"
#include "xin/drawing.h"
#include "xin/drawing_state.h"

namespace xi_list_test {
namespace {

// The fore and back colours are each other's complement (0x0000FF ^ 0xFFFFFF is 0xFFFF00), so a
// selected cell looks the same whether its colours are swapped or its bits inverted.
constexpr uint32_t kFore = 0x0000FF;
constexpr uint32_t kBack = 0xFFFF00;
// Differs from both list colours, so after a Clear in it a red pixel inside the list marks a place
// the draw left alone. Tests that use red for a frame have to clear in another colour when they
// look for the frame's absence.
constexpr uint32_t kRed = 0xFF0000;

// Adds two ready-made lists and the pixel helpers to the list fixture. A list made here is noted
// in the fixture's books, so a test that deletes its list itself must also take it out again, with
// Forget or by emptying made.
class PaintTest : public ListManagerTest {
protected:
    // Two columns 60 wide, the second a password column; records 1 to 5
    // with texts "r<record>" and "abc".
    LM MakePainted(uint16_t button_focus_cell_only = 0) {
        owner.count = 5;
        LmDef def{};
        def.button_focus_cell_only = button_focus_cell_only;
        // Rectangles run top, left, bottom, right: this list is 100 high and 290 wide, so its two
        // 60-wide columns leave a free stretch at the right.
        def.rect = XiRect{10, 10, 110, 300};
        def.callback = OwnerCallback;
        def.font = Font();
        def.attrib = 0x41;
        def.fore_color = kFore;
        def.back_color = kBack;
        LM lm = lm_create(DocRecord(), &def);
        made.push_back(lm);
        lm_create_column(lm, 0, 1, 60, "Name");
        lm_create_column(lm, 1, 1 | kLmColumnPassword, 60, "Key");
        lm_row_window_home(lm);
        int32_t first = 0, last = 0;
        lm_get_visible_rows(lm, &first, &last);
        // Row numbers start at 0 and record numbers at 1, so row 0 gets "r1". The texts are set
        // directly instead of being asked for, which is why tests that need the owner's answer for
        // a cell of this list call lm_refresh_row first.
        for (int32_t r = first; r <= last; ++r) {
            lm_set_text(lm, ("r" + std::to_string(lm_get_rec_at_row(lm, r))).c_str(), r, 0, 0);
            lm_set_text(lm, "abc", r, 1, 0);
        }
        return lm;
    }
    // A shown list in the fore and back colours with one column 60 wide,
    // filled from the owner.
    LM MakeOneColumn(int32_t visible_rows) {
        LM lm = Make(visible_rows, 10, 10, [](LmDef& d) {
            d.attrib = 0x41;
            d.fore_color = kFore;
            d.back_color = kBack;
        });
        lm_create_column(lm, 0, 1, 60, "a");
        lm_row_window_home(lm);
        return lm;
    }
    // Floods the area from the window's origin to 300 down and 400 across. The hollow pen keeps an
    // outline in another colour from appearing at the edge, and the drawing tools are set back to
    // normal first so that nothing left over from an earlier draw changes the fill.
    void Clear(uint32_t color) {
        XinWindow* w = DocRecord();
        XiDrawTools tools;
        XinWindowDrawToolsSet(w, XinDrawToolsNormalGet(&tools));
        XiDrawPen pen;
        pen.pattern = kXiPenHollow;
        XiDrawBrush brush;
        brush.Set(color, kXiBrushSolid);
        XinWindowPenSet(w, &pen);
        XinWindowBrushSet(w, &brush);
        const XiRect all{0, 0, 300, 400};
        XinWindowRectDraw(w, &all);
    }
    std::vector<uint32_t> Pixels(const XiRect& r) { return WindowPixels(DocRecord(), r); }
    // Reads one pixel, vertical position first, by asking for a rectangle one by one. If no pixel
    // comes back the result is 0xFFFFFFFF, which lies outside the 24-bit colours used here and so
    // equals none of them.
    uint32_t At(int32_t v, int32_t h) {
        const std::vector<uint32_t> p = Pixels({v, h, v + 1, h + 1});
        return p.empty() ? 0xFFFFFFFFu : p[0];
    }
    static int Count(const std::vector<uint32_t>& p, uint32_t c) {
        return static_cast<int>(std::count(p.begin(), p.end(), c));
    }
    // Gives the cell's inner rectangle. Tests that look at the rule between columns, at frames or
    // at buttons call lm_get_cell_rect with false in that place, because those stand on or at the
    // edge of the outer rectangle.
    static XiRect Cell(LM lm, int32_t row, int32_t column) {
        XiRect r{};
        lm_get_cell_rect(&r, lm, row, column, true, true);
        return r;
    }
};

// The owner's data changed: a cell request forgets the cells without
// asking the owner yet; once the event is done exactly those cells are
// asked again and drawn (no paint needed), the others keep theirs. An
// unknown part raises 20918 and changes nothing.
TEST_F(PaintTest, RequestedCellsAreAskedAgainAndDrawnOnceTheEventIsDone) {
    using Cells = std::vector<std::pair<int32_t, int32_t>>;
    // The pairs in asked are row and column, in the order in which the requests are expected: row
    // by row, and from left to right within a row. The comparison is by sequence, so a changed
    // order fails too.
    struct Case {
        const char* name;
        int32_t part, i, j;
        Cells asked;
    } cases[] = {{"one cell", kLmCell, 1, 1, {{1, 1}}},
                 {"a row", kLmRow, 2, 0, {{2, 0}, {2, 1}}},
                 {"a column", kLmColumn, 0, 0, {{0, 0}, {1, 0}, {2, 0}}},
                 {"the shown rows", kLmList, 0, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Static so that the owner's lambda can read it without capturing anything. A static keeps
        // its value from one case to the next, so it is set back to 1 at the start of each pass.
        static int version;
        version = 1;
        owner.count = 3;
        owner.text_of = [](int32_t record, int32_t column) {
            return "v" + std::to_string(version) + "r" + std::to_string(record) + "c" +
                   std::to_string(column);
        };
        LM lm = Make(3, 10, 10, [](LmDef& d) {
            d.attrib = 0x41;
            d.fore_color = kFore;
            d.back_color = kBack;
        });
        lm_create_column(lm, 0, 1, 60, "a");
        lm_create_column(lm, 1, 1, 60, "b");
        lm_row_window_home(lm);
        lm_draw_list(lm, nullptr); // every shown cell asked for
        // From here the owner answers differently: the cell in row 1, column 0 was "v1r2c0" and
        // would now be "v2r2c0". The first two characters of a cell's text therefore tell whether
        // it was asked before or after this point.
        version = 2;
        owner.log.clear();
        // Only marks the cells. The log was emptied just before, so any request found in it right
        // after this call would mean that the owner was asked too early.
        lm_cell_request(lm, c.part, c.i, c.j);
        EXPECT_TRUE(owner.Of(kLmEvCellRequest).empty()) << "nothing asked before the event is done";
        // The flood covers the whole list, and no lm_draw_list follows. Cells that turn up without
        // red can only have been drawn by lm_update_pending.
        Clear(kRed);
        // No list is named here, and the pending cells of this list are still handled; the later
        // call names the list and finds nothing left to do.
        lm_update_pending(nullptr, false);
        Cells asked;
        for (const LmEvent& e : owner.Of(kLmEvCellRequest))
            asked.emplace_back(e.row, e.column);
        EXPECT_EQ(asked, c.asked);
        for (int32_t r = 0; r < 3; ++r) {
            for (int32_t col = 0; col < 2; ++col) {
                // Says whether this cell is among the expected ones. The same answer then decides
                // two things: the text must be of version 2, and no red may be left in the cell;
                // for any other cell the text stays at version 1 and some red remains.
                const bool again =
                    std::find(c.asked.begin(), c.asked.end(), std::make_pair(r, col)) != c.asked.end();
                const std::string text = lm_get_text(lm, nullptr, 0, r, col, 0);
                EXPECT_EQ(text.substr(0, 2), again ? "v2" : "v1") << r << "," << col;
                EXPECT_EQ(Count(Pixels(Cell(lm, r, col)), kRed) == 0, again) << "drawn: " << r << "," << col;
            }
        }
        owner.log.clear();
        lm_update_pending(lm, false);
        EXPECT_TRUE(owner.log.empty()) << "drawn once";
        lm_delete(lm);
        Forget(lm);
    }
    LM lm = Make(3);
    lm_cell_request(lm, 4, 0, 0);
    EXPECT_EQ(Errors(), std::vector<int32_t>{kLmErrCellRequestPart});
}

// Pending cells follow rows inserted and deleted before they are drawn; an
// area inside another is kept once, and the area of a deleted row goes.
TEST_F(PaintTest, PendingCellsFollowTheRowsUntilTheyAreDrawn) {
    owner.count = 5;
    LM lm = MakeOneColumn(5);
    lm_draw_list(lm, nullptr);
    // Rows 0 to 4 show records 1 to 5, so the marks made here stand for record 2 (twice, as a cell
    // and as its row) and record 4.
    lm_cell_request(lm, kLmCell, 1, 0);
    lm_cell_request(lm, kLmRow, 1, 0); // holds the cell's area
    lm_cell_request(lm, kLmCell, 3, 0);
    // Emptied before the row is deleted, not after, so that the request for the row that comes
    // back is counted whether the deletion or the update sends it.
    owner.log.clear();
    // Traced through: without record 1, record 2 moves up to row 0 and record 4 to row 2. Then
    // record 1 returns at the top and pushes them back to rows 1 and 3. The marks have to make
    // both moves, or the wrong records would be asked.
    lm_delete_row(lm, 0); // the owner still has record 1: it comes back as a new row above
    EXPECT_EQ(lm_get_rec_at_row(lm, 0), 1);
    lm_update_pending(nullptr, false);
    std::vector<int32_t> asked;
    for (const LmEvent& e : owner.Of(kLmEvCellRequest))
        asked.push_back(static_cast<int32_t>(e.words[kLmWordTarget]));
    EXPECT_EQ(asked, (std::vector<int32_t>{1, 2, 4}))
        << "the new row, and records 2 and 4 where their rows went, once each";
    lm_cell_request(lm, kLmCell, 1, 0);
    lm_delete_row(lm, 1);
    // Here the log is emptied after the deletion, so requests that the deletion itself may cause
    // do not count and only those of the update are seen.
    owner.log.clear();
    lm_update_pending(lm, false);
    EXPECT_TRUE(owner.Of(kLmEvCellRequest).empty()) << "the deleted row's area went with it";
}

TEST_F(PaintTest, HeadingsRowsAndASelectedRow) {
    LM lm = MakePainted();
    lm_set_attrib(lm, kLmRow, 1, 0, kLmRowSelected, 0);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    XiRect heading{};
    lm_get_rect(lm, kLmHeading, 1, &heading);
    // The point lies three pixels in from the top and the right edge, inside the heading's border
    // and away from a text that starts at the left.
    EXPECT_EQ(At(heading.top + 3, heading.right - 3), 0xC0C0C0u) << "heading face";
    const XiRect plain = Cell(lm, 0, 0);
    const std::vector<uint32_t> plain_pixels = Pixels(plain);
    // Sampled near the upper right corner, where the short text at the left does not reach, so the
    // pixel shows the ground and not a letter.
    EXPECT_EQ(At(plain.top + 2, plain.right - 2), kBack) << "a cell on the back colour";
    EXPECT_GT(Count(plain_pixels, kFore), 0) << "its text in the fore colour";
    const XiRect selected = Cell(lm, 1, 0);
    const std::vector<uint32_t> selected_pixels = Pixels(selected);
    EXPECT_EQ(At(selected.top + 2, selected.right - 2), kFore) << "a selected row on the fore colour";
    EXPECT_GT(Count(selected_pixels, kBack), 0) << "its text in the back colour";
    EXPECT_EQ(Count(Pixels(Cell(lm, 2, 1)), kRed), 0) << "every shown cell is painted";
    XiRect outer{};
    // The outer rectangle's right edge is the pixel column of the black rule. It is looked at near
    // the top of row 2 and near the bottom of the last visible row, to show that the rule runs on
    // through the rows.
    lm_get_cell_rect(&outer, lm, 2, 0, false, true);
    XiRect last_row{};
    int32_t first = 0, last = 0;
    lm_get_visible_rows(lm, &first, &last);
    lm_get_rect(lm, kLmRow, last, &last_row);
    for (int32_t v : {outer.top + 2, last_row.bottom - 2})
        EXPECT_EQ(At(v, outer.right), 0u) << "the rule between the columns, down to the last row";
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    // Both points lie just outside the rectangle the list reports for itself and must still show
    // the flood; a draw that spills over the list's edge would change them.
    EXPECT_EQ(At(m.rect.bottom + 2, m.rect.left + 5), kRed) << "nothing below the list";
    EXPECT_EQ(At(m.rect.top + 20, m.rect.right + 2), kRed) << "nothing right of it";
}

TEST_F(PaintTest, APasswordColumnShowsOneHashACharacter) {
    LM lm = MakePainted();
    lm_set_text(lm, "###", 0, 0, 0);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    // Compares the two cells pixel by pixel. This works because both columns are 60 wide and both
    // cells stand in the same unselected row, so the pictures can differ only in the text drawn.
    EXPECT_EQ(Pixels(Cell(lm, 0, 0)), Pixels(Cell(lm, 0, 1))) << "\"###\" and a hidden \"abc\" look alike";
    lm_set_text(lm, "abd", 0, 1, 0);
    lm_set_text(lm, "##", 0, 0, 0);
    lm_draw_list(lm, nullptr);
    EXPECT_NE(Pixels(Cell(lm, 0, 0)), Pixels(Cell(lm, 0, 1))) << "three characters, not two";
}

TEST_F(PaintTest, SelectedColumnsAndCellsAreInvertedAndScrolledColumnsStayInTheirArea) {
    LM lm = MakePainted();
    lm_set_fixed_columns(lm, 1);
    // The value takes the place of the column's whole attribute word, so the enabled bit and the
    // password bit are given again along with the selection. The later call without kLmSelected
    // ends the selection in the same way.
    lm_set_attrib(lm, kLmColumn, 1, 0, 1 | kLmColumnPassword | kLmSelected, 0);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    const XiRect column_cell = Cell(lm, 2, 1);
    EXPECT_EQ(At(column_cell.top + 2, column_cell.right - 2), kFore) << "a cell of a selected column";
    EXPECT_EQ(At(Cell(lm, 2, 0).top + 2, Cell(lm, 2, 0).right - 2), kBack);

    // Without a fixed width the second column is the only scrolled one: scrolling
    // by one column shows it at the scrolled area's left, never over the fixed column.
    lm_hscroll(lm, 1, 0);
    int32_t first = 0;
    lm_get_hscroll_columns(lm, &first, nullptr);
    EXPECT_EQ(first, 1) << "a single scrolled column is the last page already";
    lm_set_attrib(lm, kLmColumn, 1, 0, 1 | kLmColumnPassword, 0);
    EXPECT_EQ(lm_selection_kind(lm), kLmKindPlain);
    // Taken after the scroll, with the scrolled column now next to the fixed one. If the scroll
    // had moved or overdrawn the fixed column, its corner would no longer show the back colour.
    const XiRect fixed = Cell(lm, 0, 0);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    EXPECT_EQ(At(fixed.top + 2, fixed.right - 2), kBack) << "the fixed column is painted in place";
    EXPECT_EQ(At(Cell(lm, 0, 1).top + 2, Cell(lm, 0, 1).right - 2), kBack);
}

TEST_F(PaintTest, TheFocusRowAndColumnAreFramedAndDisabledColumnsGreyed) {
    owner.count = 5;
    constexpr uint32_t kGreen = 0x00FF00;
    LM lm = Make(3, 10, 10, [](LmDef& d) {
        d.attrib = 0x41;
        d.fore_color = kFore;
        d.back_color = kBack;
        d.row_frame = 1;
        d.row_frame_color = kRed;
        d.frame_focus_column = 1;
        d.column_frame_color = kGreen;
        d.disabled_back_color = 0x404040;
    });
    lm_create_column(lm, 0, 1 | kLmColumnFrameFocus, 60, "a");
    lm_create_column(lm, 1, 0, 60, "b"); // disabled
    lm_row_window_home(lm);
    lm_focus_cell_set(lm, 1, 0);
    // Cleared in white because red is the row frame's colour in this test, and red left over from
    // the flood would look like a frame.
    Clear(0xFFFFFF);
    lm_draw_list(lm, nullptr);
    XiRect row{};
    lm_get_rect(lm, kLmRow, 1, &row);
    XiRect cell{};
    lm_get_cell_rect(&cell, lm, 1, 0, false, true);
    const XiRect disabled = Cell(lm, 2, 1);
    // The point is 20 pixels to the right of the focus cell, within the second column. The focus
    // cell's own frame does not reach there, so the colour can only come from the frame around the
    // whole row.
    EXPECT_EQ(At(row.top, cell.right + 20), kRed) << "the focus row's top";
    EXPECT_EQ(At(row.bottom - 2, cell.right + 20), kRed) << "and its bottom";
    EXPECT_EQ(At(Cell(lm, 0, 0).top + 3, cell.left), kGreen) << "the focus column's left, over every row";
    EXPECT_EQ(At(Cell(lm, 2, 0).top + 3, cell.right), kGreen) << "and its right";
    // At this point the column's green frame and the focus cell's frame fall on the same pixel.
    // The fore colour shows that the cell's frame is drawn later.
    EXPECT_EQ(At(row.top + 3, cell.left), kFore) << "the focus cell's frame goes over it";
    EXPECT_EQ(At(disabled.top + 2, disabled.right - 2), 0x404040u) << "a disabled column's cell";
    lm_focus_lose(lm);
    Clear(0xFFFFFF);
    lm_draw_list(lm, nullptr);
    EXPECT_NE(At(row.top, cell.right + 20), kRed) << "no focus, no frame";
}

TEST_F(PaintTest, ACellsOwnColoursComeFromItsRequestAndInvertWhenSelected) {
    constexpr uint32_t kCellFore = 0xFF00FF, kCellBack = 0x00FF00;
    // Runs for the events the owner gets. The target word holds the record number, not the row, so
    // the answer for record 2 colours the cell in row 1 and leaves its neighbours with the list's
    // colours.
    owner.also = [](LmEvent* e) {
        if (e->type == kLmEvCellRequest && e->words[kLmWordTarget] == 2 && e->column == 0) {
            e->words[kLmWordColor] = kCellFore;
            e->words[kLmWordBackColor] = kCellBack;
        }
    };
    owner.count = 5;
    LM lm = MakeOneColumn(3);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    const XiRect own = Cell(lm, 1, 0);
    EXPECT_EQ(At(own.top + 2, own.right - 2), kCellBack) << "the cell's back colour";
    EXPECT_GT(Count(Pixels(own), kCellFore), 0) << "its text colour";
    EXPECT_EQ(At(Cell(lm, 0, 0).top + 2, Cell(lm, 0, 0).right - 2), kBack)
        << "the other cells keep the list's";
    lm_set_attrib(lm, kLmRow, 1, 0, kLmSelected, 0);
    // Drawn over the earlier picture without a flood, so the selected look has to replace the
    // cell's old ground by itself.
    lm_draw_list(lm, nullptr);
    EXPECT_EQ(At(own.top + 2, own.right - 2), kCellFore) << "selected: the colours change places";
    EXPECT_GT(Count(Pixels(own), kCellBack), 0);
}

// An outside drag's mark: a drop on a row shows its cells raised in the face
// colour, a drop between rows a bar along the row's edge; the current
// record's row is framed while the focus is elsewhere.
TEST_F(PaintTest, DropMarksAndTheCurrentRecordsFrame) {
    owner.count = 5;
    LM lm = Make(4, 60, 10, [](LmDef& d) {
        d.attrib = 0x41;
        d.fore_color = kFore;
        d.back_color = kBack;
        d.line_color = 0x00FF00;
        d.row_frame_color = kRed;
        d.frame_current_row = 1;
    });
    lm_create_column(lm, 0, 1, 60, "A");
    lm_create_column(lm, 1, 1, 60, "B");
    lm_row_window_home(lm);
    // Sends a drag-over event at the middle of the row's cell in the second column. The pointer is
    // at the same place for both kinds of drop; only insert_point tells a drop on the row from one
    // between rows.
    const auto over = [&](int32_t row, bool insert) {
        const XiRect c = Cell(lm, row, 1);
        XinEvent e = XinEventMake(XinEventDragOver);
        e.v.drag.v = (c.top + c.bottom) / 2;
        e.v.drag.h = (c.left + c.right) / 2;
        e.v.drag.result = 1;
        e.v.drag.insert_point = insert;
        lm_event(nullptr, lm, &e);
    };
    over(1, false);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    // This is the first column's cell, while the pointer was over the second. A raised face here
    // shows that the mark covers the row and not just the cell under the pointer.
    const XiRect on = Cell(lm, 1, 0);
    EXPECT_EQ(At((on.top + on.bottom) / 2, on.right - 3), 0xC0C0C0u) << "a drop on the row: raised cells";
    const XiRect other = Cell(lm, 0, 0);
    EXPECT_EQ(At((other.top + other.bottom) / 2, other.right - 3), kBack) << "another row as it was";

    // Follows the first drag-over without a leave event in between, so the new mark has to take
    // the place of the old one: the row's cells must be plain again.
    over(1, true); // an insertion point below the row
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    XiRect row{};
    lm_get_rect(lm, kLmRow, 1, &row);
    const int32_t h = (on.left + on.right) / 2;
    int bar = 0;
    // Looks at seven pixels, from four above the row's bottom to two below it, and wants at least
    // five in the line colour. A rule of one pixel would count as 1 and fail.
    for (int32_t v = row.bottom - 4; v <= row.bottom + 2; ++v)
        bar += At(v, h) == 0x00FF00u;
    EXPECT_GE(bar, 5) << "a thick bar along the row's bottom";
    EXPECT_EQ(At((on.top + on.bottom) / 2, on.right - 3), kBack) << "between rows: the row itself is plain";

    // Ends the drag first, so that no drop mark is left when the frame of the current record is
    // looked for.
    XinEvent leave = XinEventMake(XinEventDragLeave);
    lm_event(nullptr, lm, &leave);
    lm_set_current_record(lm, lm_get_rec_at_row(lm, 2));
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    XiRect current{};
    lm_get_rect(lm, kLmRow, 2, &current);
    EXPECT_EQ(At(current.top, h), kRed) << "the current record's row is framed";
    lm_get_rect(lm, kLmRow, 3, &row);
    EXPECT_NE(At(row.top + 3, h), kRed);
    lm_set_current_record(lm, 0);
    // The flood is the back colour this time because the frame is red: a place left unpainted on a
    // red ground could not be told from a frame.
    Clear(kBack);
    lm_draw_list(lm, nullptr);
    EXPECT_NE(At(current.top, h), kRed) << "no current record: no frame";
}

// 3-D looks: a raised heading or cell has its light edge above, a sunken
// one its dark edge; a selected one shows the other way in.
TEST_F(PaintTest, ThreeDHeadingsAndCellsShowTheirBevels) {
    LM lm = MakePainted();
    // The second entry governs the heading and the third the cells: 1 in the one raises the first
    // column's heading, 1 in the other sinks the second column's cells.
    const uint16_t raised_heading[kLmLookCount] = {0, 1, 0, 0};
    const uint16_t sunken_cells[kLmLookCount] = {0, 0, 1, 0};
    lm_set_column_look(lm, 0, raised_heading);
    lm_set_column_look(lm, 1, sunken_cells);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    XiRect heading{};
    lm_get_rect(lm, kLmHeading, 0, &heading);
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    // The edges are probed half way along the heading, away from its corners, where the light and
    // the dark sides meet.
    const int32_t mid_h = (heading.left + heading.right) / 2;
    EXPECT_EQ(At(heading.top + 2, mid_h), 0xFFFFFFu) << "a raised heading: light above";
    EXPECT_EQ(At(m.heading_bottom - 1, mid_h), 0x808080u) << "dark below";
    XiRect cell{};
    lm_get_cell_rect(&cell, lm, 0, 1, false, true);
    const int32_t cell_h = (cell.left + cell.right) / 2;
    XiRect row{};
    lm_get_rect(lm, kLmRow, 0, &row);
    EXPECT_EQ(At(row.top, cell_h), 0x808080u) << "a sunken cell: dark above";
    lm_set_attrib(lm, kLmColumn, 1, 0, 1 | kLmColumnPassword | kLmSelected, 0);
    lm_set_attrib(lm, kLmColumn, 0, 0, 1 | kLmSelected, 0);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    EXPECT_EQ(At(row.top, cell_h), 0xFFFFFFu) << "selected, it shows raised";
    EXPECT_EQ(At(heading.top + 2, mid_h), 0x808080u) << "a selected raised heading shows sunken";
    // A flat heading or cell may show its selection by inverted colours; a raised one shows it by
    // its bevel alone, so the ground inside the edges must not take the fore colour.
    EXPECT_NE(At(heading.top + 4, mid_h + 3), kFore) << "and is not inverted";
}

// A cell's button is drawn in the face colour inside a black frame, beside
// the cell's text.
TEST_F(PaintTest, ACellButtonIsDrawnBesideTheText) {
    owner.also = [](LmEvent* e) {
        if (e->type == kLmEvCellRequest && e->column == 0)
            e->words[kLmWordButton] = 1; // on the left
    };
    LM lm = MakePainted();
    // MakePainted set the texts itself, so the owner has not been asked about these cells.
    // Refreshing row 0 makes that row ask and learn of its button; row 1 is not refreshed and
    // serves as the row without one.
    lm_refresh_row(lm, 0);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    ASSERT_EQ(lm_cell_button(lm, 0, 0), 1u);
    XiRect cell{};
    lm_get_cell_rect(&cell, lm, 0, 0, false, true);
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    const int32_t v = cell.top + 3;
    EXPECT_EQ(At(v, cell.left + 3), 0xC0C0C0u) << "the button's face";
    EXPECT_EQ(At(v, cell.left - 1), 0u) << "its frame";
    // The button takes about one row pitch of the cell's width from the left, so a point three
    // pixels past that lies in the text part and shows the list's ground again.
    EXPECT_EQ(At(v, cell.left + m.row_pitch + 3), kBack) << "the text part beside it";
    EXPECT_EQ(At(Cell(lm, 1, 0).top + 3, cell.left + 3), kBack) << "another row without a button";
}

// A button the owner shows only with the focus is drawn, and hit, in the
// focus row alone (or, when the list asks, in the focus cell alone); the
// row it leaves no longer shows it.
TEST_F(PaintTest, AButtonShownOnlyWithTheFocusStandsInTheFocusRow) {
    // The button belongs to the first column in each record. Whether it is seen depends on the
    // focus: with cell_only set, a focus in column 1 of the same row is not enough, as the second
    // case shows.
    owner.also = [](LmEvent* e) {
        if (e->type == kLmEvCellRequest && e->column == 0)
            e->words[kLmWordButton] = 1 | kLmButtonFocusOnly; // on the left, with the focus
    };
    struct Case {
        const char* name;
        uint16_t cell_only;
        int32_t focus_column;
        bool shown;
    } cases[] = {
        {"the focus in the row", 0, 1, true},
        {"the focus in the row, the cell asked for", 1, 1, false},
        {"the focus in the very cell", 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LM lm = MakePainted(c.cell_only);
        for (int32_t r = 0; r < 3; ++r)
            lm_refresh_row(lm, r);
        lm_draw_list(lm, nullptr); // the rows are shown (and their cells asked for) before the focus comes
        lm_focus_cell_set(lm, 1, c.focus_column);
        Clear(kRed);
        lm_draw_list(lm, nullptr);
        XiRect cell{};
        lm_get_cell_rect(&cell, lm, 1, 0, false, true);
        const int32_t v = cell.top + 3;
        EXPECT_EQ(At(v, cell.left + 3) == 0xC0C0C0u, c.shown) << "the button's face in the focus row";
        EXPECT_EQ(At(Cell(lm, 0, 0).top + 3, cell.left + 3), kBack) << "no button in a row without the focus";
        EXPECT_EQ(lm_cell_button(lm, 0, 0), 0u);
        int32_t row = -1, column = -1;
        // The hit test has to agree with the picture: the point that shows the button's face, and
        // no other result for it, must count as the button, or a click would act on something the
        // user does not see.
        EXPECT_EQ(lm_hit_test(lm, v, cell.left + 3, &row, &column, nullptr) == kLmHitButton, c.shown);
        lm_focus_lose(lm);
        // No flood comes before this draw, so the button's old pixels are still in the window. The
        // list has to paint over them for the back colour to appear.
        lm_draw_list(lm, nullptr);
        EXPECT_EQ(At(v, cell.left + 3), kBack) << "the row the focus left shows no button";
        lm_delete(lm);
        Forget(lm);
    }
}

// A heading's picture is drawn by the layer above (here a green block 10
// pixels wide): alone it takes the heading without its text, at the left it
// leaves the text beside it.
// A column's own heading colours and centring: its text in its colour on its
// face, centred between the margins; a heading left unpainted keeps what
// its area showed.
TEST_F(PaintTest, AColumnsHeadingSettingsColourAndPlaceItsText) {
    constexpr uint32_t kFace = 0x00FFFF, kText = 0xFF00FF;
    LM lm = MakePainted();
    XiRect heading{};
    lm_get_rect(lm, kLmHeading, 0, &heading);
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    // Leaves out the upper and lower edge of the heading, so that only its face and its text are
    // searched for colours.
    const XiRect band{m.heading_top + 3, heading.left, m.heading_bottom - 1, heading.right};
    // The first pixel column of the band that holds heading text, -1 none.
    auto leftmost = [&](uint32_t color) {
        const std::vector<uint32_t> p = Pixels(band);
        const int32_t width = band.right - band.left;
        int32_t found = -1;
        for (size_t i = 0; i < p.size(); ++i) {
            // The pixels come row after row, so the remainder is the distance from the band's left
            // edge. With a width of 60, index 125 is the pixel at 5 in the third row. Taking the
            // smallest distance over the rows finds where the text begins.
            const int32_t h = static_cast<int32_t>(i) % width;
            if (p[i] == color && (found < 0 || h < found))
                found = h;
        }
        return found;
    };
    int32_t left_aligned = -1;
    // The order matters: the first pass stores where the left-aligned text starts, and the second
    // compares the centred text with it.
    for (uint16_t centred : {0, 1}) {
        SCOPED_TRACE(centred ? "centred" : "left as the attributes say");
        LmColumnSettings settings;
        settings.heading_back_color = kFace;
        settings.heading_fore_color = kText;
        settings.heading_centered = centred;
        lm_set_column_settings(lm, 0, settings);
        Clear(kRed);
        lm_draw_list(lm, nullptr);
        EXPECT_EQ(At(heading.top + 3, heading.right - 3), kFace) << "the column's own face";
        EXPECT_EQ(leftmost(kFore), -1) << "no text in the list's colour";
        const int32_t at = leftmost(kText);
        ASSERT_GE(at, 0) << "the text in the column's colour";
        if (!centred)
            left_aligned = at;
        else
            EXPECT_GT(at, left_aligned + 2) << "centred text starts further in";
    }
    LmColumnSettings unpainted;
    unpainted.no_heading_paint = 1;
    lm_set_column_settings(lm, 0, unpainted);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    EXPECT_EQ(At(heading.top + 3, heading.right - 3), kRed) << "an unpainted heading keeps its area";
}

TEST_F(PaintTest, AHeadingPictureStandsAloneOrBesideTheText) {
    // Static because the service lambdas capture nothing and still have to record their calls. A
    // static outlives the test body, hence the clear before use.
    static std::vector<XiRect> drawn;
    drawn.clear();
    LmServices services{};
    services.picture_width = [](const void*) { return 10; };
    services.draw_picture = [](const void*, XinWindow* w, const XiRect* r, const XiRect*) {
        drawn.push_back(*r);
        XiDrawPen pen;
        pen.pattern = kXiPenHollow;
        XiDrawBrush brush;
        brush.Set(0x00FF00, kXiBrushSolid);
        XinWindowPenSet(w, &pen);
        XinWindowBrushSet(w, &brush);
        // Filled only 10 pixels wide, and never past the rectangle's right edge, even if the list
        // hands over a wider area. The green thus shows where the picture starts, and the recorded
        // rectangle shows how much room the list gave it.
        const XiRect block{r->top, r->left, r->bottom, std::min(r->right, r->left + 10)};
        XinWindowRectDraw(w, &block);
    };
    lm_set_services(&services);
    LM lm = MakePainted();
    // Only the address counts. The list treats it as the picture's handle, and the services here
    // never read what it points to.
    static const int picture = 0;
    XiRect heading{};
    lm_get_rect(lm, kLmHeading, 0, &heading);
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    // Starts 14 pixels in, beyond the 10-wide picture at the left, so fore colour found in this
    // band can only be the heading's text.
    const XiRect band{m.heading_top + 3, heading.left + 14, m.heading_bottom - 1, heading.right - 2};
    lm_set_column_picture(lm, 0, &picture, 1);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].right - drawn[0].left, 10) << "as wide as the picture, at the left";
    EXPECT_EQ(At((m.heading_top + m.heading_bottom) / 2, drawn[0].left + 3), 0x00FF00u);
    EXPECT_GT(Count(Pixels(band), kFore), 0) << "the text beside it";
    lm_set_column_picture(lm, 0, &picture, 0);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    EXPECT_EQ(Count(Pixels(band), kFore), 0) << "a picture alone: no text";
    lm_set_column_picture(lm, 0, nullptr, 0);
    drawn.clear();
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    EXPECT_TRUE(drawn.empty());
    EXPECT_GT(Count(Pixels(band), kFore), 0);
}

// A cell's own font from its owner's answer: its text is drawn in it, other
// cells in the list's font.
TEST_F(PaintTest, ACellsOwnFontDrawsItsText) {
    // Static so that the owner's lambda can use it without a capture. It therefore lives on after
    // the test and has to be emptied by hand at the end.
    static XiFontHandle big;
    XiFontGet(big, 3, 14, true, false, false);
    // Gives the cells the same two letters, so a difference in the amount of ink comes from the
    // font and not from the text.
    owner.cell_text = "Wm";
    owner.also = [](LmEvent* e) {
        // Unlike the colour words, the font word holds the address of a handle, and the owner
        // answers by assigning to the handle found there. Record 1 stands in row 0.
        if (e->type == kLmEvCellRequest && e->column == 0 && e->words[kLmWordTarget] == 1)
            *reinterpret_cast<XiFontHandle*>(e->words[kLmWordFont]) = big;
    };
    owner.count = 5;
    LM lm = MakeOneColumn(4);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    const std::vector<uint32_t> own = Pixels(Cell(lm, 0, 0));
    const std::vector<uint32_t> plain = Pixels(Cell(lm, 1, 0));
    EXPECT_EQ(plain, Pixels(Cell(lm, 2, 0))) << "cells in the list's font look alike";
    EXPECT_GT(Count(own, kFore), Count(plain, kFore)) << "the larger bold font inks more";
    lm_focus_cell_set(lm, 0, 0);
    ASSERT_NE(lm_focus_editor(lm), nullptr);
    EXPECT_TRUE(lm_focus_editor(lm)->font.SameObject(big)) << "the cell is edited in its own font";
    lm_focus_cell_set(lm, 1, 0);
    ASSERT_NE(lm_focus_editor(lm), nullptr);
    EXPECT_FALSE(lm_focus_editor(lm)->font.SameObject(big)) << "another cell in the list's";
    lm_focus_lose(lm);
    // The list goes before the static handle is emptied, so nothing of the list still uses the
    // font when the test gives up its own hold on it. The fixture's record of lists is emptied to
    // match.
    lm_delete(lm);
    made.clear();
    big = XiFontHandle();
}

// A column's own font draws its heading (the cells keep the list's font),
// and a picture that has the heading to itself stands as far right as its
// offset says.
TEST_F(PaintTest, AColumnsFontAndIconOffsetPlaceItsHeading) {
    static std::vector<XiRect> drawn;
    drawn.clear();
    LmServices services{};
    services.picture_width = [](const void*) { return 10; };
    services.draw_picture = [](const void*, XinWindow*, const XiRect* r, const XiRect*) {
        drawn.push_back(*r);
    };
    lm_set_services(&services);
    LM lm = MakePainted();
    lm_set_text(lm, "Name", kLmHeadingRow, 1, 0); // both headings show the same text
    XiFontHandle big;
    XiFontGet(big, 3, 14, true, false, false);
    lm_set_column_font(lm, 0, big);
    EXPECT_TRUE(lm_get_column_font(lm, 0).SameObject(big));
    // A column without a font of its own reports an empty handle, not the list's font.
    EXPECT_TRUE(lm_get_column_font(lm, 1).IsEmpty());
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    // Cuts the same margins from both headings. The columns are equally wide, so the two counts of
    // fore colour are taken over areas of the same size.
    auto heading = [&](int32_t column) {
        XiRect r{};
        lm_get_rect(lm, kLmHeading, column, &r);
        return XiRect{m.heading_top + 3, r.left + 1, m.heading_bottom - 1, r.right - 1};
    };
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    EXPECT_GT(Count(Pixels(heading(0)), kFore), Count(Pixels(heading(1)), kFore))
        << "the same text inks more in the column's larger bold font";
    EXPECT_TRUE(drawn.empty());

    static const int picture = 0;
    int32_t lefts[2] = {0, 0};
    // Draws the same picture once without and once with an offset and keeps the left edge of each.
    // Only the difference is checked, so the test does not depend on where the list places a
    // picture by default.
    for (int16_t offset : {0, 7}) {
        LmColumnSettings settings;
        settings.icon_h_offset = offset;
        lm_set_column_settings(lm, 0, settings);
        lm_set_column_picture(lm, 0, &picture, 0);
        drawn.clear();
        lm_draw_list(lm, nullptr);
        ASSERT_EQ(drawn.size(), 1u);
        lefts[offset ? 1 : 0] = drawn[0].left;
    }
    EXPECT_EQ(lefts[1] - lefts[0], 7);
    lm_set_column_picture(lm, 0, nullptr, 0);
}

TEST_F(PaintTest, OnlyTheUpdateRectangleIsPainted) {
    LM lm = MakePainted();
    Clear(kRed);
    const XiRect row0 = Cell(lm, 0, 0);
    // Covers the inside of one cell only, and the draw must reach the whole of it while the cell
    // below keeps its flood down to the last pixel.
    const XiRect update{row0.top, row0.left, row0.bottom, row0.right};
    lm_draw_list(lm, &update);
    EXPECT_EQ(Count(Pixels(row0), kRed), 0);
    EXPECT_EQ(Count(Pixels(Cell(lm, 1, 0)), kRed), static_cast<int>(Pixels(Cell(lm, 1, 0)).size()))
        << "the next row is left alone";
    // The new value replaces 0x41 as a whole: the 0x01 bit stays and the 0x40 bit, which makes the
    // list visible, goes.
    lm_set_attrib(lm, kLmList, 0, 0, 0x01, 0); // not visible
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    EXPECT_EQ(At(row0.top + 2, row0.left + 2), kRed) << "an invisible list paints nothing";
}

// A wrapped column of 60 pixels: a text of several words takes several lines
// and its row grows to hold them, up to five lines; a short text, or the
// same text in a one-line column, keeps the row one line high. A new text
// of the cell measures the row again and moves the rows below it.
TEST_F(PaintTest, AWrappedColumnsRowsAreAsTallAsTheirLines) {
    const std::string words = "one two three four five six seven eight nine tens"; // 49 characters
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "word ";
    struct Case {
        const char* name;
        uint16_t multi_line;
        std::string text;
        enum { kOneLine, kTaller, kMostLines } height;
    };
    const Case cases[] = {
        {"49 characters wrapped", 1, words, Case::kTaller},
        {"a short text", 1, "ab", Case::kOneLine},
        {"a one-line column", 0, words, Case::kOneLine},
        {"more than five lines", 1, many, Case::kMostLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.count = 5;
        // Holds the case by reference. That is sound because cases outlives the loop and the list
        // is deleted at the end of the pass, before the next case brings its own text.
        owner.text_of = [&c](int32_t, int32_t) { return c.text; };
        LM lm = Make(0, 10, 10, [](LmDef& d) {
            d.rect = XiRect{10, 10, 250, 300};
            d.attrib = 0x41;
        });
        lm_create_column(lm, 0, 1, 60, "a");
        LmColumnSettings settings;
        settings.multi_line = c.multi_line;
        // Set before the rows are brought in, so that they are measured as wrapped or as single
        // lines from the start.
        lm_set_column_settings(lm, 0, settings);
        lm_row_window_home(lm);
        LmMetrics m{};
        lm_get_metrics(lm, &m);
        XiRect row0{}, row1{};
        lm_get_rect(lm, kLmRow, 0, &row0);
        lm_get_rect(lm, kLmRow, 1, &row1);
        const int32_t height = row0.bottom - row0.top;
        EXPECT_EQ(row1.top, row0.bottom) << "the next row starts below it";
        switch (c.height) {
        case Case::kOneLine:
            EXPECT_EQ(height, m.row_pitch);
            break;
        case Case::kTaller:
            EXPECT_GT(height, m.row_pitch);
            EXPECT_LE(height, 5 * m.font_height + 5);
            EXPECT_EQ((height - 5) % m.font_height, 0) << "whole lines";
            break;
        case Case::kMostLines:
            EXPECT_EQ(height, 5 * m.font_height + 5);
            break;
        }
        // Each wrapped case is turned round: the short text becomes the long one and the row must
        // grow, while the long ones become "ab" and the row must shrink to one line. Nothing is
        // drawn in between, so lm_set_text alone has to bring the measure up to date.
        if (c.multi_line) {
            // The cell's text changes: the row follows it at once.
            lm_set_text(lm, c.height == Case::kOneLine ? words.c_str() : "ab", 0, 0, 0);
            lm_get_rect(lm, kLmRow, 0, &row0);
            lm_get_rect(lm, kLmRow, 1, &row1);
            if (c.height == Case::kOneLine)
                EXPECT_GT(row0.bottom - row0.top, m.row_pitch);
            else
                EXPECT_EQ(row0.bottom - row0.top, m.row_pitch);
            EXPECT_EQ(row1.top, row0.bottom);
        }
        lm_delete(lm);
        Forget(lm);
    }
}

// In a row made tall by a wrapped column: the wrapped text is drawn line
// under line; a one-line text stands in the line band at the top, in the
// middle or at the bottom as its column says; a hidden column's cells are
// not painted at all.
TEST_F(PaintTest, CellTextsOfATallRowArePlacedAsTheirColumnsSay) {
    owner.count = 3;
    // The first column's text makes the row tall, and the second column's one line is then moved
    // about in the space this gives.
    owner.text_of = [](int32_t, int32_t column) {
        return std::string(column == 0 ? "one two three four five six seven eight nine tens" : "Wm");
    };
    LM lm = Make(0, 10, 10, [](LmDef& d) {
        d.rect = XiRect{10, 10, 250, 300};
        d.attrib = 0x41;
        d.fore_color = kFore;
        d.back_color = kBack;
    });
    lm_create_column(lm, 0, 1, 60, "a");
    lm_create_column(lm, 1, 1, 60, "b");
    LmColumnSettings wrapped;
    wrapped.multi_line = 1;
    lm_set_column_settings(lm, 0, wrapped);
    lm_row_window_home(lm);
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    XiRect cell{};
    lm_get_cell_rect(&cell, lm, 0, 0, false, true);
    // Guards the placement checks below: in a row of one line, top, middle and bottom would fall
    // together and the checks would prove nothing.
    ASSERT_GT(cell.bottom - cell.top, 2 * m.row_pitch) << "a row of several lines";

    // The pixel rows of a cell that show text, as {first, last}; {-1, -1} when none.
    auto inked = [&](int32_t column) {
        XiRect r{};
        lm_get_cell_rect(&r, lm, 0, column, false, true);
        const std::vector<uint32_t> p = Pixels(r);
        const int32_t width = r.right - r.left;
        int32_t first = -1, last = -1;
        for (size_t i = 0; i < p.size(); ++i) {
            if (p[i] != kFore)
                continue;
            const int32_t v = r.top + static_cast<int32_t>(i) / width;
            first = first < 0 ? v : std::min(first, v);
            last = std::max(last, v);
        }
        return std::pair<int32_t, int32_t>{first, last};
    };
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    const auto lines = inked(0);
    EXPECT_GE(lines.first, cell.top);
    EXPECT_GT(lines.second, cell.top + 2 * m.font_height) << "the wrapped text goes on below its first lines";

    struct Placement {
        const char* name;
        uint16_t v_center, v_bottom;
    };
    const Placement placements[] = {{"top", 0, 0}, {"middle", 1, 0}, {"bottom", 0, 1}};
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        // Made anew in each pass, so a flag set for one placement is not carried into the next.
        LmColumnSettings settings;
        settings.v_center = p.v_center;
        settings.v_bottom = p.v_bottom;
        lm_set_column_settings(lm, 1, settings);
        Clear(kRed);
        lm_draw_list(lm, nullptr);
        XiRect r{};
        lm_get_cell_rect(&r, lm, 0, 1, false, true);
        const auto [first, last] = inked(1);
        ASSERT_GE(first, 0) << "the text is drawn";
        // Each placement is checked from the side that matters: a text at the bottom must not
        // start too high, one at the top must not end too low, and one in the middle must have its
        // own middle within four pixels of the cell's.
        if (p.v_bottom) {
            EXPECT_GE(first, r.bottom - m.font_height - 4);
        } else if (p.v_center) {
            EXPECT_NEAR((first + last) / 2, (r.top + r.bottom) / 2, 4);
        } else {
            EXPECT_LE(last, r.top + m.font_height + 4);
        }
    }

    LmColumnSettings hidden;
    hidden.hidden = 1;
    lm_set_column_settings(lm, 1, hidden);
    Clear(kRed);
    lm_draw_list(lm, nullptr);
    XiRect r{};
    lm_get_cell_rect(&r, lm, 0, 1, false, true);
    // Shrunk at each side to leave out the rules along the cell's edges; only the area that would
    // hold ground and text has to keep the flood.
    const XiRect inside{r.top + 1, r.left + 1, r.bottom - 2, r.right - 1};
    EXPECT_EQ(Count(Pixels(inside), kRed), static_cast<int>(Pixels(inside).size()))
        << "nothing painted there";
    EXPECT_GT(Count(Pixels(Cell(lm, 0, 0)), kBack), 0) << "the other column still is";
}

} // namespace
} // namespace xi_list_test

namespace xi_list_test {
namespace {

using CellTextTest = ListManagerTest;

TEST_F(CellTextTest, TextsComeFromTheOwnerOnceAndAreCopiedBounded) {
    owner.count = 20;
    LM lm = Make(3);
    lm_create_column(lm, 0, 1, 40, "Name");
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, kLmHeadingRow, 0, 0), "Name") << "a heading without rows";
    lm_row_window_home(lm);
    // Changed while the cell has not yet asked for its text, so the first lm_get_text below is the
    // one that fetches "abcdef".
    owner.cell_text = "abcdef";
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The buffer's size counts the closing zero: with 4, three of the six characters fit. The cell
    // itself keeps the whole text, as the next read without a buffer shows, and that read returns
    // the list's own string.
    EXPECT_EQ(lm_get_text(lm, buffer, 4, 1, 0, 0), buffer);
    EXPECT_STREQ(buffer, "abc") << "three characters and a zero";
    EXPECT_EQ(owner.Sent(kLmEvCellRequest), 1);
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 1, 0, 0), "abcdef");
    EXPECT_EQ(owner.Sent(kLmEvCellRequest), 1) << "asked once";
    EXPECT_TRUE(Errors().empty());

    // The list shows three rows, so row 9 is not held. Reading its text gives null and reading its
    // attributes gives 0; each also raises its own error, in the order of the calls.
    EXPECT_EQ(lm_get_text(lm, nullptr, 0, 9, 0, 0), nullptr) << "a row beyond the cache";
    EXPECT_EQ(lm_get_attrib(lm, kLmCell, 9, 0), 0u);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kLmErrTextCell, kLmErrAttribPart}));
}

TEST_F(CellTextTest, PaintingAsksForTheShownCellsAndSurvivesAnOwnerThatDeletesTheList) {
    owner.count = 20;
    LmDef def{};
    def.rect = XiRect{0, 0, 100, 300};
    def.callback = OwnerCallback;
    def.font = Font();
    def.attrib = 0x41;
    def.visible_rows = 3;
    LM lm = lm_create(DocRecord(), &def);
    made.push_back(lm);
    lm_create_column(lm, 0, 1, 40, "a");
    lm_create_column(lm, 1, 1, 40, "b");
    lm_row_window_home(lm);
    lm_draw_list(lm, nullptr);
    EXPECT_EQ(owner.Sent(kLmEvCellRequest), 3 * 2) << "each shown cell";
    lm_draw_list(lm, nullptr);
    EXPECT_EQ(owner.Sent(kLmEvCellRequest), 3 * 2) << "and no more";
    // Row 2 holds record 3, and the text names the record and the column. Reading it sends no
    // further request, since the paint has already fetched it.
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 2, 1, 0), "r3c1");

    // Moves the list down by one line, so record 4 comes into the bottom row. Its cells have not
    // asked yet, which makes sure that the next paint sends a request during which the owner can
    // act.
    LmScrollRequest down{};
    down.lm = lm;
    down.lines = 1;
    lm_scroll(&down);
    // Tells the owner to delete the list when the next cell request reaches it, that is, in the
    // middle of lm_draw_list. The draw must then return without touching the list again.
    owner.destroy_on = &lm;
    owner.destroy_type = kLmEvCellRequest;
    // A copy of the handle, since the owner is given the address of lm itself. The copy is still
    // good for removing the entry from the fixture's books after the list is gone, and serves for
    // nothing else.
    LM gone = lm;
    lm_draw_list(gone, nullptr); // the new bottom row asks; the owner deletes the list
    Forget(gone);
    // The owner's order is used up, which shows that the deletion did take place during the paint
    // and the test did not pass for lack of a request.
    EXPECT_EQ(owner.destroy_on, nullptr);
}

} // namespace
} // namespace xi_list_test

namespace xi_list_test {
namespace {

// An icon as the layer above keeps it: a square of one colour, counted.
struct Icon {
    // The services pass the icon's address back as an untyped pointer, and the static functions
    // here turn it into an Icon again. The holds field goes up and down with the list's hold and
    // release calls, so 0 means that no list has the icon any more.
    uint32_t color;
    int32_t width;
    int holds = 0;
    static void Draw(const void* p, XinWindow* w, const XiRect* r, const XiRect*) {
        XiDrawTools tools;
        XinWindowDrawToolsSet(w, XinDrawToolsNormalGet(&tools));
        XiDrawPen pen;
        pen.pattern = kXiPenHollow;
        XiDrawBrush brush;
        brush.Set(static_cast<const Icon*>(p)->color, kXiBrushSolid);
        XinWindowPenSet(w, &pen);
        XinWindowBrushSet(w, &brush);
        // Fills the whole rectangle it is given, whatever width the icon reports, so the green
        // area in the window is exactly the room the list set aside.
        XinWindowRectDraw(w, r);
    }
    static int32_t Width(const void* p) { return static_cast<const Icon*>(p)->width; }
    // The service hands over a pointer to const, and the cast lets the counter change all the
    // same. This is valid only as long as the Icon object itself is not declared const.
    static void Hold(const void* p) { ++const_cast<Icon*>(static_cast<const Icon*>(p))->holds; }
    static void Release(const void* p) { --const_cast<Icon*>(static_cast<const Icon*>(p))->holds; }
};

using CellIconTest = PaintTest;

// The owner's icon of a cell fills it (no text, no focus) or stands at its
// left or right end beside the text; the cell holds it while it shows it.
TEST_F(CellIconTest, ACellsIconFillsItOrStandsBesideItsText) {
    constexpr uint32_t kGreen = 0x00FF00;
    // Declared before any list is made and kept until the test ends, because the cells hold its
    // address and release it when their list is deleted.
    Icon icon{kGreen, 12};
    LmServices s{};
    s.draw_picture = Icon::Draw;
    s.picture_width = Icon::Width;
    s.picture_hold = Icon::Hold;
    s.picture_release = Icon::Release;
    lm_set_services(&s);
    owner.also = [&icon](LmEvent* e) {
        if (e->type == kLmEvCellRequest && e->words[kLmWordTarget] == 1)
            e->words[kLmWordPicture] = reinterpret_cast<uintptr_t>(&icon);
    };
    struct Case {
        const char* name;
        uint32_t placement;
        bool text, focus;
        int32_t green_h; // offset from the cell's left where the icon shows; -1: from its right
    } cases[] = {
        {"filling the cell", 0, false, false, 30},
        {"left of the text", 1, true, true, 3},
        {"right of the text", 2, true, true, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check for the focus event counts what is in the log, so events of an earlier case
        // must not be left in it.
        owner.log.clear();
        owner.count = 5;
        LM lm = MakeOneColumn(3);
        lm_set_column_icon_placement(lm, 0, c.placement);
        Clear(kRed);
        lm_draw_list(lm, nullptr);
        EXPECT_EQ(lm_get_cell_picture(lm, 0, 0), &icon);
        EXPECT_EQ(lm_get_cell_picture(lm, 1, 0), nullptr) << "record 2 has none";
        // Just one cell has the icon, that of record 1, so one hold is expected; a second draw or
        // a second request that held it again without a release would show here.
        EXPECT_EQ(icon.holds, 1);
        XiRect outer{};
        lm_get_cell_rect(&outer, lm, 0, 0, false, true);
        // A negative offset counts back from the right edge: -3 gives outer.right - 3, and 30
        // gives outer.left + 30.
        const int32_t h = c.green_h >= 0 ? outer.left + c.green_h : outer.right + c.green_h;
        EXPECT_EQ(At((outer.top + outer.bottom) / 2, h), kGreen);
        EXPECT_EQ(Count(Pixels(Cell(lm, 0, 0)), kFore) > 0, c.text);
        EXPECT_GT(Count(Pixels(Cell(lm, 1, 0)), kFore), 0) << "a cell without an icon shows its text";
        const XiPoint p = CellPoint(lm, 0, 0);
        // A click on a cell filled by its icon must not bring the focus there, since such a cell
        // shows no text to edit; with the icon at one end the cell takes the focus as usual.
        Click(lm, p.vertical, p.horizontal);
        EXPECT_EQ(owner.Sent(kLmEvFocusCell) > 0, c.focus);
        lm_delete(lm);
        Forget(lm);
        EXPECT_EQ(icon.holds, 0) << "the list let its icon go";
    }
}

} // namespace
} // namespace xi_list_test
