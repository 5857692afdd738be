// The data-bound list's record sequence over a file database's table,
// checked against sqlite3 run on the same rows: positions, first, last,
// next and previous with the insert row first, last and absent; the column
// sort; the row lookup; the type-ahead search; the row records' numbers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/shell.h"
#include "tests/runtime/lists/list_fixture.h"

namespace {

using namespace listtest;

// Each item is id, A, B. Values repeat on purpose, so that sorts have ties to settle: A is 3 for
// ids 1, 3 and 6, and of these B is 1 for both 3 and 6.
const std::vector<Item> kItems = {{1, 3, 2}, {2, 1, 5}, {3, 3, 1}, {4, 2, 2}, {5, 1, 5}, {6, 3, 1}};

class ListRecordsTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        Insert(kItems);
    }
    // A list over Items with the insert row where given, refreshed.
    XiHandle<XiCvListImp> ListOver(XiCvListImp::InsertRow insert) {
        auto list = XiMake<XiCvListImp>();
        list->SetView(XiMake<XiDbViewImp>(*items), XiError());
        // The position must be set before Refresh, because the insert row joins the sequence only
        // with a refresh.
        list->Records().SetInsertPosition(insert);
        list->Refresh();
        return list;
    }
    // The ids walked forward from FirstRecord and backward from LastRecord.
    static std::vector<std::string> Forward(XiCvListImp& list) {
        std::vector<std::string> ids;
        XiDbRowGroup record;
        // The limit of 20 ids, well above the seven rows possible here, turns a walk that never
        // ends into a failed comparison instead of a hanging test.
        for (bool more = list.FirstRecord(record); more && ids.size() < 20;) {
            ids.push_back(IdOf(record));
            // The next record goes into a handle of its own, so the current one stays intact as
            // the starting point during the call.
            XiDbRowGroup next;
            more = list.NextRecord(record, next);
            record = next;
        }
        return ids;
    }
    static std::vector<std::string> Backward(XiCvListImp& list) {
        std::vector<std::string> ids;
        XiDbRowGroup record;
        for (bool more = list.LastRecord(record); more && ids.size() < 20;) {
            // Each id goes in front of those already found, so a correct backward walk gives the
            // same vector as Forward and both can be compared with one sequence.
            ids.insert(ids.begin(), IdOf(record));
            XiDbRowGroup previous;
            more = list.PrevRecord(record, previous);
            record = previous;
        }
        return ids;
    }
};

