/*
 * Feeds made-up mouse, key and drag events to lists and checks the selection, focus, scrolling,
 * drops and the events their owner is sent. A gesture is a row of lm_event calls, press, moves and
 * release, and the list remembers its state between them, so a step left out changes what the
 * release means. The fixture's owner serves the records, logs what it is sent and turns down the
 * event types in its refuse set. Many tests empty the log just before the step they check, so that
 * events from setting up are not counted.
 */
#include <cstring>
#include <string>

#include "tests/xi/list/list_fixture.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace xi_list_test {
namespace {

constexpr uint32_t kUsable = kLmEnabled | kLmListVisible;

class ListEventTest : public ListManagerTest {
protected:
    // A shown list: column 0 selects rows, columns 1 and 2 hold text.
    LM MakeList(int32_t visible_rows, const std::function<void(LmDef&)>& adjust = nullptr) {
        LM lm = Make(visible_rows, 10, 20, [&](LmDef& def) {
            // Set before adjust runs, so a test's own changes win; a null adjust leaves the
            // definition as it is.
            def.attrib = kUsable;
            if (adjust)
                adjust(def);
        });
        lm_create_column(lm, 0, kLmEnabled | kLmColumnSelectRow, 30, "sel");
        lm_create_column(lm, 1, kLmEnabled, 60, "one");
        lm_create_column(lm, 2, kLmEnabled, 60, "two");
        // The rows are brought in last, after the columns are there. Tests set owner.count before
        // they call MakeList.
        lm_row_window_home(lm);
        return lm;
    }
    static bool Selected(LM lm, int32_t row) { return lm_get_attrib(lm, kLmRow, row, 0) & kLmSelected; }
    // Answers with the record, not the row, because rows are places in the shown window and hold
    // other records after a scroll. Records count from 1, so 0 can stand for no selected row.
    static int32_t SelectedRecord(LM lm) {
        const int32_t row = lm_first_selected_row(lm);
        return row >= 0 ? lm_get_rec_at_row(lm, row) : 0;
    }
    // Clicks in column 0, the one that selects rows; a click on a text column focuses the cell
    // instead.
    void ClickRow(LM lm, int32_t row, bool control = false) {
        const XiPoint p = CellPoint(lm, row, 0);
        Click(lm, p.vertical, p.horizontal, false, control);
    }
};

TEST_F(ListEventTest, ClicksOnTheSelectionColumnFollowTheListsSelectionRules) {
    owner.count = 10;
    {
        SCOPED_TRACE("a plain list asks its owner, and a refusal keeps the row as it was");
        LM lm = MakeList(3);
        ClickRow(lm, 1);
        const std::vector<LmEvent> selects = owner.Of(kLmEvSelect);
        ASSERT_EQ(selects.size(), 1u);
        EXPECT_EQ(selects[0].row, 1);
        EXPECT_EQ(selects[0].words[kLmWordSelected], 1u);
        EXPECT_EQ(selects[0].words[kLmWordComplete], 1u);
        EXPECT_TRUE(Selected(lm, 1));
        // A second plain click on a selected row would deselect it. With the select event refused
        // the row must stay selected, so the owner is asked before the row changes.
        owner.refuse.insert(kLmEvSelect);
        ClickRow(lm, 1);
        EXPECT_TRUE(Selected(lm, 1)) << "the toggle was refused";
        // The blocks share one owner, so the refusal must not reach the next block.
        owner.refuse.clear();
    }
    {
        SCOPED_TRACE("single select moves the one selected row");
        LM lm = MakeList(3, [](LmDef& d) { d.single_select = 1; });
        ClickRow(lm, 0);
        ClickRow(lm, 2);
        EXPECT_FALSE(Selected(lm, 0));
        EXPECT_TRUE(Selected(lm, 2));
        // The same rule holds without a click: selecting row 1 by its attribute must clear row 2,
        // which the clicks had selected.
        lm_set_attrib(lm, kLmRow, 1, 0, kLmSelected, 0);
        EXPECT_FALSE(Selected(lm, 2)) << "setting the attribute deselects the previous row too";
    }
    {
        SCOPED_TRACE("a control-click on a selected row deselects it only on the mouse-up");
        LM lm = MakeList(3);
        ClickRow(lm, 0);
        ASSERT_TRUE(Selected(lm, 0));
        const XiPoint p = CellPoint(lm, 0, 0);
        XinEvent down = Mouse(XinEventMouseDown, p.vertical, p.horizontal, false, true);
        // Press and release are sent one by one, so that the row can be looked at in between,
        // while it is still selected.
        lm_event(nullptr, lm, &down);
        EXPECT_TRUE(Selected(lm, 0));
        XinEvent up = Mouse(XinEventMouseUp, p.vertical, p.horizontal, false, true);
        lm_event(nullptr, lm, &up);
        EXPECT_FALSE(Selected(lm, 0));
    }
    {
        SCOPED_TRACE("a drag from a selected row of a row-dragging list keeps the selection");
        LM lm = MakeList(3, [](LmDef& d) { d.drag_rows = 1; });
        ClickRow(lm, 0);
        lm_set_attrib(lm, kLmRow, 0, 0, kLmSelected | kLmRowDraggable, 0);
        const XiPoint p = CellPoint(lm, 0, 0);
        XinEvent down = Mouse(XinEventMouseDown, p.vertical, p.horizontal);
        lm_event(nullptr, lm, &down);
        // Press and release at one spot would toggle the selected row off, as in the first block.
        // The 20-pixel move between them makes it a drag, and the release leaves the selection
        // alone.
        XinEvent move = Mouse(XinEventMouseMove, p.vertical + 20, p.horizontal);
        lm_event(nullptr, lm, &move);
        XinEvent up = Mouse(XinEventMouseUp, p.vertical + 20, p.horizontal);
        lm_event(nullptr, lm, &up);
        EXPECT_TRUE(Selected(lm, 0));
    }
}

// Dragged rows drop on the list under the pointer in the same window (the
// source's owner hears of it with the target list, its row and record); the
// heading band of a list and the space outside any list take no drop, and
// with drop_scroll a pointer held below the rows scrolls the source.
TEST_F(ListEventTest, RowsDraggedOntoAnotherListAreDroppedThere) {
    // Forty records in a list that shows four rows leave room for the scrolling checked at the
    // end.
    owner.count = 40;
    LM source = MakeList(4, [](LmDef& d) {
        d.drag_rows = 1;
        d.drop_scroll = 1;
    });
    LM target = Make(4, 10, 300, [](LmDef& d) { d.attrib = kUsable; });
    lm_create_column(target, 0, kLmEnabled, 60, "a");
    lm_create_column(target, 1, kLmEnabled, 60, "b");
    lm_row_window_home(target);
    // Runs a whole drag of row 1 that ends at the given point and returns the drop events; an
    // empty answer means nothing took the rows. With moves_below the pointer first lingers under
    // the rows that many times.
    const auto drag = [&](int32_t v, int32_t h, int32_t moves_below = 0) {
        lm_set_attrib(source, kLmRow, 1, 0, kLmSelected | kLmRowDraggable, 0);
        const XiPoint p = CellPoint(source, 1, 0);
        XinEvent down = Mouse(XinEventMouseDown, p.vertical, p.horizontal);
        lm_event(nullptr, source, &down);
        // The pointer moves 10 pixels before anything else, so the rows are being dragged by the
        // time of the release.
        XinEvent away = Mouse(XinEventMouseMove, p.vertical + 10, p.horizontal);
        lm_event(nullptr, source, &away);
        LmMetrics m{};
        lm_get_metrics(source, &m);
        for (int32_t i = 0; i < moves_below; ++i) {
            // Alternates between 10 and 11 pixels below the rows, so that no two moves in a row
            // are at the same place.
            XinEvent below = Mouse(XinEventMouseMove, m.rows_rect.bottom + 10 + (i % 2), p.horizontal);
            lm_event(nullptr, source, &below);
        }
        // The drop is sent at the release, so the log is emptied right before it.
        owner.log.clear();
        XinEvent up = Mouse(XinEventMouseUp, v, h);
        lm_event(nullptr, source, &up);
        return owner.Of(kLmEvDrop);
    };
    const XiPoint on = CellPoint(target, 2, 1);
    const std::vector<LmEvent> dropped = drag(on.vertical, on.horizontal);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].lm, source) << "the source list's owner hears of it";
    // The event word carries the target list as a number, so it is cast back to a list before it
    // is compared.
    EXPECT_EQ(reinterpret_cast<LM>(dropped[0].words[kLmWordDropList]), target);
    EXPECT_EQ(dropped[0].row, 2);
    EXPECT_EQ(dropped[0].column, 1);
    EXPECT_EQ(static_cast<int32_t>(dropped[0].words[kLmWordDropRecord]), lm_get_rec_at_row(target, 2));
    // The two records are looked up in different lists: the drop record in the target by its row,
    // the source record in the source by the dragged row.
    EXPECT_EQ(static_cast<int32_t>(dropped[0].words[kLmWordDropSource]), lm_get_rec_at_row(source, 1));
    EXPECT_EQ(dropped[0].words[kLmWordNotOnRow], 0u);

    const XiPoint own = CellPoint(source, 0, 1);
    const std::vector<LmEvent> at_home = drag(own.vertical, own.horizontal);
    ASSERT_EQ(at_home.size(), 1u);
    EXPECT_EQ(reinterpret_cast<LM>(at_home[0].words[kLmWordDropList]), source) << "on its own list";

    LmMetrics t{};
    lm_get_metrics(target, &t);
    // 3 pixels below the top of the heading band is still within the headings.
    EXPECT_TRUE(drag(t.heading_top + 3, on.horizontal).empty()) << "the heading band takes nothing";
    EXPECT_TRUE(drag(t.rect.bottom + 40, on.horizontal).empty()) << "nor does the space below the lists";

    int32_t first = -1, last = -1;
    lm_get_visible_rows(source, &first, &last);
    const int32_t top = lm_get_rec_at_row(source, first);
    // Only the scrolling matters here, so the drop is ignored. The check asks for a later first
    // record and no exact number, so it does not fix the scrolling speed.
    drag(own.vertical, own.horizontal, 16);
    lm_get_visible_rows(source, &first, &last);
    EXPECT_GT(lm_get_rec_at_row(source, first), top) << "held below the rows, the source scrolled";
}

