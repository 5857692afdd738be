/*
 * Checks how a view orders, loads, finds and copies out its records, and how it describes its
 * columns. Views are built directly from a table or from an argument object, not from definition
 * text. Most tests load the Items table with Fill and then compare what the view answers with its
 * loaded count or with the table's read counter, which shows whether it read more than it had to.
 */
#include <gtest/gtest.h>

#include "db/views/aggregate.h"
#include "tests/db/views/view_test_support.h"

namespace {

using viewstest::CountingTable;
using viewstest::Recorder;
using viewstest::ViewTest;

// "row.column" of every order column.
std::string OrderText(const XiDbView& view) {
    // A view without an order gives an empty string. The characters are copied into the result
    // within the return statement, while the text they come from still exists.
    return view->GetSortOrder().IsSet()
               ? XiDbSortOrderText(*view->GetSortOrder(), *view->GetRowGroup()).c_str()
               : "";
}

TEST_F(ViewTest, ANonUniqueOrderIsCompletedByTheSmallestUniqueIndex) {
    // Parts has a two-part primary key on A and B, a one-part unique index on C, and an index on D
    // that isn't unique and so can't complete an order. For order D, adding C takes one column and
    // adding A and B takes two, so C is chosen. For order B, either A or C would do, and the
    // primary key comes first.
    XiDbTable parts = Memory("Name(Parts) Field{Name(A) DataType(LongInt)} Field{Name(B) DataType(LongInt)} "
                             "Field{Name(C) DataType(LongInt)} Field{Name(D) DataType(LongInt)} "
                             "Key{Part(A) Part(B)} Index{Name(ByC) Part(C) Unique(true)} "
                             "Index{Name(ByD) Part(D)}");
    struct Case {
        std::vector<int32_t> order; // columns of the given order
        const char* completed;
    } cases[] = {
        {{3}, "Parts.D,Parts.C"},    // the one-part unique index wins
        {{0, 1}, "Parts.A,Parts.B"}, // the primary key is covered
        {{3, 2}, "Parts.D,Parts.C"}, // the one-part index is covered
        {{1}, "Parts.B,Parts.A"},    // one missing part of each: the first index wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completed);
        XiDbView view = XiMake<XiDbViewImp>(*parts);
        auto order = XiMake<XiDbSortOrderImp>();
        for (int32_t column : c.order)
            order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, column), false));
        view->SetSortOrder(order);
        EXPECT_EQ(OrderText(view), c.completed);
        // The caller's own order is not extended.
        EXPECT_EQ(order->GetColumnCount(), static_cast<int32_t>(c.order.size()));
    }
}

TEST_F(ViewTest, FetchAllStopsAtTheLimitAndCountsTheFetchComplete) {
    // Fifteen records against a limit of ten leave five unread. Exactly ten reads, one MoveFirst
    // and nine MoveNext, show that the view doesn't try an eleventh record to learn that it is
    // done.
    std::vector<int32_t> ids;
    for (int32_t i = 1; i <= 15; ++i)
        ids.push_back(i);
    Fill(ids);
    XiDbView view = XiMake<XiDbViewImp>(*items);
    view->SetRecordLimit(10);
    view->FetchAll();
    EXPECT_EQ(view->GetRecords()->LoadedCount(), 10);
    EXPECT_EQ(items->log.reads, 10);
    EXPECT_TRUE(view->FetchState().IsFetchComplete());
}

TEST_F(ViewTest, LocateEntryBetweenTwoEntriesDependsOnTheMode) {
    // Key 15 falls between 10 and 20. The nearest mode answers the next record, 20, and the exact
    // mode finds nothing, whether or not the records were loaded beforehand.
    Fill({10, 20, 30});
    struct Case {
        int32_t mode;
        bool fetchFirst;
        bool found;
    } cases[] = {
        {XiDbViewImp::kLocateNearest, false, true},
        {XiDbViewImp::kLocateExact, false, false},
        {XiDbViewImp::kLocateNearest, true, true},
        {XiDbViewImp::kLocateExact, true, false},
    };
    for (const Case& c : cases) {
        // Gives each combination of mode and fetching its own number in a failure message.
        SCOPED_TRACE(c.mode * 2 + c.fetchFirst);
        XiDbView view = XiMake<XiDbViewImp>(*items);
        view->EnsureOpen();
        if (c.fetchFirst)
            view->FetchAll();
        XiDbRowGroup out = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
        EXPECT_EQ(view->LocateEntry(*Key(view, 15), c.mode, out), c.found);
        if (c.mode == XiDbViewImp::kLocateNearest) {
            EXPECT_EQ(IdOf(out), "20");
        }
        // Incremental reading stopped at the first record beyond the key.
        if (!c.fetchFirst) {
            // Records 10 and 20 were read; 20 is already beyond 15, so 30 stays unread.
            EXPECT_EQ(view->GetRecords()->LoadedCount(), 2);
        }
    }
}

