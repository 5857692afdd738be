// The column list of a list, opened through the list window statement,
// and the statements that apply its shown flags and its filter texts back
// to the list, over Items of a file database of the newer kind; the
// filtered records are checked against sqlite3.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "core/message_text.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "runtime/lists/column_list.h"
#include "runtime/windows/actions/list_window_actions.h"
#include "runtime/windows/window.h"
#include "tests/runtime/lists/list_fixture.h"

namespace {

using namespace listtest;

// Id, A and B rise together, so a bound on one field cuts off a run of rows: A >= 20 leaves the
// ids 2 to 5.
const std::vector<Item> kItems = {{1, 10, 100}, {2, 20, 200}, {3, 30, 300}, {4, 40, 400}, {5, 50, 500}};

// The fields of a column list's records take their names from the string table, so the tests
// address them by text id instead of by a fixed name.
std::string Name(XiStringId id) {
    XiString text;
    LookupString(text, id);
    return text.c_str();
}

// The ids that sqlite3 answers for the condition over the rows, in id order.
std::vector<std::string> SqliteWhere(const std::vector<Item>& rows, const std::string& where) {
    // A condition of "1" is true for each row; cases without a filter use it to ask for all the
    // ids.
    return SqliteLines(SqliteTable(rows) + "SELECT id FROM t WHERE " + where + " ORDER BY id;");
}

// Works with two windows: one holds the list, the other the column list that describes the list's
// columns. Statements that apply the column list are bound in the second window and reach the
// first through the statement that opened it.
class ListWindowActionsTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // Has to come before a window with a column list is built from its definition.
        RegisterColumnList();
        Insert(kItems);
        // Fills window as well as answering the list. The result is a plain pointer into that
        // window, so it may not be used after the window is gone.
        list = ReadList({Text(3008, "Items"), Int(1731, 300), Int(1732, 220)}, window);
        ASSERT_NE(list, nullptr);
        // 11, 12 and 13 are the column ids that the tests use for Id, A and B.
        list->AddMember(XiMake<XiCvColumnImp>(11, 6, XiString("Id")));
        list->AddMember(XiMake<XiCvColumnImp>(12, 6, XiString("A")));
        list->AddMember(XiMake<XiCvColumnImp>(13, 6, XiString("B")));
        // A view a project defines is bound in its window; the table's is not.
        list->GetView()->Bind(XiResScope(window->GetContext()));
        ASSERT_TRUE(window->Show());
    }
    void TearDown() override {
        // The windows and what they hold go before the database.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        // Lets work that closing has queued finish while the handles still keep the windows.
        plat::PumpUntilIdle();
        list = nullptr;
        columnsWindow.Reset();
        window.Reset();
        ListTest::TearDown();
    }
    // The list window statement for list 7, bound in the list's window.
    XiHandle<XiCvActionListWindowImp> ListWindowStatement(std::vector<Prop> properties = {}) {
        // The window name and the list id go in front of what the caller adds, so a test can
        // append, for example, a view name of its own.
        properties.insert(properties.begin(), {Text(3024, "Cols"), Int(3166, 7)});
        XiResource reader = Definition(properties, readErrors);
        auto statement = XiMake<XiCvActionListWindowImp>(*reader, XiResVariableContext(window->GetContext()));
        // Bound in the window of the list, since that is where the id 7 can be found; the column
        // window does not exist yet.
        statement->Bind(Context(window));
        return statement;
    }
    // The window the statement opens: column list 8 over the list's columns.
    XiCvColumnListImp* OpenColumns(const XiHandle<XiCvActionListWindowImp>& statement) {
        // The statement is passed along as the opener of the window. That link leads the column
        // list to its target, and a window built without it gets a column list without a view.
        columnsWindow = Build({Composite(kXiTypeColumnList, {Int(1050, 8), Int(1731, 300), Int(1732, 220)})},
                              "Cols", {}, XiResAction(statement));
        EXPECT_TRUE(columnsWindow->Show());
        return Find<XiCvColumnListImp>(columnsWindow, 8);
    }
    static XiHandle<XiResVariableContextImp> Context(const XiHandle<XiCvWindowImp>& in) {
        return XiHandle<XiResVariableContextImp>(in->GetContext().Get());
    }
    // "id|display name|shown|filter" of the column list's records in its order.
    static std::vector<std::string> Rows(XiCvColumnListImp& columns) {
        std::vector<std::string> out;
        XiDbRowGroup record;
        // The next record is fetched into a separate handle and taken over afterwards, so the
        // current one stays valid as the starting point of Next.
        for (bool more = columns.GetView()->First(record); more && record.IsSet();) {
            auto text = [&](XiStringId id) {
                // A null value is written out as "null" so that it cannot be mistaken for an empty
                // text.
                const XiValue v = record->FindColumn(XiString(Name(id).c_str()), false)->GetValue();
                return std::string(v->IsNull() ? "null" : v.AsString().c_str());
            };
            // For example "12|Items.A|FALSE|" is column 12, not shown, with an empty filter text.
            out.push_back(text(3022) + "|" + text(3024) + "|" + text(3023) + "|" + text(3025));
            XiDbRowGroup next;
            more = columns.GetView()->Next(record, next);
            record = next;
        }
        return out;
    }
    // Sets the field of the column list's record of the column id.
    static void SetField(XiCvColumnListImp& columns, int32_t id, XiStringId field, const XiValue& value) {
        XiDbTableImp* table = columns.GetView()->GetTable();
        XiDbRowGroup record;
        for (bool more = columns.GetView()->First(record); more && record.IsSet();) {
            const XiDbRow old = record->GetFirstRow();
            if (record->FindColumn(XiString(Name(3022).c_str()), false)->GetValue().AsLongInt() == id) {
                // An update takes the old row and the changed one. The change is made on a copy
                // that keeps the other values, and the old row stays as it was read.
                auto changed = XiMake<XiDbRowImp>(*table);
                changed->CopyValuesFrom(*old);
                const XiDbColumn column = changed->FindColumn(XiString(Name(field).c_str()));
                // A failing ASSERT here leaves SetField only: the test is marked as failed, but
                // the calling test goes on.
                ASSERT_TRUE(column.IsSet());
                ASSERT_TRUE(column->GetValue()->AssignFrom(value));
                // The user's edits of the column list go in a transaction
                // of its database, as a list writes its rows.
                XiDbDatabaseImp* database = table->GetDatabase();
                // A table without a database is updated without a transaction.
                ASSERT_TRUE(!database || database->BeginTransaction(true));
                ASSERT_TRUE(table->UpdateRecord(*old, *changed));
                ASSERT_TRUE(!database || database->EndTransaction(true));
                // The column list's copy is a work table whose changes are
                // not logged: the view reads again, as after a user's edit.
                columns.GetView()->Requery();
                // Leaves the loop at once, because the view it was walking has just been read
                // again.
                return;
            }
            XiDbRowGroup next;
            more = columns.GetView()->Next(record, next);
            record = next;
        }
        FAIL() << "no column " << id;
    }
    // The ids of the shown columns of the list, in order.
    std::vector<int32_t> ShownIds() const {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < list->GetChildCount(); ++i) {
            XiHandle<XiControlImp> child;
            list->GetChild(child, i);
            ids.push_back(child->GetId());
        }
        return ids;
    }
    // The statement of the type read from the properties, bound in the
    // column window and run; its result.
    template <class Statement> bool Run(const std::vector<Prop>& properties) {
        // The statement is read, made and bound anew for each run, so nothing carries over from an
        // earlier one except what it did to the lists.
        XiResource reader = Definition(properties, readErrors);
        auto statement = XiMake<Statement>(*reader);
        statement->Bind(Context(columnsWindow));
        // Starts as true, so a false answer can only have been written by the statement.
        XiValue result(true);
        EXPECT_EQ(statement->Execute(Context(columnsWindow), result), kXiExecuteGoOn);
        return result.AsBoolean();
    }
    // The column list 8 and the list found as the window's opener target.
    static std::vector<Prop> References() {
        return {Composite(kXiKwColumnListReference, {Int(3166, 8)}),
                Composite(kXiKwConfiguredList, {Flag(3040)})};
    }
    std::vector<std::string> ListIds() {
        // Walks the view with its filter in force, so the ids are those of the records the list
        // would show.
        std::vector<std::string> ids;
        XiDbRowGroup record;
        for (bool more = list->GetView()->First(record); more && record.IsSet();) {
            ids.push_back(IdOf(record));
            XiDbRowGroup next;
            more = list->GetView()->Next(record, next);
            record = next;
        }
        return ids;
    }

    XiHandle<XiCvWindowImp> window, columnsWindow;
    XiCvListImp* list = nullptr;
};

