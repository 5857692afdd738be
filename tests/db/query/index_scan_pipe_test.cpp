// The index scan over real file-database tables.

#include <functional>

#include "db/query/index_scan_pipe.h"
#include "tests/db/query/query_test_support.h"

namespace {

// Each test loads table T so that index order differs from the order of insertion, then reads ids
// back through a scan. A scan collects its list when First, Last or GetCount first needs one and
// replays that list afterwards, so the tests tell apart reusing one scan and making a fresh one.
class IndexScanTest : public querytest::QueryTest {
protected:
    // Column 0 is requested here because a column nobody asked for reads as "-", which Id also
    // uses for end of data.
    XiHandle<XiDbKFSIndexScanPipeImp> Scan(const char* index = "I") {
        auto scan = XiMake<XiDbKFSIndexScanPipeImp>(*t, 0, IndexOf(*t, index));
        scan->AddAttribute(At(0, 0));
        return scan;
    }
    void FillThree() {
        Fill(*t, {{"1", "b", "30", nullptr}, {"2", "c", "10", nullptr}, {"3", "a", "20", nullptr}});
    }
    // Ids of the records, "-" for end of data.
    static std::string Id(const XiDbRecord& record) {
        return record.IsSet() ? ValueText(*record, 0, 0) : "-";
    }
};

TEST_F(IndexScanTest, FirstAndNextWalkTheIndexAndASecondFirstReplaysTheList) {
    FillThree();
    auto scan = Scan();
    XiDbRecord r;
    std::vector<std::string> seen;
    scan->First(r);
    seen.push_back(Id(r));
    // Two of these calls return ids 3 and 1. The other two run past the end and check that it
    // stays the end.
    for (int i = 0; i < 4; ++i) {
        scan->Next(r);
        seen.push_back(Id(r));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "3", "1", "-", "-"}));
    // A record added now is not seen: the list is not walked again.
    Fill(*t, {{"4", "d", "5", nullptr}});
    // Record 4 has Num 5 and would lead a new walk, so its absence proves that the old list is
    // replayed.
    EXPECT_EQ(Drain(*scan, {{0, 0}}), (std::vector<std::string>{"2", "3", "1"}));
    EXPECT_EQ(scan->GetCount(), 3);
    // Another index gives another order.
    EXPECT_EQ(Drain(*Scan("N"), {{0, 0}}), (std::vector<std::string>{"3", "1", "2", "4"}));
}