TEST_F(ListRecordsTest, TheInsertRowJoinsTheViewsRecordsAtEitherEnd) {
    const std::vector<std::string> ordered = SqliteIds(kItems, "id");
    // Stops here when sqlite3 gave no usable answer; the later comparisons would otherwise rest on
    // a wrong expectation.
    ASSERT_EQ(ordered.size(), kItems.size()) << "sqlite3 answers";
    std::vector<std::string> first = ordered, last = ordered;
    // "insert" is the text IdOf gives for the insert row. With the row first the sequence is
    // insert, 1, 2, 3, 4, 5, 6, and with it last the word follows 6.
    first.insert(first.begin(), "insert");
    last.push_back("insert");
    const struct {
        const char* name;
        XiCvListImp::InsertRow insert;
        std::vector<std::string> sequence;
    } cases[] = {
        {"no insert row", XiCvListImp::InsertRow::kNone, ordered},
        {"insert row first", XiCvListImp::InsertRow::kFirst, first},
        {"insert row last", XiCvListImp::InsertRow::kLast, last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvListImp> list = ListOver(c.insert);
        // The insert row counts as a record: 6 without it, 7 with it at either end.
        EXPECT_EQ(list->GetRecordCount(), static_cast<int32_t>(c.sequence.size()));
        EXPECT_EQ(Forward(*list), c.sequence);
        EXPECT_EQ(Backward(*list), c.sequence);
        // RecordAt and IndexOfRecord must undo each other at every position, the insert row's
        // included. With the insert row first, index 0 is that row and index 1 is id 1.
        for (int32_t i = 0; i < static_cast<int32_t>(c.sequence.size()); ++i) {
            XiDbRowGroup record;
            ASSERT_TRUE(list->RecordAt(i, record)) << i;
            EXPECT_EQ(IdOf(record), c.sequence[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(list->IndexOfRecord(record), i) << i;
        }
        XiDbRowGroup beyond;
        // The index equal to the count is already outside the sequence and is refused.
        EXPECT_FALSE(list->RecordAt(static_cast<int32_t>(c.sequence.size()), beyond));
    }
}

TEST_F(ListRecordsTest, AnEmptyViewShowsOnlyTheInsertRow) {
    ASSERT_TRUE(shop->BeginTransaction(false));
    ASSERT_TRUE(items->DeleteAll());
    ASSERT_TRUE(shop->EndTransaction(true));
    for (auto insert : {XiCvListImp::InsertRow::kFirst, XiCvListImp::InsertRow::kLast}) {
        SCOPED_TRACE(static_cast<int>(insert));
        XiHandle<XiCvListImp> list = ListOver(insert);
        XiDbRowGroup record;
        ASSERT_TRUE(list->FirstRecord(record));
        EXPECT_EQ(IdOf(record), "insert");
        XiDbRowGroup next;
        // The insert row is the first and last record at once, so there is nothing to step to,
        // whichever end it was set to.
        EXPECT_FALSE(list->NextRecord(record, next));
        EXPECT_EQ(list->GetRecordCount(), 1);
    }
    XiHandle<XiCvListImp> none = ListOver(XiCvListImp::InsertRow::kNone);
    XiDbRowGroup record;
    // With neither records nor an insert row, both ends of the sequence report that there is none.
    EXPECT_FALSE(none->FirstRecord(record));
    EXPECT_FALSE(none->LastRecord(record));
}

TEST_F(ListRecordsTest, NoInsertRowBeforeTheFirstRefresh) {
    auto list = XiMake<XiCvListImp>();
    list->SetView(XiMake<XiDbViewImp>(*items), XiError());
    list->Records().SetInsertPosition(XiCvListImp::InsertRow::kFirst);
    // The insert position is set, but without a Refresh the count stays at the table's six and the
    // walk starts with id 1.
    EXPECT_EQ(list->GetRecordCount(), static_cast<int32_t>(kItems.size()));
    XiDbRowGroup record;
    ASSERT_TRUE(list->FirstRecord(record));
    EXPECT_EQ(IdOf(record), "1");
}

// A list sorted by clicks on its columns A and B, as ORDER BY says.
TEST_F(ListRecordsTest, ColumnSortsFollowTheClicksNewestFirst) {
    const struct {
        const char* name;
        // Clicks are listed oldest first, while orderBy has the newest first: each earlier click
        // only settles ties of the later ones, and id settles the rest. A column clicked twice
        // counts once, at its newest place.
        std::vector<std::pair<char, bool>> clicks; // column, descending
        const char* orderBy;
    } cases[] = {
        {"A", {{'A', false}}, "a, id"},
        {"B then A", {{'B', false}, {'A', false}}, "a, b, id"},
        {"A, B, A again", {{'A', false}, {'B', false}, {'A', false}}, "a, b, id"},
        {"B descending then A", {{'B', true}, {'A', false}}, "a, b DESC, id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case, so that no earlier clicks take part in the order.
        XiHandle<XiCvListImp> list = ListOver(XiCvListImp::InsertRow::kNone);
        auto a = XiMake<XiCvColumnImp>(1, 6, XiString("A"));
        auto b = XiMake<XiCvColumnImp>(2, 6, XiString("B"));
        list->AddColumn(a);
        list->AddColumn(b);
        for (const auto& [column, descending] : c.clicks)
            list->SortByColumn(column == 'A' ? *a : *b, descending);
        // The sort is over by the time SortByColumn returns, so the walk below sees the final
        // order.
        EXPECT_FALSE(list->Sorting().IsSorting());
        // For "B then A" this is 2, 5, 4, 3, 6, 1: A puts 2 and 5 before 4, and among the rows
        // with A 3, B puts 3 and 6 before 1. With B descending, 1 comes before 3 and 6.
        EXPECT_EQ(Forward(*list), SqliteIds(kItems, c.orderBy));
    }
}

// A list whose XI rows are the view's records, without a native list.
class RowsList : public XiCvListImp {
    XI_TYPE_KIND(RowsList, XiCvListImp)

public:
    // Stands in for the rows of the native list. Tests fill it themselves, so it can also hold
    // fewer rows than the view has records.
    std::vector<XiDbRowGroup> rows;
    std::vector<std::string> calls;

private:
    int32_t XiRowCount() override { return static_cast<int32_t>(rows.size()); }
    // A row outside the vector is refused and the caller's handle is left as it was.
    bool XiRowRecord(int32_t row, XiDbRowGroup& out) override {
        if (row < 0 || row >= XiRowCount())
            return false;
        out = rows[static_cast<size_t>(row)];
        return true;
    }
    // Selecting and scrolling have no native list to act on here, so the requests are logged with
    // their numbers for the test to compare.
    void XiSelectRow(int32_t row) override { calls.push_back("select " + std::to_string(row)); }
    void XiScroll(int32_t request) override { calls.push_back("scroll " + std::to_string(request)); }
};

TEST_F(ListRecordsTest, FindRowSearchesTheRowsInOrderAndGivesUpOnASuspendedView) {
    auto list = XiMake<RowsList>();
    list->SetView(XiMake<XiDbViewImp>(*items), XiError());
    XiDbRowGroup record;
    for (bool more = list->FirstRecord(record); more;) {
        list->rows.push_back(record);
        XiDbRowGroup next;
        more = list->NextRecord(record, next);
        record = next;
    }
    ASSERT_EQ(list->rows.size(), kItems.size());
    for (int32_t i = 0; i < static_cast<int32_t>(kItems.size()); ++i)
        EXPECT_EQ(list->FindRow(list->rows[static_cast<size_t>(i)]), i);
    // The record of row 2 is still in rows, yet the search answers -1: a suspended view ends it
    // before a match is reported.
    list->GetView()->SetUpdatesSuspended(true);
    EXPECT_EQ(list->FindRow(list->rows[2]), -1);
}

TEST_F(ListRecordsTest, FindRowIndexLeavesTheInsertRowOutAndEndsOnASuspendedView) {
    const struct {
        const char* name;
        XiCvListImp::InsertRow insert;
        // This index leaves the insert row out, while the index found is a list row. With the
        // insert row first, view record 0 is therefore row 1; with it last, view record 5 stays
        // row 5.
        int32_t record; // view index of the key
        bool found;
        int32_t index;
    } cases[] = {
        {"no insert row: the first record", XiCvListImp::InsertRow::kNone, 0, true, 0},
        {"no insert row: the last record", XiCvListImp::InsertRow::kNone, 5, true, 5},
        {"insert row first: never row 0", XiCvListImp::InsertRow::kFirst, 0, true, 1},
        {"insert row last: the last record before it", XiCvListImp::InsertRow::kLast, 5, true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = XiMake<RowsList>();
        list->SetView(XiMake<XiDbViewImp>(*items), XiError());
        list->Records().SetInsertPosition(c.insert);
        list->Refresh();
        XiDbRowGroup record;
        for (int32_t i = 0; list->RecordAt(i, record); ++i) {
            list->rows.push_back(record);
            // rows now holds the group, so the handle is let go and the next RecordAt starts with
            // an empty one.
            record.Reset();
        }
        XiDbRowGroup key;
        // The key is fetched from the view and not taken from rows, so the search has to work for
        // a record obtained elsewhere.
        ASSERT_TRUE(list->GetView()->GetRecordAt(c.record, key));
        int32_t index = -1;
        EXPECT_EQ(list->FindRowIndex(key, index), c.found);
        EXPECT_EQ(index, c.index);
    }
    // A record between the rows shown: where it would go.
    auto list = XiMake<RowsList>();
    list->SetView(XiMake<XiDbViewImp>(*items), XiError());
    XiDbRowGroup record;
    // Only ids 1, 3 and 5 become rows 0, 1 and 2, which leaves gaps between them.
    for (int32_t i : {0, 2, 4})
        if (list->GetView()->GetRecordAt(i, record)) {
            list->rows.push_back(record);
            record.Reset();
        }
    XiDbRowGroup key;
    ASSERT_TRUE(list->GetView()->GetRecordAt(3, key));
    int32_t index = -1;
    EXPECT_FALSE(list->FindRowIndex(key, index));
    // The key is view record 3, id 4. It belongs after id 3 in row 1 and before id 5 in row 2, so
    // the answer is false with index 2.
    EXPECT_EQ(index, 2);
    list->GetView()->SetUpdatesSuspended(true);
    EXPECT_FALSE(list->FindRowIndex(key, index)) << "the search ends";
}

TEST_F(ListRecordsTest, TypeAheadFindsByTheSearchColumnAndBeepsOnAMiss) {
    auto list = XiMake<RowsList>();
    list->SetView(XiMake<XiDbViewImp>(*items), XiError());
    auto a = XiMake<XiCvColumnImp>(1, 6, XiString("A"));
    list->AddColumn(a);
    // The list is sorted by the column that is searched: A gives the order 2, 5, 4, 1, 3, 6.
    list->SortByColumn(*a, false);
    list->SetSearchColumn(1, true);
    XiDbRowGroup first;
    ASSERT_TRUE(list->FirstRecord(first));
    // One row is enough: the first record, id 2, which the step with the empty text selects as row
    // 0.
    list->rows.push_back(first);
    const auto current = [&list] {
        const XiValue id = list->CurrentRow().Group()->GetFirstRow()->ColumnAt(0)->GetValue();
        return id->IsNull() ? std::string("none") : std::string(id.AsString().c_str());
    };
    // The steps build on each other. "3" stops at id 1, the first record with A 3; "9" exceeds
    // every A, so it beeps and leaves the text "3" and record 1 from the step before.
    const struct {
        const char* name;
        const char* text;
        int beeps;
        const char* searchText; // afterwards
        const char* current;    // the current record's Id afterwards
    } steps[] = {
        {"a value found", "3", 0, "3", "1"},
        {"beyond every value", "9", 1, "3", "1"},
        {"the empty text goes to the top", "", 0, "", "2"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        list->calls.clear();
        // The beep counter runs on across steps, so only the difference belongs to this one.
        const int before = plat::test::BeepCount();
        list->OnSearchText(XiCvSearchEvent{XiString(s.text), 0, 0});
        EXPECT_EQ(plat::test::BeepCount() - before, s.beeps);
        EXPECT_STREQ(list->GetSearchText().c_str(), s.searchText);
        EXPECT_EQ(current(), s.current);
    }
    // The log is cleared before each step, so these calls come from the empty text alone: it
    // scrolls first and then selects row 0.
    EXPECT_EQ(list->calls, (std::vector<std::string>{"scroll 1003", "select 0"}));
    // With the flag the text is only recorded.
    const int before = plat::test::BeepCount();
    // "9" was a miss above. Now it makes no beep and replaces the search text, which shows that no
    // search took place.
    list->OnSearchText(XiCvSearchEvent{XiString("9"), 0, 1});
    EXPECT_EQ(plat::test::BeepCount(), before);
    EXPECT_STREQ(list->GetSearchText().c_str(), "9");
}

// The list manager keeps a 32-bit word per row: a row record must be found
// again from it. Were the word a pointer cut to 32 bits, the row record
// read back would lie outside any allocation (ASan stops the test).
TEST(ListRowTableTest, RowRecordsAreFoundAgainFromTheirThirtyTwoBitNumbers) {
    XiCvListRowTable table;
    std::vector<XiCvListRow*> taken;
    for (int i = 0; i < 5000; ++i) {
        XiCvListRow* row = table.Take();
        // Positions start at 1 while the loop starts at 0, so each row record carries a value of
        // its own to be checked after the lookup.
        row->SetPosition(i + 1);
        taken.push_back(row);
    }
    for (size_t i = 0; i < taken.size(); ++i) {
        XiCvListRow* row = taken[i];
        // Cuts the number to the 32 bits that a row's word can hold, so Find gets just what the
        // list manager could give back.
        const int32_t word = static_cast<int32_t>(static_cast<uint32_t>(row->GetNumber()));
        ASSERT_NE(word, 0) << "0 stands for no record";
        XiCvListRow* found = table.Find(word);
        ASSERT_EQ(found, row);
        EXPECT_EQ(found->GetPosition(), static_cast<int32_t>(i) + 1);
    }
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.Find(-1), nullptr);
    // One more than the 5000 row records taken. Like 0 and -1, a number that was not handed out
    // gives null.
    EXPECT_EQ(table.Find(5001), nullptr);
    // Released row records come back first, without a position.
    table.Release(taken[7]);
    XiCvListRow* again = table.Take();
    EXPECT_EQ(again, taken[7]);
    // The row record had position 8 before its release; a position left over from its former use
    // would point the new user at the wrong row.
    EXPECT_EQ(again->GetPosition(), -1);
    // Taking the released row record again reuses it and adds none, so the count is still 5000.
    EXPECT_EQ(table.GetCount(), 5000);
}

} // namespace
