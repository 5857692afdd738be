// Editing in a data-bound list over a file database's table: leaving a row
// writes it back with an undo record (and a refused store changes
// nothing), the insert row stores new records, clicks mark rows in a mark
// field or a mark table, link values tie the list to a key, a detail list
// follows its master's current row, the current column and the row action.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/windows/row_changes.h"
#include "script/model/action_errors.h"
#include "tests/runtime/lists/list_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"
#include "xi/lib/list_events.h"

namespace {

using namespace listtest;

// The reason a list gives the focus move of a click.
constexpr int32_t kClick = 3;

const std::vector<Item> kItems = {{1, 3, 0}, {2, 1, 0}, {3, 3, 0}, {4, 2, 0}, {5, 1, 0}, {6, 3, 0}};

class ListEditingTest : public NotedListTest {
protected:
    ListEditingTest() : NotedListTest(kItems) {}
    static void Set(const XiDbRowGroup& group, int32_t column, int32_t value) {
        ASSERT_TRUE(group->GetFirstRow()->ColumnAt(column)->GetValue()->AssignFrom(XiValue(value)));
    }
    static int32_t Get(const XiDbRowGroup& group, int32_t column) {
        return group->GetFirstRow()->ColumnAt(column)->GetValue().AsLong();
    }
    XiCvListImp* ShownList(std::vector<Prop> properties, XiHandle<XiCvWindowImp>& window,
                           const std::vector<std::pair<const char*, XiValue>>& variables = {}) {
        XiCvListImp* list = ReadList(std::move(properties), window);
        if (!list)
            return nullptr;
        for (const auto& [name, value] : variables)
            AddVariable(window->GetContext(), name, value);
        EXPECT_TRUE(window->Show());
        return list;
    }
};

// The XI list moves its focus into a cell when the user clicks it; the
// runtime row and cell hear of it through the interface's events, and the
// row becomes the list's current row.
TEST_F(ListEditingTest, TheFocusMovedIntoACellMakesItsRowCurrent) {
    XiHandle<XiCvWindowImp> window;
    // Wide and high enough to show every record.
    XiCvListImp* list = ReadList({Text(3008, "Items"), Int(1731, 300), Int(1732, 220)}, window);
    ASSERT_NE(list, nullptr);
    list->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString("Id")));
    list->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString("A")));
    ASSERT_TRUE(window->Show());
    for (int32_t row : {2, 4, 0}) {
        SCOPED_TRACE(row);
        ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), row, 1), 1, 0, 0, kClick), 0);
        EXPECT_EQ(list->CurrentRow().GetIndex(), row);
        ASSERT_TRUE(list->CurrentRow().Group().IsSet());
        EXPECT_EQ(Get(list->CurrentRow().Group(), 0), kItems[row].id);
    }
}

TEST_F(ListEditingTest, LeavingAChangedRowStoresItWithOneUndoRecord) {
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = ShownList({Text(3008, "Items")}, window);
    ASSERT_NE(list, nullptr);
    XiChangeList& changes = window->GetCvInterface().GetChanges();
    ASSERT_TRUE(list->SetCurrentRow(1));
    ASSERT_EQ(Get(list->CurrentRow().Group(), 0), 2);

    EXPECT_TRUE(list->WriteBackCurrentRow()) << "an unchanged row";
    EXPECT_EQ(changes.GetCount(), 0) << "no undo record for an unchanged row";

    Set(list->CurrentRow().Group(), 1, 99);
    ASSERT_TRUE(list->WriteBackCurrentRow());
    EXPECT_EQ(Stored()[2].a, 99);
    ASSERT_EQ(changes.GetCount(), 1);
    EXPECT_TRUE(changes.At(0)->IsKindOf(XiCvDeltaRowChangeImp::StaticTypeId()));
    EXPECT_FALSE(XiCvListEditing::HasChangedValues(*list->CurrentRow().Group()))
        << "the stored values are the read ones now";
    EXPECT_TRUE(list->WriteBackCurrentRow());
    EXPECT_EQ(changes.GetCount(), 1) << "leaving it again stores nothing";

    ASSERT_TRUE(changes.RunEditCommand(kXiCmdUndo));
    EXPECT_EQ(Stored()[2].a, 1) << "undo restores the stored record";
    ASSERT_TRUE(changes.RunEditCommand(kXiCmdRedo));
    EXPECT_EQ(Stored()[2].a, 99);
    EXPECT_EQ(Stored().size(), kItems.size());
    EXPECT_EQ(shop->ChangeLog().GetEngineLevelCount() + shop->ChangeLog().GetDeferredLevelCount(), 0)
        << "every transaction ended";
}