TEST_F(ViewTest, EntriesOfKeysOnlyAreReadAgainFromTheTable) {
    Fill({1, 2, 3});
    XiDbView view = XiMake<XiDbViewImp>(*items);
    // In mode 0 an entry holds only the key, so a label such as L2 can only come from reading the
    // record in the table.
    view->SetStorageMode(0);
    XiDbRowGroup out;
    ASSERT_TRUE(view->GetRecordAt(1, out));
    EXPECT_EQ(Text(*out->GetFirstRow(), 1), "L2");
    XiDbRowGroup entry;
    // Asking for position 1 loaded positions 0 and 1 and no further.
    ASSERT_EQ(view->GetRecords()->GetCount(), 2);
    // A record deleted meanwhile cannot be copied out. The view does not
    // hear of the change, as it is suspended.
    view->SetUpdatesSuspended(true);
    Commit([&] { EXPECT_TRUE(items->DeleteRecord(*ItemRow(2), XiHandleBase())); });
    view->SetUpdatesSuspended(false);
    XiDbRowGroup key = Key(view, 2);
    EXPECT_FALSE(view->CopyEntryOut(view->MakeEntry(*key), out));
    // Record 3 was never loaded, but an entry made from its key is enough to fetch it. Key sets
    // only the Id, so the label L3 must come from the table.
    EXPECT_TRUE(view->CopyEntryOut(view->MakeEntry(*Key(view, 3)), out));
    EXPECT_EQ(Text(*out->GetFirstRow(), 1), "L3");
}

TEST_F(ViewTest, AnAggregateOrderIsCompletedByItsGroupColumns) {
    Fill({1, 2, 3, 4, 5, 6});
    auto arguments = XiMake<XiDbAggregateViewArgsImp>();
    arguments->name = XiString("Totals");
    arguments->tableName = XiString("Items");
    arguments->rowGroup = XiMake<XiDbRowGroupImp>(*items);
    arguments->groupBy = XiMake<XiDbSortOrderImp>();
    // Position 2 is Qty and position 0 is Id, so the groups are formed by Qty first and then Id.
    auto label = XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 2), false);
    label->SetText(XiString("Qty"));
    auto id = XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 0), false);
    id->SetText(XiString("Id"));
    arguments->groupBy->AddOrderColumn(label);
    arguments->groupBy->AddOrderColumn(id);
    arguments->aggregates = XiMake<XiDbAggregateListImp>();
    arguments->aggregates->Add(
        XiMake<XiDbAggregateImp>(XiString("N"), kXiAggregateCount, XiExpr(), XiExpr(), false));
    XiDbView view = XiMake<XiDbViewImp>(*arguments, database.Get(), definitions.Get());
    ASSERT_TRUE(view->GetResultRow().IsSet());
    // The result row holds the two group columns followed by the count N.
    EXPECT_EQ(view->GetResultRow()->GetColumnCount(), 3);
    EXPECT_EQ(view->Settings().GetStorageMode(), 1);
    // Column 1 of the result row is Id. The group columns together identify a result record, so
    // the missing one, Qty, is appended to make the order unique.
    view->SetSortOrder(OrderOn(1));
    EXPECT_EQ(OrderText(view), "Totals.Id,Totals.Qty");
    // A new group on every call; a table view answers its own group.
    EXPECT_FALSE(view->GetRowGroup().SameObject(view->GetRowGroup()));
    XiDbView plain = XiMake<XiDbViewImp>(*items);
    EXPECT_TRUE(plain->GetRowGroup().SameObject(plain->GetRowGroup()));
    // The key consists of the two group columns; the count isn't part of it.
    EXPECT_EQ(view->GetKeyFields()->GetCount(), 2);
}

TEST_F(ViewTest, TheColumnsTableListsEveryColumnOfTheGroup) {
    XiDbView view = XiMake<XiDbViewImp>(*items);
    XiDbTable other =
        Memory("Name(Codes) Field{Name(Code) DataType(LongInt) Heading(\"The code\")} Key{Part(Code)}");
    // The added row gets index 1 in the group, so the column Code is listed as 1/0 after the three
    // columns of Items.
    ASSERT_TRUE(
        view->GetRowGroup()->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("C"), *other), XiError()));
    XiHandle<XiDbTableImp> columns = view->MakeColumnsTable();
    EXPECT_STREQ(columns->GetName().c_str(), "Columns");
    ASSERT_EQ(columns->GetFieldCount(), 5);
    EXPECT_EQ(std::string(columns->FieldAt(3)->GetName().c_str()).substr(0, 5), "#3022");
    XiDbView listed = XiMake<XiDbViewImp>(*columns);
    std::string rows;
    XiDbRowGroup row;
    for (int32_t i = 0; listed->GetRecordAt(i, row); ++i) {
        const XiDbRowImp& r = *row->GetFirstRow();
        rows += Text(r, 0) + "/" + Text(r, 1) + "/" + Text(r, 2) + "/" + Text(r, 3) + " ";
    }
    // Each entry is row index, column index, name and a number that runs on across rows, from 200
    // to 203. A heading replaces the qualified name: Code appears as "The code". Every entry adds
    // a space, hence the one at the end.
    EXPECT_EQ(rows, "0/0/Items.Id/200 0/1/Items.Label/201 0/2/Items.Qty/202 1/0/The code/203 ");
}

} // namespace
