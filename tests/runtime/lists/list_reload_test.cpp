// A shown list read again: the selection table keeps only the records the
// view still holds, a current top record stays the top row and current, a
// scrolled list keeps its top row, a current record that went brings the
// list to its start; and ShowRecord answers the row of a record, scrolling
// there only when the record is not held.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/lists/list_fixture.h"

namespace {

using namespace listtest;

class ListReloadTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        std::vector<Item> rows;
        for (int32_t id = 1; id <= 30; ++id)
            rows.push_back({id, id * 10, 0});
        Insert(rows);
    }
    XiCvListImp* ShowList(std::vector<Prop> properties,
                          std::vector<std::pair<const char*, XiValue>> variables = {}) {
        properties.insert(properties.begin(),
                          {Int(1050, 7), Text(3008, "Items"), Int(1731, 300), Int(1732, 200)});
        window = Open({Composite(kXiTypeDataBoundList, std::move(properties))}, variables);
        return Find<XiCvListImp>(window, 7);
    }
    void Delete(std::vector<int32_t> ids) {
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (int32_t id : ids) {
            XiDbRow row(new XiDbRowImp(*items));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(id * 10));
            (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(int32_t{0}));
            ASSERT_TRUE(items->DeleteRecord(*row, XiHandleBase()));
        }
        ASSERT_TRUE(shop->EndTransaction(true));
    }
    static std::string TopId(XiCvListImp& list) {
        const XiCvListRow* row = list.RowWindow().RowRecordAtXiRow(std::max(list.GetFirstVisibleRow(), 0));
        return row && row->GetRecord().IsSet() ? IdOf(row->GetRecord()) : "none";
    }
    static std::string TopAt(XiCvListImp& list) {
        const XiCvListRow* row = list.RowWindow().RowRecordAtXiRow(std::max(list.GetFirstVisibleRow(), 0));
        return row ? TopId(list) + "@" + std::to_string(row->GetPosition()) : "none";
    }
    static XiDbRowGroup Record(XiCvListImp& list, int32_t index) {
        XiDbRowGroup record;
        EXPECT_TRUE(list.GetView()->GetRecordAt(index, record));
        return record;
    }
    static std::string Loaded(XiCvListImp& list) {
        const XiCvListRow* row = list.CurrentRow().GetLoaded();
        return row && row->GetRecord().IsSet() ? IdOf(row->GetRecord()) : "none";
    }

    XiHandle<XiCvWindowImp> window;
};

TEST_F(ListReloadTest, TheSelectionTableKeepsOnlyTheRecordsTheViewStillHolds) {
    XiCvListImp* list = ShowList({Flag(3625), Expr(3674, "Marked")}, {{"Marked", XiValue(int32_t{0})}});
    ASSERT_NE(list, nullptr);
    for (int32_t index : {0, 2, 4, 6, 8})
        list->SelectRecord(Record(*list, index), true);
    ASSERT_EQ(list->Selection().GetTable()->GetRecordCount(), 5);
    Delete({3, 7}); // view indexes 2 and 6
    list->Reload();
    EXPECT_EQ(list->Selection().GetTable()->GetRecordCount(), 3);
    EXPECT_EQ(ValueOf(window->GetContext(), "Marked").AsLongInt(), 3);
    // The records that stayed show selected at their new view indexes: 1, 5, 9 are 0, 3, 6.
    for (const auto& [index, selected] : std::vector<std::pair<int32_t, bool>>{
             {0, true}, {1, false}, {2, false}, {3, true}, {4, false}, {5, false}, {6, true}})
        EXPECT_EQ(list->IsRecordSelected(index), selected) << "view index " << index;
}