TEST_F(ListEditingTest, TheInsertRowStoresANewRecordAndIsEmptiedForTheNext) {
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = ReadList({Text(3008, "Items")}, window);
    ASSERT_NE(list, nullptr);
    list->Records().SetInsertPosition(XiCvListImp::InsertRow::kLast);
    ASSERT_TRUE(window->Show());
    ASSERT_TRUE(list->Records().InsertGroup().IsSet());
    XiChangeList& changes = window->GetCvInterface().GetChanges();

    list->SetCurrentRecord(list->Records().InsertGroup());
    EXPECT_TRUE(list->WriteBackCurrentRow()) << "an untouched insert row";
    EXPECT_EQ(Stored().size(), kItems.size()) << "stores nothing";

    Set(list->CurrentRow().Group(), 0, 10);
    Set(list->CurrentRow().Group(), 1, 7);
    ASSERT_TRUE(list->WriteBackCurrentRow());
    const std::map<int32_t, Item> stored = Stored();
    ASSERT_EQ(stored.count(10), 1u);
    EXPECT_EQ(stored.at(10).a, 7);
    EXPECT_EQ(changes.GetCount(), 0) << "a new record pushes no undo record";
    for (const XiDbRowGroup* group : {&list->Records().InsertGroup(), &list->CurrentRow().Group()}) {
        EXPECT_TRUE((*group)->GetFirstRow()->ColumnAt(0)->GetValue()->IsNull());
        EXPECT_TRUE((*group)->GetFirstRow()->ColumnAt(1)->GetValue()->IsNull());
    }
    EXPECT_FALSE(XiCvListEditing::HasChangedValues(*list->CurrentRow().Group()))
        << "ready for the next record";
}

TEST_F(ListEditingTest, ARefusedStoreIsReportedRolledBackAndKeepsTheUsersValues) {
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = ShownList({Text(3008, "Items")}, window);
    ASSERT_NE(list, nullptr);
    XiChangeList& changes = window->GetCvInterface().GetChanges();
    ASSERT_TRUE(list->SetCurrentRow(1));
    // The key of another record: the table refuses the update.
    Set(list->CurrentRow().Group(), 0, 1);
    Set(list->CurrentRow().Group(), 1, 42);

    EXPECT_FALSE(list->WriteBackCurrentRow());
    ASSERT_EQ(notes->GetErrorCount(), 1) << "the table's error reaches the note receiver";
    EXPECT_NE(notes->GetErrorAt(0)->GetCode(), 0);
    EXPECT_EQ(items->GetErrorReceiver()->GetCode(), 0) << "and is cleared on the table";
    EXPECT_EQ(changes.GetCount(), 0);
    EXPECT_EQ(shop->ChangeLog().GetEngineLevelCount() + shop->ChangeLog().GetDeferredLevelCount(), 0);
    const std::map<int32_t, Item> stored = Stored();
    EXPECT_EQ(stored.size(), kItems.size());
    EXPECT_EQ(stored.at(1).a, 3);
    EXPECT_EQ(stored.at(2).a, 1) << "the database holds the old record";
    XiDbRowGroup shown;
    ASSERT_TRUE(list->RecordAt(1, shown));
    EXPECT_EQ(Get(shown, 0), 2);
    EXPECT_EQ(Get(shown, 1), 1) << "the shown row keeps what was read";
    EXPECT_EQ(Get(list->CurrentRow().Group(), 0), 1) << "the user's values stay for another try";
    EXPECT_EQ(Get(list->CurrentRow().Group(), 1), 42);
    EXPECT_TRUE(XiCvListEditing::HasChangedValues(*list->CurrentRow().Group()));

    // Corrected, the row stores.
    Set(list->CurrentRow().Group(), 0, 2);
    ASSERT_TRUE(list->WriteBackCurrentRow());
    EXPECT_EQ(Stored().at(2).a, 42);
    EXPECT_EQ(changes.GetCount(), 1);
}