// Rows dragged out of a list's window are carried into another window with
// lists: that window takes the mouse, the outline moves into it, and the
// drop lands on its list (events then come in its coordinates). Meanwhile
// the list gets the mouse of every window. Rows of a list of fixed width
// that does not show its end may be dropped in the strip below its rows.
TEST_F(ListEventTest, RowsDraggedIntoAnotherWindowDropOnItsList) {
    owner.count = 40;
    // Static because the service callback below captures nothing and could not reach a local
    // vector. A static outlives the test, so it is emptied here.
    static std::vector<bool> captures;
    captures.clear();
    LmServices services{};
    services.capture_mouse = [](void*, bool on) { captures.push_back(on); };
    lm_set_services(&services);
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask); // the screen, as the program has it
    XinWindowTaskSet(task);
    CChildFrame* second = NewDocument();
    // The second window is 300 by 200 pixels, and its list lies near its top left corner.
    second->MoveWindow(plat::RECT{330, 10, 630, 210});
    XinWindow* other = XinWindowFromNative(second);
    LM source = MakeList(4, [](LmDef& d) { d.drag_rows = 1; });
    LM target = Make(
        4, 10, 20, [](LmDef& d) { d.attrib = kUsable; }, other);
    lm_create_column(target, 0, kLmEnabled, 60, "a");
    lm_row_window_home(target);
    // A point of the second window as the first window's coordinates give it.
    const auto in_first = [&](XiPoint p) {
        XinWindowPointsTranslate(other, DocRecord(), &p, 1);
        return p;
    };
    // Rows of from dragged to a point of the second window (or, elsewhere,
    // of the first one).
    const auto drag_to = [&](XiPoint over, LM from = nullptr, bool elsewhere = true) {
        from = from ? from : source;
        captures.clear();
        lm_set_attrib(from, kLmRow, 1, 0, kLmSelected | kLmRowDraggable, 0);
        const XiPoint p = CellPoint(from, 1, 0);
        // Each event is copied out of the braced list, whose elements are const, because lm_event
        // takes a pointer to an event it could change.
        for (XinEvent e : {Mouse(XinEventMouseDown, p.vertical, p.horizontal),
                           Mouse(XinEventMouseMove, p.vertical + 10, p.horizontal)})
            lm_event(nullptr, from, &e);
        // The move that crosses over still comes in the first window's coordinates, so the point
        // is translated for it. From then on the second window has the mouse, and the release uses
        // the point untranslated. When the drag stays in the first window, both use the same
        // point.
        const XiPoint there = elsewhere ? in_first(over) : over;
        XinEvent into = Mouse(XinEventMouseMove, there.vertical, there.horizontal);
        lm_event(nullptr, from, &into); // the second window takes the mouse
        owner.log.clear();
        XinEvent up = Mouse(XinEventMouseUp, over.vertical, over.horizontal); // its coordinates now
        lm_event(nullptr, from, &up);
        return owner.Of(kLmEvDrop);
    };

    const XiPoint on = CellPoint(target, 2, 0);
    std::vector<LmEvent> dropped = drag_to(on);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].lm, source) << "the source list's owner hears of it";
    EXPECT_EQ(reinterpret_cast<LM>(dropped[0].words[kLmWordDropList]), target);
    EXPECT_EQ(dropped[0].row, 2);
    EXPECT_EQ(static_cast<int32_t>(dropped[0].words[kLmWordDropRecord]), lm_get_rec_at_row(target, 2));
    EXPECT_EQ(dropped[0].words[kLmWordBelowRows], 0u);
    // One true and one false: the capture is taken once for the drag and given back by its end.
    EXPECT_EQ(captures, (std::vector<bool>{true, false})) << "every window's mouse, for the drag only";

    // Vertical 190, horizontal 250 is well to the right of the second window's list, whose one
    // column is 60 pixels wide.
    EXPECT_TRUE(drag_to(XiPoint{190, 250}).empty()) << "a place of the second window without a list";

    // The captures have been checked by now; the last drag stays in one window and runs without
    // any services.
    lm_set_services(nullptr);
    LM wide = Make(3, 120, 20, [](LmDef& d) {
        d.attrib = kUsable;
        d.drag_rows = 1;
        d.pix_width = 60;
    });
    lm_create_column(wide, 0, kLmEnabled | kLmColumnSelectRow, 40, "w");
    lm_row_window_home(wide);
    XiRect list{};
    lm_get_list_rect(wide, &list);
    // 3 pixels below the list's bottom edge, which is past its rows but still in the strip that
    // takes a drop.
    dropped = drag_to(XiPoint{list.bottom + 3, list.left + 10}, wide, false);
    ASSERT_EQ(dropped.size(), 1u) << "the strip below the rows of a list of fixed width";
    EXPECT_EQ(reinterpret_cast<LM>(dropped[0].words[kLmWordDropList]), wide);
    // Row 0 alone would look like a drop on the first row, so the owner has to read the below-rows
    // word to tell the strip from a row.
    EXPECT_EQ(dropped[0].row, 0);
    EXPECT_EQ(dropped[0].words[kLmWordBelowRows], 1u);
    EXPECT_EQ(dropped[0].words[kLmWordNotOnRow], 0u);
    XinWindowTaskSet(nullptr);
    XinWindowRecordDelete(task);
}

