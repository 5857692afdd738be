// Ranges over ODBC tables on a real SQLite data source: moving over the
// rows scrollable and forward-only, counting, joined and aggregate queries,
// and the search for keys over texts of mixed case and nulls.

#include <string>
#include <vector>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "db/core/row.h"
#include "db/odbc/odbc_range.h"
#include "db/odbc/odbc_table.h"
#include "db/views/aggregate.h"
#include "tests/db/odbc/odbc_range_reading.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace {

using namespace odbctest;

// The write goes through a temporary XiValue made from the column's value and gone at the end of
// the statement. It reaches the row because the temporary refers to the same held value, so the
// row must outlive the call but nothing has to be stored back.
void Set(XiDbRowImp& row, int32_t column, const XiValue& value) {
    XiValue(row.ColumnAt(column)->GetValue()).AssignValue(value);
}

// Two tables without the leading database name, which SetUp puts in front. The tests address
// columns by number, so the order of the fields matters: in Items 0 is K, 1 is Name and 2 is
// Owner; in Owners 0 is Id and 1 is Title.
const char* kItems = "Table{ Name( Items ) Field{ Name( K ) DataType( LongInt ) }"
                     " Field{ Name( Name ) DataType( VarString ) Length( 20 ) }"
                     " Field{ Name( Owner ) DataType( LongInt ) } Key{ Part( K ) } }"
                     " Table{ Name( Owners ) Field{ Name( Id ) DataType( LongInt ) }"
                     " Field{ Name( Title ) DataType( VarString ) Length( 20 ) } Key{ Part( Id ) } }";