// A statement that fills the list's row group with a new record (the way a
// menu's "New" empties a form bound to the list's row while the focus is
// still in a cell) does not make it the list's record: leaving the row
// must not store it over the record the list had. A value typed into the
// list's cell, or put into the same record by a form bound to the row, is
// stored on the record it was made on, also when a statement begins a new
// record in the group afterwards; a value typed into the new record is not
// the list's record's.
TEST_F(ListEditingTest, LeavingARowStoresTheRecordsOwnChangesButNotANewRecordOverIt) {
    // One change of the current row group: typed into the list's cell of
    // the column, or assigned by a statement (a form, a menu's actions).
    struct Step {
        bool typed;
        int32_t column;
        int32_t value;
    };
    const Step typeA{true, 1, 77}, typeA2{true, 1, 88}, typeId{true, 0, 9}, formA{false, 1, 77};
    const Step newRecord{false, 0, 0}, newA{false, 1, 5};
    const struct {
        const char* name;
        std::vector<Step> steps;
        int32_t storedId; // the record that holds the list's record afterwards
        int32_t storedA;
    } cases[] = {
        {"nothing changed", {}, 2, 1},
        {"new record", {newRecord, formA}, 2, 1},
        {"same record changed by a form", {formA}, 2, 77},
        {"typed", {typeA}, 2, 77},
        {"typed, then a new record begun", {typeA, newRecord, newA}, 2, 77},
        {"a new record begun, then typed into it", {newRecord, typeA}, 2, 1},
        {"key and value typed, then a new record begun", {typeId, typeA, newRecord, newA}, 9, 77},
        {"typed, a new record begun, typed into it", {typeA, newRecord, typeA2}, 2, 77},
    };
    for (bool focusMove : {true, false}) {
        for (const auto& c : cases) {
            // The focus moves to another row's cell, else the list makes another row current.
            SCOPED_TRACE(std::string(c.name) + (focusMove ? ", focus moved" : ", other row made current"));
            // Each case starts from the records as they were inserted.
            ASSERT_TRUE(shop->BeginTransaction(false));
            ASSERT_TRUE(items->DeleteAll());
            ASSERT_TRUE(shop->EndTransaction(true));
            Insert(kItems);
            XiHandle<XiCvWindowImp> window;
            XiCvListImp* list = ReadList({Text(3008, "Items"), Int(1731, 300), Int(1732, 220)}, window);
            ASSERT_NE(list, nullptr);
            const XiHandle<XiCvColumnImp> columns[] = {XiMake<XiCvColumnImp>(0, 6, XiString("Id")),
                                                       XiMake<XiCvColumnImp>(0, 6, XiString("A"))};
            for (const XiHandle<XiCvColumnImp>& column : columns)
                list->AddMember(column);
            ASSERT_TRUE(window->Show());
            ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 1, 1), 1, 0, 0, kClick), 0);
            ASSERT_EQ(Get(list->CurrentRow().Group(), 0), 2);

            for (const Step& step : c.steps) {
                if (!step.typed) {
                    Set(list->CurrentRow().Group(), step.column, step.value);
                    continue;
                }
                // The text as the user left it in the cell, and taken.
                const XiString text(std::to_string(step.value).c_str());
                xi_set_text(XiListCell(list->GetCObject(), 1, step.column), text.c_str());
                XiHandle<XiCvCellImp> cell;
                columns[step.column]->CreateCell(cell, 1, list->CurrentRow().Group());
                ASSERT_TRUE(cell.IsSet());
                list->SetEditing(true);
                ASSERT_TRUE(cell->TakeText(text, XiFocusEvent()));
            }
            if (focusMove)
                ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 3, 1), 1, 0, 0, kClick), 0);
            else
                ASSERT_TRUE(list->SetCurrentRow(3));
            const std::map<int32_t, Item> stored = Stored();
            ASSERT_EQ(stored.size(), kItems.size());
            EXPECT_EQ(Get(list->CurrentRow().Group(), 0), std::next(stored.begin(), 3)->first)
                << "the fourth record is current";
            EXPECT_EQ(stored.count(0), 0u) << "no record took the statement's values";
            ASSERT_EQ(stored.count(c.storedId), 1u);
            EXPECT_EQ(stored.at(c.storedId).a, c.storedA);
            for (const Item& item : kItems) {
                if (item.id == 2)
                    continue;
                EXPECT_EQ(stored.at(item.id).a, item.a) << "record " << item.id << " is not touched";
            }
            XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
            plat::PumpUntilIdle();
        }
    }
}

