/*
 * Checks where a list places its frame, headings, rows and columns, and which cell a point belongs
 * to. Vertical expectations are built from the font height or the list's own metrics, so they do
 * not depend on one font size, while horizontal ones are plain sums of frame, margins and column
 * widths. Metrics and rectangles are snapshots: they are fetched again after columns are added.
 * XiRect values are listed as top, left, bottom, right.
 */
#include "tests/xi/list/list_fixture.h"

namespace xi_list_test {
namespace {

using GeometryTest = ListManagerTest;

TEST_F(GeometryTest, TheHeightDecidesTheRowsAndTheColumnsTheWidth) {
    // Zero visible rows lets the height of 100 decide how many fit.
    LM lm = Make(0, 10, 20);
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    const int32_t fh = m.font_height;
    ASSERT_GT(fh, 0) << "the default font has metrics";
    EXPECT_EQ(m.row_height, fh + 4);
    EXPECT_EQ(m.row_pitch, fh + 5);
    EXPECT_EQ(m.heading_bottom, 10 + fh + 5);
    EXPECT_EQ(m.rows_top, 10 + fh + 7);
    // With a font height of 12 the pitch is 17 and rows_top 29; (100 - 19 - 2) / 17 gives 4 rows,
    // and the bottom moves up from 110 to 29 + 68 + 1 = 98.
    EXPECT_EQ(m.visible_rows, (100 - (fh + 7) - 2) / (fh + 5));
    EXPECT_EQ(m.rect.bottom, m.rows_top + m.visible_rows * m.row_pitch + 1) << "a whole number of rows";
    // The 300 pixels asked for do not count: without columns only the frame of 2 on either side
    // remains, and the rows' rectangle is empty.
    EXPECT_EQ(m.rect.right, 20 + 4) << "no columns";
    EXPECT_EQ(m.rows_rect.left, 22);
    EXPECT_EQ(m.rows_rect.right, 22);
    EXPECT_EQ(m.rows_rect.bottom, m.rect.bottom - 2);

    lm_create_column(lm, 0, 1, 50, "b");
    lm_create_column(lm, 1, 1, 60, "c");
    XiRect before{};
    lm_get_rect(lm, kLmColumn, 1, &before);
    // Inserting at 0 pushes the others up by one, so "c", measured as column 1 before, is column 2
    // afterwards and lies 40 + 5 pixels further right.
    lm_create_column(lm, 0, 1, 40, "a");
    XiRect after{};
    lm_get_rect(lm, kLmColumn, 2, &after);
    EXPECT_EQ(after.left - before.left, 40 + lm_column_spacing(lm)) << "the new width and the spacing";
    EXPECT_EQ(lm_column_spacing(lm), 5);
    lm_get_metrics(lm, &m);
    EXPECT_EQ(m.rect.right, after.right + 2) << "the last column, its margins and the frame";

    XiRect heading{};
    lm_get_rect(lm, kLmHeading, 0, &heading);
    EXPECT_EQ(heading.left, 20 + 2);
    EXPECT_EQ(heading.right, 20 + 2 + 40 + 4);
    EXPECT_EQ(heading.bottom, m.heading_bottom);
    // Distinct values, so that a write to left would show.
    XiRect outside{1, 2, 3, 4};
    lm_get_rect(lm, kLmColumn, 3, &outside);
    EXPECT_EQ(outside.left, 2) << "a column outside the list changes nothing";
    EXPECT_EQ(lm_get_column_width(lm, 7), 0);
    // A width set for a column that does not exist must not land on a neighbour; column 0 stays at
    // 40.
    lm_set_column_width(lm, -1, 99);
    EXPECT_EQ(lm_get_column_width(lm, 0), 40);
}

TEST_F(GeometryTest, CellRectanglesInListAndWindowUnits) {
    owner.count = 10;
    LM lm = Make();
    lm_create_column(lm, 0, 1, 40, "a");
    lm_create_column(lm, 1, 1, 30, "b");
    lm_row_window_home(lm);
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    // Column 1 starts at 2 + 40 + 5 = 47 and is 30 + 4 wide. Inner takes 2 pixels off the sides
    // and 1 off top and bottom. List units count down from rows_top but across from the list's
    // left edge, so window units add rows_top and 20.
    struct Case {
        const char* name;
        bool inner, window;
        XiRect want;
    } cases[] = {
        {"plain", false, false, {m.row_pitch, 47, 2 * m.row_pitch - 1, 47 + 34}},
        {"inner", true, false, {m.row_pitch + 1, 49, 2 * m.row_pitch - 2, 47 + 32}},
        {"window", false, true, {m.rows_top + m.row_pitch, 67, m.rows_top + 2 * m.row_pitch - 1, 67 + 34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRect r{};
        lm_get_cell_rect(&r, lm, 1, 1, c.inner, c.window);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.bottom, c.want.bottom);
        EXPECT_EQ(r.right, c.want.right);
    }
    XiRect row{};
    lm_get_rect(lm, kLmRow, 2, &row);
    EXPECT_EQ(row.top, m.rows_top + 2 * m.row_pitch);
    // A row's rectangle is a full pitch high, one pixel more than a cell's.
    EXPECT_EQ(row.bottom - row.top, m.row_pitch);
}

TEST_F(GeometryTest, WhatLiesUnderAPoint) {
    owner.count = 10;
    // At the window's origin, so window and list columns have the same horizontal positions.
    LM lm = Make(0, 0, 0);
    lm_create_column(lm, 0, 1, 40, "a");
    lm_create_column(lm, 1, 1, 30, "b");
    lm_row_window_home(lm);
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    const int32_t col1 = 2 + 40 + 5 + 2; // text area of column 1
    // The result is 1 for a cell or a heading, which has row -1. A miss can still report its row.
    // The gap runs between text areas: 45 is inside column 0's rectangle (2 to 46) but right of
    // its text (4 to 44), so it belongs to no column.
    struct Case {
        const char* name;
        int32_t v, h;
        int32_t result, row, column;
    } cases[] = {
        {"a cell", m.rows_top + 3, col1 + 1, 1, 0, 1},
        {"the boundary belongs to the upper row", m.rows_top + m.row_pitch, col1, 1, 0, 1},
        {"just below it", m.rows_top + m.row_pitch + 1, col1, 1, 1, 1},
        {"a heading", m.heading_top + 2, 5, 1, -1, 0},
        {"between two headings", m.heading_top + 2, 2 + 40 + 3, 0, -1, -1},
        {"between two cells", m.rows_top + 3, 2 + 40 + 3, 0, 0, -1},
        {"right of the columns", m.rows_top + 3, 300, 0, 0, -1},
        {"left of the window", m.rows_top + 3, -1, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 9, which no case expects, proves that both outputs are written on a miss
        // too.
        int32_t row = 9, column = 9;
        EXPECT_EQ(lm_hit_test(lm, c.v, c.h, &row, &column, nullptr), c.result);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
}

TEST_F(GeometryTest, ThePartlyShownBottomRowIsCut) {
    owner.count = 10;
    LmMetrics m{};
    // This first list only supplies the row measures. Its top is 10, which is why 10 is taken off
    // rows_top in the height below.
    lm_get_metrics(Make(), &m);
    LmDef def{};
    // Room for three rows and half of a fourth; the bottom does not snap to whole rows.
    def.rect = XiRect{0, 0, m.rows_top - 10 + 2 + 3 * m.row_pitch + m.row_pitch / 2, 300};
    def.callback = OwnerCallback;
    def.font = Font();
    def.fixed_height = 1;
    LM lm = lm_create(DocRecord(), &def);
    // Created without Make, so it has to be added here for TearDown to delete it.
    made.push_back(lm);
    lm_create_column(lm, 0, 1, 40, "a");
    lm_row_window_home(lm);
    lm_get_metrics(lm, &m);
    int32_t first = 0, last = 0, last_full = 0;
    lm_get_visible_rows(lm, &first, &last, &last_full);
    ASSERT_GT(m.rows_height % m.row_pitch, 1) << "the fixture needs a cut row";
    EXPECT_EQ(last_full, last - 1);
    XiRect cut{};
    lm_get_rect(lm, kLmRow, last, &cut);
    int32_t row = 0, column = 0;
    bool cut_row = false;
    // Horizontally 5 is inside column 0's text, so the 0 comes from the cut row alone; the row is
    // still reported, along with the flag.
    EXPECT_EQ(lm_hit_test(lm, cut.top + 2, 5, &row, &column, &cut_row), 0);
    EXPECT_EQ(row, last);
    EXPECT_TRUE(cut_row);
}

} // namespace
} // namespace xi_list_test
