/*
 * Checks how a database view is navigated from its ends, by single steps, by position and by key,
 * over a table that counts the reads of its range. The tests fill items where they need records,
 * build a view on it, send requests and compare ids, positions, read counts and fetch state. A
 * view on a plain range gathers records in a list as requests need them, a suspended view leaves
 * that list empty, and a view on a scrollable range has no list. Order, limit and the scrollable
 * flag are set ahead of the requests they should shape, because a request may already read
 * records.
 */
#include <gtest/gtest.h>

#include "tests/db/views/view_test_support.h"

namespace {

using viewstest::ViewTest;

class ViewNavigationTest : public ViewTest {
protected:
    // Ids run one ahead of positions here, so position 5 must answer id 6 and a mix-up of the two
    // shows at once.
    XiDbView TenItems() {
        Fill({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        return XiMake<XiDbViewImp>(*items);
    }
};

// A request reads one record at a time up to its target: position 5 needs records 1 to 6 and so
// costs six reads. None of the cases gets to the tenth record, so the fetch must still count as
// incomplete.
TEST_F(ViewNavigationTest, RequestsReadOnlyAsFarAsTheyNeed) {
    struct Case {
        const char* name;
        int32_t index; // GetRecordAt; -1: First; -2: First then Next
        int32_t reads;
        const char* id;
    } cases[] = {
        {"first", -1, 1, "1"},
        {"first then next", -2, 2, "2"},
        {"sixth by position", 5, 6, "6"},
        {"first by position", 0, 1, "1"},
    };
    Fill({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbView view = XiMake<XiDbViewImp>(*items);
        // The table and its log outlive each case's view. Without this reset the second case would
        // add its two reads to the one of the first and report 3.
        items->log.reads = 0;
        XiDbRowGroup out;
        if (c.index == -1) {
            ASSERT_TRUE(view->First(out));
        } else if (c.index == -2) {
            ASSERT_TRUE(view->First(out));
            // One group serves as key and result: it goes in holding id 1 and comes out holding id
            // 2.
            ASSERT_TRUE(view->Next(out, out));
        } else {
            ASSERT_TRUE(view->GetRecordAt(c.index, out));
        }
        EXPECT_EQ(IdOf(out), c.id);
        EXPECT_EQ(items->log.reads, c.reads);
        EXPECT_FALSE(view->FetchState().IsFetchComplete());
    }
}

TEST_F(ViewNavigationTest, TheRecordLimitCutsTheListUntilItIsLifted) {
    XiDbView view = TenItems();
    view->SetRecordLimit(3);
    XiDbRowGroup out;
    // With a limit of 3 the last record is the third one, and position 3, which would be the
    // fourth record, does not exist. Reaching the limit counts as a complete fetch although the
    // range holds seven more records.
    ASSERT_TRUE(view->Last(out));
    EXPECT_EQ(IdOf(out), "3");
    EXPECT_EQ(view->GetRecordCount(), 3);
    EXPECT_FALSE(view->GetRecordAt(3, out));
    EXPECT_TRUE(view->FetchState().IsFetchComplete());
    EXPECT_EQ(RecordIds(view), "1 2 3");
    // Without limit the next read goes on from the range.
    view->SetRecordLimit(0);
    // Records 4 to 10 are still unread, so lifting the limit has to turn the fetch back to
    // incomplete.
    EXPECT_FALSE(view->FetchState().IsFetchComplete());
    ASSERT_TRUE(view->GetRecordAt(5, out));
    EXPECT_EQ(IdOf(out), "6");
    // Lowering the limit cuts the list at once.
    EXPECT_TRUE(view->SetRecordLimit(2));
    // Position 5 had loaded six records; two remain without another request being made.
    EXPECT_EQ(view->GetRecords()->LoadedCount(), 2);
}

TEST_F(ViewNavigationTest, NextAtTheEndLeavesTheRangeAlone) {
    XiDbView view = TenItems();
    XiDbRowGroup out;
    ASSERT_TRUE(view->GetRecordAt(9, out));
    // The key is a copy, so whatever a failing Next does to out, the second call below starts from
    // the same record.
    XiDbRowGroup key = XiMake<XiDbRowGroupImp>(*out);
    EXPECT_FALSE(view->Next(key, out));
    EXPECT_TRUE(view->FetchState().IsFetchComplete());
    // The count is taken after the first failing Next, which may still have to ask the range
    // whether there is more. With the end known, the second call must not read at all.
    const int32_t reads = items->log.reads;
    EXPECT_FALSE(view->Next(key, out));
    EXPECT_EQ(items->log.reads, reads);
    // Every record once, in order, by Next from the first.
    std::string walked;
    XiDbRowGroup row;
    // Each step copies the row into a new key, which keeps key and result apart. The next test
    // walks with both in one group.
    for (bool got = view->First(row); got; got = view->Next(XiMake<XiDbRowGroupImp>(*row), row))
        walked += IdOf(row);
    EXPECT_EQ(walked, "12345678910");
}

// Callers commonly navigate with the view's own row group as the key, while
// the range reads further records into that same group.
TEST_F(ViewNavigationTest, TheViewsOwnRowGroupServesAsKey) {
    Fill({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    XiDbView view = XiMake<XiDbViewImp>(*items);
    XiDbRowGroup own = view->GetRowGroup();
    std::string walked;
    // The view has to take the key out of this group before it reads the next record into it. A
    // key lost on the way would make the walk skip, repeat or stop early.
    for (bool got = view->First(own); got; got = view->Next(own, own))
        walked += IdOf(own) + " ";
    EXPECT_EQ(walked, "1 2 3 4 5 6 7 8 9 10 ");

    // A descending view reads everything before it can place a key.
    struct Case {
        const char* name;
        int32_t key;
        const char* expected; // id found, or the position for "index"
    } cases[] = {
        {"index", 3, "7"},
        {"find", 3, "3"},
        {"prev", 3, "4"},
        {"next", 3, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbView descending = XiMake<XiDbViewImp>(*items);
        // Ids now run from 10 down to 1, so id 3 stands at position 7, with 4 before it and 2
        // after it.
        descending->SetSortOrder(OrderOn(0, true));
        XiDbRowGroup key = descending->GetRowGroup();
        // The key goes into the group that the full read may write to. If that read replaced it
        // before it was used, the lookup would be for another id than 3.
        Set(*key->GetFirstRow(), 0, std::to_string(c.key).c_str());
        const std::string op = c.name;
        if (op == "index") {
            EXPECT_EQ(std::to_string(descending->IndexOf(key)), c.expected);
            continue;
        }
        XiDbRowGroup out;
        const bool found = op == "find"   ? descending->FindRecord(key, out)
                           : op == "prev" ? descending->Prev(key, out)
                                          : descending->Next(key, out);
        ASSERT_TRUE(found);
        EXPECT_EQ(IdOf(out), c.expected);
    }
}

TEST_F(ViewNavigationTest, KeysFindPositionsRecordsAndNeighbours) {
    Fill({10, 20, 30, 40});
    XiDbView view = XiMake<XiDbViewImp>(*items);
    XiDbRowGroup out;
    EXPECT_EQ(view->IndexOf(Key(view, 30)), 2);
    // A key without a record has no position. It is not rounded to the place where 35 would go.
    EXPECT_EQ(view->IndexOf(Key(view, 35)), -1);
    ASSERT_TRUE(view->FindRecord(Key(view, 20), out));
    EXPECT_EQ(Text(*out->GetFirstRow(), 1), "L20");
    EXPECT_FALSE(view->FindRecord(Key(view, 25), out));
    ASSERT_TRUE(view->Prev(Key(view, 30), out));
    EXPECT_EQ(IdOf(out), "20");
    EXPECT_FALSE(view->Prev(Key(view, 10), out));
    // Seek answers the record after the key's place.
    XiDbRowGroup sought;
    ASSERT_TRUE(view->Seek(Key(view, 25), sought));
    EXPECT_EQ(IdOf(sought), "30");
    EXPECT_EQ(view->CompareRecords(Key(view, 10), Key(view, 20)), -1);
    EXPECT_EQ(view->CompareRecords(Key(view, 20), Key(view, 20)), 0);
}

TEST_F(ViewNavigationTest, AnEmptyRangeHasNoRecords) {
    XiDbView view = XiMake<XiDbViewImp>(*items);
    XiDbRowGroup out;
    EXPECT_FALSE(view->First(out));
    EXPECT_FALSE(view->Last(out));
    EXPECT_FALSE(view->GetRecordAt(0, out));
    EXPECT_EQ(view->GetRecordCount(), 0);
    // The lookup by key must cope with a list that never received a record and answer -1, as for
    // an absent key.
    EXPECT_EQ(view->IndexOf(Key(view, 1)), -1);
}

TEST_F(ViewNavigationTest, ASuspendedViewStreamsAndRebuildsItsListAfterwards) {
    XiDbView view = TenItems();
    view->SetSortOrder(OrderOn(0));
    view->SetUpdatesSuspended(true);
    XiDbRowGroup out;
    EXPECT_FALSE(view->Last(out));
    // While updates are suspended there is no comparison: 2 lies outside the -1, 0 and 1 that
    // stand for before, equal and after.
    EXPECT_EQ(view->CompareRecords(Key(view, 1), Key(view, 2)), 2);
    EXPECT_EQ(view->IndexOf(Key(view, 1)), -1);
    EXPECT_FALSE(view->GetRecordAt(0, out));
    // The range delivers the view's order: First and Next read through.
    ASSERT_TRUE(view->First(out));
    EXPECT_TRUE(items->log.lastSuspended);
    EXPECT_TRUE(view->FetchState().IsReadThrough());
    ASSERT_TRUE(view->Next(out, out));
    EXPECT_EQ(IdOf(out), "2");
    // Two records have passed through, yet the list stays empty. That is why positions, keys and
    // Last fail above.
    EXPECT_EQ(view->GetRecords()->GetCount(), 0);
    view->SetUpdatesSuspended(false);
    EXPECT_FALSE(view->FetchState().IsReadThrough());
    // The two records that were streamed must appear again, so the list is built from the start
    // and not from where Next stopped.
    EXPECT_EQ(RecordIds(view), "1 2 3 4 5 6 7 8 9 10");
}

TEST_F(ViewNavigationTest, TheSuspendOptionDecidesWhetherASuspendedViewsRangeReadsAsSuspended) {
    Fill({1, 2, 3});
    const struct {
        const char* name;
        bool option;
        bool suspendedRange;
    } cases[] = {{"without the option", false, true}, {"with the option", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbView view = XiMake<XiDbViewImp>(*items);
        view->SetSuspendOption(c.option);
        view->SetUpdatesSuspended(true);
        XiDbRowGroup out;
        ASSERT_TRUE(view->First(out));
        // The option turns the range's flag around: without it the range is read as suspended,
        // with it as an ordinary one.
        EXPECT_EQ(items->log.lastSuspended, c.suspendedRange);
        // The view itself still streams while suspended, and a copy keeps
        // the option.
        EXPECT_TRUE(view->FetchState().IsReadThrough());
        EXPECT_EQ(XiMake<XiDbViewImp>(*view)->Settings().GetSuspendOption(), c.option);
    }
}

TEST_F(ViewNavigationTest, AnOrderTheRangeDoesNotDeliverIsReadInFull) {
    XiDbView view = TenItems();
    view->SetSortOrder(OrderOn(0, true));
    items->log.reads = 0;
    XiDbRowGroup out;
    ASSERT_TRUE(view->First(out));
    EXPECT_EQ(IdOf(out), "10");
    // The range delivers 1 first, and 10 is known to lead the descending order only after the
    // whole range was read.
    EXPECT_GE(items->log.reads, 10);
    EXPECT_TRUE(view->FetchState().IsFetchComplete());
    EXPECT_EQ(view->GetRecordCount(), 10);
    // Positions count in the view's order, also on a fresh view.
    XiDbView fresh = XiMake<XiDbViewImp>(*items);
    fresh->SetSortOrder(OrderOn(0, true));
    ASSERT_TRUE(fresh->GetRecordAt(1, out));
    EXPECT_EQ(IdOf(out), "9");
    EXPECT_EQ(RecordIds(fresh), "10 9 8 7 6 5 4 3 2 1");
    // A limit keeps the first records of the view's order.
    XiDbView limited = XiMake<XiDbViewImp>(*items);
    limited->SetSortOrder(OrderOn(0, true));
    limited->SetRecordLimit(3);
    // Cutting while reading would keep 1, 2 and 3. The limit has to apply after sorting, which
    // leaves 10, 9 and 8, with 8 as the last.
    ASSERT_TRUE(limited->Last(out));
    EXPECT_EQ(IdOf(out), "8");
    EXPECT_EQ(RecordIds(limited), "10 9 8");
}

TEST_F(ViewNavigationTest, KeysOnAScrollableRangeGoToTheRange) {
    // The flag is set before the view is made, so the view meets a scrollable range from its first
    // request.
    items->scrollable = true;
    Fill({10, 20, 30, 40});
    XiDbView view = XiMake<XiDbViewImp>(*items);
    struct Case {
        const char* op;
        int32_t key;
        bool found;
        const char* id;
    } cases[] = {
        {"next", 20, true, "30"}, {"next", 25, true, "30"}, {"next", 40, false, ""},
        {"prev", 30, true, "20"}, {"prev", 25, true, "20"}, {"prev", 10, false, ""},
        {"seek", 25, true, "30"}, {"find", 25, false, ""},  {"find", 40, true, "40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.key));
        XiDbRowGroup out;
        const XiDbRowGroup key = Key(view, c.key);
        const std::string op = c.op;
        // Key 25 has no record. Next and Seek then answer 30 and Prev answers 20, while FindRecord
        // needs an exact match and fails.
        const bool found = op == "next"   ? view->Next(key, out)
                           : op == "prev" ? view->Prev(key, out)
                           : op == "seek" ? view->Seek(key, out)
                                          : view->FindRecord(key, out);
        EXPECT_EQ(found, c.found);
        if (c.found) {
            EXPECT_EQ(IdOf(out), c.id);
        }
    }
    EXPECT_EQ(view->IndexOf(Key(view, 30)), 2);
    EXPECT_EQ(view->CompareRecords(Key(view, 30), Key(view, 20)), 1);
    EXPECT_EQ(view->GetRecords(), nullptr);
}

TEST_F(ViewNavigationTest, AScrollableRangeIsNavigatedDirectly) {
    items->scrollable = true;
    XiDbView view = TenItems();
    XiDbRowGroup out;
    ASSERT_TRUE(view->GetRecordAt(4, out));
    EXPECT_EQ(IdOf(out), "5");
    EXPECT_TRUE(view->IsScrollable());
    // Positions, Last and the count are answered without a list, so code that uses GetRecords must
    // expect null for such a view.
    EXPECT_EQ(view->GetRecords(), nullptr);
    ASSERT_TRUE(view->Last(out));
    EXPECT_EQ(IdOf(out), "10");
    EXPECT_EQ(view->GetRecordCount(), 10);
}

} // namespace
