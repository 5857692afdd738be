// The view of a list's selected records over a file database's table: its
// walks in the list's order, its count, its names beside the list view's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/lists/selection_view.h"
#include "tests/runtime/lists/list_fixture.h"

namespace {

using namespace listtest;

// Holds a list over a view of five records and a second view over the list's selection table.
// Tests select through the list and then read through the selection view, so each result shows how
// the two are joined.
class SelectionViewTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // Ids rise with position, so the record at index i has id i + 1; the tests select by index
        // but expect ids.
        Insert({{1, 10, 0}, {2, 20, 0}, {3, 30, 0}, {4, 40, 0}, {5, 50, 0}});
        view = XiMake<XiDbViewImp>(*items);
        view->Bind(XiResScope(application->GetRootContext()));
        list = XiMake<XiCvListImp>();
        list->SetView(view, XiError());
        // The selection must be kept before its table is created, and the table must exist before
        // the selection view is built on it.
        list->Selection().SetKeep(true);
        list->CreateSelectionTable(nullptr, XiError());
        ASSERT_TRUE(list->Selection().GetTable().IsSet());
        selection = XiMake<XiCvListSelectionViewImp>(view, list->Selection().GetTable(), XiString("Sel"));
    }
    void TearDown() override {
        // Released in reverse order of creation, since the selection view was made from both the
        // view and the list's table, and all of them go before the base fixture is torn down.
        selection.Reset();
        list.Reset();
        view.Reset();
        ListTest::TearDown();
    }
    // The index is zero-based in the list view's order. A failed assertion here leaves only this
    // helper, so the calling test still runs on.
    void Select(int32_t index) {
        XiDbRowGroup record = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
        ASSERT_TRUE(view->GetRecordAt(index, record));
        list->SelectRecord(record, true);
    }
    // The ids that the walk from First (forward) or Last (backward) yields.
    std::vector<int32_t> Walk(bool forward) {
        std::vector<int32_t> ids;
        XiDbRowGroup record = XiMake<XiDbRowGroupImp>(*selection->GetRowGroup());
        // The same record serves as the current position and as the output of each step. The limit
        // of ten ids, above the five rows, ends a walk that would otherwise never stop.
        for (bool more = forward ? selection->First(record) : selection->Last(record);
             more && ids.size() < 10;
             more = forward ? selection->Next(record, record) : selection->Prev(record, record))
            ids.push_back(record->GetFirstRow()->ColumnAt(0)->GetValue().AsLong());
        return ids;
    }

    XiDbView view;
    XiHandle<XiCvListImp> list;
    XiHandle<XiCvListSelectionViewImp> selection;
};

TEST_F(SelectionViewTest, TheWalksYieldTheSelectedRecordsInTheListsOrder) {
    EXPECT_TRUE(Walk(true).empty()) << "an empty selection";
    EXPECT_EQ(selection->GetRecordCount(), 0);
    // Chosen out of order on purpose: indexes 3, 0, 2 are ids 4, 1, 3, yet the walk has to give 1,
    // 3, 4.
    for (int32_t index : {3, 0, 2})
        Select(index);
    EXPECT_EQ(Walk(true), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(Walk(false), (std::vector<int32_t>{4, 3, 1}));
    EXPECT_EQ(selection->GetRecordCount(), 3);
    // The order is the list view's: a sort of the selection view changes nothing.
    auto descending = XiMake<XiDbSortOrderImp>();
    (void)descending->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 1), true));
    // The second column holds 10, 30 and 40 for the selected ids, so a descending sort that took
    // effect would turn the walk into 4, 3, 1.
    selection->SetSortOrder(descending);
    EXPECT_EQ(Walk(true), (std::vector<int32_t>{1, 3, 4}));
    // Access by position is not answered here, even with three records selected: IndexOf gives -1
    // and GetRecordAt false.
    EXPECT_EQ(selection->IndexOf(view->GetRowGroup()), -1);
    XiDbRowGroup out;
    EXPECT_FALSE(selection->GetRecordAt(0, out));
}

TEST_F(SelectionViewTest, ASelectedRecordTheListViewNoLongerShowsIsNeitherWalkedNorCounted) {
    for (int32_t index : {0, 2, 4})
        Select(index);
    ASSERT_TRUE(shop->BeginTransaction(false));
    // Only the key column is filled in; id 3 is the record selected through index 2.
    XiDbRow gone(new XiDbRowImp(*items));
    (void)gone->ColumnAt(0)->GetValue()->AssignFrom(XiValue(3));
    ASSERT_TRUE(items->DeleteRecord(*gone, XiHandleBase()));
    ASSERT_TRUE(shop->EndTransaction(true));
    ASSERT_EQ(view->GetRecordCount(), 4);
    ASSERT_EQ(list->Selection().GetTable()->GetRecordCount(), 3) << "the selection still holds it";
    EXPECT_EQ(Walk(true), (std::vector<int32_t>{1, 5}));
    // Three records held less the one deleted gives two, so the count agrees with the walk and not
    // with the selection table's own count.
    EXPECT_EQ(selection->GetRecordCount(), 2);
}

TEST_F(SelectionViewTest, ItsAccessRowsCarryTheSuffixSoBothViewsBindSideBySide) {
    EXPECT_STREQ(selection->GetName().c_str(), "ItemsSel");
    const XiDbRowGroup group = selection->GetRowGroup();
    ASSERT_EQ(group->GetAccessRowCount(), 1);
    EXPECT_STREQ(group->AccessRowAt(0)->GetName().c_str(), "ItemsSel");
    EXPECT_GE(group->GetContext()->IndexOfVariable(XiString("ItemsSel"), false), 0);
    // A negative index means the name was not found, while 0 is a valid position, hence the
    // comparisons with zero.
    EXPECT_LT(group->GetContext()->IndexOfVariable(XiString("Items"), false), 0);
    EXPECT_STREQ(view->GetRowGroup()->AccessRowAt(0)->GetName().c_str(), "Items")
        << "the list view keeps its names";
    // Neither argument shows up in the sub view's name, which stays the table's name plus the
    // suffix.
    XiHandle<XiDbViewImp> sub = selection->CreateSubView(XiString("X"), XiString("Y"));
    ASSERT_TRUE(sub.IsSet() && sub->IsKindOf(XiCvListSelectionViewImp::StaticTypeId()));
    EXPECT_STREQ(sub->GetName().c_str(), "ItemsSel") << "the same suffix";
}

} // namespace