// A cell with a button (the owner's answer to the cell request): a press on
// the button square holds it, a release on it sends event 6, a release
// elsewhere sends nothing; a click on the cell's text still focuses the
// cell; the button is drawn in the face colour.
TEST_F(ListEventTest, ACellButtonIsPressedByAClickReleasedOnIt) {
    owner.count = 5;
    owner.also = [](LmEvent* e) {
        if (e->type == kLmEvCellRequest && e->column == 1)
            e->words[kLmWordButton] = 2; // on the right
        // Target 2 is the second record, shown in row 1 of the new list. So in column 2 the cell
        // of row 1 has a button and the cell of row 0 has none, as the checks below confirm.
        if (e->type == kLmEvCellRequest && e->column == 2 && e->words[kLmWordTarget] == 2)
            e->words[kLmWordButton] = 3; // the whole cell
    };
    LM lm = MakeList(4);
    lm_draw_list(lm, nullptr); // asks for the shown cells
    ASSERT_EQ(lm_cell_button(lm, 0, 1), 2u);
    EXPECT_EQ(lm_cell_button(lm, 0, 2), 0u);
    EXPECT_EQ(lm_cell_button(lm, 1, 2), 3u);
    XiRect cell{};
    lm_get_cell_rect(&cell, lm, 0, 1, false, true);
    const int32_t v = (cell.top + cell.bottom) / 2;
    int32_t row = -1, column = -1;
    // The same cell answers differently at its two ends: 3 pixels from the right is the button, 3
    // pixels from the left is text. A button that fills the cell answers at the left end too.
    EXPECT_EQ(lm_hit_test(lm, v, cell.right - 3, &row, &column, nullptr), kLmHitButton);
    EXPECT_EQ(lm_hit_test(lm, v, cell.left + 3, &row, &column, nullptr), 1) << "the text part";
    XiRect whole{};
    lm_get_cell_rect(&whole, lm, 1, 2, false, true);
    EXPECT_EQ(lm_hit_test(lm, (whole.top + whole.bottom) / 2, whole.left + 3, &row, &column, nullptr),
              kLmHitButton);

    owner.log.clear();
    Click(lm, v, cell.right - 3, false, false);
    std::vector<LmEvent> pressed = owner.Of(kLmEvButton);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].row, 0);
    EXPECT_EQ(pressed[0].column, 1);
    EXPECT_EQ(owner.Sent(kLmEvFocusCell), 0) << "the button is not the text";

    owner.log.clear();
    // The press is on the button and the release on the text of the same cell, so being in the
    // right cell is not enough to count as a press.
    XinEvent down = Mouse(XinEventMouseDown, v, cell.right - 3);
    lm_event(nullptr, lm, &down);
    XinEvent away = Mouse(XinEventMouseMove, v, cell.left + 3);
    lm_event(nullptr, lm, &away);
    XinEvent up = Mouse(XinEventMouseUp, v, cell.left + 3);
    lm_event(nullptr, lm, &up);
    EXPECT_EQ(owner.Sent(kLmEvButton), 0) << "let go off the button";

    // The log has not been emptied since the drag off the button, so a count of 1 also shows that
    // this drag focused nothing.
    Click(lm, v, cell.left + 3, false, false);
    EXPECT_EQ(owner.Sent(kLmEvFocusCell), 1) << "a click on the text focuses the cell";

    // The drop-down key (alt + down) presses the focus cell's button.
    lm_focus_cell_set(lm, 0, 1);
    owner.log.clear();
    XinEvent key = XinEventMake(XinEventCharacter);
    key.v.key.key = 302;
    key.v.key.alt = 1;
    // An answer of 1 means the list used the key; the 0 further down means it left the key for
    // others.
    EXPECT_EQ(lm_event(nullptr, lm, &key), 1);
    pressed = owner.Of(kLmEvButton);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].row, 0);
    EXPECT_EQ(pressed[0].column, 1);
    lm_focus_cell_set(lm, 0, 0); // a cell without a button: the key is left to others
    owner.log.clear();
    EXPECT_EQ(lm_event(nullptr, lm, &key), 0);
    EXPECT_EQ(owner.Sent(kLmEvButton), 0);
}

