// The row statements, the list copy, the list selection statements and the
// column configuration over a list of Items in a window: what reaches the
// clipboard, the rows and the records, and which columns the list shows.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actions/flow/config_list_action.h"
#include "actions/flow/row_actions.h"
#include "db/core/row.h"
#include "tests/actions/flow/list_statements_fixture.h"
#include "xi/controls/lists/list_column.h"
#include "xin/app.h"
#include "xin/services/scroll_clipboard.h"

namespace {

using namespace liststatements;

// Each id selects the statement that Make builds. The argument ids stand as bare numbers in the
// tests: 3150 names the source row group, 3151 the target, 3371 asks for propagation, and 3753
// takes the Fill mode.
constexpr XiResKeywordId kCopyList = 3261, kConfigList = 3272, kAssignRow = 3324, kClearRow = 3187;
constexpr XiResKeywordId kRowRevert = 3869, kRowIsChanged = 3322, kFill = 3752, kSelectAllRows = 3771;

// Returns the clipboard text, or an empty string both when format 0 is absent and when no data
// comes back. The tests therefore put "stale" there first: an empty answer afterwards shows that
// the copy replaced or removed the old text.
std::string Clipboard() {
    if (!XinClipboardFormatAvailable(0))
        return "";
    int32_t size = 0;
    void* data = XinClipboardGet(0, &size, nullptr, 0);
    if (!data)
        return "";
    const auto* bytes = static_cast<const char*>(data);
    // The length stops at the first NUL but never passes the reported size, so this works whether
    // or not the size counts a terminator.
    const std::string text(bytes, strnlen(bytes, static_cast<size_t>(size)));
    // The block belongs to the caller, so it is freed here, after the text has been copied out of
    // it.
    XinMemoryFree(data);
    return text;
}

// ASSERT_TRUE returns only from this helper. The calling test goes on after a failure and would
// then compare against leftover records.
void EmptyTable(XiDbDatabaseImp& database, XiDbTableImp& table) {
    ASSERT_TRUE(database.BeginTransaction(false));
    ASSERT_TRUE(table.DeleteAll());
    ASSERT_TRUE(database.EndTransaction(true));
}

// --- CopyList ----------------------------------------------------------------------------

TEST_F(ListStatementsTest, CopyListPutsEveryRecordOnTheClipboardAsTabSeparatedLines) {
    // Each line has the same length because the id keeps six digits and both values keep ten: 6 +
    // 10 + 10 digits, two tabs and one newline make 29.
    std::vector<Item> many;
    // 29 characters a line: 2414 lines make 70006 characters.
    for (int32_t i = 0; i < 2414; ++i)
        many.push_back({100000 + i, 1000000000, 1000000000 + i});
    std::string manyText;
    for (const Item& item : many)
        manyText +=
            std::to_string(item.id) + "\t" + std::to_string(item.a) + "\t" + std::to_string(item.b) + "\n";
    ASSERT_EQ(manyText.size(), 70006u);
    // 65000 / 29 is 2241 in whole numbers, so 2241 lines or 64989 characters are expected. One
    // more line would reach 65018.
    const size_t kept = (65000 / 29) * 29; // whole lines only

    const struct {
        const char* name;
        std::vector<Item> rows;
        std::string expected;
    } cases[] = {
        {"three columns of two records", {{1, 10, 100}, {2, 20, 200}}, "1\t10\t100\n2\t20\t200\n"},
        {"no records", {}, ""},
        {"past 65000 characters only the whole lines that fit", many, manyText.substr(0, kept)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one table, so the records of the previous case have to go before the new
        // ones are inserted.
        EmptyTable(*shop, *items);
        Insert(c.rows);
        (void)XinClipboardPut(0, 5, "stale");
        // Each case opens its own window after the insert, so that its list reads the records of
        // this case.
        XiHandle<XiCvWindowImp> window;
        ASSERT_NE(ShowList(window), nullptr);
        XiResAction copy = Make(Composite(kCopyList), window);
        EXPECT_EQ(Run(copy, window), kXiExecuteGoOn);
        EXPECT_EQ(Clipboard(), c.expected);
        // The clipboard text outlives the window, so the check after the loop still reads the
        // 64989 characters of the last case.
        ASSERT_TRUE(window->Close(true));
    }
    // Every record, not only the rows on screen: the list shows far fewer.
    EXPECT_EQ(Clipboard().size(), kept);
}

TEST_F(ListStatementsTest, CopyListNamesItsListByIdAndRefusesOtherControls) {
    Insert({{1, 10, 100}});
    XiHandle<XiCvWindowImp> window;
    ASSERT_NE(ShowList(window), nullptr);
    // Here the list is named by its id, 7, while the test above leaves the argument out and still
    // reaches the list.
    XiResAction byId = Make(Int(kCopyList, 7), window);
    (void)XinClipboardPut(0, 5, "stale");
    EXPECT_EQ(Run(byId, window), kXiExecuteGoOn);
    EXPECT_EQ(Clipboard(), "1\t10\t100\n");

    // Only what the next Make reports may remain, since the messages are compared as a whole list.
    readErrors->Clear();
    // The id is looked up while the statement is made: the message is compared before Run is
    // called.
    XiResAction unknown = Make(Int(kCopyList, 99), window);
    EXPECT_EQ(ReadMessages(), (std::vector<std::string>{"3017 99"})) << "reported where it is defined";
    (void)XinClipboardPut(0, 5, "stale");
    // An unresolved list does not stop the flow. The status is the same as after a successful
    // copy, so only the untouched clipboard tells the two apart.
    EXPECT_EQ(Run(unknown, window), kXiExecuteGoOn);
    EXPECT_EQ(Clipboard(), "stale") << "an unresolved list copies nothing";
}

// --- Column changes -------------------------------------------------------------------

TEST_F(ListStatementsTest, RefreshesAskedForWhileColumnsChangeRunOnceAtTheOutermostEnd) {
    Insert({{1, 10, 100}, {2, 20, 200}});
    XiHandle<XiCvWindowImp> window;
    // The list ties property 3375 to the variable Count, which receives the number of records at a
    // refresh. That makes refreshes visible to the test.
    XiCvListImp* list = ReadList({Text(3008, "Items"), Expr(3375, "Count")}, window);
    ASSERT_NE(list, nullptr);
    // The variable has to exist before Show, because the count of 2 is expected in it right
    // afterwards.
    AddVariable(window->GetContext(), "Count", XiValue(0));
    list->AddMember(XiMake<XiCvColumnImp>(11, 6, XiString("Id")));
    ASSERT_TRUE(window->Show());
    ASSERT_EQ(ValueOf(window->GetContext(), "Count").AsLong(), 2) << "a refresh counts the records";

    Insert({{3, 30, 300}});
    // With the third record stored and the variable back at 0, a 0 below means that no refresh has
    // run and a 3 means that one has.
    ValueOf(window->GetContext(), "Count").AssignValue(XiValue(0));
    // Changes nest. Two begins need two ends: the first end leaves one change open, and only the
    // second lets the refresh through.
    list->BeginColumnChange();
    list->BeginColumnChange();
    list->Refresh();
    list->Refresh();
    EXPECT_EQ(ValueOf(window->GetContext(), "Count").AsLong(), 0) << "held back";
    list->EndColumnChange();
    EXPECT_EQ(ValueOf(window->GetContext(), "Count").AsLong(), 0) << "the outer change still runs";
    EXPECT_TRUE(list->ColumnChange().IsChanging());
    list->EndColumnChange();
    EXPECT_FALSE(list->ColumnChange().IsChanging());
    EXPECT_EQ(ValueOf(window->GetContext(), "Count").AsLong(), 3) << "carried out at the end";
    ASSERT_TRUE(window->Close(true));
}

// --- Rows ------------------------------------------------------------------------------

class RowStatementsTest : public ListStatementsTest {
protected:
    // Both groups are made over the same table, so their rows have the same columns and a record
    // can go from one to the other.
    void SetUp() override {
        ListStatementsTest::SetUp();
        window = Build({});
        source = runtimetest::GroupOf("Src", *items);
        target = runtimetest::GroupOf("Dst", *items);
        // A second access row of Dst, over the same table.
        ASSERT_TRUE(target->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("Dst2"), *items), XiError()));
        // The statements look up "Src" and "Dst" by name among the row scopes of the window's
        // context, so both groups must be pushed before a statement is made.
        for (const XiDbRowGroup& group : {source, target})
            window->GetContext()->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
        // This fills the row in memory only. No record is inserted, and the row statements work on
        // the groups alone.
        Set(*source->GetFirstRow(), {2, 20, 200});
    }
    // The window and the groups refer to the table of the base fixture, so they are released
    // before its TearDown runs.
    void TearDown() override {
        window->Close(true);
        window.Reset();
        source.Reset();
        target.Reset();
        ListStatementsTest::TearDown();
    }
    // Writes through the value objects of columns 0, 1 and 2, that is the id, A and B. The read
    // values of the access row stay as they are, which is what lets a test make a row count as
    // changed.
    static void Set(XiDbRowImp& row, const Item& item) {
        (void)row.ColumnAt(0)->GetValue()->AssignFrom(XiValue(item.id));
        (void)row.ColumnAt(1)->GetValue()->AssignFrom(XiValue(item.a));
        (void)row.ColumnAt(2)->GetValue()->AssignFrom(XiValue(item.b));
    }
    // Gives a row as text that can be compared in one step, for example "2,20,200". A column
    // without a value shows as "null".
    static std::string Values(const XiDbRow& row) {
        // A saved row may be missing altogether. The dash keeps that apart from a row whose
        // columns are all null.
        if (row.IsEmpty())
            return "-";
        std::string out;
        for (int32_t i = 0; i < row->GetColumnCount(); ++i) {
            const XiValue value = row->ColumnAt(i)->GetValue();
            out += (i ? "," : "") +
                   (value->IsNull() ? std::string("null") : std::string(value.AsString().c_str()));
        }
        return out;
    }
    // Makes a new statement on each call and returns its answer for the first row of Dst against
    // its read values.
    bool Changed() { return Answer(Make(Text(kRowIsChanged, "Dst"), window), window); }