// Each test starts with an open database holding empty Items and Owners tables, and with a row
// group over Items into which its ranges read. A test that needs other tables closes this database
// first and works with handles of its own, since items and group belong to the closed one.
class OdbcRangeTest : public OdbcTest {
protected:
    void SetUp() override {
        OdbcTest::SetUp();
        db = FromDefinition((std::string("Name( S ) ") + kItems).c_str());
        ASSERT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*db);
        items = Table("Items");
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null
        // items; TearDown still runs, which is why it checks db before using it.
        ASSERT_NE(items, nullptr);
        group = XiMake<XiDbRowGroupImp>(*items);
    }
    void TearDown() override {
        // The group was built on a table of the database, so it is let go before the database is
        // closed and released.
        group = XiDbRowGroup();
        // Tests that open another database have already closed this one, so the answer of a second
        // Close is ignored.
        if (db.IsSet())
            (void)db->Close(false);
        db = XiHandle<XiDbODBCDatabaseImp>();
        OdbcTest::TearDown();
    }
    // Answers a borrowed pointer: the local handle ends with the call, and the table lives on
    // because the database holds it. The cast relies on the tables of an ODBC database being
    // XiDbODBCTableImp. Null when there is no such table.
    XiDbODBCTableImp* Table(const char* name) const {
        XiDbTable table;
        db->FindTable(table, XiString(name));
        return table.IsSet() ? static_cast<XiDbODBCTableImp*>(table.Get()) : nullptr;
    }
    // Rows of Items: key, name (null for nullptr), owner.
    void Fill(const std::vector<std::tuple<int32_t, const char*, int32_t>>& rows) {
        // All rows go in as one transaction, committed at the end, so that ranges on other
        // connections can see them. The ASSERT macros return from the function they stand in,
        // which is why Fill has no result.
        ASSERT_TRUE(db->BeginTransaction(false));
        for (const auto& [k, name, owner] : rows) {
            XiDbRowImp row(*items);
            Set(row, 0, XiValue(k));
            if (name)
                Set(row, 1, XiValue(name));
            else
                XiValue(row.ColumnAt(1)->GetValue())->SetNull(true);
            Set(row, 2, XiValue(owner));
            ASSERT_TRUE(items->InsertRecord(row, true)) << items->GetErrorReceiver()->GetMessage().c_str();
        }
        ASSERT_TRUE(db->EndTransaction(true));
    }
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. On
    // failure the caller receives an empty handle.
    XiDbRange Range(const XiDbRangeArguments& arguments) {
        XiDbRange range;
        items->CreateRange(range, arguments);
        EXPECT_TRUE(range.IsSet());
        return range;
    }
    // Ranges made from these arguments share the fixture's group, so a move on one of them
    // overwrites the row that Key and Name read after a move on another.
    XiDbRangeArguments Arguments(const XiExpr& filter = XiExpr()) const {
        return XiMake<XiDbRangeArgumentsImp>(filter, group);
    }
    // In a position the first number picks the row within the group and the second the column
    // within that row, so (0, 1) is Items.Name, and (1, 0) would be the first column of a row
    // linked later.
    XiDbSortOrder ByName(bool descending) const {
        auto order = XiMake<XiDbSortOrderImp>();
        (void)order->AddOrderColumn(
            XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 1), descending));
        return order;
    }
    // The ledger's database on a new file, open (the fixture's own closed
    // first); empty when it does not open.
    XiHandle<XiDbODBCDatabaseImp> OpenLedger() {
        (void)db->Close(false);
        // With the old file gone the ledger's tables are created new and its keys, which start at
        // 0, meet no earlier rows. A file that does not exist is no error for remove.
        std::filesystem::remove(Folder() + "/lite.db");
        XiHandle<XiDbODBCDatabaseImp> ledger = FromDefinition(kLedger);
        if (ledger->Open(XiString("lite"), XiString("qn"), XiString(), XiString()))
            return ledger;
        // Records the failure without ending the test, so callers check the returned handle with
        // ASSERT_TRUE before they use it.
        ADD_FAILURE() << Error(*ledger);
        return XiHandle<XiDbODBCDatabaseImp>();
    }
    // The current row's key, or -1.
    int32_t Key() const { return group->GetFirstRow()->ColumnAt(0)->GetValue().AsLongInt(); }
    // A null is told apart from an empty text by the marker. The text AsString returns is a
    // temporary, but it lives until the std::string to be returned has been built from its
    // characters.
    std::string Name() const {
        const XiValue& value = group->GetFirstRow()->ColumnAt(1)->GetValue();
        return value->IsNull() ? "<null>" : value.AsString().c_str();
    }
    // Begins with MoveFirst, so it can be called again on the same range whatever its position,
    // and leaves the range behind its last row. The range must read into the fixture's group, as
    // Key looks there.
    std::vector<int32_t> Forward(XiDbRangeImp& range) {
        std::vector<int32_t> keys;
        for (bool more = range.MoveFirst(*group); more; more = range.MoveNext(*group))
            keys.push_back(Key());
        return keys;
    }

    XiHandle<XiDbODBCDatabaseImp> db;
    // Not owned: valid while db holds the table.
    XiDbODBCTableImp* items = nullptr;
    XiDbRowGroup group;
};

TEST_F(OdbcRangeTest, ScrollableRangeMovesCountsAndKeepsItsPosition) {
    // Written in the order 3, 1, 4, 2, so the expected 1, 2, 3, 4 shows that a range without a
    // sort order follows the key and not the order of insertion.
    Fill({{3, "c", 0}, {1, "a", 0}, {4, "d", 0}, {2, "b", 0}});
    XiDbRange range = Range(Arguments(XiExpr(XiValue(true))));
    ASSERT_TRUE(range->IsScrollable());
    EXPECT_EQ(Forward(*range), (std::vector<int32_t>{1, 2, 3, 4}));
    // Past the end the position is one more than the count.
    EXPECT_FALSE(range->MoveNext(*group));
    EXPECT_EQ(range->GetRecordCount(false), 4);
    EXPECT_EQ(range->GetRecordCount(true), 4);
    ASSERT_TRUE(range->MoveLast(*group));
    EXPECT_EQ(Key(), 4);
    // Positions count from 0, so the last of four rows is at 3. Stepping back from position 0
    // gives -1, before the first row, and MoveTo works from there too.
    EXPECT_EQ(range->GetPosition(), 3);
    ASSERT_TRUE(range->MovePrevious(*group));
    EXPECT_EQ(Key(), 3);
    EXPECT_EQ(range->GetPosition(), 2);
    ASSERT_TRUE(range->MoveTo(0, *group));
    EXPECT_EQ(Key(), 1);
    EXPECT_FALSE(range->MovePrevious(*group));
    EXPECT_EQ(range->GetPosition(), -1);
    ASSERT_TRUE(range->MoveTo(1, *group));
    EXPECT_EQ(Name(), "b");
    // A move to a row that does not exist answers false but is not an error, so HasFailed stays
    // false afterwards.
    EXPECT_FALSE(range->MoveTo(7, *group));
    EXPECT_FALSE(range->HasFailed());

    // Opened again, with another order: a new statement and new bindings.
    XiDbRangeArguments again = Arguments(XiExpr(XiValue(true)));
    again->sortOrder = ByName(true);
    range->Open(again);
    EXPECT_EQ(Forward(*range), (std::vector<int32_t>{4, 3, 2, 1}));
}