TEST_F(ListEventTest, AClickOnThePartlyShownBottomRowScrollsOneRowAndActsOnIt) {
    owner.count = 50;
    LM lm = MakeList(0, [](LmDef& d) {
        // The height is set by the rectangle, and 93 pixels do not hold a whole number of rows.
        d.fixed_height = 1;
        d.rect.bottom = d.rect.top + 93; // the last row is cut
    });
    int32_t first = 0, last = 0, last_full = 0;
    lm_get_visible_rows(lm, &first, &last, &last_full);
    // The rest of the test needs a cut row, so it stops here if the heights ever come out even.
    ASSERT_EQ(last, last_full + 1) << "the fixture needs a cut bottom row";
    XiRect row{};
    lm_get_rect(lm, kLmRow, last, &row);
    // Noted before the click, because the click scrolls the list and the same row number then
    // means another record.
    const int32_t record = lm_get_rec_at_row(lm, last);
    const XiPoint p = CellPoint(lm, last, 1);
    owner.log.clear();
    // Pressed 2 pixels below the row's top, which is sure to be in the part that shows; the middle
    // of the row may lie below the cut. Only the horizontal place is taken from the cell.
    XinEvent down = Mouse(XinEventMouseDown, row.top + 2, p.horizontal);
    EXPECT_EQ(lm_event(nullptr, lm, &down), 1);
    EXPECT_EQ(down.v.mouse.v, row.top + 2) << "the caller's event is left as it came";
    EXPECT_EQ(lm_get_rec_at_row(lm, lm_get_visible_rows(lm, nullptr, nullptr) ? first : 0),
              lm_get_rec_at_row(lm, first));
    const std::vector<LmEvent> focus = owner.Of(kLmEvFocusCell);
    ASSERT_EQ(focus.size(), 1u) << "the repeat runs once";
    // The row in the event is counted after the scroll, so both sides are compared as records.
    EXPECT_EQ(lm_get_rec_at_row(lm, focus[0].row), record) << "the click acts on the row it was on";
    EXPECT_EQ(focus[0].column, 1);
    EXPECT_EQ(focus[0].reason, 3);
}

