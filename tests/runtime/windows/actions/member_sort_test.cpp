// The member list over Items of a file database of the newer kind (the
// source list's rows checked against sqlite3 with NOT IN over the same
// rows), and the sort list with the sort statement of a sort window
// opened for a list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/core/row.h"
#include "db/core/row_group.h"
#include "runtime/lists/member_list.h"
#include "runtime/lists/sort_list.h"
#include "runtime/windows/actions/list_window_actions.h"
#include "runtime/windows/actions/sort_action.h"
#include "tests/runtime/windows/actions/browser_fixture.h"

namespace {

using namespace browsertest;

// The ids sqlite3 answers for Items without the picked ids, in the order.
std::vector<std::string> SqliteNotPicked(const std::vector<int32_t>& picked, const std::string& orderBy) {
    // sel starts empty, so with nothing picked NOT IN excludes nothing and the query answers the
    // whole of t.
    std::string sql = SqliteTable(kItems) + " CREATE TABLE sel(id INTEGER);";
    for (int32_t id : picked)
        sql += "INSERT INTO sel VALUES(" + std::to_string(id) + ");";
    // The order is pasted in as SQL text, so callers can pass a column name such as "a" and get
    // the ids in that order.
    sql += "SELECT id FROM t WHERE id NOT IN (SELECT id FROM sel) ORDER BY " + orderBy + ";";
    return SqliteLines(sql);
}

// The records the list shows through its own navigation, as ids.
std::vector<std::string> Shown(XiCvListImp& list) {
    std::vector<std::string> ids;
    XiDbRowGroup record;
    // The walk ends when a call answers false or leaves the record empty. The following record is
    // fetched into a handle of its own, because NextRecord still needs the current one as its
    // starting point.
    for (bool more = list.FirstRecord(record); more && record.IsSet();) {
        ids.push_back(IdOf(record));
        XiDbRowGroup next;
        more = list.NextRecord(record, next);
        record = next;
    }
    return ids;
}

// "id:order" of the selection table's records in the selection view's order.
std::vector<std::string> Picked(XiCvListImp& selection) {
    std::vector<std::string> out;
    XiDbRowGroup record;
    for (bool more = selection.GetView()->First(record); more && record.IsSet();) {
        const XiDbRow& row = record->GetFirstRow();
        // The order number is read as the row's last column, so this suits a selection table whose
        // order column comes last. The button test, whose list has no property 3305, compares
        // plain ids instead.
        out.push_back(IdOf(record) + ":" +
                      row->ColumnAt(row->GetColumnCount() - 1)->GetValue().AsString().c_str());
        XiDbRowGroup next;
        more = selection.GetView()->Next(record, next);
        record = next;
    }
    return out;
}

// Fixture for tests on one window with a member list. OpenMembers builds and shows the window and
// keeps it in a field, and MakeCurrent prepares the record that the next AddSelected or
// RemoveSelected moves. The sort tests derive from it and reuse the window field, the
// registrations and the teardown.
class MemberListTest : public BrowserWindowTest {
protected:
    void SetUp() override {
        BrowserWindowTest::SetUp();
        RegisterMemberList();
        RegisterSortList();
    }
    void TearDown() override {
        // The windows and the tables they adopted go before the database.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        // Messages still queued from the closing are handled here, while the window handle is held
        // and the database of the base fixture exists.
        plat::PumpUntilIdle();
        window.Reset();
        BrowserWindowTest::TearDown();
    }
    // A window with the member list 30 of the properties.
    XiCvMemberListImp* OpenMembers(const std::vector<Prop>& properties) {
        // The caller's properties keep their order behind the id, and that order matters: a
        // selection part placed ahead of the table name yields no selection list.
        std::vector<Prop> all = {Int(1050, 30)};
        all.insert(all.end(), properties.begin(), properties.end());
        // A second call in the same test replaces the handle held here, so a list pointer from an
        // earlier call must not be used afterwards. The pointer returned is borrowed from the
        // window.
        window = Build({Composite(kXiTypeMemberList, all)}, "Members");
        EXPECT_TRUE(window->Show());
        return Find<XiCvMemberListImp>(window, 30);
    }
    // The id under 1050 is what Find later looks up: Part(3303, 33) is the control fetched as 33.
    static Prop Part(XiResKeywordId code, int32_t id) {
        return Composite(code, {Int(1050, id), Int(1731, 200), Int(1732, 150)});
    }
    // The list's current record becomes the one of the id, as a click on
    // its row makes it.
    static void MakeCurrent(XiCvListImp& list, int32_t id) {
        XiDbRowGroup record;
        // Counts the records passed, so it is the position in the whole list, while the answer of
        // ShowRecord further down is a separate row number. The two go to different calls and must
        // not be swapped.
        int32_t row = 0;
        for (bool more = list.FirstRecord(record); more && record.IsSet(); ++row) {
            if (IdOf(record) == std::to_string(id)) {
                // The record has to be shown first, since the row answered is the one the link
                // values are taken from. A negative answer fails the helper, but such an assertion
                // leaves only this function and the calling test runs on.
                const int32_t shown = list.ShowRecord(record, 0);
                ASSERT_GE(shown, 0);
                (void)list.SetCurrentRow(row);
                (void)list.AssignLinkValuesFromRow(shown);
                return;
            }
            XiDbRowGroup next;
            more = list.NextRecord(record, next);
            record = next;
        }
        FAIL() << "no record " << id;
    }