TEST_F(ListWindowActionsTest, TheColumnListShowsTheTargetsColumnsByNameWithTheirShownFlags) {
    XiHandle<XiControlImp> a;
    list->FindShownColumn(a, 12);
    ASSERT_TRUE(a.IsSet());
    // Hidden before the column list opens: its record has to be there all the same, with the shown
    // flag FALSE. The handle keeps the column alive after its removal.
    list->Columns().RemoveShownColumn(*a);
    const XiHandle<XiCvActionListWindowImp> statement = ListWindowStatement();
    ASSERT_EQ(statement->GetViews().GetViewCount(), 1) << "without views of its own it takes the list's";
    XiDbView taken;
    statement->GetViews().GetView(taken, 0);
    // Compares the objects, not their contents: the statement uses the very view of the list.
    EXPECT_EQ(taken.Get(), list->GetView().Get());
    XiHandle<XiControlImp> target;
    statement->GetTarget(target);
    EXPECT_EQ(target.Get(), list);

    XiCvColumnListImp* columns = OpenColumns(statement);
    ASSERT_NE(columns, nullptr);
    ASSERT_TRUE(columns->GetView().IsSet());
    // The records come in the order of the display names, Items.A, Items.B, Items.Id, and not in
    // the order of the ids 11, 12, 13.
    EXPECT_EQ(Rows(*columns),
              (std::vector<std::string>{"12|Items.A|FALSE|", "13|Items.B|TRUE|", "11|Items.Id|TRUE|"}));
}