// A scan made after another one over the same index lists what a walk of
// the index lists at that moment: every change of the index in between
// (its entries, a rollback, a compression that moves the records, a
// reopen) reaches it, and a change the index does not hold leaves its
// order as it was.
TEST_F(IndexScanTest, AFreshScanListsTheIndexAsItStandsAfterAnEarlierScan) {
    using Change = std::function<void()>;
    // The change is checked with EXPECT so that EndTransaction is still reached when it fails; an
    // ASSERT would leave the lambda with the transaction open.
    auto inTransaction = [this](const std::function<bool()>& change) {
        ASSERT_TRUE(db->BeginTransaction(false));
        EXPECT_TRUE(change());
        ASSERT_TRUE(db->EndTransaction(true));
    };
    struct Case {
        const char* name;
        Change change;
        std::vector<std::string> after; // ids in the order of index I (Num)
    } cases[] = {
        {"nothing", [] {}, {"2", "3", "1"}},
        {"a record added",
         [this] {
             Fill(*t, {{"4", "d", "5", nullptr}});
         },
         {"4", "2", "3", "1"}},
        {"a record deleted",
         [&] {
             inTransaction([&] {
                 return t->DeleteRecord(*Row(*t, {"3", "a", "20", nullptr}), XiHandleBase());
             });
         },
         {"2", "1"}},
        {"the indexed field updated",
         [&] {
             inTransaction([&] {
                 // Num goes from 10 to 40, so the order becomes 20, 30, 40 and id 2 moves from
                 // first to last.
                 return t->UpdateRecord(*Row(*t, {"2", "c", "10", nullptr}),
                                        *Row(*t, {"2", "c", "40", nullptr}));
             });
         },
         {"3", "1", "2"}},
        {"a field outside the index updated",
         [&] {
             inTransaction([&] {
                 // Amount is the field that changes, and it belongs to neither index, so the
                 // expected order equals the starting one.
                 return t->UpdateRecord(*Row(*t, {"3", "a", "20", nullptr}),
                                        *Row(*t, {"3", "a", "20", "2.5"}));
             });
         },
         {"2", "3", "1"}},
        {"a record added, scanned and rolled back",
         [this] {
             ASSERT_TRUE(db->BeginTransaction(false));
             ASSERT_TRUE(t->InsertRecord(*Row(*t, {"4", "d", "5", nullptr}), false));
             // Scanning inside the transaction matters: it lists record 4 just before the
             // rollback, and the scan made afterwards must not show that list again.
             EXPECT_EQ(Drain(*Scan(), {{0, 0}}), (std::vector<std::string>{"4", "2", "3", "1"}));
             ASSERT_TRUE(db->AbortTransaction());
         },
         {"2", "3", "1"}},
        {"the set compressed after a deletion",
         [&] {
             inTransaction([&] {
                 return t->DeleteRecord(*Row(*t, {"1", "b", "30", nullptr}), XiHandleBase());
             });
             // This scan lists the two remaining records where they lie before compression, so the
             // final scan would go wrong if it relied on those places.
             EXPECT_EQ(Drain(*Scan(), {{0, 0}}), (std::vector<std::string>{"2", "3"}));
             EXPECT_TRUE(db->Compress());
         },
         {"2", "3"}},
        {"the set reopened", [this] { EXPECT_TRUE(db->Reopen()); }, {"2", "3", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling the fixture's own steps gives each case a new database. The changes reach t and
        // db through the fixture when they run, so they use what this SetUp leaves there. The
        // framework's own SetUp before the test and TearDown after it keep the calls paired.
        TearDown();
        SetUp();
        FillThree();
        // This is the earlier scan the test is about; without it the scan after the change would
        // have nothing stale to pick up.
        ASSERT_EQ(Drain(*Scan(), {{0, 0}}), (std::vector<std::string>{"2", "3", "1"}));
        c.change();
        EXPECT_EQ(Drain(*Scan(), {{0, 0}}), c.after);
        // A separate scan is counted without being read first, so GetCount has to build the list
        // itself.
        auto counted = Scan();
        EXPECT_EQ(counted->GetCount(), static_cast<int32_t>(c.after.size()));
        // The other index of the table is listed apart.
        EXPECT_EQ(Drain(*Scan("N"), {{0, 0}}).size(), c.after.size());
    }
}

TEST_F(IndexScanTest, AnEmptyTableYieldsNothingAndCountsZero) {
    auto scan = Scan();
    XiDbRecord r;
    scan->First(r);
    EXPECT_TRUE(r.IsEmpty());
    // Next after an empty First must give an empty record again, not fail for want of a current
    // position.
    scan->Next(r);
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_EQ(scan->GetCount(), 0);
    scan->Last(r);
    EXPECT_TRUE(r.IsEmpty());
}

TEST_F(IndexScanTest, GetCountBeforeFirstBuildsTheListAndFirstStillStartsAtTheBeginning) {
    FillThree();
    auto scan = Scan();
    EXPECT_EQ(scan->GetCount(), 3);
    XiDbRecord r;
    // Counting walked the index to its end, yet First must return the lowest Num, 10, which is id
    // 2.
    scan->First(r);
    EXPECT_EQ(Id(r), "2");
}

TEST_F(IndexScanTest, LastPreviousAndRecordAtMoveBothWays) {
    FillThree();
    auto scan = Scan();
    XiDbRecord r;
    EXPECT_FALSE(scan->CanScrollBack());
    // Unlike Last and GetCount, RecordAt does not build the list, so even position 0 gives nothing
    // on a new scan.
    scan->RecordAt(r, 0);
    EXPECT_TRUE(r.IsEmpty()); // no list yet
    scan->Last(r);
    EXPECT_EQ(Id(r), "1");
    scan->Previous(r);
    EXPECT_EQ(Id(r), "3");
    struct Step {
        const char* name;
        // Zero-based place in index order: 0 is id 2, 1 is id 3, 2 is id 1. The values 3 and -1
        // are passed on as they are and must yield no record.
        int32_t recordAt; // -1: none
        const char* then; // "next" or "previous"
        const char* got;
        const char* after;
    } steps[] = {
        {"first in order, then next", 0, "next", "2", "3"},
        {"last in order, then previous", 2, "previous", "1", "3"},
        {"first in order, then previous", 0, "previous", "2", "-"},
        {"last in order, then next", 2, "next", "1", "-"},
        {"outside", 3, "next", "-", "-"},
        {"below", -1, "next", "-", "-"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The steps share one scan, so RecordAt has to set the position whatever the step before
        // left behind, including a move past either end.
        scan->RecordAt(r, s.recordAt);
        EXPECT_EQ(Id(r), s.got);
        // With no record there is no position to move from, so the expected neighbour is not
        // compared.
        if (r.IsEmpty())
            continue;
        if (std::string(s.then) == "next")
            scan->Next(r);
        else
            scan->Previous(r);
        EXPECT_EQ(Id(r), s.after);
    }
}

TEST_F(IndexScanTest, LastOnOneRecordThenPreviousEnds) {
    Fill(*t, {{"9", "z", "1", nullptr}});
    auto scan = Scan();
    XiDbRecord r;
    scan->Last(r);
    EXPECT_EQ(Id(r), "9");
    scan->Previous(r);
    EXPECT_TRUE(r.IsEmpty());
}

TEST_F(IndexScanTest, AddAttributeKeepsItsOwnRowIndexOnceAndTheOrderFollowsTheIndex) {
    FillThree();
    auto scan = XiMake<XiDbKFSIndexScanPipeImp>(*t, 0, IndexOf(*t, "I"));
    scan->AddAttribute(At(1, 1)); // another row index: ignored
    scan->AddAttribute(At(0, 1));
    scan->AddAttribute(At(0, 1));
    XiDbRecord r;
    scan->First(r);
    ASSERT_TRUE(r.IsSet());
    EXPECT_EQ(ValueText(*r, 0, 1), "c");
    // "-" marks a column that was not requested, as distinct from "null" for a requested column in
    // a null record, checked below.
    EXPECT_EQ(ValueText(*r, 0, 0), "-");
    XiDbSortOrder order;
    scan->GetSortOrder(order);
    ASSERT_EQ(order->GetColumnCount(), 1);
    EXPECT_EQ(order->ColumnAt(0)->GetPosition()->GetRowIndex(), 0);
    // The order names column 2, Num, although just column 1 was requested: it comes from the
    // index, not from the attributes.
    EXPECT_EQ(order->ColumnAt(0)->GetPosition()->GetColumnIndex(), 2);
    scan->MakeNullRecord(r);
    EXPECT_EQ(ValueText(*r, 0, 1), "null");
}

TEST_F(IndexScanTest, DumpWritesTheScanLineIndentedByDepth) {
    struct Case {
        // Two spaces per level: depth 2 gives four. A negative depth is written like 0.
        int32_t depth;
        const char* line;
    } cases[] = {{0, "Scan[T,0,I]"}, {2, "    Scan[T,0,I]"}, {-1, "Scan[T,0,I]"}};
    for (const Case& c : cases) {
        querytest::LogLines().clear();
        Scan()->Dump(c.depth);
        EXPECT_EQ(querytest::LogLines(), (std::vector<std::string>{c.line})) << c.depth;
    }
}

TEST_F(IndexScanTest, TwoOpenDatabasesDoNotReadEachOthersFiles) {
    FillThree();
    // The second database repeats the table name T and the index name I, so nothing but the
    // database itself tells the two scans apart.
    auto other = Define("Name( Q ) Version( \"1\" )\n"
                        "Table { Name( T )\n"
                        "  Field { Name( Id ) DataType( LongInt ) }\n"
                        "  Field { Name( Name ) DataType( VarString ) Length( 20 ) }\n"
                        "  Field { Name( Num ) DataType( LongInt ) }\n"
                        "  Field { Name( Amount ) DataType( Double ) }\n"
                        "  Key { Part( Id ) }\n"
                        "  Index { Name( I ) Part( Num ) } }\n");
    ASSERT_TRUE(other->Create(XiString("q2"), XiString(), XiString(), XiString()));
    XiDbKFS2TableImp* t2 = Table(XiDbDatabase(other.Get()), "T");
    Fill(*t2, {{"8", "other", "1", nullptr}});
    auto scan = Scan();
    auto scan2 = XiMake<XiDbKFSIndexScanPipeImp>(*t2, 0, IndexOf(*t2, "I"));
    scan2->AddAttribute(At(0, 0));
    // Both scans exist before either is read, so a list or file shared by table and index name
    // would mix the results.
    EXPECT_EQ(Drain(*scan, {{0, 0}}), (std::vector<std::string>{"2", "3", "1"}));
    EXPECT_EQ(Drain(*scan2, {{0, 0}}), (std::vector<std::string>{"8"}));
}

} // namespace