    // Owns the window under test. It has to be released before the base fixture's teardown, which
    // is why TearDown resets it explicitly.
    XiHandle<XiCvWindowImp> window;
};

TEST_F(MemberListTest, PickedRecordsAreNumberedAndLeaveTheSourceSide) {
    XiCvMemberListImp* members = OpenMembers({Text(3008, "Items"), Text(3305, "Ord"), Part(3302, 32),
                                              Part(3301, 31), Part(3303, 33), Part(3304, 34)});
    ASSERT_NE(members, nullptr);
    XiCvSourceListImp* source = members->GetSourceList();
    XiCvListImp* selection = members->GetSelectionList();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(Shown(*source), SqliteNotPicked({}, "id"));

    // One move and the state expected after it. Both lists name the same records: picked also
    // checks the numbering, and pickedIds feeds the sqlite3 query for the source side.
    struct Step {
        const char* name;
        bool add;
        int32_t id;
        std::vector<std::string> picked; // id:order in the selection's order
        std::vector<int32_t> pickedIds;
    };
    // The steps build on each other, so their order is part of the test. A new pick gets the last
    // number plus one, not the count plus one: after 1 is removed, 3:1 and 5:3 remain and record 2
    // gets 4, where a count would give 3. Record 1 then returns with 5, not with its old 2.
    const std::vector<Step> steps = {
        {"first pick", true, 3, {"3:1"}, {3}},
        {"second pick", true, 1, {"3:1", "1:2"}, {3, 1}},
        {"third pick", true, 5, {"3:1", "1:2", "5:3"}, {3, 1, 5}},
        {"removing renumbers nothing", false, 1, {"3:1", "5:3"}, {3, 5}},
        {"the next pick follows the last", true, 2, {"3:1", "5:3", "2:4"}, {3, 5, 2}},
        {"a removed record comes back", true, 1, {"3:1", "5:3", "2:4", "1:5"}, {3, 5, 2, 1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.add) {
            MakeCurrent(*source, step.id);
            members->AddSelected();
        } else {
            // Removing works on the current record of the selection side, so the record is looked
            // up in that list this time.
            MakeCurrent(*selection, step.id);
            members->RemoveSelected();
        }
        EXPECT_EQ(Picked(*selection), step.picked);
        const std::vector<std::string> expected = SqliteNotPicked(step.pickedIds, "id");
        EXPECT_EQ(Shown(*source), expected);
        // The count comes from a call of its own, so it is checked apart from the walk, which
        // could be right while the count is not.
        EXPECT_EQ(source->GetRecordCount(), static_cast<int32_t>(expected.size()));
    }
}

TEST_F(MemberListTest, TheButtonsMoveTheCurrentRecords) {
    XiCvMemberListImp* members =
        OpenMembers({Text(3008, "Items"), Part(3302, 32), Part(3301, 31), Part(3303, 33), Part(3304, 34)});
    ASSERT_NE(members, nullptr);
    auto* add = Find<XiControlImp>(window, 33);
    auto* remove = Find<XiControlImp>(window, 34);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(remove, nullptr);
    MakeCurrent(*members->GetSourceList(), 2);
    // The control's handler is called directly, with the control itself as the argument, so no
    // mouse input is needed. The result must match what AddSelected does in the test before.
    add->OnSelect(XiHandle<XiControlImp>(add));
    EXPECT_EQ(Ids(*members->GetSelectionList()->GetView()), std::vector<std::string>{"2"});
    EXPECT_EQ(Shown(*members->GetSourceList()), SqliteNotPicked({2}, "id"));
    // The record now stands on the other side and has to be made current there before the second
    // button can move it back.
    MakeCurrent(*members->GetSelectionList(), 2);
    remove->OnSelect(XiHandle<XiControlImp>(remove));
    EXPECT_EQ(Ids(*members->GetSelectionList()->GetView()), std::vector<std::string>{});
    EXPECT_EQ(Shown(*members->GetSourceList()), SqliteNotPicked({}, "id"));
}

TEST_F(MemberListTest, CountsAndPositionsAreThoseOfTheShownRecords) {
    XiCvMemberListImp* members = OpenMembers({Text(3008, "Items"), Part(3301, 31), Part(3302, 32)});
    ASSERT_NE(members, nullptr);
    XiCvSourceListImp* source = members->GetSourceList();
    ASSERT_NE(source, nullptr);
    // A record the source does not show sits in the selection: the count
    // stays that of the records shown.
    XiDbTableImp& picked = *members->GetSelectionTable();
    // A row whose first three columns hold 99, an id the source list does not show. It goes
    // straight into the table, past AddSelected, which could only pick a record of the source.
    auto stray = XiMake<XiDbRowImp>(picked);
    for (int32_t i = 0; i < 3; ++i)
        (void)stray->ColumnAt(i)->GetValue()->AssignFrom(XiValue(99));
    XiDbDatabaseImp* database = picked.GetDatabase();
    // A table may have no database, and then the insert runs without a transaction. Otherwise the
    // insert must stand between begin and end.
    ASSERT_TRUE(!database || database->BeginTransaction(false));
    ASSERT_TRUE(picked.InsertRecord(*stray, false));
    ASSERT_TRUE(!database || database->EndTransaction(true));
    // Subtracting the size of the selection from that of the source would give 5 - 1 = 4. The
    // expected 5 shows that only selected records found in the source reduce the count.
    EXPECT_EQ(source->GetRecordCount(), 5);

    // Shown in another order than the key's: each record's position is its
    // place among the shown records.
    auto byA = XiMake<XiDbSortOrderImp>();
    (void)byA->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 1), false));
    source->GetView()->SetSortOrder(byA);
    const std::vector<std::string> order = Shown(*source);
    // Fatal on purpose: the positions below mean something only once the walk is known to follow
    // column a.
    ASSERT_EQ(order, SqliteNotPicked({}, "a"));
    int32_t index = 0;
    XiDbRowGroup record;
    for (bool more = source->FirstRecord(record); more && record.IsSet(); ++index) {
        SCOPED_TRACE(IdOf(record));
        // The lookup is made in the middle of the walk and must not disturb it, as the same record
        // is then used to reach the next one. The index grows only after the body, so the first
        // record is expected at 0.
        EXPECT_EQ(source->IndexOfRecord(record), index);
        XiDbRowGroup next;
        more = source->NextRecord(record, next);
        record = next;
    }
}