TEST_F(OdbcRangeTest, ForwardOnlyRangeReadsOnePassAndRefusesTheRest) {
    Fill({{2, "b", 0}, {1, "a", 0}});
    XiDbRangeArguments arguments = Arguments(XiExpr(XiValue(true)));
    arguments->SetForwardOnly();
    XiDbRange range = Range(arguments);
    EXPECT_FALSE(range->IsScrollable());
    EXPECT_EQ(Forward(*range), (std::vector<int32_t>{1, 2}));
    // A second pass starts at the first row again.
    EXPECT_EQ(Forward(*range), (std::vector<int32_t>{1, 2}));
    // A forward-only range reports neither a position nor a count: -1 stands for unknown in both,
    // even after a full pass has read the two rows.
    EXPECT_EQ(range->GetPosition(), -1);
    EXPECT_EQ(range->GetRecordCount(false), -1);
    EXPECT_FALSE(range->MoveLast(*group));
    EXPECT_FALSE(range->MovePrevious(*group));
    EXPECT_FALSE(range->MoveTo(0, *group));
    XiDbRowImp key(*items);
    Set(key, 1, XiValue("a"));
    EXPECT_FALSE(range->FindRecord(key, *group));
    EXPECT_FALSE(range->Seek(key, *group));
}

TEST_F(OdbcRangeTest, FilterAndOrderRunOnTheServer) {
    Fill({{1, "b", 0}, {2, "a", 0}, {3, "c", 0}, {4, "O'Hara", 0}});
    XiExpr name(new XiExprVariableImp(group->GetColumn(XiDbArrayPositionImp(0, 1))->GetVariable(), 0));
    XiExpr key(new XiExprVariableImp(group->GetColumn(XiDbArrayPositionImp(0, 0))->GetVariable(), 0));
    // K < 3 keeps 1 \"b\" and 2 \"a\". By descending name \"b\" comes first, so the keys read 1,
    // 2; ascending they would read 2, 1.
    XiDbRangeArguments arguments = Arguments(
        XiExpr(new XiExprBinaryImp(kXiOpLess, key, XiExpr(new XiExprValueImp(XiValue(int32_t{3}))))));
    arguments->sortOrder = ByName(true);
    EXPECT_EQ(Forward(*Range(arguments)), (std::vector<int32_t>{1, 2}));
    // The apostrophe would end a text literal in SQL early if it reached the statement as it is.
    // Exactly row 4 has to come back.
    XiDbRangeArguments quoted = Arguments(
        XiExpr(new XiExprBinaryImp(kXiOpEqual, name, XiExpr(new XiExprValueImp(XiValue("O'Hara"))))));
    EXPECT_EQ(Forward(*Range(quoted)), (std::vector<int32_t>{4}));
}