    XiHandle<XiCvWindowImp> window;
    // The groups named "Src" and "Dst". Dst also has a second access row, "Dst2", at index 1.
    XiDbRowGroup source, target;
};

TEST_F(RowStatementsTest, AssignRowTakesTheRecordAndWithPropagateAlsoItsReadValues) {
    // The saved row is compared with its own earlier state, so the test need not know whether a
    // new group has read values at all.
    const std::string readBefore = Values(target->AccessRowAt(0)->GetSavedRow());
    XiResAction plain = Make(Composite(kAssignRow, {Text(3150, "Src"), Text(3151, "Dst")}), window);
    EXPECT_EQ(Run(plain, window), kXiExecuteGoOn);
    EXPECT_EQ(Values(target->GetFirstRow()), "2,20,200");
    EXPECT_EQ(Values(target->AccessRowAt(0)->GetSavedRow()), readBefore)
        << "without propagate the read values stay as they were";

    // Another record than before, so that a result left over from the first run cannot pass for
    // the propagated one.
    Set(*source->GetFirstRow(), {3, 30, 300});
    XiResAction propagating =
        Make(Composite(kAssignRow, {Text(3150, "Src"), Text(3151, "Dst"), Flag(3371)}), window);
    EXPECT_EQ(Run(propagating, window), kXiExecuteGoOn);
    EXPECT_EQ(Values(target->GetFirstRow()), "3,30,300");
    EXPECT_EQ(Values(target->AccessRowAt(0)->GetSavedRow()), "3,30,300") << "written back";
    EXPECT_TRUE(readErrors->GetErrorCount() == 0) << ::testing::PrintToString(ReadMessages());

    readErrors->Clear();
    XiResAction unknown = Make(Composite(kAssignRow, {Text(3150, "Nowhere"), Text(3151, "Dst")}), window);
    EXPECT_EQ(ReadMessages(), (std::vector<std::string>{"2029 Nowhere"}));
    // The source gets new values first. If the statement copied from it in spite of the unknown
    // name, the target would show 4,40,400 and not the old 3,30,300.
    Set(*source->GetFirstRow(), {4, 40, 400});
    EXPECT_EQ(Run(unknown, window), kXiExecuteGoOn);
    EXPECT_EQ(Values(target->GetFirstRow()), "3,30,300") << "an unresolved source changes nothing";
}

