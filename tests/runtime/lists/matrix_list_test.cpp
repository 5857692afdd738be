// The matrix list in a window over a file database: its grid against
// sqlite3 running the pivot of the same records, its columns following the
// column view, repeated refreshes, the cell filter's forms and the lookup
// index check, writing cells, and its layout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "runtime/windows/row_changes.h"
#include "script/model/action_errors.h"
#include "tests/runtime/lists/matrix_list_fixture.h"
#include "tests/runtime/windows/popup_menu_fixture.h"
#include "xi/lib/list_events.h"
#include "xi/list/cell_range.h"
#include "xi/list/list_manager.h"
#include "xi/list/list_record.h"

namespace {

using namespace matrixtest;

// The cases of a table run inside one test body, where gtest calls SetUp and TearDown only once,
// around the whole body. Fresh supplies the extra rounds between cases, so that one case's
// records, reports or focus don't reach the next. A test that wants its cases to build on each
// other leaves Fresh out and keeps one list throughout.
class MatrixListTest : public MatrixTest {
protected:
    // A fresh window and database for the next case of a table.
    void Fresh() {
        // The first call does nothing, because gtest has just run SetUp for this test. From the
        // second call on the old window is torn down before the new one is set up. Both functions
        // are virtual, so a derived fixture's overrides run here too. Take the list again from
        // Show after each call; a pointer from the case before belongs to the old window.
        if (used_) {
            TearDown();
            SetUp();
        }
        used_ = true;
    }

private:
    bool used_ = false;
};

// The expected grid isn't written out by hand: SqlitePivot computes it from the same three vectors
// that Fill stores, so the list is compared with an independent pivot. A new case needs only its
// records.
TEST_F(MatrixListTest, TheGridShowsThePivotOfTheCellRecords) {
    const struct {
        const char* name;
        std::vector<int32_t> rows;
        std::vector<Col> cols;
        // A cell is given as row key, column record key, Kind, Slot, Value; a column as key,
        // order, title. In the second case the orders 1, 2, 3 put the columns as A (20), B (10), C
        // (30), so row 1 with 5 under key 10 and 6 under key 20 reads "1|6|5|". The cells of row 3
        // have Kind 2 or Slot 1 and leave that row blank.
        std::vector<Cell> cells;
    } cases[] = {
        {"no column records: the row headings alone", {1, 2}, {}, {}},
        {"cells of other kinds and slots stay out",
         {1, 2, 3},
         {{10, 2, "B"}, {20, 1, "A"}, {30, 3, "C"}},
         {{1, 10, 1, 0, 5},
          {1, 20, 1, 0, 6},
          {2, 30, 1, 0, 7},
          {3, 10, 2, 0, 8},
          {3, 20, 1, 1, 9},
          {2, 20, 1, 0, -1}}},
        {"equal orders keep the key's order",
         {1},
         {{5, 1, "X"}, {4, 1, "Y"}, {6, 0, "Z"}},
         {{1, 5, 1, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Fill(c.rows, c.cols, c.cells);
        XiCvMatrixListImp* list = Show(MatrixDefinition());
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->GetColumnView().IsSet()) << ::testing::PrintToString(MessagesOf(*readErrors));
        // The row headings are a child column of the list as well, hence the extra one. With no
        // column records at all the count is 1.
        EXPECT_EQ(list->GetChildCount(), 1 + static_cast<int32_t>(c.cols.size()));
        const std::vector<std::string> expected = SqlitePivot(c.rows, c.cols, c.cells);
        // Stops the case when sqlite3 gives no answer or too few rows. Otherwise an empty answer
        // could match an empty grid and the comparison would prove nothing.
        ASSERT_EQ(expected.size(), c.rows.size()) << "sqlite3 answers";
        EXPECT_EQ(Grid(*list), expected);
        EXPECT_EQ(CellCount(), static_cast<int32_t>(c.cells.size())) << "showing writes nothing";
    }
}

// One list lives through the whole test, and each case starts from the columns the one before
// left, so the cases can't be reordered. The orders run a10 b20 c30, then d15 is inserted, then
// e15, then a moves to 25 as A, which gives d15 e15 B20 A25 c30; deleting record 40 takes d away.
TEST_F(MatrixListTest, ColumnsFollowTheColumnViewChangedElsewhere) {
    Fill({1}, {{10, 10, "a"}, {20, 20, "b"}, {30, 30, "c"}}, {});
    XiCvMatrixListImp* list = Show(MatrixDefinition());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Titles(*list), (std::vector<std::string>{"a", "b", "c"}));
    // Kept to compare identity: an update that leaves the order alone must retitle the existing
    // column object, not replace it. Only the pointer's value is compared, so nothing is read
    // through it.
    const std::vector<XiCvMatrixColumnImp*> before = list->MatrixColumns();
    UpdateColumn(20, 20, "B");
    EXPECT_EQ(Titles(*list), (std::vector<std::string>{"a", "B", "c"}));
    EXPECT_EQ(list->MatrixColumns()[1], before[1]) << "a new title only: the same column";
    const struct {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> titles;
    } cases[] = {
        {"an inserted record at its place",
         [&] {
             InsertRecord(ColTable(), {XiValue(40), XiValue(15), XiValue("d")});
         },
         {"a", "d", "B", "c"}},
        {"an equal order goes after the equal one",
         [&] {
             InsertRecord(ColTable(), {XiValue(50), XiValue(15), XiValue("e")});
         },
         {"a", "d", "e", "B", "c"}},
        {"an update that moves the record", [&] { UpdateColumn(10, 25, "A"); }, {"d", "e", "B", "A", "c"}},
        {"a deleted record", [&] { DeleteColumn(40); }, {"e", "B", "A", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(Titles(*list), c.titles);
    }
}

TEST_F(MatrixListTest, AColumnThatLeavesIsNoLongerTheFocusColumn) {
    // The focus keeps its column as a plain pointer: a column the column
    // view takes away must not stay behind there to be read after it is gone.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"its record deleted", [&] { DeleteColumn(20); }},
        {"its record moved to another place", [&] { UpdateColumn(20, 5, "b"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Fill({1, 2}, {{10, 10, "a"}, {20, 20, "b"}}, {});
        XiCvMatrixListImp* list = Show(MatrixDefinition());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->MatrixColumns().size(), 2u);
        // The column of record 20, second by order. The second case changes its order from 20 to
        // 5, which puts it before record 10; the focus must let go of it then just as it does
        // after a deletion.
        XiCvMatrixColumnImp* leaving = list->MatrixColumns()[1];
        XiDbRowGroup record;
        // The focus goes to the second row, so that SetCurrentRow(0) below has a real move to make
        // while the focus has no column.
        ASSERT_TRUE(list->GetView()->GetRecordAt(1, record));
        ASSERT_TRUE(list->FocusRecord(record, leaving));
        // Without this precondition the null check after the change would also pass if the focus
        // had never taken the column.
        ASSERT_EQ(list->Focus().GetColumn(), leaving);
        c.change();
        EXPECT_EQ(list->Focus().GetColumn(), nullptr);
        // The current row's cell is made of the first column instead.
        EXPECT_TRUE(list->SetCurrentRow(0));
        EXPECT_EQ(list->CurrentRow().GetIndex(), 0);
    }
}

TEST_F(MatrixListTest, ASecondRefreshKeepsTheColumnsAndTheClients) {
    Fill({1, 2}, {{10, 1, "a"}, {20, 2, "b"}}, {{1, 10, 1, 0, 3}});
    XiCvMatrixListImp* list = Show(MatrixDefinition());
    ASSERT_NE(list, nullptr);
    // The baseline is taken after the first showing. A refresh that registered the list again
    // without giving up its old registration would raise these counts, and one inserted column
    // record would then be announced more than once.
    const int32_t cellClients = CellTable()->GetClientCount();
    const int32_t columnClients = list->GetColumnView()->GetClientCount();
    const std::vector<std::string> grid = Grid(*list);
    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh);
        list->Refresh();
        EXPECT_EQ(Titles(*list), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(CellTable()->GetClientCount(), cellClients);
        EXPECT_EQ(list->GetColumnView()->GetClientCount(), columnClients);
        EXPECT_EQ(Grid(*list), grid);
    }
    // One notification per change: the column comes once.
    InsertRecord(ColTable(), {XiValue(30), XiValue(3), XiValue("c")});
    EXPECT_EQ(Titles(*list), (std::vector<std::string>{"a", "b", "c"}));
}

// A pair is an equality between a field of the cell table and something outside it. The third
// field says which key fields the pairs leave open. The filter is taken whole or not at all: in
// the case of K == S joined with c.Kind == K the second half would qualify alone, yet the count is
// 0 and both Kind and Slot are reported.
TEST_F(MatrixListTest, TheCellFilterPairsEqualitiesOnCellFieldsOnly) {
    const struct {
        const char* name;
        XiExpr filter;
        int32_t pairs;
        std::vector<std::string> uncovered; // 3134 reports, in index order
    } cases[] = {
        {"AND of two equalities, the cell field on either side",
         (Ident("c.Kind") == Ident("K")) && (Ident("S") == Ident("c.Slot")),
         2,
         {}},
        {"one equality", Ident("c.Kind") == Ident("K"), 1, {"Slot"}},
        {"an OR", (Ident("c.Kind") == Ident("K")) || (Ident("S") == Ident("c.Slot")), 0, {"Kind", "Slot"}},
        {"another comparison", Ident("c.Kind") > Ident("K"), 0, {"Kind", "Slot"}},
        {"an equality on no cell field",
         (Ident("K") == Ident("S")) && (Ident("c.Kind") == Ident("K")),
         0,
         {"Kind", "Slot"}},
        {"no filter", XiExpr(), 0, {"Kind", "Slot"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // A new group for each case, set before Show because the reports are made while the
        // definition is read. Reports from the case before would otherwise be counted again.
        readErrors = XiMake<XiErrorGroupImp>();
        filter = c.filter;
        XiCvMatrixListImp* list = Show(MatrixDefinition());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetFilterPairCount(), c.pairs);
        // Only the reports with 3134 are looked at. Each ends with the field's name, so the text
        // after the last space is that name, and the order of the reports is compared too.
        std::vector<std::string> uncovered;
        for (const std::string& text : MessagesOf(*readErrors))
            if (text.find("3134") != std::string::npos)
                uncovered.push_back(text.substr(text.rfind(' ') + 1));
        EXPECT_EQ(uncovered, c.uncovered) << ::testing::PrintToString(MessagesOf(*readErrors));
    }
}

// Where a property stands among the cells properties matters, hence the two lists. A foreign key
// placed in front of the table's name is reported as 2091, whereas one placed behind it is looked
// up in the table and reported by name when it isn't there.
TEST_F(MatrixListTest, TheDefinitionsFaultsAreReported) {
    const struct {
        const char* name;
        std::vector<Prop> cellsFirst; // before the fixture's cells properties
        std::vector<Prop> cellsMore;  // after them
        std::string message;
        bool hasTable;
    } cases[] = {
        {"a table name that names none", {}, {Text(2033, "Nowhere")}, "2029 Nowhere", false},
        {"a foreign key named before the table", {Text(3612, "ToRow")}, {}, "2091", true},
        {"a foreign key that does not exist", {}, {Text(3613, "Nope")}, "2029 Nope", true},
        {"an index that does not exist", {}, {Text(3923, "Nope")}, "602", true},
        {"a cell column over a key field", {}, {Composite(3123, {Expr(3022, "c.Kind")})}, "3135", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        readErrors = XiMake<XiErrorGroupImp>();
        std::vector<Prop> definition = MatrixDefinition(c.cellsMore);
        // The cells block is reached by its position in the vector that MatrixDefinition returns,
        // so a change of the fixture's order has to be followed here.
        std::vector<Prop>& cells = definition[3].children;
        cells.insert(cells.begin(), c.cellsFirst.begin(), c.cellsFirst.end());
        XiCvMatrixListImp* list = Show(definition);
        // A faulty definition still gives a list. The fault shows in the reports and, for an
        // unknown table name, in the empty cell table.
        ASSERT_NE(list, nullptr);
        // One matching report is enough; a fault may bring others with it, and those are let
        // through.
        bool said = false;
        for (const std::string& text : MessagesOf(*readErrors))
            said = said || text.find(c.message) != std::string::npos;
        EXPECT_TRUE(said) << ::testing::PrintToString(MessagesOf(*readErrors));
        EXPECT_EQ(list->GetCellTable().IsSet(), c.hasTable);
    }
}

// The two cells lie off the diagonal, row 1 under column 20 and row 2 under column 10. A lookup
// through the named index that mixed up row and column, or stopped at the first record of a column
// without regard to the row, would show in the grid.
TEST_F(MatrixListTest, TheNamedLookupIndexFindsTheSameCells) {
    Fill({1, 2}, {{10, 1, "a"}, {20, 2, "b"}}, {{1, 20, 1, 0, 4}, {2, 10, 1, 0, 5}});
    XiCvMatrixListImp* list = Show(MatrixDefinition({Text(3923, "ByCol")}));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCellIndexPosition(), 1);
    EXPECT_EQ(Grid(*list), (std::vector<std::string>{"1||4", "2|5|"}));
}

} // namespace

namespace {

// Edits the cell of the row and column (indexes) as the focused cell does:
// the record found or prepared goes into the edit buffer, the value (or
// nothing for -2, null for -1) into its Value, then the write.
struct Edit {
    int32_t row, column, value;
};

// Works on single cells through the same calls in the same order: find or prepare the record,
// begin the edit, set the value, write. The fixtures further down derive from it to reuse
// ShowFilled and Write.
class MatrixCellTest : public MatrixListTest {
protected:
    // Fills the diagonal only: row 1 with column 10 holds 5, row 2 with column 20 holds 6. The
    // other two cells have no record, so by its indexes a test can pick a stored cell, such as 0,
    // 0, or a missing one, such as 0, 1.
    XiCvMatrixListImp* ShowFilled() {
        Fill({1, 2}, {{10, 1, "a"}, {20, 2, "b"}}, {{1, 10, 1, 0, 5}, {2, 20, 1, 0, 6}});
        return Show(MatrixDefinition());
    }
    static bool Write(XiCvMatrixListImp& list, const Edit& edit) {
        XiDbRowGroup record;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function answers a bool.
        EXPECT_TRUE(list.RecordAt(edit.row, record));
        XiCvMatrixColumnImp* column = list.MatrixColumns().at(static_cast<size_t>(edit.column));
        // Finding comes first: a record is prepared only where none is stored, and that decides
        // whether WriteCell updates or inserts. The results needn't be kept, since the list holds
        // the record itself and BeginCellEdit takes it from there.
        if (!list.FindCell(*record->GetFirstRow(), *column->GetKeyRecord()))
            (void)list.PrepareCell(*record->GetFirstRow(), *column->GetKeyRecord());
        list.BeginCellEdit();
        // For -2 the buffer stays as BeginCellEdit filled it, so WriteCell sees an unchanged cell.
        // Field 4 is Value, behind the four key fields Row, Col, Kind and Slot.
        if (edit.value != -2)
            list.SetEditValue(4, edit.value < 0 ? XiValue() : XiValue(edit.value));
        // Null is set on the buffer's field directly, after SetEditValue has been given an empty
        // value.
        if (edit.value == -1)
            list.GetEditBuffer()->GetFirstRow()->ColumnAt(4)->GetValue()->SetNull(true);
        return list.WriteCell();
    }
};

// The cases share one list and depend on their order. The first leaves row 1, column 20 without a
// record, the third inserts it with 7, and the fourth must find that record and update it to 9, so
// its count of added records is 0 again.
TEST_F(MatrixCellTest, AWriteUpdatesAFoundRecordAndInsertsAPreparedOneOnce) {
    const struct {
        const char* name;
        Edit edit;
        int32_t added;      // records more than before
        // "none" means that no record has these keys, "null" that a record exists and its Value is
        // null. The difference matters, since clearing a cell keeps its record.
        std::string stored; // the cell's stored Value afterwards
        int32_t row, col;   // the cell's keys
    } cases[] = {
        {"unchanged: nothing is written", {0, 1, -2}, 0, "none", 1, 20},
        {"a found record is updated", {0, 0, 8}, 0, "8", 1, 10},
        {"a prepared record is inserted", {0, 1, 7}, 1, "7", 1, 20},
        {"written again: the inserted one is updated", {0, 1, 9}, 0, "9", 1, 20},
        {"null into a found record", {1, 1, -1}, 0, "null", 2, 20},
    };
    XiCvMatrixListImp* list = ShowFilled();
    ASSERT_NE(list, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = CellCount();
        // A write with nothing to do also answers true; whether a record was made is seen only
        // from the count.
        EXPECT_TRUE(Write(*list, c.edit));
        EXPECT_EQ(CellCount(), before + c.added);
        EXPECT_EQ(StoredValue(c.row, c.col), c.stored);
    }
}

TEST_F(MatrixCellTest, APreparedCellCarriesItsKeysAndFilterValues) {
    XiCvMatrixListImp* list = ShowFilled();
    ASSERT_NE(list, nullptr);
    // The variables are changed after the list is shown, so both the search and the prepared
    // record must read them at the time of the call and not keep the values from the first
    // showing.
    ValueOf(window->GetContext(), "K").AssignValue(XiValue(int32_t{3}));
    ValueOf(window->GetContext(), "S").AssignValue(XiValue(int32_t{4}));
    XiDbRowGroup record;
    ASSERT_TRUE(list->RecordAt(1, record));
    const XiDbRow key = list->MatrixColumns()[0]->GetKeyRecord();
    // Row 2 has no cell under column 10 for Kind 3 and Slot 4, so a new record has to be prepared.
    // Its first two keys come from the row and column records, the other two from K and S; Value
    // stays empty.
    EXPECT_EQ(list->FindCell(*record->GetFirstRow(), *key), nullptr);
    ASSERT_NE(list->PrepareCell(*record->GetFirstRow(), *key), nullptr);
    EXPECT_EQ(std::string(list->GetCellGroup()->GetFirstRow()->GetValuesText().c_str()),
              "c.Row(2) c.Col(10) c.Kind(3) c.Slot(4) c.Value() ");
}

TEST_F(MatrixCellTest, ARefusedUpdateIsNotRetriedAsAnInsert) {
    XiCvMatrixListImp* list = ShowFilled();
    ASSERT_NE(list, nullptr);
    XiDbRowGroup record;
    ASSERT_TRUE(list->RecordAt(0, record));
    XiCvMatrixColumnImp* column = list->MatrixColumns()[0];
    // The record must be found, not prepared: that makes the later WriteCell an update. When the
    // update then matches no record, falling back to an insert would bring back a record that
    // someone else deleted.
    ASSERT_NE(list->FindCell(*record->GetFirstRow(), *column->GetKeyRecord()), nullptr);
    list->BeginCellEdit();
    // The record goes elsewhere while the cell is edited: the update finds
    // nothing to change.
    XiDbRow stored(new XiDbRowImp(*list->GetEditBuffer()->GetFirstRow()));
    // The values are copied before the edit, so they still name the stored record that is to be
    // deleted. The deletion goes through the table in its own transaction and not through the
    // list.
    stored->CopyValuesFrom(*list->GetEditBuffer()->GetFirstRow());
    ASSERT_TRUE(grid->BeginTransaction(false));
    ASSERT_TRUE(CellTable()->DeleteRecord(*stored, XiHandleBase()));
    ASSERT_TRUE(grid->EndTransaction(true));
    list->SetEditValue(4, XiValue(int32_t{8}));
    // Counted after the deletion, so the baseline is the one record left, row 2 with column 20.
    const int32_t before = CellCount();
    EXPECT_FALSE(list->WriteCell());
    EXPECT_EQ(CellCount(), before) << "no second record";
    EXPECT_EQ(StoredValue(1, 10), "none");
    // WriteCell answers only false; what went wrong is left in the group for action notes, where
    // the test picks it up.
    XiError notes;
    GetActionNoteErrors(notes);
    ASSERT_TRUE(notes.IsSet());
    EXPECT_NE(notes->GetCode(), 0) << "the refusal is shown";
}

// With K null the filter can't name a cell. The write gives up the typed 7 quietly: the answer is
// true and the number of records stays the same, so a true answer alone doesn't mean that the
// value was stored.
TEST_F(MatrixCellTest, ANullFilterValueWritesNothingAndAnswersTrue) {
    XiCvMatrixListImp* list = ShowFilled();
    ASSERT_NE(list, nullptr);
    ValueOf(window->GetContext(), "K")->SetNull(true);
    EXPECT_TRUE(list->HasNullFilterValue());
    const int32_t before = CellCount();
    EXPECT_TRUE(Write(*list, {0, 1, 7}));
    EXPECT_EQ(CellCount(), before);
}

TEST_F(MatrixCellTest, TheNullKeyClearsAStoredCellAndLeavesAMissingOne) {
    XiCvMatrixListImp* list = ShowFilled();
    ASSERT_NE(list, nullptr);
    // The key is taken from the application's definition, not fixed here, so the test follows
    // whatever that definition holds.
    const int32_t nullKey = application->Definition().GetNullKey();
    const struct {
        const char* name;
        int32_t row, column;
        std::string stored; // afterwards
        int32_t keyRow, keyCol;
    } cases[] = {
        {"a stored cell", 0, 0, "null", 1, 10},
        {"a missing cell", 0, 1, "none", 1, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCellImp> cell;
        // The cell is obtained from the column for a row index and receives the key directly, with
        // an empty control handle, so no focus or window message takes part. For the missing cell
        // the key must not create a record just to hold null.
        list->MatrixColumns()[static_cast<size_t>(c.column)]->GetCell(cell, c.row);
        ASSERT_TRUE(cell.IsSet());
        ASSERT_TRUE(cell->IsKindOf(XiCvMatrixCellImp::StaticTypeId()));
        XiKeyEvent key;
        key.key = nullKey;
        EXPECT_FALSE(cell->OnChar(XiHandle<XiControlImp>(), key)) << "the key is consumed";
        EXPECT_EQ(StoredValue(c.keyRow, c.keyCol), c.stored);
    }
}

// The cell table loses its database while the window is open: a write, the
// null key and a paste each report 106 and change nothing.
TEST_F(MatrixCellTest, ACellTableWithoutDatabaseReportsAndWritesNothing) {
    XiCvMatrixListImp* list = ShowFilled();
    ASSERT_NE(list, nullptr);
    // The group for action notes is shared beyond this test, so the present one is kept and put
    // back at the end.
    XiError saved;
    GetActionNoteErrors(saved);
    const XiHandle<XiErrorGroupImp> notes = XiMake<XiErrorGroupImp>();
    SetActionNoteErrors(XiError(notes));
    const int32_t before = CellCount();
    LM lm = XiListLm(list->GetCObject());
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"a typed value in a missing cell",
         [&] {
             EXPECT_FALSE(Write(*list, {0, 1, 7}));
         }},
        {"a typed value in a stored cell",
         [&] {
             EXPECT_FALSE(Write(*list, {0, 0, 8}));
         }},
        {"the null key on a stored cell",
         [&] {
             XiHandle<XiCellImp> cell;
             list->MatrixColumns()[0]->GetCell(cell, 0);
             ASSERT_TRUE(cell.IsSet());
             XiKeyEvent key;
             key.key = application->Definition().GetNullKey();
             (void)cell->OnChar(XiHandle<XiControlImp>(), key);
         }},
        {"a paste over the row",
         [&] {
             // Marks the matrix columns as selected for the paste. Column 0 of the list holds the
             // row headings, so the two matrix columns are 1 and 2. The flag is added to the
             // attributes already there, so that other flags survive.
             lm_selection_clear(lm);
             lm->selection_kind = kLmKindColumns;
             for (int32_t c = 1; c <= 2; ++c)
                 lm_set_attrib(lm, kLmColumn, c, 0, lm_get_attrib(lm, kLmColumn, c, 0) | kLmSelected, 0);
             XiDbRowGroup record;
             ASSERT_TRUE(list->RecordAt(1, record));
             XiCvDeltaRowGroupImp undo(grid.Get());
             XiCellRangeImp selection(lm);
             EXPECT_FALSE(list->AssignFieldsFromText(*record, undo, {XiString("4")}, selection));
             // A refused paste must leave no undo record, or a later undo would try to reverse a
             // change that never happened.
             EXPECT_EQ(undo.GetCount(), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the code checked below comes from this case and not from
        // the one before.
        notes->Clear();
        // The database is gone only while the case runs and is back before the stored values are
        // read. An ASSERT that fails inside a case's lambda returns from the lambda alone, so the
        // database is restored even then.
        CellTable()->SetDatabase(nullptr);
        c.run();
        CellTable()->SetDatabase(grid.Get());
        EXPECT_EQ(notes->GetCode(), kXiErrMatrixWrite) << "a definite error, not the receiver's leftover";
        EXPECT_EQ(CellCount(), before);
        EXPECT_EQ((std::vector<std::string>{StoredValue(1, 10), StoredValue(1, 20), StoredValue(2, 10),
                                            StoredValue(2, 20)}),
                  (std::vector<std::string>{"5", "none", "none", "6"}));
    }
    SetActionNoteErrors(saved);
}

// The expected strings give the keyword numbers of the written layout, with a node's children in
// brackets. With the shared width one more block is written after the row headings' block; without
// it the matrix columns' widths don't appear at all.
TEST_F(MatrixCellTest, TheLayoutHoldsTheRowHeadingsAndTheSharedWidth) {
    const struct {
        const char* name;
        bool shared;
        const char* layout;
    } cases[] = {
        {"own widths", false, "3170[1050 3945[1555]]"},
        {"one shared width", true, "3170[1050 3945[1555] 3944[1555]]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Fill({1}, {{10, 1, "a"}, {20, 2, "b"}, {30, 3, "c"}}, {});
        XiCvMatrixListImp* list = Show(MatrixDefinition({}, {Flag(3759, c.shared)}));
        ASSERT_NE(list, nullptr);
        auto widths = [&] {
            std::vector<int32_t> out;
            for (XiCvMatrixColumnImp* column : list->MatrixColumns())
                out.push_back(column->GetWidth());
            return out;
        };
        const std::vector<int32_t> before = widths();
        // The list's column 2 is entry 1 of widths(), because the list counts the row headings as
        // column 0 and widths() leaves them out.
        list->ChangeColumnWidth(2, 40); // the second matrix column
        const std::vector<int32_t> after = widths();
        ASSERT_EQ(after.size(), 3u);
        EXPECT_NE(after[1], before[1]) << "the resized column";
        if (c.shared) {
            EXPECT_EQ(after[0], after[1]);
            EXPECT_EQ(after[2], after[1]);
        } else {
            EXPECT_EQ(after[0], before[0]);
            EXPECT_EQ(after[2], before[2]);
        }
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Layout"), -1));
        list->WriteConfig(builder);
        std::string shape;
        // A std::function, since the lambda has to call itself for the children. For the first
        // case the text grows from "3170" to "3170[1050", then "3170[1050 3945[1555", and the
        // closing brackets follow as each level ends. The space is left out at the start and right
        // after a bracket.
        std::function<void(const XiResNode&)> walk = [&](const XiResNode& node) {
            for (int32_t i = 0; i < node->GetChildCount(); ++i) {
                XiResNode child;
                node->GetChild(child, i);
                if (!shape.empty() && shape.back() != '[')
                    shape += ' ';
                shape += std::to_string(child->GetKeywordId());
                if (child->GetChildCount() > 0) {
                    shape += '[';
                    walk(child);
                    shape += ']';
                }
            }
        };
        walk(builder.Root());
        EXPECT_EQ(shape, c.layout);
        // Read back: the row headings' width, and with the flag the shared one.
        const int32_t rowWidth = list->GetRowColumn()->GetWidth();
        const std::vector<int32_t> written = widths();
        // Both widths are moved away from the written ones first, so that reading the layout must
        // change them back. If they still had their written values, a ReadConfig that did nothing
        // would pass.
        list->GetRowColumn()->SetWidth(rowWidth + 7);
        list->ChangeColumnWidth(1, 60);
        XiResNode layout;
        // The builder's root is only a container; the block that ReadConfig reads is its first
        // child.
        builder.Root()->GetChild(layout, 0);
        XiResourceImp reader(layout, XiError(readErrors));
        list->ReadConfig(reader, XiCvLayoutOptions{});
        EXPECT_EQ(list->GetRowColumn()->GetWidth(), rowWidth);
        // Without the flag the matrix columns' widths aren't in the layout, so there is nothing to
        // compare them with.
        if (c.shared) {
            EXPECT_EQ(widths(), written);
        }
    }
}

} // namespace

namespace {

class MatrixChangeTest : public MatrixCellTest {};

// The selected columns take the texts in turn and start over when these run out: column i gets
// text i modulo their number. With "4" and "" on row 1, column 10 gets "4", column 20 the empty
// text, column 30 "4" again. An empty text sets a stored cell to null but makes no record for a
// missing one.
TEST_F(MatrixChangeTest, APasteCyclesItsTextsAndAnEmptyTextClearsOnlyAStoredCell) {
    Fill({1, 2}, {{10, 1, "a"}, {20, 2, "b"}, {30, 3, "c"}},
         {{1, 20, 1, 0, 5}, {1, 30, 1, 0, 6}, {2, 30, 1, 0, 9}});
    XiCvMatrixListImp* list = Show(MatrixDefinition());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetCObject(), nullptr);
    LM lm = XiListLm(list->GetCObject());
    lm_selection_clear(lm);
    lm->selection_kind = kLmKindColumns;
    for (int32_t c = 1; c <= 3; ++c) // the three matrix columns
        lm_set_attrib(lm, kLmColumn, c, 0, lm_get_attrib(lm, kLmColumn, c, 0) | kLmSelected, 0);
    const struct {
        const char* name;
        int32_t row;
        std::vector<XiString> texts;
        std::vector<std::string> stored; // columns 10, 20, 30 afterwards
        // Only cells that really change count. In row 2 the first empty text meets a missing cell
        // and leaves no trace, the 8 makes a new record and the second empty text clears the 9,
        // which makes two.
        int32_t undone;                  // undo records made
    } cases[] = {
        {"a missing, a stored cleared, the first text again",
         0,
         {XiString("4"), XiString("")},
         {"4", "null", "4"},
         3},
        {"an empty text leaves a missing cell missing",
         1,
         {XiString(""), XiString("8")},
         {"none", "8", "null"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbRowGroup record;
        ASSERT_TRUE(list->RecordAt(c.row, record));
        XiCvDeltaRowGroupImp undo(grid.Get());
        XiCellRangeImp selection(lm);
        EXPECT_TRUE(list->AssignFieldsFromText(*record, undo, c.texts, selection));
        // The row keys are 1 and 2 and the list shows them in that order, so index 0 is key 1.
        const int32_t id = c.row + 1;
        EXPECT_EQ((std::vector<std::string>{StoredValue(id, 10), StoredValue(id, 20), StoredValue(id, 30)}),
                  c.stored);
        EXPECT_EQ(undo.GetCount(), c.undone);
    }
}

TEST_F(MatrixChangeTest, AChangeMadeElsewhereReachesTheFocusedCellsEditBuffer) {
    Fill({1, 2}, {{10, 1, "a"}, {20, 2, "b"}}, {{1, 10, 1, 0, 5}, {2, 20, 1, 0, 6}});
    XiCvMatrixListImp* list = Show(MatrixDefinition({}, {Int(1731, 300), Int(1732, 220)})); // both rows shown
    ASSERT_NE(list, nullptr);
    const XiHandle<XiCvMatrixCellImp> focus = list->FocusCell();
    ASSERT_TRUE(focus.IsSet()) << "the window gives the first cell that takes input the focus";
    XiCvMatrixColumnImp* column = list->MatrixColumns()[0];
    // The focus must be on row 1, column 10, whose edit buffer holds 5; both cases below are
    // judged against that cell.
    ASSERT_EQ(focus->GetCvColumn(), column);
    ASSERT_EQ(focus->GetRowRecord()->ColumnAt(0)->GetValue().AsLongInt(), 1);
    // The cell of row 2 and column record 20 (the list's third column), as drawn.
    LM lm = XiListLm(list->GetCObject());
    char drawn[16];
    ASSERT_STREQ(lm_get_text(lm, drawn, sizeof drawn, 1, 2, 0), "6");
    const struct {
        const char* name;
        int32_t col; // the changed record's column record
        int32_t value;
        std::string buffer; // the edit buffer's Value afterwards
    } cases[] = {
        {"another cell's record: the buffer stays", 20, 11, "5"},
        {"the focused cell's record: the buffer takes it", 10, 12, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbRow key(new XiDbRowImp(*CellTable()));
        // Only the two diagonal cells are stored, so the column key fixes the row: 10 goes with
        // row 1, 20 with row 2.
        const int32_t row = c.col == 10 ? 1 : 2;
        for (int32_t i = 0; i < 4; ++i)
            (void)key->ColumnAt(i)->GetValue()->AssignFrom(
                XiValue(std::vector<int32_t>{row, c.col, 1, 0}[i]));
        // Index 0 is searched with all four key fields filled in. The stored record found this way
        // is what UpdateRecord needs as the old state, next to a copy that differs only in Value.
        XiDbIndex index;
        CellTable()->GetIndex(index, 0);
        XiDbRow old(new XiDbRowImp(*CellTable()));
        ASSERT_TRUE(CellTable()->FindRecord(index, *key, *old, XiHandleBase()));
        XiDbRow now(new XiDbRowImp(*old));
        now->CopyValuesFrom(*old);
        (void)now->ColumnAt(4)->GetValue()->AssignFrom(XiValue(c.value));
        // The change goes straight to the table, as another window's would. The list learns of it
        // only through the table's notification, which must redraw the cell and also refresh the
        // edit buffer when the record is the focused cell's.
        ASSERT_TRUE(grid->BeginTransaction(false));
        ASSERT_TRUE(CellTable()->UpdateRecord(*old, *now));
        ASSERT_TRUE(grid->EndTransaction(true));
        EXPECT_EQ(
            std::string(list->GetEditBuffer()->GetFirstRow()->ColumnAt(4)->GetValue().AsString().c_str()),
            c.buffer);
        // The watched cell is row 2, column 20. The first case turns its 6 into 11; the second
        // changes another record, so the 11 must still be there. The cases therefore have to stay
        // in this order.
        EXPECT_STREQ(lm_get_text(lm, drawn, sizeof drawn, 1, 2, 0), "11")
            << "the changed cell is drawn again";
    }
}

} // namespace

namespace {

class MatrixValueItemTest : public MatrixCellTest {};

// The cell starts at 2 and the items are 1, 2, 3 in that order, so one step gives 3 and the next
// wraps round to 1. The second case goes on from what the first one stored.
TEST_F(MatrixValueItemTest, CyclingAValueItemWritesTheCellWithoutTheValidationAction) {
    Fill({1}, {{10, 1, "a"}}, {{1, 10, 1, 0, 2}});
    // The cell column: Value, with the items 1, 2 and 3 and a validation action.
    XiCvMatrixListImp* list = Show(MatrixDefinition({Composite(
        3123, {Expr(3022, "c.Value"), Composite(3036, {Int(3027, 1), Int(3028, 1)}),
               Composite(3036, {Int(3027, 2), Int(3028, 2)}), Composite(3036, {Int(3027, 3), Int(3028, 3)}),
               Composite(3139, {Composite(3294, {})})})}));
    ASSERT_NE(list, nullptr);
    XiCvMatrixColumnImp* column = list->MatrixColumns()[0];
    ASSERT_EQ(column->GetValueItemCount(), 3);
    ASSERT_TRUE(column->GetValidationAction().IsSet());
    // The counter is static and keeps the runs of other tests, so only the difference counts.
    const int runs = GroupProbe::runs;
    const struct {
        const char* name;
        std::string stored;
    } cases[] = {{"2 to 3", "3"}, {"the last item back to the first", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbRowGroup record;
        ASSERT_TRUE(list->RecordAt(0, record));
        EXPECT_FALSE(column->CycleValue(0, record, true)) << "the click is consumed";
        EXPECT_EQ(StoredValue(1, 10), c.stored);
    }
    EXPECT_EQ(GroupProbe::runs, runs) << "the validation action is not asked";
    // Cycling updates the one record and adds none.
    EXPECT_EQ(CellCount(), 1);
}

} // namespace

namespace {

class MatrixDependentsTest : public MatrixCellTest {};

// The columns have the orders 1, 2 and 3, and the view shows those below Limit: at first a and b,
// with Limit 4 all three, with Limit 2 only a. The filter must therefore be able to add columns as
// well as take them away.
TEST_F(MatrixDependentsTest, TheRowTitleAndTheColumnViewsFilterFollowTheirVariables) {
    Fill({1}, {{10, 1, "a"}, {20, 2, "b"}, {30, 3, "c"}}, {});
    std::vector<Prop> definition = MatrixDefinition({}, {Expr(3615, "Heading")});
    // The column view shows the records whose Ord lies below Limit.
    std::vector<Prop>& view = definition[2].children[0].children;
    view.push_back(Expr(2076, "@limit"));
    // The view's property names the filter only as "@limit"; the expression itself is handed to
    // the fixture here and has to be set before ShowWith reads the definition.
    filterOfView = Ident("ColT.Ord") < Ident("Limit");
    XiCvMatrixListImp* list = ShowWith(definition);
    ASSERT_NE(list, nullptr);
    XiString text;
    list->GetRowColumn()->GetText(text);
    EXPECT_STREQ(text.c_str(), "rows");
    EXPECT_EQ(Titles(*list), (std::vector<std::string>{"a", "b"}));
    ValueOf(window->GetContext(), "Heading").AssignValue(XiValue("lines"));
    ValueOf(window->GetContext(), "Limit").AssignValue(XiValue(int32_t{4}));
    // The list is told what changed by the context that holds the variables, not by their names.
    // New values are assigned first, then RefreshDependents works out the title and the filter
    // again. The same array serves both rounds.
    XiHandleArray changes(10);
    changes.Append(XiHandle<XiExprContextImp>(window->GetContext().Get()));
    list->RefreshDependents(changes);
    list->GetRowColumn()->GetText(text);
    EXPECT_STREQ(text.c_str(), "lines");
    EXPECT_EQ(Titles(*list), (std::vector<std::string>{"a", "b", "c"}));
    ValueOf(window->GetContext(), "Limit").AssignValue(XiValue(int32_t{2}));
    list->RefreshDependents(changes);
    EXPECT_EQ(Titles(*list), (std::vector<std::string>{"a"}));
}

} // namespace

namespace {

class MatrixValidationTest : public MatrixCellTest {};

// The status decides before the result does. An action that runs to its end lets the value pass
// even with a false result, only a return makes the result count, and an abort refuses the value
// without looking at it.
TEST_F(MatrixValidationTest, TheValidationActionAnswersForTheCellWhateverTheRowIndex) {
    Fill({1, 2}, {{10, 1, "a"}}, {});
    XiCvMatrixListImp* list = Show(
        MatrixDefinition({Composite(3123, {Expr(3022, "c.Value"), Composite(3139, {Composite(3294, {})})})}));
    ASSERT_NE(list, nullptr);
    XiCvMatrixColumnImp* column = list->MatrixColumns()[0];
    ASSERT_TRUE(column->GetValidationAction().IsSet());
    const struct {
        const char* name;
        ExecuteStatus status;
        int result; // -1: the action leaves the result alone
        bool answer;
    } cases[] = {
        {"an action that simply ends", kXiExecuteGoOn, -1, true},
        {"an action that ends with a false result", kXiExecuteGoOn, 0, true},
        {"a return with a false result", kXiExecuteReturn, 0, false},
        {"a return with a true result", kXiExecuteReturn, 1, true},
        {"an abort", kXiExecuteAbort, -1, false},
    };
    for (const auto& c : cases)
        // A matrix cell's row index names no record of the list's own: the
        // action is asked all the same, and for an index past the rows too.
        for (int32_t position : {0, 1, 7}) {
            SCOPED_TRACE(std::string(c.name) + ", row " + std::to_string(position));
            GroupProbe::status = c.status;
            GroupProbe::result = c.result;
            const int runs = GroupProbe::runs;
            EXPECT_EQ(column->ValidateValue(position, XiValue(int32_t{3})), c.answer);
            // Exactly one run for each question, also for index 7, where the list has only two
            // rows. An early answer for an unknown row would leave the count unchanged.
            EXPECT_EQ(GroupProbe::runs, runs + 1);
        }
    // The probe's members are static and outlive this test, so the neutral values are put back for
    // the tests that follow.
    GroupProbe::status = kXiExecuteGoOn;
    GroupProbe::result = -1;
}

// Records which popup menus are shown and gathers the action notes in a group of its own. Setting
// up goes from the base fixture outwards and tearing down goes the opposite way, so that the notes
// and the menu recorder are released while the window still exists.
class MatrixPopupTest : public MatrixCellTest {
protected:
    void SetUp() override {
        MatrixCellTest::SetUp();
        menus = std::make_unique<popuptest::PopupMenus>();
        GetActionNoteErrors(savedNotes);
        SetActionNoteErrors(notes);
    }
    void TearDown() override {
        SetActionNoteErrors(savedNotes);
        menus.reset();
        MatrixCellTest::TearDown();
    }
    // The matrix with heading menus on the template ("Col") and the row
    // headings ("Rows") and the list's own menu ("List").
    XiCvMatrixListImp* ShowWithMenus(bool columnMenu) {
        Fill({1, 2}, {{10, 1, "a"}, {20, 2, "b"}}, {{1, 10, 1, 0, 5}, {2, 20, 1, 0, 6}});
        std::vector<Prop> definition = MatrixDefinition({}, {Text(3627, "List"), Int(1731, 300), Int(1732, 220)});
        // The heading blocks are reached by their position in the fixture's definition, so these
        // indexes must follow any change in MatrixDefinition.
        definition[1].children[1].children.push_back(Text(3627, "Rows"));
        if (columnMenu)
            definition[2].children[1].children.push_back(Text(3627, "Col"));
        return Show(definition);
    }
    static XiPoint Middle(const XiRect& r) {
        return XiPoint().Set((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The middle of the column's heading, and of its cell in the row, in
    // the window's units.
    static XiPoint HeadingPoint(XiCvColumnImp& column) {
        // The rectangle is asked from the list control itself, so the points follow the real
        // column widths and row heights instead of fixed numbers. The two point helpers differ
        // only in which rectangle they ask for.
        XiRect r{};
        lm_get_rect(XiListLm(column.GetCObject()->parent), kLmHeading, column.GetCObject()->column, &r);
        return Middle(r);
    }
    static XiPoint CellPoint(XiCvColumnImp& column, int32_t row) {
        XiRect r{};
        lm_get_cell_rect(&r, XiListLm(column.GetCObject()->parent), row, column.GetCObject()->column, false,
                         true);
        return Middle(r);
    }
    static std::string Id(const XiControlImp& control) { return " for " + std::to_string(control.GetId()); }
    // The focused matrix cell as "column-index row", or "none".
    static std::string Focus(XiCvMatrixListImp& list) {
        const XiHandle<XiCvMatrixCellImp> cell = list.FocusCell();
        if (cell.IsEmpty())
            return "none";
        // The index counts matrix columns only, without the row headings, so "1 0" is the second
        // matrix column in the first row. A focus column that is no longer among them would give
        // the number of columns as its index.
        const std::vector<XiCvMatrixColumnImp*> columns = list.MatrixColumns();
        const auto at = std::find(columns.begin(), columns.end(), cell->GetCvColumn());
        return std::to_string(at - columns.begin()) + " " + std::to_string(cell->GetListRow());
    }

    std::unique_ptr<popuptest::PopupMenus> menus;
    XiError notes = XiMake<XiErrorGroupImp>();
    XiError savedNotes;
};

TEST_F(MatrixPopupTest, AColumnsHeadingMenuFollowsTheFocusIntoThatColumn) {
    XiCvMatrixListImp* list = ShowWithMenus(true);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Focus(*list), "0 0") << "the window focuses the first cell that takes input";
    std::vector<XiCvMatrixColumnImp*> columns = list->MatrixColumns();
    ASSERT_EQ(columns.size(), 2u);
    // The second column's heading: its cell of the focused row takes the focus first.
    columns[1]->ShowPopupMenuAt(HeadingPoint(*columns[1]));
    // Each look takes the showings since the one before, so the same single entry is expected
    // again after the second click and none after the third. The number behind the name shows
    // which control the menu was opened for.
    EXPECT_EQ(popuptest::NamedShowings(*menus), (std::vector<std::string>{"Col" + Id(*columns[1])}));
    EXPECT_EQ(Focus(*list), "1 0");
    // The focused cell's own column: nothing moves.
    columns[1]->ShowPopupMenuAt(HeadingPoint(*columns[1]));
    EXPECT_EQ(popuptest::NamedShowings(*menus), (std::vector<std::string>{"Col" + Id(*columns[1])}));
    EXPECT_EQ(Focus(*list), "1 0");
    // A column whose cells take no input shows no heading menu.
    columns[0]->SetAttribute(1, false);
    columns[0]->ShowPopupMenuAt(HeadingPoint(*columns[0]));
    EXPECT_TRUE(popuptest::NamedShowings(*menus).empty());
    EXPECT_EQ(Focus(*list), "1 0");
}

// The same column answers differently by place: on its heading, with no menu of its own, nothing
// is shown and the focus stays, while over one of its cells the list's menu is opened for the list
// itself.
TEST_F(MatrixPopupTest, AColumnWithoutHeadingMenuIgnoresTheHeadingAndOffersTheListsOnItsCells) {
    XiCvMatrixListImp* list = ShowWithMenus(false);
    ASSERT_NE(list, nullptr);
    XiCvMatrixColumnImp* column = list->MatrixColumns()[1];
    column->ShowPopupMenuAt(HeadingPoint(*column));
    EXPECT_TRUE(popuptest::NamedShowings(*menus).empty()) << "neither the column's nor the list's";
    EXPECT_EQ(Focus(*list), "0 0");
    column->ShowPopupMenuAt(CellPoint(*column, 1));
    EXPECT_EQ(popuptest::NamedShowings(*menus), (std::vector<std::string>{"List" + Id(*list)}));
}

// The steps build on each other. The focus starts in the second column, so the first row heading
// shows that the column is kept while the row changes. Later both columns are closed to input one
// after the other, which takes away first the preferred target and then every target.
TEST_F(MatrixPopupTest, ARowHeadingsMenuMovesTheFocusIntoItsRowFirst) {
    XiCvMatrixListImp* list = ShowWithMenus(true);
    ASSERT_NE(list, nullptr);
    XiCvMatrixRowColumnImp* rows = list->GetRowColumn();
    ASSERT_NE(rows, nullptr);
    std::vector<XiCvMatrixColumnImp*> columns = list->MatrixColumns();
    // The second row's heading: the focused cell's column, in that row.
    columns[1]->ShowPopupMenuAt(HeadingPoint(*columns[1]));
    (void)menus->Take();
    rows->ShowPopupMenuAt(CellPoint(*rows, 1));
    EXPECT_EQ(popuptest::NamedShowings(*menus), (std::vector<std::string>{"Rows" + Id(*rows)}));
    EXPECT_EQ(Focus(*list), "1 1");
    // The focused column takes no input: the first one that does.
    columns[1]->SetAttribute(1, false);
    rows->ShowPopupMenuAt(CellPoint(*rows, 0));
    EXPECT_EQ(popuptest::NamedShowings(*menus), (std::vector<std::string>{"Rows" + Id(*rows)}));
    EXPECT_EQ(Focus(*list), "0 0");
    // The heading of the row headings is the list's.
    rows->ShowPopupMenuAt(HeadingPoint(*rows));
    EXPECT_EQ(popuptest::NamedShowings(*menus), (std::vector<std::string>{"List" + Id(*list)}));
    // No column of another row takes input: a note, no menu, the focus stays.
    columns[0]->SetAttribute(1, false);
    // Column 1 has been closed since the step before, so now no cell of row 2 can take the focus.
    // The menu depends on that move, so it isn't shown; the reason goes into the notes, and the
    // focus stays on its old cell in row 1.
    rows->ShowPopupMenuAt(CellPoint(*rows, 1));
    EXPECT_TRUE(popuptest::NamedShowings(*menus).empty());
    EXPECT_EQ(Focus(*list), "0 0");
    EXPECT_EQ(notes->GetCode(), kXiErrMatrixWrite);
    EXPECT_STREQ(notes->GetMessage().c_str(), "3121");
}

} // namespace