// One click of a mark table: the clicked view position and the keys held.
struct Click {
    int32_t position;
    bool shift = false;
    bool control = false;
    bool selected = true;
};

XiRowEventRecord EventOf(const Click& click) {
    XiRowEventRecord event;
    event.flags[0] = click.selected ? 1 : 0;
    event.flags[2] = click.shift ? 1 : 0;
    event.flags[3] = click.control ? 1 : 0;
    return event;
}

TEST_F(ListEditingTest, ClicksMarkRowsInAMarkFieldAndInAMarkTable) {
    const Click plain2{1}, plain4{3}, shift2{1, true}, shift4{3, true}, shift5{4, true};
    const Click ctrl3{2, false, true}, ctrl3off{2, false, true, false}, ctrlShift5{4, true, true};
    const struct {
        const char* name;
        std::vector<Click> clicks;
        std::set<int32_t> field, table; // the marked ids in either mode
    } cases[] = {
        {"plain click marks exactly one", {plain4, plain2}, {2}, {2}},
        {"shift without anchor acts as plain", {shift4}, {4}, {4}},
        {"shift from 4 up to 2", {plain4, shift2}, {2, 3, 4}, {2, 3, 4}},
        {"shift from 2 down to 4", {plain2, shift4}, {2, 3, 4}, {2, 3, 4}},
        {"ctrl marks one and moves the anchor", {plain2, ctrl3, shift5}, {3, 4, 5}, {3, 4, 5}},
        {"ctrl toggles one off", {plain2, ctrl3, ctrl3off}, {2}, {2}},
        // Ctrl keeps the marks a range would clear; the mark field walks
        // the whole view, so only the table keeps the record before it.
        {"ctrl and shift extend", {plain2, ctrl3, ctrlShift5}, {3, 4, 5}, {2, 3, 4, 5}},
    };
    for (bool table : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (table ? " (mark table)" : " (mark field)"));
            // Every record starts unmarked but for id 6, which a plain click unmarks.
            ASSERT_TRUE(shop->BeginTransaction(false));
            for (const Item& item : kItems) {
                XiDbRow before(new XiDbRowImp(*items)), after(new XiDbRowImp(*items));
                for (int32_t i = 0; i < 3; ++i)
                    (void)before->ColumnAt(i)->GetValue()->AssignFrom(XiValue(i == 0 ? item.id
                                                                              : i == 1
                                                                                  ? item.a
                                                                                  : Stored().at(item.id).b));
                after->CopyValuesFrom(*before);
                (void)after->ColumnAt(2)->GetValue()->AssignFrom(XiValue(item.id == 6 && !table ? 1 : 0));
                ASSERT_TRUE(items->UpdateRecord(*before, *after));
            }
            ASSERT_TRUE(shop->EndTransaction(true));
            XiHandle<XiCvWindowImp> window;
            XiCvListImp* list = ShownList(table ? std::vector<Prop>{Text(3008, "Items"), Flag(3625)}
                                                : std::vector<Prop>{Text(3008, "Items"), Text(3407, "B")},
                                          window);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(table, list->Selection().GetTable().IsSet());
            if (table) {
                XiDbRowGroup six;
                ASSERT_TRUE(list->RecordAt(5, six));
                XiDbDatabaseImp* marks = list->Selection().GetTable()->GetDatabase();
                ASSERT_TRUE(!marks || marks->BeginTransaction(false));
                ASSERT_TRUE(list->SetMark(six, true));
                ASSERT_TRUE(!marks || marks->EndTransaction(true));
            }
            for (const Click& click : c.clicks)
                (void)list->RowClick(click.position, EventOf(click));

            const std::set<int32_t>& expected = table ? c.table : c.field;
            std::set<int32_t> marked, held;
            for (int32_t i = 0; i < list->GetRecordCount(); ++i) {
                XiDbRowGroup record;
                ASSERT_TRUE(list->RecordAt(i, record));
                if (list->IsRecordMarked(record))
                    marked.insert(Get(record, 0));
            }
            if (table) {
                XiDbView view = XiMake<XiDbViewImp>(*list->Selection().GetTable());
                XiDbRowGroup record;
                for (bool more = view->First(record); more && record.IsSet();) {
                    held.insert(Get(record, 0));
                    XiDbRowGroup next;
                    more = view->Next(record, next);
                    record = next;
                }
                EXPECT_EQ(list->Selection().GetTable()->GetErrorReceiver()->GetCode(), 0)
                    << "no refused insert";
            } else {
                for (const auto& [id, item] : Stored())
                    if (item.b == 1)
                        held.insert(id);
            }
            EXPECT_EQ(marked, expected);
            EXPECT_EQ(held, expected) << "the marks are stored";
            (void)window->Close(false);
        }
    }
}