TEST_F(RowStatementsTest, RowIsChangedComparesTheRowWithItsReadValues) {
    // Propagation sets the row and its read values to the same 2,20,200, which puts Dst in the
    // state it has after a read from the database.
    XiResAction read =
        Make(Composite(kAssignRow, {Text(3150, "Src"), Text(3151, "Dst"), Flag(3371)}), window);
    ASSERT_EQ(Run(read, window), kXiExecuteGoOn);
    EXPECT_FALSE(Changed()) << "right after a read";
    (void)target->GetFirstRow()->ColumnAt(1)->GetValue()->AssignFrom(XiValue(21));
    // Column A is now 21 against a read value of 20. Writing 20 again makes the row unchanged, so
    // the answer comes from comparing values and not from a mark left by the write.
    EXPECT_TRUE(Changed()) << "a column got another value";
    (void)target->GetFirstRow()->ColumnAt(1)->GetValue()->AssignFrom(XiValue(20));
    EXPECT_FALSE(Changed()) << "the same value again";

    readErrors->Clear();
    XiResAction unknown = Make(Text(kRowIsChanged, "Nowhere"), window);
    EXPECT_EQ(ReadMessages(), (std::vector<std::string>{"2029 Nowhere"}));
    // A row group that cannot be found answers false, the same as an unchanged row. Only the
    // message from making the statement shows the difference.
    EXPECT_FALSE(Answer(unknown, window));
}