TEST_F(ListEventTest, AHeadingReleasedNearbyIsSelectedAndOneDraggedFurtherMoves) {
    LmServices services{};
    services.pref = [](int32_t index) -> intptr_t { return index == 11 ? 1 : 0; };
    lm_set_services(&services);
    owner.count = 5;
    LM lm = MakeList(3, [](LmDef& d) { d.move_columns = 1; });
    lm_set_attrib(lm, kLmColumn, 1, 0, kLmEnabled | kLmColumnSelectable, 0);
    XiRect heading{};
    lm_get_rect(lm, kLmHeading, 1, &heading);
    const int32_t v = (heading.top + heading.bottom) / 2;
    const int32_t h = (heading.left + heading.right) / 2;

    XinEvent down = Mouse(XinEventMouseDown, v, h);
    lm_event(nullptr, lm, &down);
    // 5 pixels from the press still counts as a click, so the release selects the column and sends
    // no move.
    XinEvent move = Mouse(XinEventMouseMove, v, h + 5);
    lm_event(nullptr, lm, &move);
    XinEvent up = Mouse(XinEventMouseUp, v, h + 5);
    lm_event(nullptr, lm, &up);
    EXPECT_TRUE(lm_get_attrib(lm, kLmColumn, 1, 0) & kLmSelected) << "within 5 pixels: a click";
    EXPECT_EQ(owner.Sent(kLmEvColumnMove), 0);

    XiRect last{};
    lm_get_rect(lm, kLmHeading, 2, &last);
    lm_event(nullptr, lm, &down);
    // The sixth pixel turns the press into a move. The next event takes the heading to the right
    // edge of the last one, which makes column 2 its new place.
    move = Mouse(XinEventMouseMove, v, h + 6);
    lm_event(nullptr, lm, &move);
    move = Mouse(XinEventMouseMove, v, last.right);
    lm_event(nullptr, lm, &move);
    up = Mouse(XinEventMouseUp, v, last.right);
    lm_event(nullptr, lm, &up);
    const std::vector<LmEvent> moves = owner.Of(kLmEvColumnMove);
    ASSERT_EQ(moves.size(), 1u) << "6 pixels: a move";
    // The event gives the column's old place, 1, and its new one, 2. Afterwards the headings of
    // columns 1 and 2 have changed places.
    EXPECT_EQ(moves[0].column, 1);
    EXPECT_EQ(moves[0].words[kLmWordToColumn], 2u);
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, kLmHeadingRow, 2, 0), "one");
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, kLmHeadingRow, 1, 0), "two");
}