TEST_F(ListWindowActionsTest, TheStatementOpensItsWindowForTheList) {
    auto project = XiMake<TableProject>(XiError(application->ErrorHandlers().GetCollectHandler()));
    application->Projects().SetMainProject(project);
    // Execute gets the window's definition from the main project by the name "Cols", so the
    // resource has to be in place before the statement runs.
    project->resources["Cols"] = {
        kXiKwWindowStatement, {Composite(kXiTypeColumnList, {Int(1050, 8), Int(1731, 300), Int(1732, 220)})}};
    const XiHandle<XiCvActionListWindowImp> statement = ListWindowStatement();
    // Starts as false, so the true expected below has to come from the statement.
    const XiValue result(false);
    EXPECT_EQ(statement->Execute(Context(window), result), kXiExecuteGoOn);
    EXPECT_TRUE(result.AsBoolean());
    XiHandle<XiWindowImp> opened;
    XiCvFindWindowByName(opened, XiString("Cols"));
    ASSERT_TRUE(opened.IsSet());
    ASSERT_TRUE(opened->IsKindOf(XiCvWindowImp::StaticTypeId()));
    // The type check above makes this cast valid. Keeping the window in the member lets TearDown
    // release it ahead of the database.
    columnsWindow = XiHandle<XiCvWindowImp>(static_cast<XiCvWindowImp*>(opened.Get()));
    XiCvColumnListImp* columns = Find<XiCvColumnListImp>(columnsWindow, 8);
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(Rows(*columns),
              (std::vector<std::string>{"12|Items.A|TRUE|", "13|Items.B|TRUE|", "11|Items.Id|TRUE|"}));
}