TEST_F(RowStatementsTest, ClearRowAndRowRevert) {
    XiResAction read =
        Make(Composite(kAssignRow, {Text(3150, "Src"), Text(3151, "Dst"), Flag(3371)}), window);
    ASSERT_EQ(Run(read, window), kXiExecuteGoOn);
    // The first access row now has read values of 2,20,200. The second one is filled by hand, so
    // its current values have not come from a read.
    XiDbAccessRowImp* second = target->AccessRowAt(1);
    Set(*second->GetRow(), {9, 90, 900});
    {
        SCOPED_TRACE("RowRevert gives back the read values of the rows that have them");
        Set(*target->GetFirstRow(), {2, 25, 250});
        // Whether the second row has read values is taken as found. The test then expects the
        // matching result: untouched values without them, the read values with them.
        const bool secondRead = second->GetSavedRow().IsSet();
        const std::string secondBefore = Values(second->GetRow());
        EXPECT_EQ(Run(Make(Text(kRowRevert, "Dst"), window), window), kXiExecuteGoOn);
        EXPECT_EQ(Values(target->GetFirstRow()), "2,20,200");
        if (!secondRead)
            EXPECT_EQ(Values(second->GetRow()), secondBefore) << "a row never read keeps its values";
        else
            EXPECT_EQ(Values(second->GetRow()), Values(second->GetSavedRow()));
    }
    {
        SCOPED_TRACE("ClearRow resets the first row and its read values with it");
        EXPECT_EQ(Run(Make(Text(kClearRow, "Dst"), window), window), kXiExecuteGoOn);
        // The exact content of a cleared row is not fixed here. It must differ from 2,20,200, and
        // the saved row, which held just that before, must now match it.
        const std::string cleared = Values(target->GetFirstRow());
        EXPECT_NE(cleared, "2,20,200");
        EXPECT_EQ(Values(target->AccessRowAt(0)->GetSavedRow()), cleared);
        EXPECT_FALSE(Changed()) << "a cleared row counts as unchanged";
    }
}