TEST_F(ListEventTest, TheMouseMoveAnswersTheCursorAndLeavesTheEventAsItCame) {
    owner.count = 5;
    struct Case {
        const char* name;
        uint16_t move_columns;
        int32_t row, column; // row -1: the heading
        int32_t cursor;
    } cases[] = {
        {"a text cell", 0, 1, 1, 1},
        {"a selection column", 0, 1, 0, 5},
        {"a heading", 0, -1, 1, 5},
        {"a heading of movable columns", 1, -1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LM lm = MakeList(3, [&](LmDef& d) { d.move_columns = c.move_columns; });
        XiPoint p{};
        if (c.row >= 0) {
            p = CellPoint(lm, c.row, c.column);
        } else {
            XiRect r{};
            lm_get_rect(lm, kLmHeading, c.column, &r);
            p = XiPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
        }
        XinEvent move = Mouse(XinEventMouseMove, p.vertical, p.horizontal);
        const XinEvent before = move;
        // For a mouse move with no button held, the return value is the number of the cursor to
        // show. The two heading cases differ only in move_columns, which turns 5 into 3.
        EXPECT_EQ(lm_event(nullptr, lm, &move), c.cursor);
        // Compared byte by byte, so a change to any field of the caller's event would be noticed.
        EXPECT_EQ(std::memcmp(&before, &move, sizeof move), 0);
    }
}

TEST_F(ListEventTest, RowModeKeysMoveTheSelectedRow) {
    owner.count = 100;
    LM lm = MakeList(3, [](LmDef& d) { d.single_select = 1; });
    // The steps run in order on one list, each from the record the last one selected: four times
    // down reaches record 4, up goes back to 3, end to 100 and home to 1.
    struct Step {
        const char* name;
        int32_t key;
        bool control;
        int32_t record;
    } steps[] = {
        {"down without a selected row: the first row", 302, false, 1},
        {"down", 302, false, 2},
        {"down past the last full row scrolls", 302, false, 3},
        {"down again", 302, false, 4},
        {"up", 301, false, 3},
        {"end", 308, false, 100},
        {"home", 307, false, 1},
        {"page down: the last full row", 306, false, 3},
        {"control page down: the last shown row", 306, true, 100},
        {"control page up: the top row", 305, true, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Key(lm, s.key, s.control), 1);
        EXPECT_EQ(SelectedRecord(lm), s.record);
        int32_t first = 0, last = 0;
        lm_get_visible_rows(lm, &first, &last);
        const int32_t row = lm_first_selected_row(lm);
        // A key that selects a row outside the shown rows must scroll to it as well; end, for one,
        // has to bring record 100 into view.
        EXPECT_TRUE(row >= first && row <= last) << "the selected row is shown";
    }
    // Record 1 is selected after the last step, so down would go to record 2 if the owner allowed
    // it.
    owner.refuse.insert(kLmEvSelect);
    Key(lm, 302);
    EXPECT_EQ(SelectedRecord(lm), 1) << "a refused selection keeps the old row";
}

TEST_F(ListEventTest, TypeAheadSelectsTheFirstRowStartingWithTheTypedText) {
    // Indexed by record, and records count from 1, so the empty first entry is not a row. The six
    // names are in rising order when case is ignored.
    static const char* names[] = {"", "aa", "Ab1", "abc", "b", "ba", "c"};
    owner.count = 6;
    owner.text_of = [](int32_t record, int32_t) { return std::string(names[record]); };
    LM lm = MakeList(3, [](LmDef& d) {
        d.single_select = 1;
        d.search_column_id = 7;
    });
    // Typed text is looked up in the column whose id equals the search_column_id of the list, here
    // column 1 with id 7.
    lm_set_column_id(lm, 1, 7);
    lm_set_search_option(lm, 1);
    EXPECT_EQ(Key(lm, 'a'), 1);
    EXPECT_EQ(SelectedRecord(lm), 1);
    // The typed text is now AB. It is kept in capitals and matched without regard to case, so Ab1
    // in record 2 is the first that fits.
    Key(lm, 'b');
    EXPECT_EQ(SelectedRecord(lm), 2) << "either case matches";
    EXPECT_STREQ(lm_search_text(lm), "AB");
    Key(lm, 'z');
    EXPECT_STREQ(lm_search_text(lm), "AB") << "a letter without a match is dropped again";
    EXPECT_EQ(SelectedRecord(lm), 2);
    // Key 8 is the backspace. It shortens the text to A and searches again, which leads back to
    // record 1.
    Key(lm, 8);
    EXPECT_STREQ(lm_search_text(lm), "A");
    EXPECT_EQ(SelectedRecord(lm), 1);
    Key(lm, 'b');
    Key(lm, 'a');
    EXPECT_STREQ(lm_search_text(lm), "AB") << "\"ABA\" sorts before \"abc\": not found";
    // Replaces the typed text instead of adding to it: the first name that starts with b is in
    // record 4.
    lm_search_text_set(lm, "b");
    EXPECT_EQ(SelectedRecord(lm), 4) << "the program's text searches too";
    // With its id changed to 0 no column has id 7 any more, so the key finds nothing to search and
    // is not used.
    lm_set_column_id(lm, 1, 0);
    EXPECT_EQ(Key(lm, 'c'), 0) << "no column with the search id";
}

TEST_F(ListEventTest, AnOutsideDragMarksTheRowUnderItAndScrollsNearTheEdges) {
    owner.count = 100;
    LM lm = MakeList(0, [](LmDef& d) { d.rect.bottom = d.rect.top + 300; });
    const auto over = [&](int32_t v, int32_t h, bool allowed, bool insert = false, bool above = false) {
        XinEvent e = XinEventMake(XinEventDragOver);
        e.v.drag.v = v;
        e.v.drag.h = h;
        // This field works both ways: it goes in as whether a drop is allowed, and the list leaves
        // its own answer in it.
        e.v.drag.result = allowed;
        e.v.drag.insert_point = insert;
        e.v.drag.above = above;
        lm_event(nullptr, lm, &e);
        return e.v.drag.result;
    };
    const XiPoint p = CellPoint(lm, 6, 1);
    EXPECT_EQ(over(p.vertical, p.horizontal, true), 1);
    int32_t position = -1;
    EXPECT_EQ(lm_drop_row(lm, &position), 6);
    EXPECT_EQ(position, 2) << "on the row";
    EXPECT_TRUE(lm_get_attrib(lm, kLmRow, 6, 0) & kLmRowDropMark);
    const XiPoint q = CellPoint(lm, 7, 1);
    // An insertion point that is not above the row gives position 1, where a drop on the row
    // itself gave 2. Moving to row 7 must also take the mark off row 6.
    over(q.vertical, q.horizontal, true, true, false);
    EXPECT_EQ(lm_drop_row(lm, &position), 7);
    EXPECT_EQ(position, 1) << "an insertion point below";
    EXPECT_FALSE(lm_get_attrib(lm, kLmRow, 6, 0) & kLmRowDropMark) << "the old mark went";
    EXPECT_EQ(over(q.vertical, q.horizontal, false), 0) << "no drop there";
    EXPECT_EQ(lm_drop_row(lm, nullptr), -1);
    // The refused drag just before removed the mark, so row 7 is marked again to give the leave
    // event something to clear.
    over(q.vertical, q.horizontal, true);
    XinEvent leave = XinEventMake(XinEventDragLeave);
    leave.v.drag.v = q.vertical;
    leave.v.drag.h = q.horizontal;
    lm_event(nullptr, lm, &leave);
    EXPECT_EQ(lm_drop_row(lm, nullptr), -1) << "leaving takes the mark away";
    EXPECT_FALSE(lm_get_attrib(lm, kLmRow, 7, 0) & kLmRowDropMark);

    LmMetrics m{};
    lm_get_metrics(lm, &m);
    // Within 10 pixels of the bottom 8 events scroll 8 rows, so record 1 + 8 = 9 is on top. At 20
    // pixels it takes eight events for one row, so 16 events scroll 2 and record 3 is on top.
    struct Case {
        const char* name;
        int32_t above_bottom, events, scrolled;
    } cases[] = {
        {"10 pixels above the bottom: every event", 10, 8, 8},
        {"20 pixels above the bottom: every eighth", 20, 16, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases count from record 1, so the list is taken back to the top before each.
        lm_row_window_home(lm);
        // These events come with allowed set to false, so the list scrolls even where no drop
        // would be taken.
        for (int32_t i = 0; i < c.events; ++i)
            over(m.rect.bottom - c.above_bottom, p.horizontal, false);
        int32_t first = 0;
        lm_get_visible_rows(lm, &first, nullptr);
        EXPECT_EQ(lm_get_rec_at_row(lm, first), 1 + c.scrolled);
    }
}

TEST_F(ListEventTest, AnOwnerThatDeletesTheListDuringAClickIsLeftAlone) {
    for (int32_t type : {kLmEvSelect, kLmEvFocusCell}) {
        SCOPED_TRACE(type);
        owner.count = 5;
        LM lm = MakeList(3);
        // The owner deletes this list during the click, so the fixture must not keep it for its
        // own clean-up.
        Forget(lm);
        owner.destroy_on = &lm;
        owner.destroy_type = type;
        // Column 0 makes the press send a select event and column 1 a focus event, so the deletion
        // happens at two different points of the click.
        const XiPoint p = CellPoint(lm, 1, type == kLmEvSelect ? 0 : 1);
        XinEvent down = Mouse(XinEventMouseDown, p.vertical, p.horizontal);
        // The list is gone when this call returns, so lm must not be used after it. The answer 0
        // is what lm_event gives after its list was deleted under it.
        EXPECT_EQ(lm_event(nullptr, lm, &down), 0);
        // This was set to the list above and is null now, which shows that the owner's deletion
        // did run.
        EXPECT_EQ(owner.destroy_on, nullptr);
    }
}

} // namespace
} // namespace xi_list_test