TEST_F(ListReloadTest, AReloadKeepsTheTopRowAndTheCurrentTopRecordOrStartsAgain) {
    const struct {
        const char* name;
        std::vector<Prop> properties;
        int32_t scroll;    // rows scrolled first
        bool currentAtTop; // the top row made current first
        int32_t above;     // the view's new filter: Id above this; 0 none
        std::string top, loaded;
        bool cleared; // the current values went back to their defaults
    } cases[] = {
        {"a current top record stays at the top and current", {}, 0, true, 0, "1", "1", false},
        {"a scrolled list keeps its top row", {}, 4, false, 0, "5", "none", false},
        {"a current record filtered out brings the list to its start", {}, 2, true, 3, "4", "none", true},
        {"the same with the first row current", {Flag(3893)}, 2, true, 3, "4", "4", false},
        {"a scrolled list whose top record went starts again", {}, 4, false, 5, "6", "none", false},
        {"from the start, whatever the list showed", {Flag(3891)}, 4, false, 0, "1", "none", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvListImp* list = ShowList(c.properties);
        ASSERT_NE(list, nullptr);
        if (c.scroll)
            list->Scroll(c.scroll);
        if (c.currentAtTop)
            list->CurrentRow().SetCurrentXiRow(std::max(list->GetFirstVisibleRow(), 0));
        if (c.above) {
            list->GetView()->Bind(XiResScope(window->GetContext()));
            ActionExpression filter;
            filter.Set(XiExpr(new XiExprIdentifierImp(XiString("Items.Id"))) > XiExpr(XiValue(c.above)));
            ASSERT_TRUE(filter.Bind(XiResScope(list->GetView()->GetRowGroup()->GetContext()),
                                    XiHandle<XiExprParserImp>()));
            list->SetFilter(filter.Bound);
            ASSERT_EQ(list->GetView()->GetRecordCount(), 30 - c.above);
        }
        list->Reload();
        EXPECT_EQ(TopId(*list), c.top);
        EXPECT_EQ(Loaded(*list), c.loaded);
        if (c.cleared) {
            const XiValue id = list->CurrentRow().Group()->GetFirstRow()->ColumnAt(0)->GetValue();
            EXPECT_TRUE(id->IsNull() || id.AsLongInt() == 0);
        }
        window.Reset();
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
    }
}

TEST_F(ListReloadTest, ShowRecordAnswersAHeldRowAtOnceAndScrollsToAnother) {
    XiCvListImp* list = ShowList({});
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(TopId(*list), "1");
    EXPECT_EQ(list->ShowRecord(Record(*list, 2), 0), 2) << "held: its index";
    EXPECT_EQ(TopId(*list), "1") << "without scrolling";
    EXPECT_FALSE(list->ReloadState().WasPositioned());
    const int32_t at = list->ShowRecord(Record(*list, 25), 0);
    ASSERT_GE(at, 0);
    EXPECT_EQ(IdOf(list->RowWindow().RowRecordAtXiRow(at)->GetRecord()), "26");
    EXPECT_NE(TopId(*list), "1") << "scrolled there";
    EXPECT_EQ(Loaded(*list), "26") << "and made current";
    EXPECT_TRUE(list->ReloadState().WasPositioned());
    XiDbRowGroup gone = Record(*list, 0);
    Delete({1});
    EXPECT_EQ(list->ShowRecord(gone, 0), -1) << "a record the view does not hold";
    EXPECT_EQ(list->ShowRecord(XiDbRowGroup(), 0), -1);
}

TEST_F(ListReloadTest, ATableChangeEmptiesTheSelectionAndReloadsUnlessPutOff) {
    XiCvListImp* list = ShowList({Flag(3625)});
    ASSERT_NE(list, nullptr);
    for (int32_t index : {0, 1, 2})
        list->SelectRecord(Record(*list, index), true);
    ASSERT_EQ(list->Selection().GetTable()->GetRecordCount(), 3);
    list->OnTableChanged(*items, true);
    EXPECT_TRUE(list->ReloadState().IsPending());
    EXPECT_EQ(list->Selection().GetTable()->GetRecordCount(), 3) << "put off: nothing yet";
    // A new filter is a change of the whole view: its clients hear of it.
    list->GetView()->Bind(XiResScope(window->GetContext()));
    ActionExpression filter;
    filter.Set(XiExpr(new XiExprIdentifierImp(XiString("Items.Id"))) > XiExpr(XiValue(int32_t{10})));
    ASSERT_TRUE(
        filter.Bind(XiResScope(list->GetView()->GetRowGroup()->GetContext()), XiHandle<XiExprParserImp>()));
    list->SetFilter(filter.Bound);
    EXPECT_EQ(list->Selection().GetTable()->GetRecordCount(), 0);
    EXPECT_FALSE(list->IsRecordSelected(0));
    EXPECT_FALSE(list->ReloadState().IsPending());
    EXPECT_EQ(TopId(*list), "11") << "the rows were read again";
}

TEST_F(ListReloadTest, AHiddenListWithoutACountStopsListeningAndReloadsWhenShown) {
    const struct {
        const char* name;
        bool counted;
        std::string hidden, shown; // the top row's id@position
    } cases[] = {{"without a record count", false, "1@1", "1@2"},
                 {"with a record count", true, "0@1", "0@1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Prop> properties;
        if (c.counted)
            properties.push_back(Expr(3375, "N"));
        XiCvListImp* list = ShowList(properties, {{"N", XiValue(int32_t{0})}});
        ASSERT_NE(list, nullptr);
        list->ApplyVisibility(false);
        ASSERT_TRUE(shop->BeginTransaction(false));
        XiDbRow row(new XiDbRowImp(*items));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(int32_t{0}));
        ASSERT_TRUE(items->InsertRecord(*row, true));
        ASSERT_TRUE(shop->EndTransaction(true));
        EXPECT_EQ(TopAt(*list), c.hidden);
        if (c.counted) {
            EXPECT_EQ(ValueOf(window->GetContext(), "N").AsLongInt(), 31) << "the count stays right";
        }
        list->ApplyVisibility(true);
        EXPECT_EQ(TopAt(*list), c.shown) << "shown again, the rows are read anew, the top row kept";
        Delete({0});
        window.Reset();
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
    }
}

TEST_F(ListReloadTest, AKeyValueChangeReloadsOnlyWhenItNamesAnotherRowThanTheSelectedOne) {
    XiCvListImp* list = ShowList({Composite(3499, {Expr(3495, "Key")})}, {{"Key", XiValue(int32_t{3})}});
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Loaded(*list), "3");
    XiHandleArray changes(10);
    changes.Append(XiHandle<XiExprContextImp>(window->GetContext().Get()));
    const struct {
        const char* name;
        int32_t key;
        std::string loaded; // after the change was told
    } cases[] = {
        {"the same value: no reload", 3, "3"},
        {"another record: the list goes there", 5, "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueOf(window->GetContext(), "Key").AssignValue(XiValue(c.key));
        list->RefreshDependents(changes);
        EXPECT_EQ(Loaded(*list), c.loaded);
        EXPECT_FALSE(list->ReloadState().IsPending());
    }
}

TEST_F(ListReloadTest, AReloadWaitsWhileTheUserTypesInACellAndOtherwiseHandsTheFocusBack) {
    XiCvListImp* list = ShowList({Composite(3123, {Int(1050, 11), Expr(3022, "Items.A")})});
    ASSERT_NE(list, nullptr);
    XiCvInterfaceImp& interface = window->GetCvInterface();
    // The interface makes a new cell control for each question.
    auto focusedCell = [&] {
        XiHandle<XiControlImp> focus;
        interface.GetFocusControl(focus);
        return focus.IsSet() && focus->IsKindOf(XiCvCellImp::StaticTypeId())
                   ? XiHandle<XiCvCellImp>(static_cast<XiCvCellImp*>(focus.Get()))
                   : XiHandle<XiCvCellImp>();
    };
    list->CurrentRow().SetCurrentXiRow(2);
    list->FocusFirstEditableCell(2);
    ASSERT_TRUE(focusedCell().IsSet());
    ASSERT_EQ(Loaded(*list), "3");
    ASSERT_EQ(focusedCell()->GetRow(), 2);
    {
        SCOPED_TRACE("nothing typed: the reload keeps the record and gives the cell its focus back");
        Delete({30});
        list->Reload();
        EXPECT_FALSE(list->ReloadState().IsPending());
        EXPECT_EQ(Loaded(*list), "3");
        XiHandle<XiCvCellImp> cell = focusedCell();
        ASSERT_TRUE(cell.IsSet());
        EXPECT_EQ(cell->GetRow(), list->FindRow(list->CurrentRow().Group()));
        EXPECT_EQ(std::string(XiCvCellTextImp(cell).GetText().c_str()), "30");
    }
    {
        SCOPED_TRACE("typed text: the reload waits for the window's next refresh of its lists");
        XiHandle<XiCvCellImp> cell = focusedCell();
        XiCvCellTextImp(cell).SetText(XiString("77")); // as typing does: the text and the edit mark
        XiCvCellTextImp(cell).MarkChanged(true);
        Delete({29});
        list->Reload();
        EXPECT_TRUE(list->ReloadState().IsPending());
        EXPECT_TRUE(window->GetContext()->Requests().IsListRefreshWanted());
        EXPECT_EQ(list->GetRecordCount(), 28);
        EXPECT_EQ(std::string(XiCvCellTextImp(focusedCell()).GetText().c_str()), "77") << "the typing stays";
        application->ProcessPendingRequests();
        EXPECT_TRUE(list->ReloadState().IsPending()) << "still typing: put off again";
        EXPECT_FALSE(window->GetContext()->Requests().IsListRefreshWanted() && !list->ReloadState().IsPending());
    }
    {
        SCOPED_TRACE("the user leaves the cell: the next pass reloads");
        ASSERT_TRUE(interface.MoveFocusTo(XiHandle<XiControlImp>(&interface), 0));
        application->ProcessPendingRequests();
        EXPECT_FALSE(list->ReloadState().IsPending());
        EXPECT_FALSE(window->GetContext()->Requests().IsListRefreshWanted());
        EXPECT_EQ(Record(*list, 2)->GetFirstRow()->ColumnAt(1)->GetValue().AsLong(), 77)
            << "stored on leaving";
    }
}

} // namespace