// --- List selection ----------------------------------------------------------------------

class ListSelectionTest : public ListStatementsTest {
protected:
    void SetUp() override {
        ListStatementsTest::SetUp();
        // The ids 1 to 5 stand in the zero-based list rows 0 to 4, so row 1 in the tests below is
        // the record with id 2.
        Insert({{1, 10, 100}, {2, 20, 200}, {3, 30, 300}, {4, 40, 400}, {5, 50, 500}});
        list = ShowList(window, {Flag(kXiKwListKeepSelection)});
        ASSERT_NE(list, nullptr);
        // The tests set the cell selection straight in the native list behind the XI list, as a
        // user's marking would leave it.
        lm = XiListLm(list->GetCObject());
        ASSERT_NE(lm, nullptr);
    }
    void TearDown() override {
        // A plain pointer does not keep the list alive, so it is cleared before the window goes.
        list = nullptr;
        window.Reset();
        ListStatementsTest::TearDown();
    }
    // Cells of the XI rows and columns selected.
    void SelectCells(const std::vector<int32_t>& rows, const std::vector<int32_t>& columns) {
        // The old selection goes first, otherwise cells of an earlier case would still be marked.
        // Rows and columns count from 0: column 0 is the id, 1 is A and 2 is B.
        lm_selection_clear(lm);
        lm->selection_kind = kLmKindCells;
        for (int32_t r : rows)
            for (int32_t c : columns)
                lm_set_attrib(lm, kLmCell, r, c, kLmSelected, 0);
    }
    // The A and B values of each record, by id.
    std::vector<std::pair<int32_t, int32_t>> Stored() {
        std::vector<std::pair<int32_t, int32_t>> out;
        // A new view over the table reads the records themselves and not the list's cells, so the
        // result shows what was really written.
        XiDbView view = XiMake<XiDbViewImp>(*items);
        XiDbRowGroup record;
        for (bool more = view->First(record); more && record.IsSet();) {
            const XiDbRow& row = record->GetFirstRow();
            out.emplace_back(row->ColumnAt(1)->GetValue().AsLong(), row->ColumnAt(2)->GetValue().AsLong());
            // The next record goes into a group of its own, because Next takes the current one as
            // its starting point.
            XiDbRowGroup next;
            more = view->Next(record, next);
            record = next;
        }
        return out;
    }

    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = nullptr;
    LM lm = nullptr;
};

