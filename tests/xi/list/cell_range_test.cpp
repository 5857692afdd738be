/*
 * Checks a cell range iterator while the list's selection goes from nothing to cells, then rows,
 * then columns. One list and one range serve all the blocks, and each block starts from the
 * selection the one before it left, so their order matters. Because the range is not built again,
 * the test also shows that it follows the list's present selection.
 */
#include "tests/xi/list/list_fixture.h"
#include "xi/list/cell_range.h"

namespace xi_list_test {
namespace {

using CellRangeTest = ListManagerTest;

// Rewinds and then walks to the -1 that ends the rows, so the range is left past its last row. A
// caller that wants the columns of a row must call ResetRows and NextRow again.
std::vector<int32_t> Rows(XiCellRangeImp& range) {
    std::vector<int32_t> rows;
    range.ResetRows();
    for (int32_t r = range.NextRow(); r >= 0; r = range.NextRow())
        rows.push_back(r);
    return rows;
}

// Rewinds the columns alone. With cells selected the answer depends on the row the range stands
// on, so the caller steps to that row first.
std::vector<int32_t> Columns(XiCellRangeImp& range) {
    std::vector<int32_t> columns;
    range.ResetColumns();
    for (int32_t c = range.NextColumn(); c >= 0; c = range.NextColumn())
        columns.push_back(c);
    return columns;
}

TEST_F(CellRangeTest, TheIteratorWalksWhatTheSelectionKindHolds) {
    owner.count = 10;
    LM lm = Make(4, 10, 20, [](LmDef& d) { d.range_select = 1; });
    for (int32_t c = 0; c < 3; ++c)
        lm_create_column(lm, c, kLmEnabled, 40, "h");
    lm_row_window_home(lm);
    XiCellRangeImp range(lm);
    {
        SCOPED_TRACE("nothing selected: every step answers -1");
        EXPECT_EQ(lm_selection_kind(lm), kLmKindNone);
        EXPECT_EQ(Rows(range), std::vector<int32_t>{});
        EXPECT_EQ(range.NextColumn(), -1);
        EXPECT_EQ(range.LastColumn(), -1);
        EXPECT_EQ(range.LastRow(), -1);
    }
    {
        SCOPED_TRACE("cells: the rows that hold selected cells, and those cells");
        lm_set_attrib(lm, kLmCell, 2, 2, kLmSelected, 0); // before the kind is cells: its row is not held
        // A range drag from the top edge of cell (1, 1) makes cells the selection.
        XiRect row{};
        lm_get_rect(lm, kLmRow, 1, &row);
        XiRect cell{};
        lm_get_cell_rect(&cell, lm, 1, 1, true, true);
        lm_set_attrib(lm, kLmList, 0, 0, kLmEnabled | kLmListVisible, 0);
        XinEvent down = Mouse(XinEventMouseDown, row.top, (cell.left + cell.right) / 2);
        lm_event(nullptr, lm, &down);
        XinEvent up = down;
        up.type = XinEventMouseUp;
        lm_event(nullptr, lm, &up);
        ASSERT_EQ(lm_selection_kind(lm), kLmKindCells);
        // The kind is cells by now, so these two settings do hold row 3, unlike the early one in
        // row 2.
        lm_set_attrib(lm, kLmCell, 3, 0, kLmSelected, 0);
        lm_set_attrib(lm, kLmCell, 3, 2, kLmSelected, 0);
        EXPECT_EQ(Rows(range), (std::vector<int32_t>{1, 3})) << "the shown row 2 holds no lock for its cell";
        range.ResetRows();
        ASSERT_EQ(range.NextRow(), 1);
        EXPECT_EQ(Columns(range), (std::vector<int32_t>{1}));
        ASSERT_EQ(range.NextRow(), 3);
        EXPECT_EQ(Columns(range), (std::vector<int32_t>{0, 2}));
        EXPECT_EQ(range.LastColumn(), 2);
        EXPECT_EQ(range.LastRow(), 3);
        // An attribute word of 0 deselects the cell. With both cells gone row 3 drops out, and the
        // last row falls back from 3 to 1.
        lm_set_attrib(lm, kLmCell, 3, 0, 0, 0);
        lm_set_attrib(lm, kLmCell, 3, 2, 0, 0);
        EXPECT_EQ(range.LastRow(), 1) << "row 3 lost its cells and its lock";
    }
    {
        SCOPED_TRACE("rows: the selected rows and every column of each");
        ASSERT_TRUE(lm_select_single_row(lm, 2, -1, false, false));
        ASSERT_EQ(lm_selection_kind(lm), kLmKindRows);
        EXPECT_EQ(Rows(range), (std::vector<int32_t>{2}));
        // Rows has just run to the end, so the range is put back on row 2 before its columns are
        // read.
        range.ResetRows();
        range.NextRow();
        EXPECT_EQ(Columns(range), (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(range.LastColumn(), 2);
        EXPECT_FALSE(range.IsColumnSelection());
    }
    {
        SCOPED_TRACE("columns: selecting a column clears the rows first");
        lm_set_attrib(lm, kLmColumn, 1, 0, kLmEnabled | kLmSelected, 0);
        EXPECT_EQ(lm_selection_kind(lm), kLmKindColumns);
        EXPECT_EQ(lm_first_selected_row(lm), -1);
        EXPECT_TRUE(range.IsColumnSelection());
        EXPECT_EQ(Columns(range), (std::vector<int32_t>{1}));
        EXPECT_EQ(range.LastColumn(), 1);
    }
}

} // namespace
} // namespace xi_list_test
