#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/xi/lib/record_owner.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/base/tree_memory.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/list_calls.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_record.h"
#include "xi/text/text_editor.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/tips_mdi.h"

namespace xi_test {
namespace {

class ListTest : public XiLibTest {
protected:
    // An interface in pixels with a list (cid 10) of columns by sort key,
    // rows records 100, 101, ...
    XiObj* MakeList(std::initializer_list<uint16_t> sort_keys, int32_t rows, uint16_t follow_window = 0) {
        XiRect rect{0, 0, 400, 300};
        XiObjDef* def = xi_create_itf_def(1, LoggingCallback, &rect, nullptr, 0);
        static_cast<XiItfDef*>(def->type_def)->pixel_units = 1;
        XiObjDef* list = xi_add_list_def(def, 10, 40, 10, 100, 65, 0, 0, 0, 0, 0, 10);
        static_cast<XiListDef*>(list->type_def)->follow_window = follow_window;
        int32_t cid = 20;
        for (uint16_t key : sort_keys) {
            char heading[8];
            std::snprintf(heading, sizeof heading, "k%d", key);
            xi_add_column_def(list, cid++, 65, key, 5, 20, heading);
        }
        XiObj* itf = Make(def);
        XiObj* l = xi_get_obj(itf, 10);
        for (int32_t r = 0; r < rows; ++r)
            xi_insert_row(l, 100 + r, 0);
        return itf;
    }
    // The definition of an interface 400 x 300 in pixels with a visible,
    // enabled list (cid 10) of the given height; the list's part in *list.
    static XiObjDef* PixelItfWithList(uint16_t height, XiListDef** list) {
        XiRect rect{0, 0, 400, 300};
        XiObjDef* def = xi_create_itf_def(1, LoggingCallback, &rect, nullptr, 0);
        static_cast<XiItfDef*>(def->type_def)->pixel_units = 1;
        XiObjDef* ld =
            xi_add_list_def(def, 10, 40, 10, height, kXiAttrVisible | kXiAttrEnabled, 0, 0, 0, 0, 0, 10);
        *list = static_cast<XiListDef*>(ld->type_def);
        return def;
    }
    // A list of one column that asks for a vertical scroll bar; resize: its
    // columns can be resized.
    XiObj* MakeBarList(bool resize) {
        XiListDef* ld = nullptr;
        XiObjDef* def = PixelItfWithList(120, &ld);
        ld->v_scroll_bar = 1;
        ld->resize_columns = resize ? 1 : 0;
        xi_add_column_def(def->children[0], 20, kXiAttrVisible | kXiAttrEnabled, 1, 8, 20, "text");
        return Make(def);
    }
    // A list 200 pixels wide of the given number of columns, each 12
    // characters wide: wider than the list.
    XiObj* MakeWideList(int32_t columns, int16_t fixed = 0, uint32_t bar_id = 0) {
        XiListDef* ld = nullptr;
        XiObjDef* def = PixelItfWithList(100, &ld);
        ld->width = 200;
        ld->fixed_columns = fixed;
        ld->hscroll_bar_id = bar_id;
        for (int32_t c = 0; c < columns; ++c)
            xi_add_column_def(def->children[0], 20 + c, kXiAttrVisible | kXiAttrEnabled,
                              static_cast<uint16_t>(c + 1), 12, 20, "c");
        return Make(def);
    }
};

// An owner of records 1 to 3 that answers the list's requests through the
// interface's callback, as a program does: rows, cell texts (record 3 with a
// text longer than the list's buffer, in a buffer of its own), positions in
// percent and the order of two records; given-back records are logged.
struct RecordOwner {
    static std::vector<int32_t>& Released() {
        static std::vector<int32_t> released;
        return released;
    }
    static void React(XiObj*, XiEvent* e) {
        ServeRecords(e, 3);
        switch (e->type) {
        case 19: // first, or the record equal to a target: with its attributes and colour
            e->v.record.third = 1;
            e->v.record.color = 0x0000FF;
            break;
        case 24: {
            if (e->v.cell.first != 3)
                break;
            // Record 3's text is longer than the list's buffer: it comes in a buffer of its own.
            auto& cell = e->v.cell;
            const std::string text(2000, 'x');
            cell.text = static_cast<char*>(XinMemoryAlloc(static_cast<uint32_t>(text.size() + 1)));
            cell.size = static_cast<uint16_t>(text.size() + 1);
            std::memcpy(cell.text, text.c_str(), text.size() + 1);
            break;
        }
        case 34:
            Released().push_back(e->v.list.record);
            break;
        default:
            break;
        }
    }
};

TEST_F(ListTest, TheOwnersAnswersReachTheListManager) {
    RecordOwner::Released().clear();
    Reaction() = RecordOwner::React;
    XiObj* itf = MakeList({1, 2}, 0);
    XiObj* list = xi_get_obj(itf, 10);
    LM lm = XiListLm(list);
    lm_row_window_home(lm);
    ASSERT_EQ(xi_get_list_info(list), 3) << "every record of the owner became a row";
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(xi_get_rec_at_row(list, row), row + 1);
    EXPECT_EQ(lm_get_attrib(lm, kLmRow, 0, 0), 1u);
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 1, 1, 0), "r2c1");
    EXPECT_EQ(std::string(lm_get_text(lm, nullptr, 0, 2, 0, 0)), std::string(kLmCellRequestSize - 1, 'x'))
        << "a longer answer is cut to the list's buffer (and its own buffer freed)";
    LmVScrollState bar{};
    ASSERT_TRUE(lm_vscroll_state(lm, &bar));
    EXPECT_EQ(bar.start, 0);
    EXPECT_EQ(bar.end, 100) << "the owner's position of the last row";

    LmScrollRequest to_record{};
    to_record.lm = lm;
    to_record.lines = 1003;
    to_record.record_given = 1;
    to_record.flag = 1; // shown at the top
    to_record.record = 2;
    ASSERT_EQ(lm_scroll(&to_record), 1);
    EXPECT_EQ(xi_get_list_info(list), 3) << "found among the rows by the owner's order, not added again";
    EXPECT_EQ(xi_get_row_of_rec(list, 2), 1);
    lm_row_window_clear(lm);
    std::vector<int32_t> released = RecordOwner::Released();
    std::sort(released.begin(), released.end());
    released.erase(std::unique(released.begin(), released.end()), released.end());
    EXPECT_EQ(released, (std::vector<int32_t>{1, 2, 3}));
    Reaction() = nullptr;
}

TEST_F(ListTest, AColumnMovesWithItsHeadingAndTheListResizesByRows) {
    XiObj* itf = MakeList({1, 2, 3}, 0);
    XiObj* list = xi_get_obj(itf, 10);
    LM lm = XiListLm(list);
    XiObj* first = list->children[0];
    xi_move_column(first, 2, 1);
    std::vector<int32_t> cids, indexes;
    for (int16_t i = 0; i < list->nbr_children; ++i) {
        cids.push_back(list->children[i]->cid);
        indexes.push_back(list->children[i]->column);
    }
    EXPECT_EQ(cids, (std::vector<int32_t>{21, 22, 20}));
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, kLmHeadingRow, 2, 0), "k1") << "the heading went with it";
    xi_move_column(first, 99, 0);
    EXPECT_EQ(first->column, 2) << "a position past the end is the last";
    XiRect moved{}, leftmost{};
    xi_column_get_rect(first, &moved);
    xi_column_get_rect(list->children[0], &leftmost);
    EXPECT_GT(moved.left, leftmost.right) << "it stands right of the others now";

    LmMetrics before{};
    lm_get_metrics(lm, &before);
    xi_set_list_size(list, 3, 0);
    LmMetrics after{};
    lm_get_metrics(lm, &after);
    EXPECT_EQ(after.visible_rows, 3);
    XiObjDef* copy = xi_copy_def(list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->nbr_children, 3) << "the copy holds the columns";
    xi_copy_def_free(copy);

    XiObj* text = nullptr; // not a list: refused
    xi_set_list_size(text, 3, 0);
    xi_move_column(list, 0, 0);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrListSize, kXiErrMoveColumn}));
}

