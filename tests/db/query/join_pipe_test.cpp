// The merge join and the nested-loops joins over index scans of real tables.

#include <algorithm>

#include "db/query/loops_join_pipe.h"
#include "db/query/merge_join_pipe.h"
#include "tests/db/query/query_test_support.h"

namespace {

using Texts = std::vector<std::string>;
using Records = std::vector<std::vector<const char*>>;

// Takes a copy, so the caller's list keeps the order in which the join produced it.
Texts Sorted(Texts texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// T (row 0) joined with U (row 1) on T.Num = U.Ref; results as "Name,Tag".
class JoinTest : public querytest::QueryTest {
protected:
    // The same cases run through both joins, so their results can be held against one list of
    // expected pairs.
    enum Method { kMerge, kLoops };

    // T records (Name, Num) and U records (Ref, Tag), fresh tables.
    void Load(const Records& left, const Records& right) {
        ASSERT_TRUE(t->DeleteAll());
        ASSERT_TRUE(u->DeleteAll());
        // One counter numbers both tables, so U's ids carry on where T's stop: two T records and
        // one U record get 1, 2 and 3.
        int32_t id = 1;
        for (const auto& r : left) {
            std::string key = std::to_string(id++);
            ASSERT_TRUE(Insert(*t, *Row(*t, {key.c_str(), r[0], r[1], nullptr})));
        }
        for (const auto& r : right) {
            std::string key = std::to_string(id++);
            ASSERT_TRUE(Insert(*u, *Row(*u, {key.c_str(), r[0], r[1]})));
        }
    }
    // The keys are column 2 of row 0 (Num) and column 1 of row 1 (Ref). The merge join needs both
    // inputs sorted on them; nested loops accept any order, which a later test uses.
    XiDbPipe Join(Method method, const XiDbPipe& left, const XiDbPipe& right, bool outer) {
        if (method == kMerge)
            return XiDbPipe(new XiDbMergeJoinPipeImp(left, right, Order({{0, 2}}), Order({{1, 1}}), outer));
        return XiDbPipe(new XiDbLoopsJoinPipeImp(left, right, Order({{0, 2}}), Order({{1, 1}}), outer));
    }
    Texts Run(Method method, bool outer) {
        XiDbPipe join = Join(method, ScanOf(*t, 0, "I"), ScanOf(*u, 1, "ByRef"), outer);
        join->AddAttribute(At(0, 1));
        join->AddAttribute(At(1, 2));
        return Drain(*join, {{0, 1}, {1, 2}});
    }
};

// What the inner side of an unmatched outer record reads as.
const char* const kMissing = "null";

struct JoinCase {
    const char* name;
    Records left, right;
    bool outer;
    Texts pairs; // compared in order unless sorted is set
    // Set where the order among equal keys is left open. Only the join's output gets sorted, so
    // pairs must be written in sorted order.
    bool sorted;
};

// Three cases deserve care. Null keys match each other here, unlike in an SQL equality. An outer
// join keeps unmatched left records only: in the last case U's "w" and "z" never appear. In that
// case too, Num 3 occurs twice on both sides, so the merge join must return to the start of the
// right-hand run for "c" after finishing "b", giving four pairs.
const JoinCase kCases[] = {
    {"repeated left keys",
     {{"a", "1"}, {"b", "2"}, {"c", "2"}, {"d", "3"}},
     {{"2", "x"}, {"3", "y"}},
     false,
     {"b,x", "c,x", "d,y"},
     true},
    {"repeated right keys", {{"a", "2"}}, {{"2", "x"}, {"2", "y"}}, false, {"a,x", "a,y"}, true},
    {"both sides repeat",
     {{"a", "2"}, {"b", "2"}},
     {{"2", "x"}, {"2", "y"}},
     false,
     {"a,x", "a,y", "b,x", "b,y"},
     true},
    {"outer, first left unmatched", {{"a", "1"}, {"b", "2"}}, {{"2", "x"}}, true, {"a,null", "b,x"}, false},
    {"outer, empty right", {{"a", "1"}, {"b", "2"}}, {}, true, {"a,null", "b,null"}, false},
    {"inner, empty right", {{"a", "1"}}, {}, false, {}, false},
    {"null keys join",
     {{"a", nullptr}, {"b", "1"}},
     {{nullptr, "x"}, {"1", "y"}},
     false,
     {"a,x", "b,y"},
     false},
    {"runs between gaps",
     {{"a", "1"}, {"b", "3"}, {"c", "3"}, {"d", "5"}},
     {{"2", "w"}, {"3", "x"}, {"3", "y"}, {"4", "z"}, {"5", "v"}},
     true,
     {"a,null", "b,x", "b,y", "c,x", "c,y", "d,v"},
     true},
};

TEST_F(JoinTest, MergeAndNestedLoopsJoinGiveEveryPair) {
    for (Method method : {kMerge, kLoops}) {
        for (const JoinCase& c : kCases) {
            SCOPED_TRACE(std::string(method == kMerge ? "merge: " : "loops: ") + c.name);
            // Both tables are refilled for each combination, so no case depends on what the one
            // before it left.
            Load(c.left, c.right);
            Texts got = Run(method, c.outer);
            EXPECT_EQ(c.sorted ? Sorted(got) : got, c.pairs);
        }
    }
}

TEST_F(JoinTest, AnEmptyOuterSideEndsWithoutReadingTheOther) {
    Load({}, {{"1", "x"}});
    for (Method method : {kMerge, kLoops}) {
        // The test keeps its own handle to the counting pipe so that it can read the counter after
        // the join has run. A new pipe for each method starts again from 0.
        auto right = XiMake<querytest::CountingPipe>(ScanOf(*u, 1, "ByRef"));
        XiDbPipe join = Join(method, ScanOf(*t, 0, "I"), XiDbPipe(right.Get()), true);
        XiDbRecord r;
        join->First(r);
        EXPECT_TRUE(r.IsEmpty());
        join->Next(r);
        EXPECT_TRUE(r.IsEmpty());
        // Not one First reached the right side: with no outer record there is nothing to match,
        // even in an outer join.
        EXPECT_EQ(right->firsts, 0) << method;
    }
}

TEST_F(JoinTest, NestedLoopsRestartTheInnerInputForEveryOuterRecord) {
    // Read by Primary, the inner keys come as 3, 1 and the outer ones as 3, 1, 3, so neither input
    // is sorted on the join key.
    Load({{"a", "3"}, {"b", "1"}, {"c", "3"}}, {{"3", "x"}, {"1", "y"}});
    auto inner = XiMake<querytest::CountingPipe>(ScanOf(*u, 1, "Primary")); // not ordered on the key
    XiDbPipe join = Join(kLoops, ScanOf(*t, 0, "Primary"), XiDbPipe(inner.Get()), false);
    join->AddAttribute(At(0, 1));
    join->AddAttribute(At(1, 2));
    EXPECT_EQ(Drain(*join, {{0, 1}, {1, 2}}), (Texts{"a,x", "b,y", "c,x"}));
    // One restart for each of the three outer records, including "c", whose key 3 was already
    // looked up for "a".
    EXPECT_EQ(inner->firsts, 3);
    EXPECT_EQ(join->GetCount(), -1);
}

TEST_F(JoinTest, NullRecordsOrdersAndDumps) {
    Load({{"a", "1"}}, {{"1", "x"}});
    struct Case {
        Method method;
        bool outer;
        Texts lines;
    } cases[] = {
        {kMerge, false, {"MergeJoin[ (0,2)=(1,1) ]", "  Scan[T,0,I]", "  Scan[U,1,ByRef]"}},
        {kMerge, true, {"MergeJoin[OUTER (0,2)=(1,1) ]", "  Scan[T,0,I]", "  Scan[U,1,ByRef]"}},
        {kLoops, false, {"LoopsJoin[ (0,2)=(1,1) ]", "  Scan[T,0,I]", "  Scan[U,1,ByRef]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        XiDbPipe join = Join(c.method, ScanOf(*t, 0, "I"), ScanOf(*u, 1, "ByRef"), c.outer);
        // Cleared after the join is built, so the comparison sees the lines of Dump alone: the
        // join first, then its inputs one level deeper.
        querytest::LogLines().clear();
        join->Dump(0);
        EXPECT_EQ(querytest::LogLines(), c.lines);
        XiDbRecord null;
        join->MakeNullRecord(null);
        EXPECT_EQ(ValueText(*null, 0, 1), kMissing);
        EXPECT_EQ(ValueText(*null, 1, 2), kMissing);
        XiDbSortOrder order;
        join->GetSortOrder(order);
        // ASSERT, because ColumnAt(0) below needs a first column to exist.
        ASSERT_GE(order->GetColumnCount(), 1);
        EXPECT_EQ(order->ColumnAt(0)->GetPosition()->GetColumnIndex(), 2);
        // The merge join reports two order columns, nested loops just one.
        EXPECT_EQ(order->GetColumnCount(), c.method == kMerge ? 2 : 1);
    }
}

// U (row 0) looks up T (row 1) by index I on U.Ref = T.Num; results "Tag,Name".
class IndexJoinTest : public JoinTest {
protected:
    // The table that is not the inner one becomes the outer input, read in primary order as row 0;
    // the inner table is row 1. leftKeys therefore name columns of row 0 and rightKeys columns of
    // row 1, paired by position.
    XiHandle<XiDbKFSLoopsIndexJoinPipeImp> IndexJoin(XiDbKFS2TableImp& inner, const char* index,
                                                     const XiDbSortOrder& leftKeys,
                                                     const XiDbSortOrder& rightKeys, bool outer) {
        XiDbPipe outerInput = &inner == t ? ScanOf(*u, 0, "Primary") : ScanOf(*t, 0, "Primary");
        return XiMake<XiDbKFSLoopsIndexJoinPipeImp>(outerInput, inner, 1, IndexOf(inner, index), leftKeys,
                                                    rightKeys, outer);
    }
};

TEST_F(IndexJoinTest, MatchesComeOutLastCollectedFirstAndUnmatchedOuterRecordsOnceInAnOuterJoin) {
    Load({{"a", "2"}, {"b", "7"}, {"c", "2"}, {"d", "2"}}, {{"2", "x"}, {"5", "y"}});
    // The index's own order of the Num 2 records; the join yields it backwards.
    Texts indexOrder;
    XiDbPipe scan = ScanOf(*t, 1, "I");
    scan->AddAttribute(At(1, 1));
    scan->AddAttribute(At(1, 2));
    // Rows read "Name,Num". Those ending in ",2" are kept and turned into the join's form: "a,2"
    // becomes "x,a". The order among equal Num values is taken from the index itself and not
    // assumed.
    for (const std::string& row : Drain(*scan, {{1, 1}, {1, 2}}))
        if (row.substr(row.size() - 2) == ",2")
            indexOrder.push_back("x," + row.substr(0, row.size() - 2));
    // Records a, c and d have Num 2. Without this check an empty list could agree with an empty
    // join.
    ASSERT_EQ(indexOrder.size(), 3u);
    Texts expected(indexOrder.rbegin(), indexOrder.rend());

    auto inner = IndexJoin(*t, "I", Order({{0, 1}}), Order({{1, 2}}), false);
    inner->AddAttribute(At(1, 1));
    inner->AddAttribute(At(0, 2));
    EXPECT_EQ(Drain(*inner, {{0, 2}, {1, 1}}), expected);

    auto outer = IndexJoin(*t, "I", Order({{0, 1}}), Order({{1, 2}}), true);
    outer->AddAttribute(At(1, 1));
    outer->AddAttribute(At(0, 2));
    // U's "y" has Ref 5, which no T record carries. It follows the matches of "x" because U is
    // read in primary order.
    expected.push_back(std::string("y,") + kMissing);
    EXPECT_EQ(Drain(*outer, {{0, 2}, {1, 1}}), expected);
}

TEST_F(IndexJoinTest, EveryJoinPairIsCheckedNotOnlyTheIndexParts) {
    // T.Num = U.Ref through ByRef, and T.Name = U.Tag checked on each match.
    Load({{"x", "2"}, {"q", "2"}}, {{"2", "x"}, {"2", "y"}, {"3", "x"}});
    // ByRef covers just the first pair. For "x" it finds the U records tagged "x" and "y", and the
    // second pair keeps the former. For "q" it finds the same two and both fail, so "q" counts as
    // unmatched and comes out once with null.
    auto join = XiMake<XiDbKFSLoopsIndexJoinPipeImp>(ScanOf(*t, 0, "Primary"), *u, 1, IndexOf(*u, "ByRef"),
                                                     Order({{0, 2}, {0, 1}}), Order({{1, 1}, {1, 2}}), true);
    join->AddAttribute(At(0, 1));
    // Tag is not requested although it is read below: as a join key it is available anyway.
    join->AddAttribute(At(1, 0));
    EXPECT_EQ(Drain(*join, {{0, 1}, {1, 2}}), (Texts{"x,x", std::string("q,") + kMissing}));
}

TEST_F(IndexJoinTest, AnIndexPartWithoutAJoinPairFindsNothing) {
    Load({{"a", "2"}}, {{"2", "x"}});
    for (bool outer : {false, true}) {
        SCOPED_TRACE(outer ? "outer" : "inner");
        // RefTag has the parts Ref and Tag, but only Ref has a join pair. The lookup then finds
        // nothing, even though Ref 2 matches, and the outer join treats "a" as unmatched.
        auto join = XiMake<XiDbKFSLoopsIndexJoinPipeImp>(
            ScanOf(*t, 0, "Primary"), *u, 1, IndexOf(*u, "RefTag"), Order({{0, 2}}), Order({{1, 1}}), outer);
        join->AddAttribute(At(0, 1));
        join->AddAttribute(At(1, 2));
        EXPECT_EQ(Drain(*join, {{0, 1}, {1, 2}}), outer ? Texts{std::string("a,") + kMissing} : Texts{});
    }
}

TEST_F(IndexJoinTest, AttributesOrderNullRecordAndDump) {
    Load({{"a", "2"}}, {{"2", "x"}});
    auto join = IndexJoin(*t, "I", Order({{0, 1}}), Order({{1, 2}}), false);
    join->AddAttribute(At(1, 1));
    // Requesting the same column twice must do no harm.
    join->AddAttribute(At(1, 1));
    XiDbRecord r;
    join->First(r);
    ASSERT_TRUE(r.IsSet());
    EXPECT_EQ(ValueText(*r, 1, 1), "a");
    EXPECT_EQ(ValueText(*r, 0, 2), "-"); // the outer input was not asked for it
    join->Next(r);
    EXPECT_TRUE(r.IsEmpty());
    join->MakeNullRecord(r);
    EXPECT_EQ(ValueText(*r, 1, 1), kMissing);
    XiDbSortOrder order;
    join->GetSortOrder(order);
    ASSERT_EQ(order->GetColumnCount(), 2); // U's primary order, then T's index I
    EXPECT_EQ(order->ColumnAt(1)->GetPosition()->GetRowIndex(), 1);
    EXPECT_EQ(order->ColumnAt(1)->GetPosition()->GetColumnIndex(), 2);
    // Depth 1 indents the join by two spaces and its outer input by four. The inner side is no
    // pipe of its own, so it appears inside the join's line as table, row and index.
    join->Dump(1);
    EXPECT_EQ(querytest::LogLines(),
              (Texts{"  LoopsIndexJoin[ (0,1)=(1,2)  RIGHT:T,1,I]", "    Scan[U,0,Primary]"}));
}

} // namespace