TEST_F(OdbcRangeTest, FindKeyAndNearestFollowTheServersOrderOfCaseAndNulls) {
    Fill({{1, "ABC", 0}, {2, "abc", 0}, {3, nullptr, 0}, {4, "abd", 0}, {5, "Abc", 0}, {6, "b", 0}});
    // With nearest the search uses Seek, which also succeeds without an exact match and stops at
    // the next row in the range's order. \"abcc\" lies between \"abc\" and \"abd\": ascending it
    // lands on \"abd\" (4), descending on \"abc\" (2). \"zzz\" is behind all names and lands on
    // the last row, \"b\" (6).
    struct Case {
        bool descending;
        bool nearest;
        const char* key;
        bool found;
        int32_t at; // the key of the row the range stands on
    } cases[] = {
        {false, false, "abc", true, 2},   {false, false, "ABC", true, 1}, {false, false, "Abc", true, 5},
        {false, false, "abcc", false, 0}, {false, true, "abcc", true, 4}, {false, true, "zzz", true, 6},
        {true, false, "abc", true, 2},    {true, false, "ABC", true, 1},  {true, true, "abcc", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.descending ? " descending" : "") +
                     (c.nearest ? " nearest" : ""));
        XiDbRangeArguments arguments = Arguments(XiExpr(XiValue(true)));
        arguments->sortOrder = ByName(c.descending);
        XiDbRange range = Range(arguments);
        // Every row in order; the client's comparison agrees with it.
        XiDbRowGroupImp previous(*group);
        bool first = true;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            if (!first) {
                // -1 means that the previous row sorts before the current one in the range's own
                // direction, descending included. A result of 0 would be wrong as well: the names
                // differ at least in case, so a comparison that ignored case would fail here on
                // \"ABC\" and \"abc\".
                EXPECT_EQ(range->CompareKeys(previous, *group), -1) << Name();
            }
            // MoveNext reads into the same group, so the row has to be copied before the next move
            // replaces it.
            previous.CopyFrom(*group);
            first = false;
        }
        // The key stands in the row that receives the rows read.
        XiDbRowImp& key = *group->GetFirstRow();
        // Set after the loop, because each move overwrites this row. The search takes its key from
        // the row and puts the row it finds in the same place, so key no longer stands for the
        // searched text afterwards.
        Set(key, 1, XiValue(c.key));
        const bool found = c.nearest ? range->Seek(key, *group) : range->FindRecord(key, *group);
        EXPECT_EQ(found, c.found);
        // 0 marks a search that finds nothing, after which there is no row to compare.
        if (c.at) {
            EXPECT_EQ(Key(), c.at);
        }
    }
}