TEST_F(ListTest, ColumnsStandByTheirSortKeys) {
    XiObj* itf = MakeList({1, 3, 7, 5}, 0);
    XiObj* list = xi_get_obj(itf, 10);
    ASSERT_EQ(list->nbr_children, 4);
    const int32_t want[] = {20, 21, 23, 22}; // the key 5 column (cid 23) lands at index 2
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->children[i]->cid, want[i]);
        EXPECT_EQ(list->children[i]->column, i);
    }
    EXPECT_STREQ(lm_get_text(XiListLm(list), nullptr, 0, kLmHeadingRow, 2, 0), "k5");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ListTest, TheSeventhCellObjectReusesTheFirstRingSlot) {
    XiObj* itf = MakeList({1}, 3);
    XiObj* list = xi_get_obj(itf, 10);
    auto* l = static_cast<XiListData*>(list->data);
    std::vector<XiObj*> cells{l->focus_cell}; // the first cell object is the ring's first
    for (int i = 0; i < 6; ++i)
        cells.push_back(XiListCell(list, i % 3, 0));
    EXPECT_EQ(cells[6], &l->cell_ring[0]);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(cells[i], &l->cell_ring[i]);
    EXPECT_EQ(XiCellRow(cells[6]), 2);
}

TEST_F(ListTest, AListThatFollowsItsWindowReachesItsBottom) {
    XiObj* itf = MakeList({1}, 0, 1);
    XiRect client{}, r{};
    XinWindowClientRectGet(XiItfDataOf(itf)->window, &client);
    xi_get_rect(xi_get_obj(itf, 10), &r);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.bottom, client.bottom) << "a 400-pixel client gives 360 from 40";

    // The window grows: at its size event the list reaches the new bottom.
    XinWindow* w = XiItfDataOf(itf)->window;
    XiRect outer{};
    XinWindowRectGet(w, &outer);
    outer.bottom += 60;
    XinWindowRectSet(w, &outer);
    XinWindowClientRectGet(w, &client);
    ASSERT_GT(client.bottom, 400);
    XinEvent size = XinEventMake(XinEventResize);
    xi_event(w, &size);
    LmMetrics m{};
    lm_get_metrics(XiListLm(xi_get_obj(itf, 10)), &m);
    EXPECT_EQ(m.rect.bottom, client.bottom);
    xi_get_rect(xi_get_obj(itf, 10), &r);
    EXPECT_EQ(r.bottom, client.bottom) << "the list object follows too";
}

TEST_F(ListTest, MovingBetweenRowsOfAColumnSendsCellAndRowEvents) {
    XiObj* itf = MakeList({1, 2}, 8);
    XiObj* list = xi_get_obj(itf, 10);
    ASSERT_TRUE(xi_focus_set(XiListCell(list, 5, 0), 0));
    EXPECT_EQ(xi_get_focus(itf)->type, XIT_CELL);
    const size_t from = Events().size();
    ASSERT_TRUE(xi_focus_set(XiListCell(list, 6, 0), 3));
    std::vector<int32_t> seen;
    for (size_t i = from; i < Events().size(); ++i) {
        if (Events()[i].type >= kXiEventCellLeave && Events()[i].type <= kXiEventListEnter)
            seen.push_back(Events()[i].type);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{kXiEventCellLeave, kXiEventRowLeave, kXiEventRowEnter,
                                          kXiEventCellEnter}));
    XiObj* focus = xi_get_focus(itf);
    EXPECT_EQ(XiCellRow(focus), 6);
    int32_t row = -1, column = -1;
    lm_focus_cell_get(XiListLm(list), &row, &column);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(column, 0);
    // A column change in the same row: column events, no row events.
    const size_t again = Events().size();
    ASSERT_TRUE(xi_focus_set(XiListCell(list, 6, 1), 3));
    seen.clear();
    for (size_t i = again; i < Events().size(); ++i) {
        if (Events()[i].type >= kXiEventCellLeave && Events()[i].type <= kXiEventListEnter)
            seen.push_back(Events()[i].type);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{kXiEventCellLeave, kXiEventColumnLeave, kXiEventColumnEnter,
                                          kXiEventCellEnter}));
}

// A cell control hands the focus a copy of the cell record that it owns and
// that goes with it; the focus must keep pointing at the list's own cell.
TEST_F(ListTest, TheFocusOnACellOutlivesTheCallersCopyOfTheCell) {
    XiObj* itf = MakeList({1, 2}, 8);
    XiObj* list = xi_get_obj(itf, 10);
    auto held = std::make_unique<XiObj>(*XiListCell(list, 4, 1));
    ASSERT_TRUE(xi_focus_set(held.get(), 0));
    XiObj* focus = xi_get_focus(itf);
    ASSERT_NE(focus, held.get());
    held.reset();
    ASSERT_EQ(focus->type, XIT_CELL);
    EXPECT_EQ(XiCellRow(focus), 4);
    EXPECT_EQ(focus->column, 1);
    int32_t row = -1, column = -1;
    lm_focus_cell_get(XiListLm(list), &row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 1);
    // Moving on reads the old focus: it must still be there.
    ASSERT_TRUE(xi_focus_set(XiListCell(list, 5, 0), 0));
    EXPECT_EQ(XiCellRow(xi_get_focus(itf)), 5);
}

TEST_F(ListTest, ACellAskedForDuringAChangeIsKeptUntilItRuns) {
    XiObj* itf = MakeList({1}, 8);
    XiObj* list = xi_get_obj(itf, 10);
    ASSERT_TRUE(xi_focus_set(XiListCell(list, 1, 0), 0));
    static XiObj* s_list = nullptr;
    static int s_asked = 0;
    s_list = list;
    s_asked = 0;
    Reaction() = [](XiObj*, XiEvent* e) {
        if (e->type != kXiEventCellLeave || s_asked++)
            return;
        EXPECT_EQ(xi_focus_set(XiListCell(s_list, 7, 0), 0), 1); // queued
        for (int i = 0; i < 12; ++i)                             // the ring turns over twice meanwhile
            XiListCell(s_list, 0, 0);
    };
    ASSERT_TRUE(xi_focus_set(XiListCell(list, 3, 0), 0));
    Reaction() = nullptr;
    EXPECT_EQ(XiCellRow(xi_get_focus(itf)), 7);
}

TEST_F(ListTest, DeletingTheFocusRowMovesTheFocusToTheNextRow) {
    XiObj* itf = MakeList({1, 2}, 3);
    XiObj* list = xi_get_obj(itf, 10);
    auto row_of = [&](int32_t r) {
        XiObj row{};
        row.itf = itf;
        row.parent = list;
        row.type = XIT_ROW;
        row.extra = static_cast<uint32_t>(r);
        return row;
    };
    ASSERT_TRUE(xi_focus_set(XiListCell(list, 1, 1), 0));
    XiObj second = row_of(1);
    xi_delete_row(&second);
    EXPECT_EQ(xi_get_list_info(list), 2);
    XiObj* focus = xi_get_focus(itf);
    ASSERT_EQ(focus->type, XIT_CELL);
    EXPECT_EQ(XiCellRow(focus), 1) << "the next row, moved up into the deleted one's place";
    EXPECT_EQ(focus->column, 1);
    EXPECT_EQ(xi_get_rec_at_row(list, 1), 102);
    XiObj last = row_of(1);
    xi_delete_row(&last); // the last row: the focus goes to the row before
    EXPECT_EQ(XiCellRow(xi_get_focus(itf)), 0);
    XiObj only = row_of(0);
    xi_delete_row(&only);
    EXPECT_EQ(xi_get_focus(itf), itf) << "no row left";
    xi_delete_row(list);
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrDeleteRow});
}

