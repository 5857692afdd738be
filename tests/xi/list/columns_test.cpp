/*
 * Checks horizontal scrolling, resizing, deletion by dragging a heading out, and moving of
 * columns. The scroll cases run in turn on one list, each starting where the last one ended, while
 * the resize and deletion cases make a new list each time. All lists share the fixture's owner, so
 * its log, and its set of refusals where one is used, are emptied at the start of each case.
 */
#include <string>

#include "tests/xi/list/list_fixture.h"

namespace xi_list_test {
namespace {

constexpr uint32_t kUsable = kLmEnabled | kLmListVisible;

using ColumnsTest = ListManagerTest;

TEST_F(ColumnsTest, WideScrollableColumnsGiveAQuarterScaleBarAndPagesToTheEnd) {
    LM lm = Make(3, 10, 20, [](LmDef& d) {
        d.pix_width = 300;
        d.fixed_columns = 1;
    });
    lm_create_column(lm, 0, kLmEnabled, 40, "fixed");
    // A hundred columns of 395 + 5 pixels make 40,000 scrollable pixels; at scale 4 the bar counts
    // 40,000 / 4 = 10,000.
    for (int32_t i = 1; i <= 100; ++i)
        lm_create_column(lm, i, kLmEnabled, 395, "wide"); // 395 + 5 spacing: 40,000 scrollable pixels
    LmHScrollState bar{};
    lm_hscroll_state(lm, &bar);
    EXPECT_EQ(bar.scale, 4);
    EXPECT_EQ(bar.total, 10000);
    // One column forward moves the contents by 395 + 5 = 400 pixels, which is 400 / 4 = 100 on the
    // bar.
    lm_hscroll(lm, 1, 0);
    lm_hscroll_state(lm, &bar);
    EXPECT_EQ(lm_hscroll_offset(lm), 400);
    EXPECT_EQ(bar.position, 100) << "the thumb moves in 4-pixel steps";

    // The order of the cases matters: the first scrolled column goes from 2 to 1, 100, 99, 1, 2
    // and 100. The list is 300 pixels wide and a scrolled column takes 400, so a page is a single
    // column here.
    struct Case {
        const char* name;
        int32_t code, percent, first;
    } cases[] = {
        {"1003 at 0: the first scrollable column", 1003, 0, 1},
        {"1003 at 100: the last page", 1003, 100, 100},
        {"one column back", -1, 0, 99},
        {"back past the fixed columns stops at them", -500, 0, 1},
        {"page right", 1002, 0, 2},
        {"forward past the end stops at the last page", 500, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.log.clear();
        int32_t before = 0;
        lm_get_hscroll_columns(lm, &before, nullptr);
        lm_hscroll(lm, c.code, c.percent);
        int32_t first = 0, last = 0;
        lm_get_hscroll_columns(lm, &first, &last);
        EXPECT_EQ(first, c.first);
        if (c.first == 100) {
            EXPECT_EQ(last, 100) << "the last page shows the last column";
        }
        // The owner hears of a scroll only when the first column changed, so the expected count
        // comes from the column read before the call.
        EXPECT_EQ(owner.Sent(kLmEvHScroll), first != before ? 1 : 0);
    }
    XiRect fixed{}, scrolled{};
    lm_get_rect(lm, kLmColumn, 0, &fixed);
    lm_get_rect(lm, kLmColumn, 100, &scrolled);
    EXPECT_EQ(fixed.left, 22) << "fixed columns never move";
    EXPECT_EQ(scrolled.left, 20 + 2 + 40 + 5) << "the first scrolled column starts right of the fixed ones";
}

TEST_F(ColumnsTest, AResizeDragStopsAtTheLeastWidthAndTheOwnerMayRefuseIt) {
    // Each drag starts from a width of 60. Moving by -200 would give -140, which is raised to 16
    // or to the column's own minimum of 30; moving by 25 gives 85, or leaves 60 when the owner
    // refuses.
    struct Case {
        const char* name;
        int32_t min_width, drag_to, width;
        bool refuse;
    } cases[] = {
        {"without a minimum: 16 pixels", 0, -200, 16, false},
        {"the column's own minimum", 30, -200, 30, false},
        {"wider", 0, 25, 85, false},
        {"refused", 0, 25, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.log.clear();
        owner.refuse.clear();
        if (c.refuse)
            owner.refuse.insert(kLmEvColumnResize);
        LM lm = Make(3, 10, 20, [](LmDef& d) {
            d.attrib = kUsable;
            d.resize_columns = 1;
        });
        lm_create_column(lm, 0, kLmEnabled, 60, "a");
        lm_create_column(lm, 1, kLmEnabled, 60, "b");
        lm_set_column_limits(lm, 0, c.min_width, 0);
        XiRect heading{};
        lm_get_rect(lm, kLmHeading, 0, &heading);
        const int32_t v = (heading.top + heading.bottom) / 2;
        const int32_t border = heading.right - 2; // where the text area ends: the border band starts
        int32_t column = -1;
        // The border band belongs to the column on its left, so a hit at the right end of heading
        // 0 must name column 0.
        ASSERT_TRUE(lm_resize_hit(lm, v, border, &column));
        EXPECT_EQ(column, 0);
        XinEvent down = Mouse(XinEventMouseDown, v, border);
        lm_event(nullptr, lm, &down);
        XinEvent move = Mouse(XinEventMouseMove, v, border + c.drag_to);
        EXPECT_EQ(lm_event(nullptr, lm, &move), 0) << "no cursor while a gesture runs";
        XinEvent up = Mouse(XinEventMouseUp, v, border + c.drag_to);
        lm_event(nullptr, lm, &up);
        // The owner is asked once in every case, the refused one included; a refusal shows only in
        // the width that stays.
        ASSERT_EQ(owner.Sent(kLmEvColumnResize), 1);
        EXPECT_EQ(lm_get_column_width(lm, 0), c.width);
        XiRect next{};
        lm_get_rect(lm, kLmColumn, 1, &next);
        // The list starts at 20, its first column 2 pixels further in, and 5 pixels separate
        // columns: a width of 85 puts the next column at 112.
        EXPECT_EQ(next.left, 20 + 2 + c.width + 5) << "the next column follows";
    }
}

TEST_F(ColumnsTest, AHeadingDroppedWellAboveTheBandDeletesItsColumnUnlessRefused) {
    struct Case {
        const char* name;
        int32_t above; // pixels between the outline's bottom and the heading top
        bool refuse;
        bool asked, deleted;
    } cases[] = {
        {"9 pixels above", 9, false, true, true},
        {"9 pixels above, refused", 9, true, true, false},
        {"8 pixels above", 8, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.log.clear();
        owner.refuse.clear();
        if (c.refuse)
            owner.refuse.insert(kLmEvColumnDelete);
        // The list sits 60 pixels down, which leaves window space above its headings for the drag.
        LM lm = Make(3, 60, 20, [](LmDef& d) {
            d.attrib = kUsable;
            d.move_columns = 1;
            d.drop_columns_out = 1;
        });
        lm_create_column(lm, 0, kLmEnabled, 60, "a");
        lm_create_column(lm, 1, kLmEnabled, 60, "b");
        LmMetrics m{};
        lm_get_metrics(lm, &m);
        XiRect heading{};
        lm_get_rect(lm, kLmHeading, 1, &heading);
        const int32_t v = (heading.top + heading.bottom) / 2;
        const int32_t h = (heading.left + heading.right) / 2;
        // The outline's bottom is the heading bottom moved by the drag.
        const int32_t to = v + (m.heading_top - c.above) - m.heading_bottom;
        XinEvent down = Mouse(XinEventMouseDown, v, h);
        lm_event(nullptr, lm, &down);
        XinEvent move = Mouse(XinEventMouseMove, to, h);
        lm_event(nullptr, lm, &move);
        XinEvent up = Mouse(XinEventMouseUp, to, h);
        lm_event(nullptr, lm, &up);
        // At 8 pixels the owner is not even asked; at 9 it is, and the column goes only if the
        // owner agrees.
        EXPECT_EQ(owner.Sent(kLmEvColumnDelete), c.asked ? 1 : 0);
        EXPECT_EQ(lm_get_nbr_columns(lm), c.deleted ? 1 : 2);
        EXPECT_EQ(owner.Sent(kLmEvColumnMove), 0);
    }
}

} // namespace
} // namespace xi_list_test

namespace xi_list_test {
namespace {

// A moved column takes its heading, id, width limits, looks and cell texts
// along; the focus and the anchor keep to their columns.
TEST_F(ColumnsTest, AMovedColumnTakesItsCellsAndSettingsAlong) {
    owner.count = 5;
    LM lm = Make(3, 10, 20, [](LmDef& d) { d.attrib = kUsable; });
    // The widths are 40, 50 and 60, so each column can be told apart by its width as well as by
    // its heading.
    for (int32_t c = 0; c < 3; ++c) {
        const std::string heading = "h" + std::to_string(c);
        lm_create_column(lm, c, kLmEnabled, 40 + 10 * c, heading.c_str());
        lm_set_column_id(lm, c, 100 + c);
    }
    lm_row_window_home(lm);
    lm_set_text(lm, "moved", 1, 0, 0);
    lm_focus_cell_set(lm, 1, 1);
    // The second number is the place the column has afterwards: h0, h1, h2 become h1, h2, h0.
    // Column 2 is then 40 wide, column 0 is 50 wide, and the focus on h1 goes from column 1 to 0.
    lm_move_column(lm, 0, 2);
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, kLmHeadingRow, 2, 0), "h0");
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 1, 2, 0), "moved") << "the cell went with its column";
    EXPECT_EQ(lm_get_column_width(lm, 2), 40);
    EXPECT_EQ(lm_get_column_width(lm, 0), 50);
    int32_t row = -1, column = -1;
    lm_focus_cell_get(lm, &row, &column);
    EXPECT_EQ(column, 0) << "the focus column moved up with its column";
    XiRect first{}, last{};
    lm_get_rect(lm, kLmColumn, 0, &first);
    lm_get_rect(lm, kLmColumn, 2, &last);
    EXPECT_LT(first.right, last.left) << "placed again from the left";
    lm_move_column(lm, 0, 7); // outside the columns: nothing
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, kLmHeadingRow, 0, 0), "h1");
}

} // namespace
} // namespace xi_list_test