TEST_F(ListWindowActionsTest, AStatementWithViewsOfItsOwnDoesNotAddTheListsView) {
    XiDbView own = XiMake<XiDbViewImp>(*items);
    own->SetNameOnly(XiString("Own"));
    own->Bind(XiResScope(window->GetContext()));
    // The view has to be in the window's context before the statement is bound, as it is named
    // there by its text only.
    window->GetContext()->AddViewScope(own);
    const XiHandle<XiCvActionListWindowImp> statement =
        ListWindowStatement({Text(kXiKwWindowViewName, "Own")});
    // A count of 1 shows that the list's view is left out, not merely placed after the named one.
    ASSERT_EQ(statement->GetViews().GetViewCount(), 1);
    XiDbView taken;
    statement->GetViews().GetView(taken, 0);
    EXPECT_EQ(taken.Get(), own.Get());
}

TEST_F(ListWindowActionsTest, AStatementWithoutWindowNameIsReportedAndStillMade) {
    // Gives the reference to the list but leaves out the name.
    XiResource reader = Definition({Int(3166, 7)}, readErrors);
    auto statement = XiMake<XiCvActionListWindowImp>(*reader, XiResVariableContext(window->GetContext()));
    const std::vector<std::string> messages = MessagesOf(*readErrors);
    ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
    EXPECT_NE(messages[0].find("3288"), std::string::npos) << messages[0];
    statement->Bind(Context(window));
    XiHandle<XiControlImp> target;
    statement->GetTarget(target);
    EXPECT_EQ(target.Get(), list) << "the list reference is read before the window statement's properties";
}

TEST_F(ListWindowActionsTest, AColumnListWithoutTargetHasNoView) {
    // Built without an opening statement, so there is no target whose columns could be shown. The
    // control itself is still made.
    columnsWindow = Build({Composite(kXiTypeColumnList, {Int(1050, 8)})}, "Cols");
    XiCvColumnListImp* columns = Find<XiCvColumnListImp>(columnsWindow, 8);
    ASSERT_NE(columns, nullptr);
    EXPECT_TRUE(columns->GetView().IsEmpty());
}