// A row delete queued for later waits for the deferred events; then the
// row of the record goes with the focus moved off it, as when the program
// deletes it. A record no longer among the rows, or a list deleted in
// between, is left alone.
TEST_F(ListTest, AQueuedRowDeleteRunsWithTheDeferredEvents) {
    XiObj* itf = MakeList({1, 2}, 4); // records 100 to 103
    XiObj* list = xi_get_obj(itf, 10);
    auto queue = [&](XiObj* target, int32_t record) {
        XiEvent action{};
        action.type = kXiEventListRequest;
        action.obj = XiObjWord(target);
        action.v.list.record = record;
        xi_itf_queue_action(&action, itf);
    };
    ASSERT_TRUE(xi_focus_set(XiListCell(list, 1, 1), 0));
    queue(list, 101);
    queue(list, 999);
    EXPECT_EQ(XiDeferredEventCount(), 2);
    EXPECT_EQ(xi_get_list_info(list), 4) << "nothing happens before the flush";
    XiFlushDeferredEvents();
    EXPECT_EQ(xi_get_list_info(list), 3) << "only the record among the rows goes";
    EXPECT_EQ(xi_get_row_of_rec(list, 101), -1);
    EXPECT_EQ(xi_get_rec_at_row(list, 1), 102);
    XiObj* focus = xi_get_focus(itf);
    ASSERT_EQ(focus->type, XIT_CELL);
    EXPECT_EQ(XiCellRow(focus), 1) << "the focus went to the next row first";

    queue(list, 100);
    xi_delete(list);
    XiFlushDeferredEvents(); // the list is gone: its request finds nothing
    EXPECT_EQ(XiDeferredEventCount(), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ListTest, AListWithoutRowsLeavesTheFocusOnTheInterface) {
    XiObj* itf = MakeList({1}, 0);
    XiObj* list = xi_get_obj(itf, 10);
    xi_focus_set(list, 0);
    EXPECT_EQ(xi_get_focus(itf), itf);
    xi_insert_row(list, 100, 0);
    ASSERT_TRUE(xi_focus_set(list, 0));
    EXPECT_EQ(xi_get_focus(itf)->type, XIT_CELL);
    EXPECT_EQ(xi_get_focus(itf)->parent, list);
}

TEST_F(ListTest, TheListsScrollBarScrollsByLinesPagesAndThumb) {
    XiObj* itf = MakeList({1}, 3);
    XiObj* list = xi_get_obj(itf, 10);
    struct Row {
        const char* name;
        int32_t action, position;
        int32_t lines, percent;
    } rows[] = {{"line down", XinScrollLineDown, 0, 1, 0},
                {"page up", XinScrollPageUp, 0, 1001, 0},
                {"thumb at 40", XinScrollThumb, 40, 1003, 40},
                {"thumb at the end (p + q = 100)", XinScrollThumb, 100, 1004, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XinEvent e = XinEventMake(XinEventControl);
        e.v.control.id = 10;
        e.v.control.action = row.action;
        e.v.control.position = static_cast<uint16_t>(row.position);
        xi_event(XiItfDataOf(itf)->window, &e);
        const LmScrollRequest* last = lm_last_scroll(XiListLm(list));
        EXPECT_EQ(last->lines, row.lines);
        EXPECT_EQ(last->percent, row.percent);
    }
    EXPECT_EQ(static_cast<XiListData*>(list->data)->scrolled, 1);
    XiObj fake{}; // no data record: a call that went on with it would crash
    fake.type = XIT_TEXT;
    xi_scroll(&fake, 1, 0);
    EXPECT_EQ(xi_get_list_info(&fake), 0);
    EXPECT_EQ(xi_insert_row(&fake, 7, 0), -1);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrScrollInternal, kXiErrListInfo, kXiErrInsertRow}))
        << "a non-list is refused, not worked on";
}

// An owner of 100 records that notes the percentage of each first-row
// request it is asked.
struct ThumbOwner {
    static std::vector<int32_t>& Percentages() {
        static std::vector<int32_t> asked;
        return asked;
    }
    static void React(XiObj*, XiEvent* e) {
        if (e->type == 19)
            Percentages().push_back(e->v.record.value);
        ServeRecords(e, 100);
    }
};

TEST_F(ListTest, TheThumbsPercentageReachesTheOwnersFirstRowRequest) {
    ThumbOwner::Percentages().clear();
    Reaction() = ThumbOwner::React;
    XiObj* itf = MakeList({1}, 0);
    XiObj* list = xi_get_obj(itf, 10);
    lm_row_window_home(XiListLm(list));
    ASSERT_FALSE(ThumbOwner::Percentages().empty());
    EXPECT_EQ(ThumbOwner::Percentages().back(), 0) << "the first row itself";
    xi_scroll(list, 1003, 40);
    ASSERT_FALSE(ThumbOwner::Percentages().empty());
    EXPECT_EQ(ThumbOwner::Percentages().back(), 40);
    Reaction() = nullptr;
}

TEST_F(ListTest, CellsAndColumnsKeepTheirTextsAndAttributesInTheListManager) {
    XiObj* itf = MakeList({1, 2}, 2);
    XiObj* list = xi_get_obj(itf, 10);
    XiObj* cell = XiListCell(list, 1, 1);
    xi_set_text(cell, "cell text");
    EXPECT_STREQ(xi_get_text(XiListCell(list, 1, 1), nullptr, 0), "cell text");
    EXPECT_STREQ(xi_get_text(XiListCell(list, 0, 1), nullptr, 0), "") << "asked of the owner, who gave none";
    XiObj* column = list->children[0];
    EXPECT_STREQ(xi_get_text(column, nullptr, 0), "k1");
    xi_set_text(column, "Name");
    EXPECT_STREQ(lm_get_text(XiListLm(list), nullptr, 0, kLmHeadingRow, 0, 0), "Name");
    xi_set_attrib(column, kXiAttrVisible | kXiAttrEnabled | kXiAttrNoCellFocus);
    EXPECT_EQ(lm_get_attrib(XiListLm(list), kLmColumn, 0, 0),
              kXiAttrVisible | kXiAttrEnabled | kXiAttrNoCellFocus);
    EXPECT_EQ(xi_focus_set(XiListCell(list, 0, 0), 0), 0) << "a column with 0x4000 takes no focus";
    ASSERT_TRUE(xi_focus_set(list, 0));
    EXPECT_EQ(xi_get_focus(itf)->column, 1) << "the list gives its first usable column";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ListTest, TheWheelScrollsTheListUnderThePointerOnlyWithoutModifiers) {
    XiObj* itf = MakeList({1}, 3);
    XiObj* list = xi_get_obj(itf, 10);
    XinWindow* w = XiItfDataOf(itf)->window;
    struct Row {
        const char* name;
        int32_t delta;
        uint16_t control;
        int32_t lines; // of the last scroll request
    } rows[] = {{"up for a non-negative delta", 120, 0, -1},
                {"down for a negative one", -120, 0, 1},
                {"a modifier held: nothing", 120, 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiPoint p{60, 20}; // inside the list, in the window
        XinWindowPointsTranslate(w, XinWindowTaskGet(), &p, 1);
        XinEvent e = XinEventMake(XinEventMouseWheel);
        e.v.wheel.delta = row.delta;
        e.v.wheel.control = row.control;
        e.v.wheel.v = p.vertical;
        e.v.wheel.h = p.horizontal;
        xi_event(w, &e);
        EXPECT_EQ(lm_last_scroll(XiListLm(list))->lines, row.lines);
    }
}

TEST_F(ListTest, ColumnWidthsAndFixedColumns) {
    XiObj* itf = MakeList({1, 2}, 1);
    XiObj* list = xi_get_obj(itf, 10);
    XiObj* column = list->children[1];
    XiItfDataOf(itf)->pixel_units = 0;
    const int32_t cw = XiCharWidth(itf);
    xi_column_set_width(column, 80); // form units: ten characters
    EXPECT_EQ(lm_get_column_width(XiListLm(list), 1), 80 * cw / 8);
    XiItfDataOf(itf)->pixel_units = 1;
    xi_column_set_width(column, 3); // characters
    EXPECT_EQ(lm_get_column_width(XiListLm(list), 1), 3 * cw);
    xi_set_fixed_columns(list, 5);
    EXPECT_EQ(xi_get_fixed_columns(list), 2) << "at most the number of columns";
    xi_column_set_width(list, 3);
    xi_set_fixed_columns(itf, 1);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrColumnWidth, kXiErrSetFixed}));
}