TEST_F(ListEditingTest, LinkValuesTakeTheKeyAndAnswerForTheMarks) {
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list =
        ShownList({Text(3008, "Items"), Text(3407, "B"), Composite(3499, {Expr(3495, "Key")})}, window,
                  {{"Key", XiValue(int32_t{0})}});
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->KeyValues().IsEmpty());
    XiDbRowGroup third;
    ASSERT_TRUE(list->RecordAt(2, third));
    list->AssignLinkValues(third);
    EXPECT_EQ(ValueOf(window->GetContext(), "Key").AsLong(), 3);
    EXPECT_FALSE(list->RowClick(2, EventOf(Click{2})));
    for (const auto& [id, item] : Stored())
        EXPECT_EQ(item.b, 0) << "a linked list marks nothing: id " << id;
    list->ClearLinkValues();
    EXPECT_TRUE(ValueOf(window->GetContext(), "Key")->IsNull());

    // Without a mark field the marked row is the one of the link values' key.
    XiHandle<XiCvWindowImp> second;
    XiCvListImp* linked = ShownList({Text(3008, "Items"), Composite(3499, {Expr(3495, "Key")})}, second,
                                    {{"Key", XiValue(int32_t{4})}});
    ASSERT_NE(linked, nullptr);
    std::set<int32_t> marked;
    for (int32_t i = 0; i < linked->GetRecordCount(); ++i) {
        XiDbRowGroup record;
        ASSERT_TRUE(linked->RecordAt(i, record));
        if (linked->IsRecordMarked(record))
            marked.insert(Get(record, 0));
    }
    EXPECT_EQ(marked, std::set<int32_t>{4});
}

TEST_F(ListEditingTest, ADetailListFollowsItsMastersCurrentRow) {
    XiHandle<XiCvWindowImp> window =
        Build({Composite(kXiTypeDataBoundList, {Int(1050, 7), Text(3008, "Items"), Text(3350, "Master"),
                                                Int(1731, 300), Int(1732, 220)}),
               Composite(kXiTypeDataBoundList, {Int(1050, 8), Text(3008, "Items")})});
    auto* master = Find<XiCvListImp>(window, 7);
    auto* detail = Find<XiCvListImp>(window, 8);
    ASSERT_TRUE(master && detail);
    master->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString("Id")));
    ASSERT_TRUE(window->Show());
    // The detail shows the records whose A equals the master row's.
    // The detail's view reads the window's names, the master's row among them.
    detail->GetView()->Bind(XiResScope(window->GetContext()));
    ActionExpression filter;
    filter.Set(XiExpr(new XiExprIdentifierImp(XiString("Items.A"))) ==
               XiExpr(new XiExprIdentifierImp(XiString("Master.A"))));
    ASSERT_TRUE(
        filter.Bind(XiResScope(detail->GetView()->GetRowGroup()->GetContext()), XiHandle<XiExprParserImp>()));
    ASSERT_TRUE(master->SetCurrentRow(0));
    detail->SetFilter(filter.Bound);
    auto ids = [&] {
        std::set<int32_t> out;
        for (int32_t i = 0; i < detail->GetRecordCount(); ++i) {
            XiDbRowGroup record;
            if (detail->RecordAt(i, record))
                out.insert(Get(record, 0));
        }
        return out;
    };
    EXPECT_EQ(ids(), (std::set<int32_t>{1, 3, 6}));
    ASSERT_TRUE(master->SetCurrentRow(1));
    EXPECT_EQ(ids(), (std::set<int32_t>{2, 5})) << "the master's new row";
    XiDbRowGroup fourth;
    ASSERT_TRUE(master->RecordAt(3, fourth));
    master->SetCurrentRecord(fourth);
    EXPECT_EQ(ids(), (std::set<int32_t>{4}));
    // A click on another master row.
    ASSERT_NE(xi_focus_move(XiListCell(master->GetCObject(), 4, 0), 1, 0, 0, kClick), 0);
    EXPECT_EQ(master->CurrentRow().GetIndex(), 4);
    EXPECT_EQ(ids(), (std::set<int32_t>{2, 5}));
}