TEST_F(MemberListTest, MissingPartsLeaveTheSidesEmpty) {
    // The selection list before the table: none is made, and the source
    // list without selection view shows nothing.
    XiCvMemberListImp* early = OpenMembers({Part(3302, 32), Text(3008, "Items"), Part(3301, 31)});
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->GetSelectionList(), nullptr);
    ASSERT_NE(early->GetSourceList(), nullptr);
    EXPECT_EQ(Shown(*early->GetSourceList()), std::vector<std::string>{});
    early->AddSelected(); // nothing to add into, and no crash

    // A fresh error group, so that the single message expected below can only come from the second
    // window.
    readErrors = XiMake<XiErrorGroupImp>();
    XiCvMemberListImp* unknown = OpenMembers({Text(3008, "Nowhere")});
    ASSERT_NE(unknown, nullptr);
    // An unknown table name does not stop the window: the member list exists, its source table
    // stays empty and one message is reported.
    EXPECT_TRUE(unknown->GetSourceTable().IsEmpty());
    EXPECT_EQ(ReadMessages().size(), 1u) << ::testing::PrintToString(ReadMessages());
}

// A sort window opened by the list window statement for list 7 of Items.
class SortListTest : public MemberListTest {
protected:
    void SetUp() override {
        MemberListTest::SetUp();
        // ReadList returns the list and fills listWindow, which holds it. A fatal failure here
        // keeps the test body from running, so the tests can use list without checking it.
        list = ReadList({Text(3008, "Items"), Int(1731, 300), Int(1732, 220)}, listWindow);
        ASSERT_NE(list, nullptr);
        list->AddMember(XiMake<XiCvColumnImp>(11, 6, XiString("Id")));
        list->AddMember(XiMake<XiCvColumnImp>(12, 6, XiString("A")));
        list->AddMember(XiMake<XiCvColumnImp>(13, 6, XiString("B")));
        // The view is bound after the columns are added and before the window is shown.
        list->GetView()->Bind(XiResScope(listWindow->GetContext()));
        ASSERT_TRUE(listWindow->Show());
    }
    void TearDown() override {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        // The pointer is borrowed from the list window, so it is cleared before the handle that
        // keeps the window is released.
        list = nullptr;
        listWindow.Reset();
        MemberListTest::TearDown();
    }
    // The opener ties the sort window to the window whose list is to be sorted. Whether it names a
    // list decides if the sort list finds a view. The new window goes into the inherited field,
    // where Sort takes its context from.
    XiCvSortListImp* OpenSort(const XiResAction& opener) {
        window = Build(
            {Composite(kXiTypeSortList, {Int(1050, 40), Text(3305, "Ord"), Part(3302, 42), Part(3301, 41)})},
            "Sort", {}, opener);
        EXPECT_TRUE(window->Show());
        return Find<XiCvSortListImp>(window, 40);
    }
    XiResAction ListWindowStatement() {
        // Property 3166 carries the list number 7. The failure test leaves it out and uses a plain
        // window statement.
        XiResource reader = Definition({Text(3024, "Sort"), Int(3166, 7)}, readErrors);
        auto statement =
            XiMake<XiCvActionListWindowImp>(*reader, XiResVariableContext(listWindow->GetContext()));
        statement->Bind(XiHandle<XiResVariableContextImp>(listWindow->GetContext().Get()));
        return XiResAction(statement);
    }
    bool Sort() {
        const auto sort = XiMake<XiCvActionSortImp>();
        // Starts as false, so a true answer can only have been written by the statement. Execute
        // must answer go on in both cases, and a failed sort shows in this value alone.
        const XiValue result(false);
        EXPECT_EQ(sort->Execute(XiHandle<XiResVariableContextImp>(window->GetContext().Get()), result),
                  kXiExecuteGoOn);
        return result.AsBoolean();
    }
    std::vector<std::string> ListIds() { return Ids(*list->GetView()); }
    // Sets the descending flag of the chosen column of the display name.
    static void SetDescending(XiCvSortListImp& sort, const char* title) {
        XiDbTableImp& table = *sort.GetSelectionTable();
        // A view made just for this search, so the walk does not touch the selection list's own
        // view or current row.
        XiDbView all = XiMake<XiDbViewImp>(table);
        XiDbRowGroup record;
        for (bool more = all->First(record); more && record.IsSet();) {
            const XiDbRow old = record->GetFirstRow();
            if (std::string(
                    old->FindColumn(XiString(FieldName(3024).c_str()))->GetValue().AsString().c_str()) ==
                title) {
                // The update takes the old row and the new one, so the flag is set in a copy and
                // the old row stays as it was read.
                auto changed = XiMake<XiDbRowImp>(table);
                changed->CopyValuesFrom(*old);
                ASSERT_TRUE(changed->FindColumn(XiString(FieldName(3021).c_str()))
                                ->GetValue()
                                ->AssignFrom(XiValue(true)));
                XiDbDatabaseImp* database = table.GetDatabase();
                ASSERT_TRUE(!database || database->BeginTransaction(false));
                ASSERT_TRUE(table.UpdateRecord(*old, *changed));
                ASSERT_TRUE(!database || database->EndTransaction(true));
                return;
            }
            XiDbRowGroup next;
            more = all->Next(record, next);
            record = next;
        }
        FAIL() << "no chosen column " << title;
    }
    // Picks the column of the display name in the sort list.
    static void Pick(XiCvSortListImp& sort, const char* title) {
        XiCvSourceListImp& source = *sort.GetSourceList();
        XiDbRowGroup record;
        for (bool more = source.FirstRecord(record); more && record.IsSet();) {
            if (std::string(record->FindColumn(XiString(FieldName(3024).c_str()), false)
                                ->GetValue()
                                .AsString()
                                .c_str()) == title) {
                // Taking the link values from the shown row is enough for AddSelected here. The
                // current row is not set, unlike in MakeCurrent.
                ASSERT_TRUE(source.AssignLinkValuesFromRow(source.ShowRecord(record, 0)));
                sort.AddSelected();
                return;
            }
            XiDbRowGroup next;
            more = source.NextRecord(record, next);
            record = next;
        }
        FAIL() << "no column " << title;
    }