TEST_F(ListTest, RowAndCellWordsSearchAndResetsLiveInTheListManager) {
    XiObj* itf = MakeList({1, 2}, 3);
    XiObj* list = xi_get_obj(itf, 10);
    LM lm = XiListLm(list);
    XiObj row{};
    row.itf = itf;
    row.parent = list;
    row.type = XIT_ROW;
    row.extra = 2;
    xi_set_row_cell_word(&row, 77);
    xi_set_row_cell_word(XiListCell(list, 1, 1), 55);
    EXPECT_EQ(lm_get_row_cell_word(lm, kLmRow, 2, 0), 77u);
    EXPECT_EQ(lm_get_row_cell_word(lm, kLmCell, 1, 1), 55u);
    EXPECT_EQ(lm_get_row_cell_word(lm, kLmCell, 1, 0), 0u);
    // A column inserted before the cell keeps the word with its cell.
    lm_create_column(lm, 0, 0, 20, "new");
    EXPECT_EQ(lm_get_row_cell_word(lm, kLmCell, 1, 2), 55u);
    lm_delete_column(lm, 0);
    EXPECT_EQ(lm_get_row_cell_word(lm, kLmCell, 1, 1), 55u);

    for (int32_t r = 0; r < 3; ++r)
        lm_set_attrib(lm, kLmRow, r, 0, kLmRowPending | 0x40, 0);
    xi_list_rows_reset(list);
    for (int32_t r = 0; r < 3; ++r)
        EXPECT_EQ(lm_get_attrib(lm, kLmRow, r, 0), 0x40u) << r;

    xi_list_search_option(list, 3);
    const std::string long_text(150, 'x');
    xi_list_search(list, long_text.c_str());
    EXPECT_EQ(lm_get_search_option(lm), 3);
    EXPECT_EQ(std::string(lm_search_text(lm)), long_text.substr(0, 99)) << "99 characters are kept";

    lm_mouse_down_set(lm, 1);
    xi_list_mouse_reset(list);
    EXPECT_EQ(lm_mouse_down(lm), 0);

    // The owner orders its records by number (a list cannot place a record
    // among its rows without the owner's order) and has no rows besides
    // those the program inserted.
    Reaction() = [](XiObj*, XiEvent* e) {
        if (e->type == 19 || e->type == 20 || e->type == 21 || e->type == 23)
            e->refused = 1;
        if (e->type == 35) {
            const auto a = e->v.event35.first, b = e->v.event35.second;
            e->v.event35.result = a == b ? kLmEqual : b < a ? kLmBBeforeA : kLmBAfterA;
        }
    };
    EXPECT_EQ(xi_scroll_rec(list, 101, 0, 0), 0) << "the row of the record shown at the top";
    EXPECT_EQ(xi_get_list_info(list), 3) << "the record was found among the rows, not added again";
    EXPECT_EQ(lm_get_rec_at_row(lm, 0), 100)
        << "the list has room for all three, so the row above comes back";
    EXPECT_EQ(lm_last_scroll(lm)->record, 101u);
    EXPECT_EQ(lm_last_scroll(lm)->record_given, 1);
    XiScrollRecArgs args{list, 102, 0, 0, 7};
    xi_scroll_rec_args(&args);
    Reaction() = nullptr;
    EXPECT_EQ(lm_last_scroll(lm)->flag, 7);
    EXPECT_EQ(static_cast<XiListData*>(list->data)->scrolled, 1);
    EXPECT_TRUE(Errors().empty());

    // Each of them refuses a non-list with its error and touches nothing.
    xi_list_rows_reset(itf);
    xi_list_search(itf, "a");
    xi_list_search_option(itf, 1);
    xi_scroll_rec(itf, 1, 0, 0);
    xi_list_mouse_reset(itf); // no error
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrScrollInternal, kXiErrScrollInternal,
                                              kXiErrScrollInternal, kXiErrScrollRec}));
}