TEST_F(ListEditingTest, TheCurrentColumnVariableNamesAColumnFromOne) {
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list =
        ShownList({Text(3008, "Items"), Expr(3685, "Col")}, window, {{"Col", XiValue(int32_t{0})}});
    ASSERT_NE(list, nullptr);
    list->AddColumn(XiMake<XiCvColumnImp>(21, 6, XiString("Id")));
    list->AddColumn(XiMake<XiCvColumnImp>(22, 6, XiString("A")));
    auto set = [&](const XiValue& value) {
        XiHandle<XiVariableImp> variable;
        window->GetContext()->LookupVariable(variable, XiString("Col"));
        XiValue(variable->GetValueHandle()).AssignValue(value);
    };
    XiValue none(int32_t{0});
    none->SetNull(true);
    const struct {
        const char* name;
        XiValue value;
        int32_t id; // 0: no column
    } cases[] = {
        {"zero", XiValue(int32_t{0}), 0},
        {"above the count", XiValue(int32_t{3}), 0},
        {"null", none, 0},
        {"the second", XiValue(int32_t{2}), 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(c.value);
        XiHandle<XiCvColumnImp> column;
        list->GetCurrentColumn(column);
        EXPECT_EQ(column.IsSet() ? column->GetId() : 0, c.id);
    }
    list->SetCurrentColumn(list->Columns().ColumnObjectAt(0));
    EXPECT_EQ(ValueOf(window->GetContext(), "Col").AsLong(), 1);
    list->SetCurrentColumn(nullptr);
    EXPECT_TRUE(ValueOf(window->GetContext(), "Col")->IsNull());
}

TEST_F(ListEditingTest, TheRowActionRunsWithoutTheModificationCheck) {
    for (bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "closing after the row action" : "staying open");
        XiHandle<XiCvWindowImp> window;
        XiCvListImp* list = ReadList({Text(3008, "Items"), Composite(3591)}, window);
        ASSERT_NE(list, nullptr);
        list->SetFlag1665(true); // the XI list's link attribute, set before it is created
        ASSERT_TRUE(window->Show());
        list->SetDropDownMark(closes);
        XiCvInterfaceImp& interface = window->GetCvInterface();
        bool checkDuring = true;
        GroupProbe::runs = 0;
        GroupProbe::during = [&] { checkDuring = interface.IsModificationCheckOn(); };
        list->OnRowSelect(true);
        EXPECT_EQ(GroupProbe::runs, 0) << "a choice of the XI list runs no row action";
        list->OnRowSelect(false); // may close the window, and the list goes with it
        GroupProbe::during = nullptr;
        EXPECT_EQ(GroupProbe::runs, 1);
        EXPECT_FALSE(checkDuring) << "off while the action runs";
        EXPECT_TRUE(interface.IsModificationCheckOn()) << "on again after";
        EXPECT_EQ(window->IsClosed(), closes);
    }
}

} // namespace

namespace {

using namespace listtest;

class ListMarkRecordTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        Insert(kItems);
    }
};

TEST_F(ListMarkRecordTest, ARecordIsMarkedFromOutsideOnlyInAMarkTable) {
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = ReadList({Text(3008, "Items"), Flag(3625), Expr(3674, "Marked")}, window);
    ASSERT_NE(list, nullptr);
    AddVariable(window->GetContext(), "Marked", XiValue(int32_t{0}));
    ASSERT_TRUE(window->Show());
    XiDbRowGroup third;
    ASSERT_TRUE(list->RecordAt(2, third));
    EXPECT_TRUE(list->MarkRecord(third, true));
    EXPECT_TRUE(list->IsRecordMarked(third));
    EXPECT_EQ(ValueOf(window->GetContext(), "Marked").AsLong(), 1) << "the marked count follows";
    EXPECT_TRUE(list->MarkRecord(third, false));
    EXPECT_FALSE(list->IsRecordMarked(third));
    EXPECT_EQ(ValueOf(window->GetContext(), "Marked").AsLong(), 0);

    XiHandle<XiCvWindowImp> plain;
    XiCvListImp* field = ReadList({Text(3008, "Items"), Text(3407, "B")}, plain);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(plain->Show());
    EXPECT_FALSE(field->MarkRecord(third, true)) << "a mark field is not marked from outside";
}

} // namespace