TEST_F(OdbcRangeTest, LinkedRowsAreLeftJoinedAndAggregatesGrouped) {
    // Owner 99 has no row in Owners, which makes item 4 the case that an inner join would drop.
    Fill({{1, "a", 10}, {2, "b", 20}, {3, "c", 10}, {4, "d", 99}});
    XiDbODBCTableImp* owners = Table("Owners");
    ASSERT_TRUE(db->BeginTransaction(false));
    for (const auto& [id, title] :
         std::vector<std::pair<int32_t, const char*>>{{10, "ten"}, {20, "twenty"}}) {
        XiDbRowImp row(*owners);
        Set(row, 0, XiValue(id));
        Set(row, 1, XiValue(title));
        ASSERT_TRUE(owners->InsertRecord(row, true));
    }
    ASSERT_TRUE(db->EndTransaction(true));

    // Owner follows Items by Owner.Id = Items.Owner.
    auto* owner = new LinkedRow("Owner", *owners, group->AccessRowAt(0));
    // The group takes the linked row through a handle; the plain pointer stays usable for setting
    // the condition because the group keeps the row alive.
    ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(owner), XiError()));
    // The condition can be built only after the row has been added, since column (1, 0), Owner.Id,
    // does not exist in the group before. (0, 2) is Items.Owner.
    owner->condition = XiExpr(new XiExprBinaryImp(
        kXiOpEqual,
        XiExpr(new XiExprVariableImp(group->GetColumn(XiDbArrayPositionImp(1, 0))->GetVariable(), 0)),
        XiExpr(new XiExprVariableImp(group->GetColumn(XiDbArrayPositionImp(0, 2))->GetVariable(), 0))));
    XiDbRange range = Range(Arguments(XiExpr(XiValue(true))));
    std::vector<std::string> titles;
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        const XiValue& title = group->AccessRowAt(1)->GetRow()->ColumnAt(1)->GetValue();
        titles.push_back(title->IsNull() ? "<none>" : title.AsString().c_str());
    }
    // The item without owner is kept.
    EXPECT_EQ(titles, (std::vector<std::string>{"ten", "twenty", "ten", "<none>"}));

    // The aggregates name the columns of the row group they are read with.
    auto sumsGroup = XiMake<XiDbRowGroupImp>(*items);
    auto aggregates = XiMake<XiDbAggregateListImp>();
    XiExpr k(new XiExprVariableImp(sumsGroup->GetColumn(XiDbArrayPositionImp(0, 0))->GetVariable(), 0));
    aggregates->Add(XiMake<XiDbAggregateImp>(XiString("Total"), kXiAggregateSum, k, k, false));
    aggregates->Add(XiMake<XiDbAggregateImp>(XiString("Many"), kXiAggregateCount, k, k, false));
    auto grouping = XiMake<XiDbSortOrderImp>();
    (void)grouping->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 2), false));
    XiDbRangeArguments sums = XiMake<XiDbRangeArgumentsImp>(XiExpr(), sumsGroup);
    // The result row has the grouping columns first and then the aggregates in the order they were
    // added: Owner, Total, Many.
    sums->firstColumns = grouping;
    sums->secondColumns = aggregates;
    XiDbRange summed = Range(sums);
    XiDbRow result;
    summed->GetResultRow(result);
    ASSERT_TRUE(result.IsSet());
    // Grouped rows do not have the columns of Items, so they are read into a group built around
    // the row the range itself describes.
    auto resultGroup = XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString("Temp"), *result));
    std::vector<std::string> lines;
    for (bool more = summed->MoveFirst(*resultGroup); more; more = summed->MoveNext(*resultGroup)) {
        const XiDbRow& row = resultGroup->GetFirstRow();
        lines.push_back(std::to_string(row->ColumnAt(0)->GetValue().AsLongInt()) + ":" +
                        std::to_string(row->ColumnAt(1)->GetValue().AsLongInt()) + ":" +
                        std::to_string(row->ColumnAt(2)->GetValue().AsLongInt()));
    }
    // Owner 10 has the items 1 and 3, hence the sum 4 and the count 2. Owners 20 and 99 have one
    // item each, so the sum is that item's key. The record count below counts these three groups,
    // not the four items.
    EXPECT_EQ(lines, (std::vector<std::string>{"10:4:2", "20:2:1", "99:4:1"}));
    EXPECT_EQ(summed->GetRecordCount(false), 3);
}

TEST_F(OdbcRangeTest, RowsDeletedByOthersWhileTheRangeIsOpen) {
    Fill({{1, "a", 0}, {2, "b", 0}, {3, "c", 0}});
    XiDbRange range = Range(Arguments(XiExpr(XiValue(true))));
    // The range must already stand on a row when the other connection deletes, otherwise the
    // deletion would simply precede the reading.
    ASSERT_TRUE(range->MoveFirst(*group));
    SQLHDBC other = SQL_NULL_HDBC;
    ASSERT_TRUE(db->OpenExtraConnection(other));
    // A DELETE gives no rows to compare, so the check is just that the statement did not end in an
    // error.
    EXPECT_NE(QueryText(other, "DELETE FROM Items WHERE K = 2"), "<error>");
    FreeConnection(other);
    // The range goes on over what it read; nothing fails.
    std::vector<int32_t> keys{Key()};
    while (range->MoveNext(*group))
        keys.push_back(Key());
    EXPECT_FALSE(range->HasFailed());
    // Whether row 2 still appears depends on how far the driver had read, so both 1, 3 and 1, 2, 3
    // pass. The first and last keys are fixed.
    EXPECT_GE(keys.size(), 2u);
    EXPECT_EQ(keys.front(), 1);
    EXPECT_EQ(keys.back(), 3);
    // A range opened afterwards no longer has the row.
    EXPECT_EQ(Forward(*Range(Arguments(XiExpr(XiValue(true))))), (std::vector<int32_t>{1, 3}));
}