TEST_F(ListSelectionTest, FillCopiesOneEdgeOfTheSelectionOverIt) {
    using Values = std::vector<std::pair<int32_t, int32_t>>;
    // Rows 2 to 4 hold 20,200 to 40,400 at the start. Copying the first row down gives 20,200
    // three times; copying the last column across turns 30,300 into 300,300. The first and last
    // records lie outside the selection and must keep their values.
    const struct {
        const char* name;
        int32_t keyword;
        Values stored;
    } cases[] = {
        {"first row down (mode 2)", 3754, {{10, 100}, {20, 200}, {20, 200}, {20, 200}, {50, 500}}},
        {"last row up (mode 3)", 3755, {{10, 100}, {40, 400}, {40, 400}, {40, 400}, {50, 500}}},
        {"last column across (mode 4)", 3756, {{10, 100}, {200, 200}, {300, 300}, {400, 400}, {50, 500}}},
        {"first column across (mode 5)", 3757, {{10, 100}, {20, 20}, {30, 30}, {40, 40}, {50, 500}}},
    };
    const Values original = Stored();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows 2 to 4, columns A and B.
        SelectCells({1, 2, 3}, {1, 2});
        XiResAction fill = Make(Composite(kFill, {Keyword(3753, c.keyword)}), window);
        EXPECT_EQ(readErrors->GetErrorCount(), 0);
        EXPECT_EQ(Run(fill, window), kXiExecuteGoOn);
        EXPECT_EQ(Stored(), c.stored);
        // Back to the original values for the next case.
        SelectCells({0, 1, 2, 3, 4}, {1, 2});
        // One line for each record, such as "10", a tab and "100". Pasted over columns A and B of
        // all five rows, the lines put back every value that Fill may have changed.
        std::string text;
        for (const auto& [a, b] : original)
            text += std::to_string(a) + "\t" + std::to_string(b) + "\n";
        list->PasteText(XiString(text.c_str()));
        // ASSERT ends the test here, since each later case counts on starting from the original
        // values.
        ASSERT_EQ(Stored(), original);
    }
    {
        SCOPED_TRACE("without a selection nothing changes");
        // The paste above left cells selected, so the selection has to be cleared for this case to
        // mean anything.
        lm_selection_clear(lm);
        EXPECT_EQ(Run(Make(Composite(kFill, {Keyword(3753, 3754)}), window), window), kXiExecuteGoOn);
        EXPECT_EQ(Stored(), original);
    }
    {
        SCOPED_TRACE("another keyword is not valid there");
        // The count of exactly 1 holds only if earlier messages are gone. The error comes from
        // making the statement, which is not run here.
        readErrors->Clear();
        (void)Make(Composite(kFill, {Keyword(3753, 3000)}), window);
        EXPECT_EQ(readErrors->GetErrorCount(), 1);
    }
}

TEST_F(ListSelectionTest, SelectAllRowsFillsTheSelectionTableAndMarksTheHeldRows) {
    const XiHandle<XiDbTableImp>& selection = list->Selection().GetTable();
    ASSERT_TRUE(selection.IsSet());
    // The table starts empty, so the 5 records found below come from the statement.
    EXPECT_EQ(selection->GetRecordCount(), 0);
    XiResAction all = Make(Composite(kSelectAllRows), window);
    EXPECT_EQ(Run(all, window), kXiExecuteGoOn);
    EXPECT_EQ(selection->GetRecordCount(), 5);
    // Without any row on screen the loop below would check nothing and still pass.
    ASSERT_GT(list->GetRowCount(), 0);
    for (int32_t row = 0; row < list->GetRowCount(); ++row)
        EXPECT_TRUE(list->IsRowSelected(row)) << row;
    // Whatever the table held before, it holds the view's records once.
    EXPECT_EQ(Run(all, window), kXiExecuteGoOn);
    EXPECT_EQ(selection->GetRecordCount(), 5);
}

// --- ConfigList ----------------------------------------------------------------------------