// The program scrolls a list's columns by columns, by page, to a percent
// and to a chosen column; the fixed column stays. Anything but a list is
// left alone without an error.
TEST_F(ListTest, TheProgramScrollsTheColumnsRightOfTheFixedOnes) {
    XiObj* itf = MakeWideList(10);
    XiObj* list = xi_get_obj(itf, 10);
    LM lm = XiListLm(list);
    xi_set_fixed_columns(list, 1);
    auto first = [&] {
        int32_t f = -1;
        lm_get_hscroll_columns(lm, &f, nullptr);
        return f;
    };
    ASSERT_EQ(first(), 1);
    struct Case {
        const char* name;
        void (*call)(XiObj*);
        int32_t first;
    } cases[] = {
        {"two columns on", [](XiObj* l) { xi_hscroll_lines(l, 2); }, 3},
        {"one column back", [](XiObj* l) { xi_hscroll(l, -1, 0); }, 2},
        {"to column 5", [](XiObj* l) { xi_hscroll_to_column(l, 5); }, 5},
        {"back past the fixed column stops at it", [](XiObj* l) { xi_hscroll_lines(l, -50); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.call(list);
        EXPECT_EQ(first(), c.first);
    }
    xi_hscroll(list, 1003, 100);
    int32_t last = -1;
    lm_get_hscroll_columns(lm, nullptr, &last);
    EXPECT_EQ(last, 9) << "the last page shows the last column";
    XiRect fixed{};
    lm_get_rect(lm, kLmColumn, 0, &fixed);
    EXPECT_LT(fixed.left, 400) << "the fixed column is still shown";
    const int32_t at_end = first();
    xi_hscroll(itf, -5, 0);
    xi_hscroll_to_column(itf, 1);
    xi_list_scroll_bar_update(itf);
    EXPECT_EQ(first(), at_end);
    EXPECT_TRUE(Errors().empty());
}

// A column with a tip text has a tool tip over the shown part of its
// heading; scrolled out of view it has none, and a deleted column takes its
// tip with it.
TEST_F(ListTest, AColumnsTipStandsOverItsHeadingWhileItIsShown) {
    XiObj* itf = MakeWideList(6);
    XiObj* list = xi_get_obj(itf, 10);
    plat::CToolTipCtrl* control = nullptr;
    XinWindowTooltipGet(XiItfDataOf(itf)->window, &control);
    ASSERT_NE(control, nullptr);
    const int base = control->GetToolCount();
    XiObj* second = list->children[1];
    second->help = XiTreeStrDup("the second column", second);
    XiListHeadingTipsUpdate(list);
    EXPECT_EQ(control->GetToolCount(), base + 1);
    EXPECT_EQ(static_cast<XiColumnData*>(second->data)->tip_registered, 1);

    xi_hscroll_to_column(list, 3); // column 1 scrolls out of view
    EXPECT_EQ(control->GetToolCount(), base);
    EXPECT_EQ(static_cast<XiColumnData*>(second->data)->tip_registered, 0);
    xi_hscroll_to_column(list, 0);
    EXPECT_EQ(control->GetToolCount(), base + 1) << "back in view";

    xi_delete(second);
    EXPECT_EQ(control->GetToolCount(), base);
}

// A deleted column takes no focus with it: a focus cell in it moves to the
// next cell of its row, or the one before, before the column goes, so that
// what was typed there lands in no other column; a focus cell further right
// moves down with its column.
TEST_F(ListTest, TheFocusLeavesADeletedColumnAndTypedTextStaysOutOfItsNeighbours) {
    struct Case {
        const char* name;
        int32_t focused, deleted;
        int32_t focus_after; // the focus cell's column once the column went
    } cases[] = {
        {"a middle column", 1, 1, 1},
        {"the last column", 2, 2, 1},
        {"a column before the focus", 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiObj* itf = MakeList({1, 2, 3}, 3);
        XiObj* list = xi_get_obj(itf, 10);
        XinWindow* w = XiItfDataOf(itf)->window;
        ASSERT_TRUE(xi_focus_set(XiListCell(list, 1, c.focused), 0));
        XinEvent typed = CharEvent('q');
        xi_event(w, &typed);
        xi_delete(list->children[c.deleted]);
        ASSERT_EQ(list->nbr_children, 2);
        XiObj* focus = xi_get_focus(itf);
        ASSERT_EQ(focus->type, XIT_CELL);
        EXPECT_EQ(XiCellRow(focus), 1);
        EXPECT_EQ(focus->column, c.focus_after);
        // Leaving the cell stores what its editor holds.
        XinEvent tab = CharEvent(9);
        xi_event(w, &tab);
        LM lm = XiListLm(list);
        std::string texts;
        for (int32_t column = 0; column < 2; ++column)
            texts += std::string(lm_get_text(lm, nullptr, 0, 1, column, 0)) + "|";
        EXPECT_EQ(texts, c.focused == c.deleted ? "||" : std::string(c.focus_after ? "|q|" : "q||"));
        xi_delete(itf);
    }
}

// Columns, rows and cells have the list manager's rectangles: a cell is
// its row's across its column's; a cell of a special kind has none. None
// of them is an error.
TEST_F(ListTest, ColumnsRowsAndCellsHaveTheListsRectangles) {
    XiObj* itf = MakeList({1, 2}, 3);
    XiObj* list = xi_get_obj(itf, 10);
    LM lm = XiListLm(list);
    XiRect lm_row{}, lm_column{}, got{};
    lm_get_rect(lm, kLmRow, 1, &lm_row);
    lm_get_rect(lm, kLmColumn, 1, &lm_column);
    ASSERT_GT(lm_row.bottom, lm_row.top);
    ASSERT_GT(lm_column.right, lm_column.left);

    xi_get_rect(list->children[1], &got);
    EXPECT_EQ(got, lm_column) << "the column";
    XiObj row{};
    row.itf = itf;
    row.parent = list;
    row.type = XIT_ROW;
    row.extra = 1;
    xi_get_rect(&row, &got);
    EXPECT_EQ(got, lm_row) << "the row";
    xi_get_rect(XiListCell(list, 1, 1), &got);
    EXPECT_EQ(got, (XiRect{lm_row.top, lm_column.left, lm_row.bottom, lm_column.right})) << "the cell";
    EXPECT_LT(got.right - got.left, lm_row.right - lm_row.left) << "narrower than its row";
    xi_get_rect(XiListCell(list, 1, 1, 1), &got);
    EXPECT_EQ(got, XiRect{}) << "a cell of a special kind";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ListTest, ScaledRectsAndHeadingRects) {
    XiObj* itf = MakeList({1, 2}, 0);
    XiObj* list = xi_get_obj(itf, 10);
    XiRect plain{}, scaled{};
    xi_get_rect(list, &plain);
    const XiRect from{0, 0, 100, 200}, to{0, 0, 150, 100};
    xi_get_rect_scaled(list, &scaled, &from, &to);
    EXPECT_EQ(scaled.top, plain.top);
    EXPECT_EQ(scaled.bottom, plain.bottom * 150 / 100);
    EXPECT_EQ(scaled.right, plain.right * 100 / 200);
    const XiRect zero{};
    xi_get_rect_scaled(list, &scaled, &zero, &to);
    EXPECT_EQ(scaled.bottom, plain.bottom) << "nothing to scale from: unscaled";

    XiRect first{}, second{};
    XiColumnHeadingRect(list->children[0], &first);
    XiColumnHeadingRect(list->children[1], &second);
    EXPECT_EQ(second.left - first.right, 1) << "headings side by side, one rule apart";
    EXPECT_EQ(second.right - second.left, lm_get_column_width(XiListLm(list), 1) + 4) << "the margins";
}

// An owner of records 1 to 30 (ServeRecords) that logs the selections it
// hears of and refuses the key Q.
struct ThirtyRecords {
    struct Selection {
        int32_t obj_type, row;
        uint16_t selected, complete;
    };
    static std::vector<Selection>& Selections() {
        static std::vector<Selection> seen;
        return seen;
    }
    static void React(XiObj*, XiEvent* e) {
        ServeRecords(e, 30);
        switch (e->type) {
        case 36: {
            const XiObj* obj = XiEventObj(e);
            Selections().push_back(
                {obj->type, obj->type == XIT_ROW ? XiCellRow(obj) : -1, e->v.row.flags[0], e->v.row.flag5});
            break;
        }
        case 14:
            if (e->v.key.key == 'Q')
                e->refused = 1;
            break;
        default:
            break;
        }
    }
};

// A list made by the creators runs on the list manager: it fills from its
// owner, scrolls by the wheel, selects a row by a click in its selection
// column, and a click on a cell gives the cell the interface's focus with a
// live editor whose typing reaches the cell (the owner seeing each key
// first); when the focus leaves, the typed text stays in the cell.
TEST_F(ListTest, AListMadeByTheCreatorsScrollsSelectsAndEditsACell) {
    ThirtyRecords::Selections().clear();
    Reaction() = ThirtyRecords::React;
    XiRect rect{0, 0, 400, 300};
    XiObjDef* def = xi_create_itf_def(1, LoggingCallback, &rect, nullptr, 0);
    static_cast<XiItfDef*>(def->type_def)->pixel_units = 1;
    XiObjDef* ld = xi_add_list_def(def, 10, 40, 10, 120, kXiAttrVisible | kXiAttrEnabled, 0, 0, 0, 0, 0, 10);
    xi_add_column_def(ld, 20, kXiAttrVisible | kXiAttrEnabled | kXiAttrNoCellFocus, 1, 3, 20, "sel");
    xi_add_column_def(ld, 21, kXiAttrVisible | kXiAttrEnabled, 2, 8, 20, "text");
    XiObj* itf = Make(def);
    XiObj* list = xi_get_obj(itf, 10);
    LM lm = XiListLm(list);
    XinWindow* w = XiItfDataOf(itf)->window;
    xi_scroll(list, 1003, 0);
    int32_t first = -1, last = -1;
    ASSERT_GT(lm_get_visible_rows(lm, &first, &last), 2);
    EXPECT_EQ(xi_get_rec_at_row(list, first), 1);

    // The wheel over the list scrolls it down.
    XiRect cell{};
    lm_get_cell_rect(&cell, lm, first, 1, false, true);
    XiPoint p{(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2};
    XinWindowPointsTranslate(w, XinWindowTaskGet(), &p, 1);
    XinEvent wheel = XinEventMake(XinEventMouseWheel);
    wheel.v.wheel.delta = -120;
    wheel.v.wheel.v = p.vertical;
    wheel.v.wheel.h = p.horizontal;
    xi_event(w, &wheel);
    lm_get_visible_rows(lm, &first, &last);
    const int32_t top_record = xi_get_rec_at_row(list, first);
    EXPECT_GT(top_record, 1) << "the wheel scrolled the rows";

    auto click = [&](int32_t row, int32_t column) {
        XiRect r{};
        lm_get_cell_rect(&r, lm, row, column, true, true);
        const int32_t v = (r.top + r.bottom) / 2, h = r.left + 2;
        XinEvent down = MouseEvent(XinEventMouseDown, v, h);
        xi_event(w, &down);
        XinEvent up = MouseEvent(XinEventMouseUp, v, h);
        xi_event(w, &up);
    };
    click(first + 1, 0);
    ASSERT_EQ(ThirtyRecords::Selections().size(), 1u) << "the owner heard of the selection";
    const ThirtyRecords::Selection& sel = ThirtyRecords::Selections()[0];
    EXPECT_EQ(sel.obj_type, XIT_ROW);
    EXPECT_EQ(sel.row, first + 1);
    EXPECT_EQ(sel.selected, 1);
    EXPECT_TRUE(lm_get_attrib(lm, kLmRow, first + 1, 0) & kLmRowSelected);

    click(first + 2, 1);
    XiObj* focus = xi_get_focus(itf);
    ASSERT_EQ(focus->type, XIT_CELL);
    EXPECT_EQ(XiCellRow(focus), first + 2);
    EXPECT_EQ(focus->column, 1);
    XI_TEXT* editor = xi_text_focus_get(w);
    ASSERT_NE(editor, nullptr) << "the focus cell answers its editor";
    EXPECT_EQ(editor, lm_focus_editor(lm));
    const std::string before = lm_get_text(lm, nullptr, 0, first + 2, 1, 0);
    EXPECT_EQ(before, "r" + std::to_string(top_record + 2) + "c1");
    for (uint16_t key : {'Z', 'Q'}) {
        XinEvent typed = CharEvent(key);
        xi_event(w, &typed);
    }
    const std::string after = lm_get_text(lm, nullptr, 0, first + 2, 1, 0);
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_NE(after.find('Z'), std::string::npos) << after;
    EXPECT_EQ(after.find('Q'), std::string::npos) << "the owner refused Q";
    EXPECT_GE(CountEvents(itf, kXiEventCellChanged), 1);

    ASSERT_TRUE(xi_focus_set(itf, 0));
    EXPECT_EQ(lm_focus_state(lm), kLmFocusNone) << "the list let the focus go";
    EXPECT_EQ(xi_text_focus_get(w), nullptr);
    EXPECT_EQ(std::string(lm_get_text(lm, nullptr, 0, first + 2, 1, 0)), after) << "the text stayed";
    EXPECT_TRUE(Errors().empty());
    Reaction() = nullptr;
}

// A column's definition settings reach the list manager, and the size of a
// column bounds what its cell editor takes unless the column lets the editor
// grow. The area without cells is button face by default.
TEST_F(ListTest, AColumnsSettingsReachItsCellsAndItsSizeBoundsTheEditor) {
    Reaction() = ThirtyRecords::React;
    struct Case {
        const char* name;
        uint16_t buf_size, growable;
        size_t typed_length; // the cell's "rNc0" and twelve typed characters
    } cases[] = {
        // The size is the editor's buffer, its end included, as a field's is.
        {"a column of size 10 takes 9 characters", 10, 0, 9},
        {"a growable column grows past its size", 10, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRect rect{0, 0, 400, 300};
        XiObjDef* def = xi_create_itf_def(1, LoggingCallback, &rect, nullptr, 0);
        static_cast<XiItfDef*>(def->type_def)->pixel_units = 1;
        XiObjDef* ld =
            xi_add_list_def(def, 10, 40, 10, 120, kXiAttrVisible | kXiAttrEnabled, 0, 0, 0, 0, 0, 10);
        XiObjDef* column =
            xi_add_column_def(ld, 20, kXiAttrVisible | kXiAttrEnabled, 1, 20, c.buf_size, "text");
        auto* cd = static_cast<XiColumnDef*>(column->type_def);
        cd->growable = c.growable;
        cd->heading_centered = 1;
        cd->multi_line = 1;
        cd->enter_in_cell = 1;
        cd->auto_tab = 1;
        cd->heading_fore_color = 0x123456;
        cd->icon_h_offset = 4;
        XiFontHandle own;
        XiFontGet(own, 3, 14, true, false, false);
        cd->font = own;
        XiObj* itf = Make(def);
        XiObj* list = xi_get_obj(itf, 10);
        LM lm = XiListLm(list);
        const LmColumnSettings* settings = lm_get_column_settings(lm, 0);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->buf_size, c.buf_size);
        EXPECT_EQ(settings->growable_buffer, c.growable);
        EXPECT_EQ(settings->heading_centered, 1);
        EXPECT_EQ(settings->multi_line, 1);
        EXPECT_EQ(settings->enter_in_cell, 1);
        EXPECT_EQ(settings->auto_tab, 1);
        EXPECT_EQ(settings->heading_fore_color, 0x123456u);
        EXPECT_EQ(settings->icon_h_offset, 4);
        EXPECT_TRUE(lm_get_column_font(lm, 0).SameObject(own)) << "the column's own font";
        EXPECT_EQ(lm_get_column_settings(lm, 1), nullptr);
        EXPECT_EQ(lm->fill_color, XinColorSystemGet(2));

        xi_scroll(list, 1003, 0);
        int32_t first = -1, last = -1;
        ASSERT_GT(lm_get_visible_rows(lm, &first, &last), 0);
        XinWindow* w = XiItfDataOf(itf)->window;
        XiRect r{};
        lm_get_cell_rect(&r, lm, first, 0, true, true);
        XinEvent down = MouseEvent(XinEventMouseDown, (r.top + r.bottom) / 2, r.left + 2);
        xi_event(w, &down);
        XinEvent up = MouseEvent(XinEventMouseUp, (r.top + r.bottom) / 2, r.left + 2);
        xi_event(w, &up);
        ASSERT_EQ(xi_get_focus(itf)->type, XIT_CELL);
        for (int i = 0; i < 12; ++i) {
            XinEvent typed = CharEvent('a');
            xi_event(w, &typed);
        }
        EXPECT_EQ(std::string(lm_get_text(lm, nullptr, 0, first, 0, 0)).size(), c.typed_length);
        ASSERT_TRUE(xi_focus_set(itf, 0));
    }
    Reaction() = nullptr;
}

// A list whose definition asks for a vertical scroll bar gets a bar window
// beside its rows, with the list's id; the bar follows the rows as the list
// scrolls, and goes with the list.
TEST_F(ListTest, AListAskingForAScrollBarGetsOneThatFollowsItsRows) {
    Reaction() = ThirtyRecords::React;
    XiObj* itf = MakeBarList(true);
    XiObj* list = xi_get_obj(itf, 10);
    LM lm = XiListLm(list);
    XinWindow* bar = static_cast<XiListData*>(list->data)->v_bar;
    ASSERT_NE(bar, nullptr);
    XiRect bar_rect{}, list_rect{};
    XinWindowRectGet(bar, &bar_rect);
    lm_get_rect(lm, kLmList, 0, &list_rect);
    EXPECT_GE(bar_rect.left, list_rect.right - 1) << "right of the list";
    EXPECT_LE(bar_rect.bottom, list_rect.bottom);
    EXPECT_GT(bar_rect.top, list_rect.top) << "beside the rows, below the heading";

    // A column made wider by dragging its heading's border: the bar moves along.
    XiRect heading{};
    lm_get_rect(lm, kLmHeading, 0, &heading);
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    XinWindow* w = XiItfDataOf(itf)->window;
    const int32_t v = m.heading_top + 4, h = heading.right - 1;
    for (XinEvent e : {MouseEvent(XinEventMouseDown, v, h), MouseEvent(XinEventMouseMove, v, h + 60),
                       MouseEvent(XinEventMouseUp, v, h + 60)})
        xi_event(w, &e);
    XiRect wider{};
    lm_get_rect(lm, kLmList, 0, &wider);
    ASSERT_GT(wider.right, list_rect.right) << "the column grew";
    XinWindowRectGet(bar, &bar_rect);
    EXPECT_GE(bar_rect.left, wider.right - 1) << "the bar stays right of the list";
    XiRect whole{};
    xi_get_rect(list, &whole);
    EXPECT_EQ(whole.right, bar_rect.right + 1) << "the list's rectangle takes in its bar";

    xi_scroll(list, 1003, 0);
    EXPECT_EQ(XinScrollBarPositionGet(bar, 1), 0);
    xi_scroll(list, 1004, 0);
    int32_t first = -1, last = -1, last_full = -1;
    lm_get_visible_rows(lm, &first, &last, &last_full);
    EXPECT_EQ(xi_get_rec_at_row(list, last_full), 30);
    EXPECT_EQ(XinScrollBarPositionGet(bar, 1), (xi_get_rec_at_row(list, first) - 1) * 100 / 29)
        << "the thumb stands at the first shown record's place";
    xi_delete(list);
    EXPECT_EQ(xi_get_obj(itf, 10), nullptr);
    Reaction() = nullptr;
}

// The program brings a list's vertical scroll bar back to the rows shown.
TEST_F(ListTest, TheProgramBringsAListsScrollBarUpToDate) {
    Reaction() = ThirtyRecords::React;
    XiObj* itf = MakeBarList(false);
    XiObj* list = xi_get_obj(itf, 10);
    XinWindow* bar = static_cast<XiListData*>(list->data)->v_bar;
    ASSERT_NE(bar, nullptr);
    xi_scroll(list, 1003, 0); // the first fill
    xi_scroll(list, 1004, 0);
    const int32_t shown = XinScrollBarPositionGet(bar, 1);
    ASSERT_GT(shown, 0);
    XinScrollBarPositionSet(bar, 1, 0); // the bar moved by something else
    xi_list_scroll_bar_update(list);
    EXPECT_EQ(XinScrollBarPositionGet(bar, 1), shown);
    Reaction() = nullptr;
}

// The owner's answer to a cell request reaches the list manager whole: the
// cell's colours and its button; a click on the button moves the focus into
// the cell and reports the button (event 13) for it.
TEST_F(ListTest, ACellsLooksAndButtonComeFromTheOwnersAnswer) {
    Reaction() = [](XiObj* itf, XiEvent* e) {
        ThirtyRecords::React(itf, e);
        if (e->type == 24 && e->v.cell.value == 1) {
            e->v.cell.color1 = 0x0000FF;
            e->v.cell.color2 = kXiColorDefault;
            e->v.cell.align1 = 1; // a button, on the right
            if (e->v.cell.object) {
                XiFontHandle bold;
                *e->v.cell.object = XiFontGet(bold, 3, 12, true, false, false); // its own font
            }
        }
    };
    XiObj* itf = MakeList({1, 2}, 0);
    XiObj* list = xi_get_obj(itf, 10);
    LM lm = XiListLm(list);
    xi_scroll(list, 1003, 0);
    lm_draw_list(lm, nullptr);
    ASSERT_EQ(lm_cell_button(lm, 0, 1), 2u);
    EXPECT_EQ(lm_cell_button(lm, 0, 0), 0u);
    XiRect cell{};
    lm_get_cell_rect(&cell, lm, 1, 1, false, true);
    const int32_t v = (cell.top + cell.bottom) / 2;
    XinWindow* w = XiItfDataOf(itf)->window;
    XinEvent down = MouseEvent(XinEventMouseDown, v, cell.right - 3);
    xi_event(w, &down);
    XinEvent up = MouseEvent(XinEventMouseUp, v, cell.right - 3);
    xi_event(w, &up);
    ASSERT_EQ(CountEvents(itf, kXiEventButton), 1);
    XiObj* focus = xi_get_focus(itf);
    ASSERT_EQ(focus->type, XIT_CELL);
    EXPECT_EQ(XiCellRow(focus), 1);
    EXPECT_EQ(focus->column, 1);
    EXPECT_TRUE(Errors().empty());
}

// A list with a vertical bar that asks for a corner button has it in the
// headings' own strip beside the bar; it is painted there and a click on it
// is the list's button event. Without headings, or without the wish, there
// is none.
TEST_F(ListTest, TheCornerButtonStandsBesideTheHeadingsAboveTheBar) {
    struct Case {
        const char* name;
        uint16_t corner, no_heading;
        bool expected;
    } cases[] = {{"asked for, with headings", 1, 0, true},
                 {"not asked for", 0, 0, false},
                 {"no headings: no strip for it", 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiListDef* ld = nullptr;
        XiObjDef* def = PixelItfWithList(120, &ld);
        ld->v_scroll_bar = 1;
        ld->data_word1 = c.corner;
        ld->no_heading = c.no_heading;
        xi_add_column_def(def->children[0], 20, kXiAttrVisible | kXiAttrEnabled, 1, 8, 20, "text");
        XiObj* itf = Make(def);
        XiObj* list = xi_get_obj(itf, 10);
        const auto* l = static_cast<XiListData*>(list->data);
        XiRect bar{};
        ASSERT_TRUE(XiListVBarRect(list, &bar));
        const XiRect b = l->button_rect;
        ASSERT_EQ(!XiRectIsEmpty(&b), c.expected);
        if (!c.expected) {
            xi_delete(itf);
            continue;
        }
        XiRect lr{};
        lm_get_rect(XiListLm(list), kLmList, 0, &lr);
        EXPECT_EQ(b.left, bar.left);
        EXPECT_EQ(b.right, bar.right);
        EXPECT_EQ(b.bottom, bar.top) << "the bar starts where the strip ends";
        EXPECT_EQ(b.top, lr.top + 2);

        Paint(itf);
        EXPECT_EQ(PixelAt(itf, b.top, b.left + 3), 0x000000u) << "framed in black";
        EXPECT_EQ(PixelAt(itf, b.bottom - 1, b.right - 1), 0x000000u);
        EXPECT_NE(PixelAt(itf, b.bottom - 3, b.left + 2), 0x000000u) << "the face inside";

        Events().clear();
        XinWindow* w = XiItfDataOf(itf)->window;
        const int32_t v = (b.top + b.bottom) / 2, h = (b.left + b.right) / 2;
        for (XinEvent e : {MouseEvent(XinEventMouseDown, v, h), MouseEvent(XinEventMouseUp, v, h)})
            xi_event(w, &e);
        int pressed = 0;
        for (const SeenEvent& e : Events())
            pressed += e.type == kXiEventButton && e.obj == list;
        EXPECT_EQ(pressed, 1);
        xi_delete(itf);
    }
}

// A list of fixed width has a bar of its own under the columns right of the
// fixed ones (id the list's + 6000 unless given): its range follows the
// scrolling columns, its lines, pages and thumb scroll them, and the
// program's sideways scroll moves its thumb.
TEST_F(ListTest, AListOfFixedWidthScrollsItsColumnsByTheBarUnderThem) {
    XiObj* itf = MakeWideList(10, 1);
    XiObj* list = xi_get_obj(itf, 10);
    LM lm = XiListLm(list);
    const auto* l = static_cast<XiListData*>(list->data);
    XinWindow* bar = l->h_bar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(l->h_bar_id, 6010);
    EXPECT_EQ(plat::GetDlgCtrlID(bar->native->GetSafeHwnd()), 6010);

    XiRect place{}, fixed{}, lr{};
    XinWindowRectGet(bar, &place);
    lm_get_rect(lm, kLmColumn, 0, &fixed);
    lm_get_list_rect(lm, &lr);
    EXPECT_EQ(place.left, fixed.right) << "beside the fixed column";
    EXPECT_EQ(place.top, fixed.bottom - 1) << "just under the columns";
    EXPECT_EQ(place.right, lr.right) << "to the fixed edge";
    EXPECT_EQ(place.bottom - place.top, 16);
    XiRect whole{};
    xi_get_rect(list, &whole);
    EXPECT_GE(whole.bottom, place.bottom) << "the list's rectangle takes in its bar";

    LmHScrollState state{};
    lm_hscroll_state(lm, &state);
    int32_t minimum = -1, maximum = -1;
    XinScrollBarRangeGet(bar, 0, &minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, state.total);
    EXPECT_EQ(XinScrollBarPageGet(bar, 0), state.page);

    auto first = [&] {
        int32_t f = -1;
        lm_get_hscroll_columns(lm, &f, nullptr);
        return f;
    };
    XinWindow* w = XiItfDataOf(itf)->window;
    auto control = [&](int32_t action, int32_t position) {
        XinEvent e = XinEventMake(XinEventControl);
        e.v.control.id = 6010;
        e.v.control.action = action;
        e.v.control.position = static_cast<uint16_t>(position);
        e.v.control.record = bar;
        xi_event(w, &e);
    };
    control(XinScrollLineDown, 0);
    EXPECT_EQ(first(), 2);
    EXPECT_EQ(XinScrollBarPositionGet(bar, 0), lm_hscroll_offset(lm)) << "the thumb follows";
    control(XinScrollLineUp, 0);
    EXPECT_EQ(first(), 1);
    control(XinScrollThumbTrack, maximum - XinScrollBarPageGet(bar, 0));
    EXPECT_EQ(first(), 1) << "no live thumb: the list waits for the thumb to be let go";
    control(XinScrollThumb, maximum - XinScrollBarPageGet(bar, 0));
    int32_t last = -1;
    lm_get_hscroll_columns(lm, nullptr, &last);
    EXPECT_EQ(last, 9) << "the thumb at the end shows the last column";
    xi_hscroll_to_column(list, 1);
    EXPECT_EQ(XinScrollBarPositionGet(bar, 0), 0);

    // The fixed columns and the columns change: the bar follows.
    xi_set_fixed_columns(list, 2);
    XiRect second{};
    lm_get_rect(lm, kLmColumn, 1, &second);
    XinWindowRectGet(bar, &place);
    EXPECT_EQ(place.left, second.right) << "after the new last fixed column";
    const int32_t before = maximum;
    xi_delete(list->children[5]);
    XinScrollBarRangeGet(bar, 0, &minimum, &maximum);
    lm_hscroll_state(lm, &state);
    EXPECT_EQ(maximum, state.total);
    EXPECT_LT(maximum, before) << "a scrolling column less";

    // Hidden and disabled with the list, shown and enabled again.
    for (uint32_t attrib : {0u, kXiAttrVisible, kXiAttrVisible | kXiAttrEnabled}) {
        SCOPED_TRACE(attrib);
        xi_set_attrib(list, attrib);
        for (XinWindow* b : {bar, static_cast<XiListData*>(list->data)->v_bar}) {
            if (!b)
                continue;
            const plat::HWND hwnd = b->native->GetSafeHwnd();
            EXPECT_EQ(plat::IsWindowVisible(hwnd) != 0, (attrib & kXiAttrVisible) != 0);
            EXPECT_EQ(plat::IsWindowEnabled(hwnd) != 0, (attrib & kXiAttrEnabled) != 0);
        }
    }

    xi_delete(list);
    EXPECT_TRUE(Errors().empty());

    XiObj* other = MakeWideList(4, 0, 77);
    const auto* ol = static_cast<XiListData*>(xi_get_obj(other, 10)->data);
    ASSERT_NE(ol->h_bar, nullptr);
    EXPECT_EQ(plat::GetDlgCtrlID(ol->h_bar->native->GetSafeHwnd()), 77) << "a given id";
    XiRect own{};
    XinWindowRectGet(ol->h_bar, &own);
    lm_get_list_rect(XiListLm(xi_get_obj(other, 10)), &lr);
    EXPECT_EQ(own.left, lr.left) << "without fixed columns the bar starts at the list's left";
}

// The width a list of fixed width needs for its fixed columns and its widest
// scrolling column: separators of 2 x the cell margin + 1 between columns;
// a fixed count beyond the columns less one, or a fixed column that would
// reach the list's width, ends the fixed part early.
TEST_F(ListTest, TheFixedAreaTakesTheFixedColumnsAndTheWidestScrollingOne) {
    struct Case {
        const char* name;
        uint16_t limit;
        std::vector<uint16_t> widths;
        int16_t fixed;
        int32_t width;
        int16_t fixed_out;
    } cases[] = {
        {"two fixed columns and the widest of the rest", 200, {40, 30, 50, 20}, 2, 75 + 50 + 4 + 5, 2},
        {"more fixed than columns less one", 200, {40, 30, 50, 20}, 9, 130 + 20 + 4 + 5, 3},
        {"the second fixed column would reach the width", 60, {40, 30, 50, 20}, 2, 40 + 50 + 4 + 5, 1},
        {"no fixed columns: the widest alone", 200, {40, 70, 50}, 0, 70 + 4, 0},
        {"no columns", 200, {}, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRect rect{0, 0, 400, 300};
        XiObjDef* def = Keep(xi_create_itf_def(1, LoggingCallback, &rect, nullptr, 0));
        XiObjDef* list = xi_add_list_def(def, 10, 40, 10, 100, 65, 0, 0, 0, 0, 0, 10);
        static_cast<XiListDef*>(list->type_def)->pix_width = static_cast<int16_t>(c.limit);
        int32_t cid = 20;
        for (uint16_t w : c.widths) {
            XiObjDef* column = xi_add_column_def(list, cid++, 65, 1, 5, 20, "c");
            static_cast<XiColumnDef*>(column->type_def)->pix_width = w;
        }
        int16_t fixed = c.fixed;
        EXPECT_EQ(XiListFixedWidth(list, 8, 1, &fixed, false), c.width);
        EXPECT_EQ(fixed, c.fixed_out);
    }
    XiRect rect{0, 0, 400, 300};
    XiObjDef* def = Keep(xi_create_itf_def(1, LoggingCallback, &rect, nullptr, 0));
    XiObjDef* list = xi_add_list_def(def, 10, 40, 10, 100, 65, 0, 0, 0, 0, 0, 10);
    XiObjDef* column = xi_add_column_def(list, 20, 65, 1, 16, 20, "c");
    int16_t fixed = 0;
    EXPECT_EQ(XiListFixedWidth(list, 8, 1, &fixed, false), 16 + 4);
    EXPECT_EQ(static_cast<XiColumnDef*>(column->type_def)->pix_width, 16) << "written into the column's part";
}

// A list of single selection whose columns take no cell focus keeps the
// focus itself: Tab reaches it (a list without that is passed over), and
// its focus row goes to a selected row, else to row 0 with event 36 (row
// 0, value 1) telling the program that no row can take the focus.
TEST_F(ListTest, AListOfRowsKeepsTheFocusOnASelectedRow) {
    struct Case {
        const char* name;
        uint16_t single_select;
        int32_t selected; // -1 none
        bool list_focused;
        int32_t focus_row;
        int events36;
    } cases[] = {{"no row selected: row 0, and the program hears of it", 1, -1, true, 0, 1},
                 {"a selected row takes the focus row", 1, 3, true, 3, 0},
                 {"without single selection the list is passed over", 0, -1, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRect rect{0, 0, 400, 300};
        XiObjDef* def = xi_create_itf_def(1, LoggingCallback, &rect, nullptr, 0);
        static_cast<XiItfDef*>(def->type_def)->pixel_units = 1;
        ButtonDef(def, 5, kXiBtnPush, "b", XiRect{10, 300, 30, 360});
        static_cast<XiBtnDef*>(def->children[0]->type_def)->next_cid = 10;
        XiObjDef* ld = xi_add_list_def(def, 10, 40, 10, 100, 65, 0, 0, 0, 0, 0, 6);
        static_cast<XiListDef*>(ld->type_def)->single_select = c.single_select;
        xi_add_column_def(ld, 20, 65 | kXiAttrNoCellFocus, 1, 5, 20, "sel");
        ButtonDef(def, 6, kXiBtnPush, "after", XiRect{40, 300, 60, 360});
        static_cast<XiBtnDef*>(def->children[2]->type_def)->next_cid = 5;
        XiObj* itf = Make(def);
        XiObj* list = xi_get_obj(itf, 10);
        for (int32_t r = 0; r < 5; ++r)
            xi_insert_row(list, 100 + r, 0);
        if (c.selected >= 0)
            lm_set_attrib(XiListLm(list), kLmRow, c.selected, 0, kLmSelected, 0);
        XiObj* button = xi_get_obj(itf, 5);
        ASSERT_TRUE(xi_focus_set(button, 0));
        static std::vector<std::pair<int32_t, int32_t>> no_row; // the row object's type and row, as sent
        no_row.clear();
        Reaction() = [](XiObj*, XiEvent* e) {
            if (e->type == kXiEventListNoRow)
                no_row.emplace_back(XiEventObj(e)->type, XiCellRow(XiEventObj(e)));
        };
        XinEvent tab = CharEvent(9);
        xi_event(XiItfDataOf(itf)->window, &tab);
        Reaction() = nullptr;
        XiObj* focus = xi_get_focus(itf);
        EXPECT_EQ(focus == list, c.list_focused);
        if (!c.list_focused) {
            EXPECT_EQ(focus, xi_get_obj(itf, 6)) << "on to the next object";
        }
        const XiObj* cell = static_cast<XiListData*>(list->data)->focus_cell;
        EXPECT_EQ(XiCellRow(cell), c.focus_row);
        ASSERT_EQ(static_cast<int>(no_row.size()), c.events36);
        for (const auto& [type, row] : no_row) {
            EXPECT_EQ(type, XIT_ROW);
            EXPECT_EQ(row, 0);
        }
        xi_delete(itf);
    }
}

// A list's scroll bar is a window of its own: when a scrollable interface
// scrolls, the bar moves with the list it belongs to.
TEST_F(ListTest, AListsBarMovesWhenItsInterfaceScrolls) {
    XiObj* itf = MakeBarList(false);
    XinWindow* bar = static_cast<XiListData*>(xi_get_obj(itf, 10)->data)->v_bar;
    ASSERT_NE(bar, nullptr);
    XiItfSetScrollable(itf, 0, 0, 1, 0);
    XiItfData* d = XiItfDataOf(itf);
    d->virtual_height = 400;
    d->visible_height = 120;
    d->pos_v = 0;
    d->offset_v = 0;
    XiRect before{};
    XinWindowRectGet(bar, &before);
    XinEvent e = XinEventMake(XinEventControl);
    e.v.control.id = 32000;
    e.v.control.action = XinScrollPageDown;
    xi_event(d->window, &e);
    ASSERT_GT(d->offset_v, 0);
    XiRect after{};
    XinWindowRectGet(bar, &after);
    EXPECT_EQ(after.top, before.top - d->offset_v);
    EXPECT_EQ(after.left, before.left);
}

} // namespace
} // namespace xi_test