TEST_F(OdbcRangeTest, ForwardOnlyOverBinaryColumnsOnSqlServerScrolls) {
    (void)db->Close(false);
    MapSqlite(4);
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "with a Binary field" : "without");
        std::filesystem::remove(Folder() + "/lite.db");
        XiHandle<XiDbODBCDatabaseImp> server = FromDefinition(
            binary
                ? "Name( S ) Table{ Name( Blobs ) Field{ Name( K ) DataType( LongInt ) }"
                  " Field{ Name( Data ) DataType( Binary ) } Key{ Part( K ) } }"
                : "Name( S ) Table{ Name( Blobs ) Field{ Name( K ) DataType( LongInt ) } Key{ Part( K ) } }");
        ASSERT_TRUE(server->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*server);
        XiDbTable blobs;
        server->FindTable(blobs, XiString("Blobs"));
        auto arguments =
            XiMake<XiDbRangeArgumentsImp>(XiExpr(XiValue(true)), XiMake<XiDbRowGroupImp>(*blobs));
        arguments->SetForwardOnly();
        XiDbRange range;
        blobs->CreateRange(range, arguments);
        ASSERT_TRUE(range.IsSet());
        // Forward-only is asked for in both rounds. With the Binary field the range does not
        // follow the request and stays scrollable; without it the request holds.
        EXPECT_EQ(range->IsScrollable(), binary);
        // The range is let go before its database closes.
        range.Reset();
        EXPECT_TRUE(server->Close(false));
    }
}

TEST_F(OdbcRangeTest, NumbersTextsAndNullsReachTheRowTheyWereReadFor) {
    (void)db->Close(false);
    std::filesystem::remove(Folder() + "/lite.db");
    XiHandle<XiDbODBCDatabaseImp> numbers = FromDefinition(
        "Name( N ) Table{ Name( Measures ) Field{ Name( K ) DataType( LongInt ) }"
        " Field{ Name( Amount ) DataType( Double ) } Field{ Name( Count ) DataType( LongInt ) }"
        " Field{ Name( Tag ) DataType( ShortInt ) } Field{ Name( Code ) DataType( String ) Length( 4 ) }"
        " Field{ Name( Note ) DataType( VarString ) Length( 12 ) } Key{ Part( K ) } }");
    ASSERT_TRUE(numbers->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*numbers);
    XiDbTable measures;
    numbers->FindTable(measures, XiString("Measures"));
    ASSERT_TRUE(measures.IsSet());
    struct Line {
        int32_t k;
        // When set, the fields after it are not written and the columns stay null.
        bool null;
        // The first amount, 1234567890123, does not fit in 32 bits, so a Double passed through a
        // 32-bit integer would show.
        double amount;
        int32_t count;
        int16_t tag;
        const char* code;
        const char* note;
    };
    // A null row between two others: each value is null on its own row only.
    const Line lines[] = {{1, false, 1234567890123.0, 7, 3, "wxyz", "a long note"},
                          {2, true, 0, 0, 0, "", ""},
                          {3, false, -3, -2147483647, -1, "ab", "short"}};
    ASSERT_TRUE(numbers->BeginTransaction(false));
    for (const Line& line : lines) {
        XiDbRowImp row(*measures);
        Set(row, 0, XiValue(line.k));
        // Columns 1 to 5 start as null, and a line that is not null then overwrites them; the null
        // line needs no branch of its own.
        for (int32_t c = 1; c <= 5; ++c)
            XiValue(row.ColumnAt(c)->GetValue())->SetNull(true);
        if (!line.null) {
            Set(row, 1, XiValue(line.amount));
            Set(row, 2, XiValue(line.count));
            Set(row, 3, XiValue(line.tag));
            // \"ab\" is shorter than the column's length of 4 and is expected back as \"ab\",
            // without filling blanks.
            Set(row, 4, XiValue(line.code));
            Set(row, 5, XiValue(line.note));
        }
        ASSERT_TRUE(measures->InsertRecord(row, true)) << measures->GetErrorReceiver()->GetMessage().c_str();
    }
    ASSERT_TRUE(numbers->EndTransaction(true));
    // Numbers as they are held (the Double unrounded by any display form).
    auto text = [](const XiValue& value) {
        if (value->IsNull())
            return std::string("<null>");
        if (value->GetTypeCode() != kXiTypeDouble)
            return std::string(value.AsString().c_str());
        char held[32];
        // Fifteen digits print 1234567890123 in full, where plain %g would give 1.23457e+12. Sign,
        // digits, point and exponent fit well within the 32 bytes.
        std::snprintf(held, sizeof held, "%.15g", value->GetStoredNumber());
        return std::string(held);
    };
    for (const bool forwardOnly : {false, true}) {
        SCOPED_TRACE(forwardOnly ? "forward-only" : "scrollable");
        auto rows = XiMake<XiDbRowGroupImp>(*measures);
        XiDbRange range = WholeTableRange(*measures, rows, forwardOnly);
        ASSERT_TRUE(range.IsSet());
        std::vector<std::string> read;
        for (bool more = range->MoveFirst(*rows); more; more = range->MoveNext(*rows)) {
            const XiDbRow& row = rows->GetFirstRow();
            std::string line;
            for (int32_t c = 0; c < 6; ++c)
                line += (c ? ":" : "") + text(row->ColumnAt(c)->GetValue());
            read.push_back(line);
        }
        // The longer note before the shorter one: the short one is not
        // left with the other's tail.
        EXPECT_EQ(read, (std::vector<std::string>{"1:1234567890123:7:3:wxyz:a long note",
                                                  "2:<null>:<null>:<null>:<null>:<null>",
                                                  "3:-3:-2147483647:-1:ab:short"}));
        EXPECT_FALSE(range->HasFailed());
    }
    EXPECT_TRUE(numbers->Close(false));
}

} // namespace