class ConfigListTest : public ListStatementsTest {
protected:
    void SetUp() override {
        ListStatementsTest::SetUp();
        Insert({{1, 10, 100}, {2, 20, 200}});
        list = ShowList(window);
        ASSERT_NE(list, nullptr);
        const XiCvContext& context = window->GetContext();
        // Column ids and positions are given to the statement as expressions, so each number needs
        // a variable: n11 to n13 for the columns, n0 to n2 for the positions, n5 for an id the
        // list lacks.
        for (int32_t n = 0; n <= 13; ++n)
            AddVariable(context, ("n" + std::to_string(n)).c_str(), XiValue(n));
        AddVariable(context, "yes", XiValue(true));
        // The present sink is kept before the test's own takes its place, and TearDown puts it
        // back for the tests that follow.
        savedSink = XiErrorSink();
        SetErrorSink(sink);
    }
    void TearDown() override {
        SetErrorSink(savedSink);
        list = nullptr;
        window.Reset();
        ListStatementsTest::TearDown();
    }
    // An entry for the column id with the properties.
    static Prop Entry(int32_t id, std::vector<Prop> properties = {}) {
        // The id always goes in front of the other properties. Entry(13, {At(0)}) becomes a 1637
        // node holding 1050 with n13 and then 1725 with n0.
        properties.insert(properties.begin(), Expr(1050, ("n" + std::to_string(id)).c_str()));
        return Composite(1637, std::move(properties));
    }
    static Prop At(int32_t position) { return Expr(1725, ("n" + std::to_string(position)).c_str()); }
    // Finds the column among those the list shows. The local handle ends with the call, so the
    // pointer is good only while the list itself keeps the column.
    XiColumnImp* Shown(int32_t id) {
        XiHandle<XiControlImp> column;
        list->FindShownColumn(column, id);
        return static_cast<XiColumnImp*>(column.Get());
    }
    // Finds the definition with the same id, a different object from the shown column. The tests
    // compare the two, because some attributes reach only one of them.
    XiCvColumnImp* Definition(int32_t id) {
        XiHandle<XiCvColumnImp> column;
        list->FindColumnObject(column, id);
        return column.Get();
    }

    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = nullptr;
    XiHandle<XiErrorGroupImp> sink = XiMake<XiErrorGroupImp>();
    XiError savedSink;
};