TEST_F(ListWindowActionsTest, ConfigurationShowsAndHidesColumnsAsFlagged) {
    XiCvColumnListImp* columns = OpenColumns(ListWindowStatement());
    ASSERT_NE(columns, nullptr);
    // The cases build on each other, and each names only the flags it changes. From 11, 12, 13,
    // switching off 11 leaves 12, 13; switching off 13 leaves 12; 11 comes back at the end as 12,
    // 11; and 13 then follows as 12, 11, 13. Reordering them would change the expected lists.
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, bool>> flags;
        std::vector<int32_t> shown;
    } cases[] = {
        {"flags as shown: nothing changes", {}, {11, 12, 13}},
        {"Id switched off", {{11, false}}, {12, 13}},
        {"hidden and flagged hidden stays so; B goes", {{13, false}}, {12}},
        {"switched on again: appended after those still shown", {{11, true}}, {12, 11}},
        {"B on again, after Id", {{13, true}}, {12, 11, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [id, on] : c.flags)
            SetField(*columns, id, 3023, XiValue(on));
        EXPECT_TRUE(Run<XiCvActionListConfigImp>(References()));
        EXPECT_EQ(ShownIds(), c.shown);
    }
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

TEST_F(ListWindowActionsTest, ConfigurationAndFilterAnswerFalseWithoutAColumnListView) {
    columnsWindow = Build({Composite(kXiTypeColumnList, {Int(1050, 8)})}, "Cols");
    ASSERT_TRUE(columnsWindow->Show());
    // This window has no opener to supply a target, so the configured list is given by id, and the
    // id is that of the column list itself.
    std::vector<Prop> references = {Composite(kXiKwColumnListReference, {Int(3166, 8)}),
                                    Composite(kXiKwConfiguredList, {Int(3166, 8)})};
    EXPECT_FALSE(Run<XiCvActionListConfigImp>(references));
    EXPECT_FALSE(Run<XiCvActionListFilterImp>(references));
}

TEST_F(ListWindowActionsTest, FilterTextsBecomeTheListsFilter) {
    XiCvColumnListImp* columns = OpenColumns(ListWindowStatement());
    ASSERT_NE(columns, nullptr);
    // The script is the filter written back as text, so it shows how the typed text was read:
    // "003" on Id loses its zeros, gets an equality for want of an operator, and becomes Items.Id
    // == 3.
    const struct {
        const char* name;
        const char* id;
        const char* a;
        const char* b;
        const char* script; // the list's filter; null: none
        const char* where;  // the same for sqlite3
    } cases[] = {
        {"one column", "", ">=20", "", "Items.A >= 20", "a>=20"},
        {"a plain number: equality", "", "20", "", "Items.A == 20", "a=20"},
        {"two columns joined with AND", "", ">=20", "<=300", "Items.A >= 20 && Items.B <= 300",
         "a>=20 AND b<=300"},
        {"leading zeros of a number go", "003", "", "", "Items.Id == 3", "id=3"},
        {"a single equals sign compares", "", "=40", "", "Items.A == 40", "a=40"},
        {"every text empty: no filter", "", "", "", nullptr, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three texts are set in each case, so none is left over from the case before.
        SetField(*columns, 11, 3025, XiValue(c.id));
        SetField(*columns, 12, 3025, XiValue(c.a));
        SetField(*columns, 13, 3025, XiValue(c.b));
        EXPECT_TRUE(Run<XiCvActionListFilterImp>(References()));
        const XiExpr& filter = list->GetView()->UserFilterRef();
        XiString text;
        // Without a filter the text stays empty, which is what a case with a null script expects.
        if (filter.IsSet())
            filter->ToTextAs(text, kXiTextScript);
        EXPECT_STREQ(text.c_str(), c.script ? c.script : "");
        EXPECT_EQ(ListIds(), SqliteWhere(kItems, c.where));
        // When the filter goes, the texts kept at the single columns have to go too, not just the
        // condition on the view.
        if (!c.script)
            for (int32_t id : {11, 12, 13}) {
                XiHandle<XiCvColumnImp> column;
                list->FindColumnObject(column, id);
                EXPECT_TRUE(column->GetFilter().IsEmpty()) << id;
            }
    }
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

TEST_F(ListWindowActionsTest, AFilterTextTheBuilderRefusesIsReportedWithTheColumnsName) {
    XiCvColumnListImp* columns = OpenColumns(ListWindowStatement());
    ASSERT_NE(columns, nullptr);
    // The number is beyond the 32-bit maximum of 2147483647, and the builder refuses it; the text
    // for B is valid.
    SetField(*columns, 12, 3025, XiValue("99999999999"));
    SetField(*columns, 13, 3025, XiValue("<=300"));
    // The answer is still true: one refused text does not make the statement fail.
    EXPECT_TRUE(Run<XiCvActionListFilterImp>(References()));
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
    EXPECT_NE(messages[0].find("Items.A"), std::string::npos) << messages[0];
    // The refused text contributes nothing; the other column still filters.
    EXPECT_EQ(ListIds(), SqliteWhere(kItems, "b<=300"));
}

TEST_F(ListWindowActionsTest, TheFilterAlsoGoesOnTheNamedViews) {
    XiCvColumnListImp* columns = OpenColumns(ListWindowStatement());
    ASSERT_NE(columns, nullptr);
    // "Chosen" keeps the row name Items; "Renamed" names its row after
    // itself, so that the condition on Items.B does not bind there.
    XiDbView chosen = XiMake<XiDbViewImp>(*items), renamed = XiMake<XiDbViewImp>(*items);
    chosen->SetNameOnly(XiString("Chosen"));
    renamed->SetName(XiString("Renamed"));
    for (const XiDbView& view : {chosen, renamed}) {
        // Bound and registered in the column window, because the statement looks up the view names
        // from there.
        view->Bind(XiResScope(columnsWindow->GetContext()));
        columnsWindow->GetContext()->AddViewScope(view);
    }
    std::vector<Prop> properties = References();
    // The property may be repeated, once for each further view.
    properties.push_back(Text(kXiKwFilterViewName, "Chosen"));
    properties.push_back(Text(kXiKwFilterViewName, "Renamed"));
    auto idsOf = [](XiDbViewImp& view) {
        std::vector<std::string> ids;
        XiDbRowGroup record;
        for (bool more = view.First(record); more && record.IsSet();) {
            ids.push_back(IdOf(record));
            XiDbRowGroup next;
            more = view.Next(record, next);
            record = next;
        }
        return ids;
    };
    // Only B values above 200 pass, which are those of the ids 3, 4 and 5.
    SetField(*columns, 13, 3025, XiValue(">200"));
    EXPECT_TRUE(Run<XiCvActionListFilterImp>(properties));
    EXPECT_EQ(idsOf(*chosen), SqliteWhere(kItems, "b>200"));
    EXPECT_EQ(ListIds(), SqliteWhere(kItems, "b>200"));
    EXPECT_TRUE(idsOf(*renamed).empty()) << "a filter that does not bind shows no record";
    // The view that cannot bind the condition accounts for the single message; the list and
    // "Chosen" are filtered without one.
    EXPECT_EQ(Messages().size(), 1u) << ::testing::PrintToString(Messages());

    SetField(*columns, 13, 3025, XiValue(""));
    EXPECT_TRUE(Run<XiCvActionListFilterImp>(properties));
    EXPECT_EQ(idsOf(*chosen), SqliteWhere(kItems, "1")) << "every text empty: the views lose their filters";
    // "Renamed" shows its records again, so the filter that did not bind has really been removed
    // and not just left without effect.
    EXPECT_EQ(idsOf(*renamed), SqliteWhere(kItems, "1"));
}

// Calls the function directly with a text and a field type, so it needs neither a database nor a
// window.
TEST(ListFilterText, NormalisesForTheFieldsType) {
    // Leading zeros go for number types only, and "000" keeps one digit. A single "=" is doubled,
    // but the one in <=, >=, != or == is left alone. Quoted text is not touched, and an escaped
    // quote does not end it: in "a\"=1"=2 only the last "=" is doubled. Zeros inside a name stay,
    // so x007=007 becomes x007==7.
    const struct {
        const char* text;
        int32_t type;
        const char* expected;
    } cases[] = {
        {"007", kXiTypeLongInt, "7"},
        {"007", kXiTypeVarString, "007"},
        {"007", kXiTypeDate, "007"},
        {"000", kXiTypeLongInt, "0"},
        {">=0012.50", kXiTypeDouble, ">=12.50"},
        {"a=1", kXiTypeLongInt, "a==1"},
        {"=5", kXiTypeLongInt, "==5"},
        {"a<=1", kXiTypeLongInt, "a<=1"},
        {"a>=1", kXiTypeLongInt, "a>=1"},
        {"a!=1", kXiTypeLongInt, "a!=1"},
        {"a==1", kXiTypeLongInt, "a==1"},
        {"\"x=007\"", kXiTypeLongInt, "\"x=007\""},
        {"\"a\\\"=1\"=2", kXiTypeLongInt, "\"a\\\"=1\"==2"},
        {"x007=007", kXiTypeLongInt, "x007==7"},
        {"", kXiTypeLongInt, ""},
    };
    for (const auto& c : cases) {
        // The type is part of the trace because "007" occurs with three different types.
        SCOPED_TRACE(std::string(c.text) + " type " + std::to_string(c.type));
        EXPECT_STREQ(XiCvNormalizeFilterText(XiString(c.text), c.type).c_str(), c.expected);
    }
}

} // namespace