namespace {

// More rows than a forward-only range takes from the driver at a time, the
// last lot not full, dates among them (read by the field's own conversion).
TEST_F(OdbcRangeTest, ManyRowsReachTheViewAsWrittenEitherWay) {
    (void)db->Close(false);
    std::filesystem::remove(Folder() + "/lite.db");
    // CheckLedgerReadsBack stops its first pass after rows / 2 + 3 rows. For 150 that is 78, in
    // the middle; for 1 it is 3, more than there are, so both passes run to the end of the single
    // row.
    for (const int32_t rows : {1, 150}) {
        SCOPED_TRACE(rows);
        // Both rounds write keys from 0 on, so the second needs a file without the rows of the
        // first.
        std::filesystem::remove(Folder() + "/lite.db");
        XiHandle<XiDbODBCDatabaseImp> ledger = FromDefinition(kLedger);
        ASSERT_TRUE(ledger->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*ledger);
        CheckLedgerReadsBack(*ledger, rows);
        EXPECT_TRUE(ledger->Close(false));
    }
}

} // namespace

namespace {

TEST_F(OdbcRangeTest, AKeptConnectionReadsWhatAFreshOneReads) {
    XiHandle<XiDbODBCDatabaseImp> ledger = OpenLedger();
    ASSERT_TRUE(ledger.IsSet());
    // The check that follows is about connections that ranges hold apart from the database's own,
    // so it makes sense only when the database works that way.
    ASSERT_TRUE(ledger->UsesOwnConnections());
    // Without a function to end the kept connection, the last step changes nothing and just reads
    // once more. The ledger is not closed here because the check closes it itself, to see the kept
    // connection go with it.
    CheckKeptConnectionReadsAsFresh(*ledger, nullptr);
}

} // namespace

namespace {

TEST_F(OdbcRangeTest, ScrollingAfterAForwardRunLandsOnTheRowsNamed) {
    XiHandle<XiDbODBCDatabaseImp> ledger = OpenLedger();
    ASSERT_TRUE(ledger.IsSet());
    CheckScrollingAfterForwardRuns(*ledger);
    // Unlike the check of the kept connection, this one leaves the ledger open. Its range and
    // group are local to it and already gone, so nothing still reads when the database closes.
    EXPECT_TRUE(ledger->Close(false));
}

} // namespace