TEST_F(ConfigListTest, EntriesApplyInTheOrderOfTheirPositions) {
    // In the first case the entries come as 11, 13, 12 with positions 2, 0, 1. Applied as written,
    // column 11 would be asked to stand at index 2 of an empty list. Sorted by position, each
    // column goes right behind the one before it.
    const struct {
        const char* name;
        std::vector<Prop> properties;
        std::vector<int32_t> shown;
    } cases[] = {
        {"remove all first, then positions 2, 0, 1 applied as 0, 1, 2",
         {Flag(3811), Entry(11, {At(2)}), Entry(13, {At(0)}), Entry(12, {At(1)})},
         {13, 12, 11}},
        {"a hidden column goes and its position is ignored",
         {Entry(12, {Expr(1510, "yes"), At(0)})},
         {11, 13}},
        {"an entry without position does not show an absent column",
         {Flag(3811), Entry(11, {At(0)}), Entry(12)},
         {11}},
        {"a present column moves to its position", {Entry(13, {At(0)})}, {13, 11, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiResAction configure = Make(Composite(kConfigList, c.properties), window);
        EXPECT_EQ(readErrors->GetErrorCount(), 0) << ::testing::PrintToString(ReadMessages());
        // The XI layer collects its errors in one shared list, so it is emptied to leave only
        // those of this run.
        xi_test::Errors().clear();
        EXPECT_EQ(Run(configure, window), kXiExecuteGoOn);
        EXPECT_EQ(xi_test::Errors(), std::vector<int32_t>{}) << "the XI layer refused nothing";
        EXPECT_EQ(ShownIds(*list), c.shown);
        // Back to 11, 12, 13.
        (void)Run(Make(Composite(kConfigList,
                                 {Flag(3811), Entry(11, {At(0)}), Entry(12, {At(1)}), Entry(13, {At(2)})}),
                       window),
                  window);
        // A case that does not get back to 11, 12, 13 would spoil the next one, so the test stops
        // here.
        ASSERT_EQ(ShownIds(*list), (std::vector<int32_t>{11, 12, 13}));
    }
}

TEST_F(ConfigListTest, WidthsLimitsAttributesAndFixedColumns) {
    XiResAction configure =
        Make(Composite(kConfigList, {Entry(11, {Int(1555, 10)}), Entry(12, {Int(1555, 7), Flag(1548, true)}),
                                     Entry(13, {Flag(1618, true)}), Expr(1611, "n2")}),
             window);
    EXPECT_EQ(readErrors->GetErrorCount(), 0) << ::testing::PrintToString(ReadMessages());
    EXPECT_EQ(Run(configure, window), kXiExecuteGoOn);
    // The limits follow from the width: the minimum is half of it and the maximum is one and a
    // half times, both rounded down. A width of 10 gives 5 and 15, a width of 7 gives 3 and 10.
    const struct { int32_t id, width, min, max; } widths[] = {{11, 10, 5, 15}, {12, 7, 3, 10}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.id);
        XiCvColumnImp* definition = Definition(w.id);
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(definition->GetWidth(), w.width);
        EXPECT_EQ(definition->GetMinWidth(), w.min);
        EXPECT_EQ(definition->GetMaxWidth(), w.max);
    }
    // Flag 1548 in the entry for column 12 sets 0x100, and it must arrive at the shown column as
    // well as at its definition.
    EXPECT_TRUE(Shown(12)->HasAttribute(0x100));
    EXPECT_TRUE(Definition(12)->HasAttribute(0x100));
    // 0x4000 only where there is no native object: the definition.
    EXPECT_TRUE(Definition(13)->HasAttribute(0x4000));
    EXPECT_FALSE(Shown(13)->HasAttribute(0x4000));
    // The number of fixed columns comes from the expression n2 in property 1611 of the statement
    // itself, not from an entry.
    EXPECT_EQ(list->GetFixedColumnCount(), 2);
}

TEST_F(ConfigListTest, AFocusedCellGivesTheFocusBackAtItsColumnIndex) {
    // The user's cell: in the current record's row.
    ASSERT_TRUE(list->SetCurrentRow(1));
    XiHandle<XiCellImp> cell;
    // Column 12 stands at index 1 of 11, 12, 13. After the change index 1 holds column 11, so the
    // test can tell a focus kept by index from one kept by column.
    Shown(12)->GetCell(cell, 1);
    ASSERT_TRUE(cell.IsSet());
    cell->SetFocus();
    ASSERT_EQ(list->GetFocusColumnIndex(), 1);
    XiResAction configure =
        Make(Composite(kConfigList, {Flag(3811), Entry(13, {At(0)}), Entry(11, {At(1)}), Entry(12, {At(2)})}),
             window);
    EXPECT_EQ(Run(configure, window), kXiExecuteGoOn);
    ASSERT_EQ(ShownIds(*list), (std::vector<int32_t>{13, 11, 12}));
    EXPECT_EQ(list->GetFocusColumnIndex(), 1) << "the column now at index 1 has the focus";
    XiHandle<XiControlImp> focus;
    window->GetCvInterface().GetFocusControl(focus);
    // The kind has to be checked before the cast below, because the focus could also rest on a
    // control that is not a cell.
    ASSERT_TRUE(focus.IsSet() && focus->IsKindOf(XiCellImp::StaticTypeId()));
    EXPECT_EQ(static_cast<XiCellImp&>(*focus).GetRow(), 1) << "in the same row";
}

TEST_F(ConfigListTest, AnIdTheListDoesNotDefineIsReportedOnceAndTheOthersApply) {
    // The variable n5 exists, so the id can be computed without trouble; it is the list that has
    // no column 5. Entry 12 asks for the same position 0 and still gets it.
    XiResAction configure =
        Make(Composite(kConfigList, {Flag(3811), Entry(5, {At(0)}), Entry(12, {At(0)}), Entry(11, {At(1)})}),
             window);
    EXPECT_EQ(Run(configure, window), kXiExecuteGoOn);
    EXPECT_EQ(Messages(), std::vector<std::string>{}) << "nothing reaches the user's dialogs";
    // The message arrives in the sink that SetUp installed, which is why the list of user messages
    // above stays empty.
    EXPECT_EQ(MessagesOf(*sink), (std::vector<std::string>{"101 3033 5"}));
    EXPECT_EQ(ShownIds(*list), (std::vector<int32_t>{12, 11}));
}

} // namespace