    XiHandle<XiCvWindowImp> listWindow;
    XiCvListImp* list = nullptr;
};

TEST_F(SortListTest, ChosenColumnsSortTheListsViewInTheirOrder) {
    XiCvSortListImp* sort = OpenSort(ListWindowStatement());
    ASSERT_NE(sort, nullptr);
    ASSERT_NE(sort->GetSourceList(), nullptr);
    // The window knows the tables by name.
    XiHandle<XiDbTableImp> known;
    window->GetContext()->FindTable(known, XiString("Source"), nullptr);
    EXPECT_TRUE(known.IsSet());
    known.Reset();
    window->GetContext()->FindTable(known, XiString("Selection"), nullptr);
    EXPECT_TRUE(known.IsSet());
    // The source side lists the columns by display name.
    std::vector<std::string> titles;
    XiDbRowGroup record;
    for (bool more = sort->GetSourceList()->FirstRecord(record); more && record.IsSet();) {
        titles.push_back(
            record->FindColumn(XiString(FieldName(3024).c_str()), false)->GetValue().AsString().c_str());
        XiDbRowGroup next;
        more = sort->GetSourceList()->NextRecord(record, next);
        record = next;
    }
    // The names come sorted, not in the order Id, A, B in which the columns were added.
    EXPECT_EQ(titles, (std::vector<std::string>{"Items.A", "Items.B", "Items.Id"}));

    Pick(*sort, "Items.B");
    // Must follow the pick, because the flag is set on the record that picking puts into the
    // selection table.
    SetDescending(*sort, "Items.B");
    EXPECT_TRUE(Sort());
    EXPECT_EQ(ListIds(), SqliteIds(kItems, "b DESC"));

    // Nothing chosen: the sort order goes.
    XiCvListImp& chosen = *sort->GetSelectionList();
    ASSERT_TRUE(chosen.GetView()->First(record));
    ASSERT_TRUE(chosen.AssignLinkValuesFromRow(chosen.ShowRecord(record, 0)));
    sort->RemoveSelected();
    ASSERT_EQ(chosen.GetView()->GetRecordCount(), 0);
    // An empty selection is no failure: the statement still answers true, and the list falls back
    // from b DESC to the order of its ids.
    EXPECT_TRUE(Sort());
    EXPECT_EQ(ListIds(), SqliteIds(kItems, "id"));
}

TEST_F(SortListTest, WithoutAViewToSortTheListIsReportedAndTheStatementFails) {
    XiResource reader = Definition({Text(3024, "Sort")}, readErrors);
    auto plain = XiMake<XiCvActionWindowImp>(*reader, XiResVariableContext(listWindow->GetContext()));
    // Replaced after the statement has been read and before the sort window is built, so the
    // messages examined below come from opening that window.
    readErrors = XiMake<XiErrorGroupImp>();
    XiCvSortListImp* sort = OpenSort(XiResAction(plain));
    ASSERT_NE(sort, nullptr);
    const std::vector<std::string> reported = MessagesOf(*readErrors);
    // Searches for the text within each message, so a prefix or further messages do not break the
    // test.
    EXPECT_NE(std::find_if(reported.begin(), reported.end(),
                           [](const std::string& m) {
                               return m.find("Could not find view in parent window to sort.") !=
                                      std::string::npos;
                           }),
              reported.end())
        << ::testing::PrintToString(reported);
    EXPECT_TRUE(sort->GetSourceTable().IsEmpty());
    // With no view found, the statement answers false, while Sort still checks that execution goes
    // on.
    EXPECT_FALSE(Sort());
}

} // namespace
