#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_context.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "core/values/value.h"
#include "db/fileeng/kfs2_range.h"
#include "db/query/range/kfs2_table_range.h"
#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/record_file.h"
#include "db/views/aggregate.h"
#include "db/views/view.h"
#include "script/model/variable_context.h"
#include "tests/db/query/query_test_support.h"

namespace {

using querytest::QueryTest;

// T (row 0): Id, Name, Num, Amount; key Id; indexes I (Num), N (Name).
class RangeTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        XiDbRegisterKFS2TableRange();
        rows = XiMake<XiDbRowGroupImp>(*t);
    }
    void TearDown() override {
        XiDbSetKFS2RangeMaker(nullptr);
        rows.Reset();
        QueryTest::TearDown();
    }
    void FillT(int32_t n) {
        std::vector<std::vector<const char*>> records;
        static const char* const ids[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        for (int32_t i = 0; i < n; ++i)
            records.push_back({ids[i], ids[i], ids[i], "1.0"});
        Fill(*t, records);
    }
    // A range over T in the order of the columns (ascending unless marked),
    // of the records that pass the filter (all without one).
    XiHandle<XiDbKFS2TableRangeImp> RangeOver(std::vector<std::pair<int32_t, bool>> order = {{0, false}},
                                              const XiExpr& filter = XiExpr()) {
        auto arguments = XiMake<XiDbRangeArgumentsImp>(filter, rows);
        if (!order.empty()) {
            arguments->sortOrder = XiMake<XiDbSortOrderImp>();
            for (auto [column, descending] : order)
                (void)arguments->sortOrder->AddOrderColumn(
                    XiMake<XiDbOrderColumnImp>(At(0, column), descending));
        }
        XiDbRange range;
        t->CreateRange(range, arguments);
        EXPECT_TRUE(range.IsSet() && range->IsKindOf(XiDbKFS2TableRangeImp::StaticTypeId()));
        return XiHandle<XiDbKFS2TableRangeImp>::Cast(range);
    }
    int32_t CurrentId() const { return rows->GetColumn(*At(0, 0))->GetValue().AsLongInt(); }
    // A key row whose column 0 holds the id.
    XiDbRow Key(int32_t id) const {
        XiDbRow key(new XiDbRowImp(*t));
        XiValue(key->ColumnAt(0)->GetValue()).AssignValue(XiValue(XiMake<XiValueImp>(id)));
        return key;
    }

    XiDbRowGroup rows;
};

TEST_F(RangeTest, MovesServeTheKeptRecords) {
    FillT(5);
    auto range = RangeOver();
    EXPECT_EQ(range->GetPosition(), -1);
    struct Step {
        const char* name;
        std::function<bool()> move;
        bool result;
        int32_t position, id;
    } steps[] = {
        {"a fresh range's MoveNext starts the pipe", [&] { return range->MoveNext(*rows); }, true, 0, 1},
        {"next", [&] { return range->MoveNext(*rows); }, true, 1, 2},
        {"previous from the list", [&] { return range->MovePrevious(*rows); }, true, 0, 1},
        {"previous at the first: false", [&] { return range->MovePrevious(*rows); }, false, 0, 1},
        {"MoveTo(-1): false", [&] { return range->MoveTo(-1, *rows); }, false, 0, 1},
        {"MoveTo(7) past the end: false", [&] { return range->MoveTo(7, *rows); }, false, 0, 1},
        {"MoveTo(3) from the list", [&] { return range->MoveTo(3, *rows); }, true, 3, 4},
        {"last", [&] { return range->MoveLast(*rows); }, true, 4, 5},
        {"next after the last: false", [&] { return range->MoveNext(*rows); }, false, 4, 5},
        {"first", [&] { return range->MoveFirst(*rows); }, true, 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.move(), s.result);
        EXPECT_EQ(range->GetPosition(), s.position);
        EXPECT_EQ(CurrentId(), s.id);
    }
    EXPECT_EQ(range->GetRecordCount(false), 5);
    EXPECT_EQ(range->FetchedCount(), 5);

    auto fresh = RangeOver();
    EXPECT_TRUE(fresh->MoveTo(2, *rows));
    EXPECT_EQ(CurrentId(), 3);
    EXPECT_EQ(fresh->FetchedCount(), 3);
    auto last = RangeOver();
    EXPECT_TRUE(last->MoveLast(*rows));
    EXPECT_EQ(last->GetPosition(), 4);
    EXPECT_EQ(last->GetRecordCount(false), 5);
}

TEST_F(RangeTest, AnEmptyTableHasNoRecords) {
    auto range = RangeOver();
    EXPECT_FALSE(range->MoveFirst(*rows));
    EXPECT_EQ(range->GetRecordCount(false), 0);
    EXPECT_FALSE(range->MoveLast(*rows));
    EXPECT_EQ(range->GetPosition(), -1);
    EXPECT_FALSE(range->Seek(*Key(1), *rows));
    EXPECT_FALSE(range->FindRecord(*Key(1), *rows));
}

TEST_F(RangeTest, SeeksSearchAlongTheOrder) {
    Fill(*t, {{"2", "b", "1", "1.0"}, {"4", "d", "1", "1.0"}, {"6", "f", "1", "1.0"}});
    struct Case {
        const char* name;
        int32_t key;
        bool nearest;
        bool found;
        int32_t id;
    } cases[] = {
        {"exact hit", 4, false, true, 4},
        {"exact miss", 5, false, false, -1},
        {"nearest between: the next", 3, true, true, 4},
        {"nearest below all: the first", 1, true, true, 2},
        {"nearest above all: the last", 9, true, true, 6},
        {"nearest on a hit", 6, true, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto range = RangeOver();
        const bool found =
            c.nearest ? range->Seek(*Key(c.key), *rows) : range->FindRecord(*Key(c.key), *rows);
        EXPECT_EQ(found, c.found);
        if (c.found) {
            EXPECT_EQ(CurrentId(), c.id);
        }
    }
}

// A list looks up the rows it shows: a key among the records fetched so far
// is found without fetching the records up to the middle of the table.
TEST_F(RangeTest, AKeyAmongTheFetchedRecordsIsSoughtAmongThem) {
    std::vector<std::vector<const char*>> records;
    static const char* const ids[] = {"2", "4", "6", "8", "10", "12", "14", "16", "18"};
    for (const char* id : ids)
        records.push_back({id, id, "1", "1.0"});
    Fill(*t, records);
    struct Case {
        const char* name;
        int32_t key;
        bool nearest;
        bool found;
        int32_t id;      // when found
        int32_t fetched; // the records the range holds afterwards; 0: more than 3
    } cases[] = {
        {"exact among them", 4, false, true, 4, 3},  {"nearest among them", 5, true, true, 6, 3},
        {"miss among them", 3, false, false, -1, 3}, {"the first of them", 2, false, true, 2, 3},
        {"exact past them", 14, false, true, 14, 0}, {"nearest past them", 15, true, true, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto range = RangeOver();
        ASSERT_TRUE(range->MoveFirst(*rows));
        ASSERT_TRUE(range->MoveNext(*rows));
        ASSERT_TRUE(range->MoveNext(*rows));
        ASSERT_EQ(range->FetchedCount(), 3);
        const bool found =
            c.nearest ? range->Seek(*Key(c.key), *rows) : range->FindRecord(*Key(c.key), *rows);
        EXPECT_EQ(found, c.found);
        if (c.found) {
            EXPECT_EQ(CurrentId(), c.id);
            EXPECT_EQ(range->GetPosition(), c.id / 2 - 1);
        }
        if (c.fetched > 0) {
            EXPECT_EQ(range->FetchedCount(), c.fetched);
        } else {
            EXPECT_GT(range->FetchedCount(), 3);
        }
    }
}

// Behind a filter the range does not know its count: a search reads the
// records only as far as the key's place (about twice as far at most), and
// answers as a search over the whole list would.
TEST_F(RangeTest, SeeksBehindAFilterReadNoFurtherThanTheKeysPlace) {
    std::vector<std::vector<const char*>> records;
    static const char* const ids[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    for (const char* id : ids)
        records.push_back({id, id, "1", id});
    Fill(*t, records);
    // Amount (no index) other than 4: ids 1-3 and 5-12, at positions 0-10.
    const XiExpr amount(new XiExprVariableImp(rows->GetColumn(*At(0, 3))->GetVariable(), 0));
    const XiExpr four(new XiExprValueImp(XiValue(XiMake<XiValueImp>(4))));
    const XiExpr filter(new XiExprBinaryImp(23, amount, four));
    struct Case {
        const char* name;
        int32_t key;
        bool nearest;
        bool found;
        int32_t id;         // when found
        int32_t maxFetched; // the most records the search may have read
    } cases[] = {
        {"exact, early", 2, false, true, 2, 3},
        {"exact, late", 11, false, true, 11, 11},
        {"filtered out", 4, false, false, -1, 4},
        {"nearest to a filtered-out key: the next", 4, true, true, 5, 4},
        {"below all", 0, false, false, -1, 1},
        {"nearest below all: the first", 0, true, true, 1, 1},
        {"above all", 20, false, false, -1, 11},
        {"nearest above all: the last", 20, true, true, 12, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto arguments = XiMake<XiDbRangeArgumentsImp>(filter, rows);
        arguments->sortOrder = XiMake<XiDbSortOrderImp>();
        (void)arguments->sortOrder->AddOrderColumn(XiMake<XiDbOrderColumnImp>(At(0, 0), false));
        XiDbRange made;
        t->CreateRange(made, arguments);
        auto range = XiHandle<XiDbKFS2TableRangeImp>::Cast(made);
        ASSERT_TRUE(range.IsSet() && range->IsKindOf(XiDbKFS2TableRangeImp::StaticTypeId()));
        const bool found =
            c.nearest ? range->Seek(*Key(c.key), *rows) : range->FindRecord(*Key(c.key), *rows);
        EXPECT_EQ(found, c.found);
        EXPECT_LE(range->FetchedCount(), c.maxFetched);
        if (c.found) {
            EXPECT_EQ(CurrentId(), c.id);
            EXPECT_EQ(range->GetPosition(), c.id < 4 ? c.id - 1 : c.id - 2);
        }
        EXPECT_EQ(range->GetRecordCount(false), 11);
    }
}

// Behind a filter the search bounds the key's place by probes at 0, 1, 3,
// 7, ...: where the last record lies on a probe (1, 2, 4 or 8 records) every
// record is below a key above them all and nothing is left to halve. A
// nearest seek then ends on the last record, as it does for other counts.
TEST_F(RangeTest, ANearestSeekAboveEveryRecordBehindAFilterEndsOnTheLast) {
    std::vector<std::vector<const char*>> records;
    static const char* const ids[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (const char* id : ids)
        records.push_back({id, id, "1", id});
    Fill(*t, records);
    const XiExpr amount(new XiExprVariableImp(rows->GetColumn(*At(0, 3))->GetVariable(), 0));
    for (int32_t passing : {1, 2, 3, 4, 5, 8, 9}) {
        SCOPED_TRACE(passing);
        // Amount < passing + 1: ids 1 to passing.
        const XiExpr bound(new XiExprValueImp(XiValue(XiMake<XiValueImp>(passing + 1))));
        auto range = RangeOver({{0, false}}, XiExpr(new XiExprBinaryImp(20, amount, bound)));
        EXPECT_FALSE(range->FindRecord(*Key(20), *rows));
        auto fresh = RangeOver({{0, false}}, XiExpr(new XiExprBinaryImp(20, amount, bound)));
        ASSERT_TRUE(fresh->Seek(*Key(20), *rows));
        EXPECT_EQ(CurrentId(), passing);
        EXPECT_EQ(fresh->GetPosition(), passing - 1);
    }
}

// Behind a filter, a count, a move or a search that fetches ahead takes the
// records without decoding them whole; every row delivered afterwards, and
// the row group after a count, are what a range read one step at a time
// gives.
TEST_F(RangeTest, FetchingAheadBehindAFilterDeliversTheRowsOfAStepwiseWalk) {
    std::vector<std::vector<const char*>> records;
    static const char* const names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    static const char* const ids[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    static const char* const amounts[] = {"1", "4", "2", "4", "3", "5", "4", "6", "7", "4"};
    for (int i = 0; i < 10; ++i)
        records.push_back({ids[i], names[i], ids[i], amounts[i]});
    Fill(*t, records);
    // Amount other than 4 passes: ids 1, 3, 5, 6, 8, 9; the last tested (10) fails.
    const XiExpr amount(new XiExprVariableImp(rows->GetColumn(*At(0, 3))->GetVariable(), 0));
    const XiExpr four(new XiExprValueImp(XiValue(XiMake<XiValueImp>(4))));
    const XiExpr filter(new XiExprBinaryImp(23, amount, four));
    const auto filtered = [&] { return RangeOver({{0, false}}, filter); };
    const auto rowText = [&] {
        std::string text;
        for (int32_t c = 0; c < 4; ++c)
            text += (c ? "," : "") + Text(*rows->AccessRowAt(0)->GetRow(), c);
        return text;
    };
    // A range read one step at a time: its rows, then the row group at its end.
    std::vector<std::string> stepwise;
    auto walked = filtered();
    for (bool more = walked->MoveFirst(*rows); more; more = walked->MoveNext(*rows))
        stepwise.push_back(rowText());
    ASSERT_EQ(stepwise.size(), 6u);
    const std::string atEnd = rowText();
    EXPECT_EQ(atEnd, "10,j,10,4");

    struct Case {
        const char* name;
        std::function<bool(XiDbKFS2TableRangeImp&)> ahead;
        int32_t position; // where the move leaves the range; -1 none
    } cases[] = {
        {"count", [&](XiDbKFS2TableRangeImp& r) { return r.GetRecordCount(false) == 6; }, -1},
        {"move to the fourth", [&](XiDbKFS2TableRangeImp& r) { return r.MoveTo(3, *rows); }, 3},
        {"last", [&](XiDbKFS2TableRangeImp& r) { return r.MoveLast(*rows); }, 5},
        {"seek behind the rows", [&](XiDbKFS2TableRangeImp& r) { return r.Seek(*Key(20), *rows); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto range = filtered();
        ASSERT_TRUE(c.ahead(*range));
        if (c.position < 0) {
            EXPECT_EQ(rowText(), atEnd) << "a count leaves the last record tested";
        } else {
            EXPECT_EQ(range->GetPosition(), c.position);
            EXPECT_EQ(rowText(), stepwise[static_cast<size_t>(c.position)]);
        }
        std::vector<std::string> delivered;
        for (bool more = range->MoveFirst(*rows); more; more = range->MoveNext(*rows))
            delivered.push_back(rowText());
        EXPECT_EQ(delivered, stepwise);
        for (int32_t back = 5; range->MoveTo(back, *rows) && back >= 0; --back)
            EXPECT_EQ(rowText(), stepwise[static_cast<size_t>(back)]);
    }
}

// A view steps on as RecordsIterate drives it: it finds the record it
// stands on again by its key, then moves to the next. Over a unique order
// (a view completes its order with the key) that walks every record once.
TEST_F(RangeTest, FindingTheCurrentRecordAgainAndMovingOnWalksTheOrder) {
    Fill(*t, {{"1", "a", "5", "1.0"},
              {"2", "b", "3", "1.0"},
              {"3", "c", "5", "1.0"},
              {"4", "d", "1", "1.0"},
              {"5", "e", "3", "1.0"},
              {"6", "f", "5", "1.0"}});
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, bool>> order;
        std::string walked; // the ids walked, then "|" and whether each was found again
    } cases[] = {
        {"the key", {{0, false}}, "1 2 3 4 5 6|111111"},
        {"the key, descending", {{0, true}}, "6 5 4 3 2 1|111111"},
        {"Num then the key", {{2, false}, {0, false}}, "4 2 5 1 3 6|111111"},
        {"Name, descending", {{1, true}}, "6 5 4 3 2 1|111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto range = RangeOver(c.order);
        std::string ids, found;
        for (bool more = range->MoveFirst(*rows); more && ids.size() < 40;) {
            ids += std::to_string(CurrentId()) + " ";
            XiDbRow key(new XiDbRowImp(*rows->GetFirstRow()));
            key->CopyValuesFrom(*rows->GetFirstRow());
            found += range->FindRecord(*key, *rows) ? "1" : "0";
            more = range->MoveNext(*rows);
        }
        if (!ids.empty())
            ids.pop_back();
        EXPECT_EQ(ids + "|" + found, c.walked);
    }
}

// Over an order with equal keys the search for the current record could
// land on an earlier equal one, and the walk would never end: the record
// the range stands on is the one found.
TEST_F(RangeTest, FindingTheCurrentRecordAgainWalksEqualKeysOnce) {
    Fill(*t, {{"1", "a", "5", "1.0"},
              {"2", "b", "3", "1.0"},
              {"3", "c", "5", "1.0"},
              {"4", "d", "1", "1.0"},
              {"5", "e", "3", "1.0"},
              {"6", "f", "5", "1.0"}});
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "Num descending" : "Num ascending");
        auto range = RangeOver({{2, descending}});
        std::vector<int32_t> nums, ids;
        for (bool more = range->MoveFirst(*rows); more && ids.size() < 20;) {
            ids.push_back(CurrentId());
            nums.push_back(rows->GetColumn(*At(0, 2))->GetValue().AsLongInt());
            XiDbRow key(new XiDbRowImp(*rows->GetFirstRow()));
            key->CopyValuesFrom(*rows->GetFirstRow());
            const int32_t at = range->GetPosition();
            EXPECT_TRUE(range->FindRecord(*key, *rows));
            EXPECT_EQ(range->GetPosition(), at) << "found where it stands";
            more = range->MoveNext(*rows);
        }
        EXPECT_EQ(nums, descending ? (std::vector<int32_t>{5, 5, 5, 3, 3, 1})
                                   : (std::vector<int32_t>{1, 3, 3, 5, 5, 5}));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    }
}

// A view over the table steps with its own group as the key, as a list and
// RecordsIterate with a progress window do; a record deleted under the
// current one sends the step to the record after it along the walk's
// direction, or ends the walk when there is none. The cases run in turn on
// one table.
TEST_F(RangeTest, AViewSteppingWithItsOwnGroupAsKeyWalksEveryRecord) {
    FillT(6);
    struct Case {
        const char* name;
        bool backward;
        const char* deleteAt; // id deleted when the walk stands on it
        const char* walked;
    } cases[] = {
        {"every record", false, "", "1 2 3 4 5 6"},
        {"the current record deleted", false, "3", "1 2 3 4 5 6"},
        {"after the deletion", false, "", "1 2 4 5 6"},
        {"the last record deleted", false, "6", "1 2 4 5 6"},
        {"backward", true, "", "5 4 2 1"},
        {"backward, the current record deleted", true, "4", "5 4 2 1"},
        {"backward, the first record deleted", true, "1", "5 2 1"},
        {"what is left", false, "", "2 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbView view = XiMake<XiDbViewImp>(*t);
        XiDbRowGroup group;
        std::string ids;
        for (bool more = c.backward ? view->Last(group) : view->First(group); more && ids.size() < 40;
             more = c.backward ? view->Prev(group, group) : view->Next(group, group)) {
            const std::string id = group->GetColumn(*At(0, 0))->GetValue().AsString().c_str();
            ids += (ids.empty() ? "" : " ") + id;
            if (id == c.deleteAt) {
                (void)db->BeginTransaction(false);
                const bool deleted =
                    t->DeleteRecord(*Row(*t, {c.deleteAt, c.deleteAt, c.deleteAt, "1.0"}), XiHandleBase());
                (void)db->EndTransaction(true);
                ASSERT_TRUE(deleted);
            }
        }
        EXPECT_EQ(ids, c.walked);
    }
}

// Two walks over one view, each stepping with its own group as key, two
// steps of one against one of the other: each goes on from its own record,
// not from the one where the other's step left the range.
TEST_F(RangeTest, TwoWalksOverOneViewEachGoOnFromTheirOwnRecord) {
    FillT(6);
    XiDbView view = XiMake<XiDbViewImp>(*t);
    auto id = [&](const XiDbRowGroup& group) {
        return std::string(group->GetColumn(*At(0, 0))->GetValue().AsString().c_str());
    };
    XiDbRowGroup fast, slow;
    bool moreFast = view->First(fast), moreSlow = view->First(slow);
    ASSERT_TRUE(view->IsScrollable());
    ASSERT_FALSE(fast.SameObject(slow));
    std::string walked;
    while ((moreFast || moreSlow) && walked.size() < 80) {
        for (int32_t i = 0; i < 2 && moreFast; ++i) {
            walked += "f" + id(fast) + " ";
            moreFast = view->Next(fast, fast);
        }
        if (moreSlow) {
            walked += "s" + id(slow) + " ";
            moreSlow = view->Next(slow, slow);
        }
    }
    EXPECT_EQ(walked, "f1 f2 s1 f3 f4 s2 f5 f6 s3 s4 s5 s6 ");
}

// Walks over two databases' tables, stepped in turn, each with a step of
// the other's in between (a read, or a record written): every step reads
// its own table's records, in order, whichever set the other left selected.
TEST_F(RangeTest, WalksOverTwoDatabasesSteppedInTurnReadTheirOwnRecords) {
    FillT(4);
    auto other = Define("Name( P ) Version( \"1\" )\n"
                        "Table { Name( T )\n"
                        "  Field { Name( Id ) DataType( LongInt ) }\n"
                        "  Field { Name( Name ) DataType( VarString ) Length( 20 ) }\n"
                        "  Field { Name( Num ) DataType( LongInt ) }\n"
                        "  Field { Name( Amount ) DataType( Double ) }\n"
                        "  Key { Part( Id ) } }\n");
    ASSERT_TRUE(other.IsSet() && other->Create(XiString("p"), XiString(), XiString(), XiString()));
    XiDbKFS2TableImp* p = Table(XiDbDatabase(other.Get()), "T");
    ASSERT_NE(p, nullptr);
    Fill(*p, {{"11", "eleven", "11", "2.5"}, {"12", "twelve", "12", "2.5"}, {"13", "thirteen", "13", "2.5"}});
    struct Case {
        const char* name;
        bool writeBetween; // the other database gets a record between the steps
        const char* walked;
    } cases[] = {
        {"reads in between", false, "1:1 11:eleven 2:2 12:twelve 3:3 13:thirteen 4:4 -"},
        {"writes in between", true, "1:1 11:eleven 2:2 12:twelve 3:3 13:thirteen 4:4 -"},
    };
    int32_t written = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiDbKFS2TableRangeImp> mine = RangeOver();
        auto arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(), XiMake<XiDbRowGroupImp>(*p));
        arguments->sortOrder = XiMake<XiDbSortOrderImp>();
        (void)arguments->sortOrder->AddOrderColumn(XiMake<XiDbOrderColumnImp>(At(0, 0), false));
        XiDbRange range;
        p->CreateRange(range, arguments);
        ASSERT_TRUE(mine.IsSet() && range.IsSet());
        const XiDbRowGroup theirs = XiMake<XiDbRowGroupImp>(*p);
        auto text = [](const XiDbRowGroupImp& out) {
            return std::string(out.GetColumn(*At(0, 0))->GetValue().AsString().c_str()) + ":" +
                   out.GetColumn(*At(0, 1))->GetValue().AsString().c_str();
        };
        std::string walked;
        for (int32_t i = 0; i < 4; ++i) {
            walked += (mine->MoveNext(*rows) ? text(*rows) : "-") + " ";
            if (c.writeBetween) {
                const std::string id = std::to_string(written++);
                ASSERT_TRUE(Insert(*p, *Row(*p, {id.c_str(), "later", id.c_str(), "1.0"})));
            }
            if (i < 3)
                walked += (range->MoveNext(*theirs) ? text(*theirs) : "-") + " ";
        }
        walked += mine->MoveNext(*rows) ? text(*rows) : "-";
        EXPECT_EQ(walked, c.walked);
        EXPECT_TRUE(t->CheckSound() && p->CheckSound());
    }
}

// The same walk inside one open transaction, as a statement that walks
// a table under its own level: the deleted record is still in the range's
// list, and finding it again must neither fail nor end the walk.
TEST_F(RangeTest, AViewSteppingInsideATransactionPassesRecordsDeletedOnTheWay) {
    FillT(5);
    Fill(*u, {{"1", "1", "x"}});
    XiDbView view = XiMake<XiDbViewImp>(*t);
    XiDbRowGroup group;
    std::string ids;
    ASSERT_TRUE(db->BeginTransaction(true));
    for (bool more = view->First(group); more && ids.size() < 40; more = view->Next(group, group)) {
        const std::string id = group->GetColumn(*At(0, 0))->GetValue().AsString().c_str();
        ids += (ids.empty() ? "" : " ") + id;
        if (id == "2" || id == "5") {
            EXPECT_TRUE(
                t->DeleteRecord(*Row(*t, {id.c_str(), id.c_str(), id.c_str(), "1.0"}), XiHandleBase()));
            // A record of another table may take the place the deleted one left.
            EXPECT_TRUE(Insert(*u, *Row(*u, {id == "2" ? "20" : "50", "2", "moved"})));
        }
    }
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_EQ(ids, "1 2 3 4 5");
    EXPECT_EQ(t->GetRecordCount(), 3);
    EXPECT_EQ(u->GetRecordCount(), 3);
    EXPECT_TRUE(t->CheckSound()) << "the walk read no record in the place of a deleted one";
}

// A body that deletes a record further ahead of the walk, then inserts one
// that takes its place in the record file: the walk lists addresses when it
// starts, and must neither hand out the newcomer in the deleted record's
// stead nor read another table's record as damage.
TEST_F(RangeTest, AWalkPassesRecordsDeletedAheadWhosePlaceAnotherTook) {
    struct Case {
        const char* name;
        bool compiled; // the optimizer's range, else the table's plain walk
        bool sameTable;
        const char* walked;
    } cases[] = {
        {"compiled, another table's record in the place", true, false, "1 2 3 4 6"},
        {"compiled, a new record of the table in the place", true, true, "1 2 3 4 6"},
        {"plain walk, another table's record in the place", false, false, "1 2 3 4 6"},
        {"plain walk, a new record of the table in the place", false, true, "1 2 3 4 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)db->BeginTransaction(false);
        ASSERT_TRUE(t->DeleteAll());
        ASSERT_TRUE(u->DeleteAll());
        (void)db->EndTransaction(true);
        FillT(6);
        XiDbSetKFS2RangeMaker(nullptr);
        if (c.compiled)
            XiDbRegisterKFS2TableRange();
        XiDbRange range;
        t->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), rows));
        ASSERT_TRUE(range.IsSet());
        std::string ids;
        for (bool more = range->MoveFirst(*rows); more && ids.size() < 40; more = range->MoveNext(*rows)) {
            const std::string id = rows->GetColumn(*At(0, 0))->GetValue().AsString().c_str();
            ids += (ids.empty() ? "" : " ") + id;
            if (id != "2")
                continue;
            (void)db->BeginTransaction(false);
            EXPECT_TRUE(t->DeleteRecord(*Row(*t, {"5", "5", "5", "1.0"}), XiHandleBase()));
            EXPECT_TRUE(c.sameTable ? Insert(*t, *Row(*t, {"9", "new", "9", "2.0"}))
                                    : Insert(*u, *Row(*u, {"50", "2", "moved"})));
            (void)db->EndTransaction(true);
        }
        EXPECT_EQ(ids, c.walked);
        EXPECT_TRUE(t->CheckSound()) << "no record in the deleted one's place was read as this table's";
        EXPECT_EQ(t->GetRecordCount(), c.sameTable ? 6 : 5);
    }
    XiDbRegisterKFS2TableRange();
}

// Records deleted after the range listed them are not found, and seeks and
// moves land on the records left.
TEST_F(RangeTest, SeeksAndMovesPassRecordsDeletedAfterTheListing) {
    FillT(6);
    auto range = RangeOver();
    ASSERT_TRUE(range->MoveFirst(*rows));
    (void)db->BeginTransaction(false);
    for (const char* id : {"3", "6"})
        EXPECT_TRUE(t->DeleteRecord(*Row(*t, {id, id, id, "1.0"}), XiHandleBase()));
    (void)db->EndTransaction(true);
    struct Step {
        const char* name;
        std::function<bool()> move;
        bool result;
        int32_t id;
    } steps[] = {
        {"seek a deleted key: the next one", [&] { return range->Seek(*Key(3), *rows); }, true, 4},
        {"find a deleted key: not found", [&] { return range->FindRecord(*Key(3), *rows); }, false, 4},
        {"seek past the end: the last one left", [&] { return range->Seek(*Key(7), *rows); }, true, 5},
        {"last", [&] { return range->MoveLast(*rows); }, true, 5},
        {"previous passes the deleted one", [&] { return range->MovePrevious(*rows); }, true, 4},
        {"and again", [&] { return range->MovePrevious(*rows); }, true, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.move(), s.result);
        EXPECT_EQ(CurrentId(), s.id);
    }
    EXPECT_TRUE(t->CheckSound());
}

// A view compares two of its records along its order (lists place rows
// by it).
TEST_F(RangeTest, AViewComparesItsRecordsAlongItsOrder) {
    FillT(3);
    XiDbView view = XiMake<XiDbViewImp>(*t);
    XiDbRowGroup first, last;
    ASSERT_TRUE(view->First(first));
    first = XiMake<XiDbRowGroupImp>(*first);
    ASSERT_TRUE(view->Last(last));
    EXPECT_EQ(view->CompareRecords(first, last), -1);
    EXPECT_EQ(view->CompareRecords(last, first), 1);
    EXPECT_EQ(view->CompareRecords(last, last), 0);
}

TEST_F(RangeTest, RowsCompareAlongTheOrder) {
    auto range = RangeOver({{1, false}});
    auto other = XiMake<XiDbRowGroupImp>(*t);
    auto Set = [](XiDbRowGroupImp& g, const char* text) {
        XiValue value(g.GetColumn(*At(0, 1))->GetValue());
        if (text)
            value.AssignValue(XiValue(XiMake<XiValueImp>(text)));
        else
            value->SetNull(true);
    };
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        int32_t ascending, descending;
    } cases[] = {
        {"letter case is ignored", "abc", "ABC", 0, 0},
        {"a before b", "a", "b", -1, 1},
        {"null first both ways", nullptr, "a", -1, -1},
        {"nulls equal", nullptr, nullptr, 0, 0},
    };
    auto down = RangeOver({{1, true}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(*rows, c.a);
        Set(*other, c.b);
        EXPECT_EQ(range->CompareRows(*rows, *other), c.ascending);
        EXPECT_EQ(down->CompareRows(*rows, *other), c.descending);
    }
}

TEST_F(RangeTest, AnOrderThatIsAStrictPrefixOfThePipesDeliversEveryRecordInOrder) {
    auto db2 = Define("Name( P ) Version( \"1\" )\n"
                      "Table { Name( P )\n"
                      "  Field { Name( A ) DataType( LongInt ) }\n"
                      "  Field { Name( B ) DataType( LongInt ) }\n"
                      "  Key { Part( A ) Part( B ) } }\n");
    ASSERT_TRUE(db2->Create(XiString("p"), XiString(), XiString(), XiString()));
    XiDbKFS2TableImp* p = Table(XiDbDatabase(db2.Get()), "P");
    Fill(*p, {{"2", "1"}, {"1", "2"}, {"1", "1"}, {"2", "3"}});
    auto pRows = XiMake<XiDbRowGroupImp>(*p);
    struct Case {
        const char* name;
        std::vector<int32_t> order;
        std::vector<std::string> records;
    } cases[] = {
        // The pipe delivers (A, B): asked for (A), still every record.
        {"order (A) over (A, B)", {0}, {"1,1", "1,2", "2,1", "2,3"}},
        {"order (A, B)", {0, 1}, {"1,1", "1,2", "2,1", "2,3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(), pRows);
        arguments->sortOrder = XiMake<XiDbSortOrderImp>();
        for (int32_t column : c.order)
            (void)arguments->sortOrder->AddOrderColumn(XiMake<XiDbOrderColumnImp>(At(0, column), false));
        XiDbRange range;
        p->CreateRange(range, arguments);
        std::vector<std::string> seen;
        for (bool more = range->MoveFirst(*pRows); more; more = range->MoveNext(*pRows)) {
            seen.push_back(std::string(pRows->GetColumn(*At(0, 0))->GetValue().AsString().c_str()) + "," +
                           pRows->GetColumn(*At(0, 1))->GetValue().AsString().c_str());
        }
        EXPECT_EQ(seen, c.records);
        EXPECT_EQ(range->GetRecordCount(false), static_cast<int32_t>(c.records.size()));
    }
}

// A range over the table's own index scan hands its rows out from the
// scan's list of addresses, making a record only where one is asked for;
// behind a filter that lets every record through, the range keeps a
// record per row. Both answer every move, search, count and comparison
// alike, before and after records are deleted under them, and both end at
// a record damaged on the file with the table's error.
TEST_F(RangeTest, ARangeOverTheScanAnswersAsOneThatKeepsItsRecords) {
    FillT(7);
    const XiExpr amount(new XiExprVariableImp(rows->GetColumn(*At(0, 3))->GetVariable(), 0));
    const XiExpr minusOne(new XiExprValueImp(XiValue(XiMake<XiValueImp>(-1))));
    const XiExpr everyRecord(new XiExprBinaryImp(23, amount, minusOne));
    auto open = [&](const XiExpr& filter) { return RangeOver({{0, false}}, filter); };
    struct Side {
        XiHandle<XiDbKFS2TableRangeImp> range;
        XiDbRowGroup out;
    } sides[] = {{open(XiExpr()), XiMake<XiDbRowGroupImp>(*rows)},
                 {open(everyRecord), XiMake<XiDbRowGroupImp>(*rows)}};
    ASSERT_TRUE(sides[0].range.IsSet() && sides[1].range.IsSet());
    EXPECT_EQ(sides[0].range->GetRecordCount(true), 7) << "the scan knows its count";
    EXPECT_EQ(sides[1].range->GetRecordCount(true), -1) << "the filter does not";
    // The addresses of the records, to damage one on the file.
    std::vector<uint32_t> addresses;
    {
        XiDbKFSIndexScanPipeImp scan(*t, 0, IndexAt(*t, 0));
        XiDbRecord record;
        for (scan.First(record); record.IsSet(); scan.Next(record))
            addresses.push_back(static_cast<XiDbKFSRecordImp*>(record.Get())->GetRecordNumber());
    }
    ASSERT_EQ(addresses.size(), 7u);
    KfsBlock* damagedBlock = nullptr;
    int32_t damagedWord = -1;
    uint16_t keptWord = 0;
    auto remove = [&](std::vector<const char*> ids) {
        (void)db->BeginTransaction(false);
        for (const char* id : ids)
            EXPECT_TRUE(t->DeleteRecord(*Row(*t, {id, id, id, "1.0"}), XiHandleBase()));
        (void)db->EndTransaction(true);
    };
    auto damage = [&](int32_t id) {
        // The Name piece's length word (after the chunk's word and the Id)
        // made to run past the chunk.
        const uint32_t address = addresses[static_cast<size_t>(id - 1)];
        t->MakeDatabaseCurrent();
        damagedBlock = KfsBlockAt(
            &g_kfs.data, static_cast<int32_t>(address / static_cast<uint32_t>(g_kfs.data.blockSize)));
        ASSERT_NE(damagedBlock, nullptr);
        const int32_t slot = static_cast<int32_t>(address % static_cast<uint32_t>(g_kfs.data.blockSize));
        damagedWord = KfsGet16(damagedBlock->bytes + 2 * slot) + 2 + 4;
        keptWord = KfsGet16(damagedBlock->bytes + damagedWord);
        KfsPut16(damagedBlock->bytes + damagedWord, 3000);
    };
    using Move = std::function<std::string(XiDbKFS2TableRangeImp&, XiDbRowGroupImp&)>;
    auto moved = [](bool done) { return std::string(done ? "true" : "false"); };
    auto step = [&](std::function<bool(XiDbKFS2TableRangeImp&, XiDbRowGroupImp&)> move) -> Move {
        return [move, moved](XiDbKFS2TableRangeImp& range, XiDbRowGroupImp& out) {
            const std::string done = moved(move(range, out));
            return done + " at " + std::to_string(range.GetPosition());
        };
    };
    struct Step {
        const char* name;
        std::function<void()> before; // a change of the table first; may be empty
        Move move;
        const char* answer; // of the move, with the row's values
    } steps[] = {
        {"a fresh range's next",
         {},
         step([](auto& r, auto& o) { return r.MoveNext(o); }),
         "true at 0: 1,1,1,1"},
        {"next", {}, step([](auto& r, auto& o) { return r.MoveNext(o); }), "true at 1: 2,2,2,1"},
        {"previous", {}, step([](auto& r, auto& o) { return r.MovePrevious(o); }), "true at 0: 1,1,1,1"},
        {"move to 4", {}, step([](auto& r, auto& o) { return r.MoveTo(4, o); }), "true at 4: 5,5,5,1"},
        {"count", {}, [](auto& r, auto&) { return std::to_string(r.GetRecordCount(false)); }, "7: 5,5,5,1"},
        {"last", {}, step([](auto& r, auto& o) { return r.MoveLast(o); }), "true at 6: 7,7,7,1"},
        {"seek 3", {}, step([&](auto& r, auto& o) { return r.Seek(*Key(3), o); }), "true at 2: 3,3,3,1"},
        {"find 5",
         {},
         step([&](auto& r, auto& o) { return r.FindRecord(*Key(5), o); }),
         "true at 4: 5,5,5,1"},
        {"find 9: none",
         {},
         step([&](auto& r, auto& o) { return r.FindRecord(*Key(9), o); }),
         "false at 6: 5,5,5,1"},
        {"compare records",
         {},
         [](auto& r, auto&) {
             return std::to_string(r.CompareRecords(1, 3)) + std::to_string(r.CompareRecords(3, 1)) +
                    std::to_string(r.CompareRecords(2, 2)) + std::to_string(r.CompareRecords(2, 9));
         },
         "-1102: 5,5,5,1"},
        {"first after 2 and 6 were deleted",
         [&] {
             remove({"2", "6"});
         },
         step([](auto& r, auto& o) { return r.MoveFirst(o); }), "true at 0: 1,1,1,1"},
        {"next passes the deleted one",
         {},
         step([](auto& r, auto& o) { return r.MoveNext(o); }),
         "true at 2: 3,3,3,1"},
        {"move to the deleted one's place",
         {},
         step([](auto& r, auto& o) { return r.MoveTo(1, o); }),
         "false at 1: 3,3,3,1"},
        {"seek the deleted 6: the next one",
         {},
         step([&](auto& r, auto& o) { return r.Seek(*Key(6), o); }),
         "true at 6: 7,7,7,1"},
        {"previous passes the deleted one",
         {},
         step([](auto& r, auto& o) { return r.MovePrevious(o); }),
         "true at 4: 5,5,5,1"},
        {"previous onto a damaged record ends there", [&] { damage(4); },
         [&](auto& r, auto& o) {
             const std::string done = moved(r.MovePrevious(o));
             const std::string at = " at " + std::to_string(r.GetPosition());
             const bool sound = t->CheckSound();
             g_kfs.data.damagedDat = false;
             return done + at + (sound ? " sound" : " damaged");
         },
         "false at 3 damaged: null,null,null,null"},
    };
    auto rowText = [](const XiDbRowGroupImp& out) {
        std::string text;
        for (int32_t c = 0; c < 4; ++c) {
            const XiValue& value = out.GetColumn(*At(0, c))->GetValue();
            text += (c ? "," : "") + std::string(value->IsNull() ? "null" : value.AsString().c_str());
        }
        return text;
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.before)
            s.before();
        std::string answers[2];
        for (int side = 0; side < 2; ++side) {
            if (damagedBlock)
                g_kfs.data.damagedDat = false;
            const std::string answer = s.move(*sides[side].range, *sides[side].out);
            answers[side] = answer + ": " + rowText(*sides[side].out);
        }
        EXPECT_EQ(answers[0], s.answer);
        EXPECT_EQ(answers[1], answers[0]) << "the range that keeps its records";
    }
    if (damagedBlock)
        KfsPut16(damagedBlock->bytes + damagedWord, keptWord);
    g_kfs.data.damagedDat = false;
    EXPECT_TRUE(t->CheckSound());

    // Walks that step on from record 3: a set found damaged between two
    // steps ends the walk before the next record is read (the row and the
    // position stay those of the step before); the next record damaged on
    // the file ends it on that record. The filter reads each record as it
    // fetches it, and so meets that damage one step before.
    struct Ending {
        const char* name;
        bool flagged; // else the record 4 is damaged on the file
        const char* answer;
        const char* filtered; // of the range behind the filter
    } endings[] = {
        {"the set found damaged between the steps", true, "truetruefalse at 1 damaged: 3,3,3,1",
         "truetruefalse at 1 damaged: 3,3,3,1"},
        {"the next record damaged on the file", false, "truetruefalse at 2 damaged: null,null,null,null",
         "truetruefalse at 1 damaged: 3,3,3,1"},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        std::string answers[2];
        for (int side = 0; side < 2; ++side) {
            XiHandle<XiDbKFS2TableRangeImp> range = open(side == 0 ? XiExpr() : everyRecord);
            ASSERT_TRUE(range.IsSet());
            XiDbRowGroupImp& out = *sides[side].out;
            const bool first = range->MoveNext(out), second = range->MoveNext(out);
            if (e.flagged) {
                t->MakeDatabaseCurrent();
                g_kfs.data.damagedDat = true;
            } else {
                damage(4);
            }
            const bool third = range->MoveNext(out);
            const bool sound = t->CheckSound();
            if (!e.flagged)
                KfsPut16(damagedBlock->bytes + damagedWord, keptWord);
            g_kfs.data.damagedDat = false;
            answers[side] = moved(first) + moved(second) + moved(third) + " at " +
                            std::to_string(range->GetPosition()) + (sound ? " sound: " : " damaged: ") +
                            rowText(out);
        }
        EXPECT_EQ(answers[0], e.answer);
        EXPECT_EQ(answers[1], e.filtered) << "the range that keeps its records";
    }
    EXPECT_TRUE(t->CheckSound());
}

// Behind a filter that tests the scan's records where they lie the range
// keeps only where each passing record lies, making a record where one is
// asked for; with that turned off it keeps the records the filter makes.
// Both answer every count, move, search and comparison alike, and deliver
// the same rows: for filters passing none, all and some records, along the
// primary index and others, with records inserted, changed and deleted
// between two counts, a range opened before such a change and read on
// after it, an index entry changed between two scans, and changes inside a
// transaction that is rolled back.
TEST_F(RangeTest, ARangeKeepingWhereItsRecordsLieAnswersAsOneKeepingTheRecords) {
    // Made after the fixture is set up again for each case, over its row
    // group; the range keeps places or records as the side asks.
    const auto open = [&](const std::vector<std::pair<int32_t, bool>>& order, int32_t bound, int side) {
        const XiExpr amount(new XiExprVariableImp(rows->GetColumn(*At(0, 3))->GetVariable(), 0));
        const XiExpr value(new XiExprValueImp(XiValue(XiMake<XiValueImp>(bound))));
        XiDbKFS2SetPassedPlacesKept(side == 0);
        XiHandle<XiDbKFS2TableRangeImp> range =
            RangeOver(order, XiExpr(new XiExprBinaryImp(kXiOpGreater, amount, value)));
        XiDbKFS2SetPassedPlacesKept(true);
        return range;
    };
    // Id, Name, Num, Amount: Num runs against the ids, Amount takes turns.
    const auto record = [](int32_t id, int32_t amount) {
        return std::vector<std::string>{std::to_string(id), "n" + std::to_string(id), std::to_string(40 - id),
                                        std::to_string(amount)};
    };
    const auto write = [&](const std::vector<std::string>& before, const std::vector<std::string>* after) {
        const auto row = [&](const std::vector<std::string>& v) {
            return Row(*t, {v[0].c_str(), v[1].c_str(), v[2].c_str(), v[3].c_str()});
        };
        if (!after)
            EXPECT_TRUE(t->DeleteRecord(*row(before), XiHandleBase()));
        else if (before.empty())
            EXPECT_TRUE(Insert(*t, *row(*after)));
        else
            EXPECT_TRUE(t->UpdateRecord(*row(before), *row(*after)));
    };
    const auto inTransaction = [&](const std::function<void()>& change, bool commit) {
        ASSERT_TRUE(db->BeginTransaction(false));
        change();
        ASSERT_TRUE(db->EndTransaction(commit));
    };
    const std::vector<std::string> r4 = record(4, 9), r4fails = record(4, 1), r5 = record(5, 2),
                                   r6 = record(6, 8), r6moved = {"6", "n6", "1", "8"}, r11 = record(11, 7),
                                   none;
    const std::function<void()> insert = [&] { inTransaction([&] { write(none, &r11); }, true); };
    const std::function<void()> changeToFail = [&] { inTransaction([&] { write(r4, &r4fails); }, true); };
    const std::function<void()> remove = [&] { inTransaction([&] { write(r6, nullptr); }, true); };
    const std::function<void()> moveInNum = [&] { inTransaction([&] { write(r6, &r6moved); }, true); };
    const std::function<void()> rolledBack = [&] {
        inTransaction(
            [&] {
                write(none, &r11);
                write(r5, nullptr);
                write(r4, &r4fails);
            },
            false);
    };
    const std::function<void()> unchanged = [] {};
    // What a range answers, and the rows it delivers on the way.
    auto probe = [&](XiDbKFS2TableRangeImp& range, XiDbRowGroupImp& out) {
        std::string text = std::to_string(range.GetRecordCount(false));
        const auto row = [&](bool moved) {
            text += moved ? " " + std::to_string(range.GetPosition()) + ":" : " -";
            for (int32_t c = 0; moved && c < 4; ++c) {
                const XiValue& value = out.GetColumn(*At(0, c))->GetValue();
                text += (c ? "," : "") + std::string(value->IsNull() ? "null" : value.AsString().c_str());
            }
        };
        row(range.MoveFirst(out));
        row(range.MoveNext(out));
        row(range.MoveLast(out));
        row(range.MovePrevious(out));
        row(range.MoveTo(2, out));
        row(range.Seek(*Key(5), out));
        row(range.FindRecord(*Key(3), out));
        text += " " + std::to_string(range.CompareRecords(0, 1)) + std::to_string(range.CompareRecords(2, 1));
        return text;
    };
    struct Case {
        const char* name;
        int32_t bound;                               // Amount > bound
        std::vector<std::pair<int32_t, bool>> order; // of the range
        const std::function<void()>* change;         // between the two counts
    } cases[] = {
        {"none passes", 99, {{0, false}}, &insert},
        {"all pass", -1, {{0, false}}, &remove},
        {"some pass, a record inserted", 4, {{0, false}}, &insert},
        {"some pass, one changed to fail", 4, {{0, false}}, &changeToFail},
        {"some pass, one deleted", 4, {{0, false}}, &remove},
        {"some pass, changes rolled back", 4, {{0, false}}, &rolledBack},
        {"along Num, one deleted", 4, {{2, false}}, &remove},
        {"along Num, its entry changed", 4, {{2, false}}, &moveInNum},
        {"along Num descending, one changed to fail", 4, {{2, true}}, &changeToFail},
        {"along the name, nothing changed", 4, {{1, false}}, &unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (int32_t id = 1; id <= 9; ++id) {
            const std::vector<std::string> v = id == 4   ? r4
                                               : id == 5 ? r5
                                               : id == 6 ? r6
                                                         : record(id, id * 7 % 10);
            write(none, &v);
        }
        std::vector<std::string> answers[2];
        // Ranges read before the change: one its first record only, one
        // through (its count), and one that is probed before and after.
        XiHandle<XiDbKFS2TableRangeImp> early[2], counted[2], probed[2];
        XiDbRowGroup outs[2] = {XiMake<XiDbRowGroupImp>(*rows), XiMake<XiDbRowGroupImp>(*rows)};
        for (int side = 0; side < 2; ++side) {
            early[side] = open(c.order, c.bound, side);
            counted[side] = open(c.order, c.bound, side);
            probed[side] = open(c.order, c.bound, side);
            ASSERT_TRUE(early[side].IsSet() && counted[side].IsSet() && probed[side].IsSet());
            answers[side].push_back(std::to_string(early[side]->MoveFirst(*outs[side])) + " " +
                                    std::to_string(counted[side]->GetRecordCount(false)));
            answers[side].push_back("before: " + probe(*probed[side], *outs[side]));
        }
        (*c.change)();
        for (int side = 0; side < 2; ++side) {
            XiHandle<XiDbKFS2TableRangeImp> fresh = open(c.order, c.bound, side);
            answers[side].push_back("after: " + probe(*fresh, *outs[side]));
            answers[side].push_back("read on: " + probe(*early[side], *outs[side]));
            answers[side].push_back("counted: " + probe(*counted[side], *outs[side]));
            answers[side].push_back("probed: " + probe(*probed[side], *outs[side]));
        }
        EXPECT_EQ(answers[0], answers[1]);
    }
}

// A filter that compares a LongInt column of no index with a literal
// selects what the condition's evaluation selects, record by record,
// whether the range counts its records in one run or steps to them: for
// every comparison, the literal on either side or of another type, null and
// extreme numbers, along the primary index and another.
TEST_F(RangeTest, AFilterComparingALongIntSelectsWhatItsEvaluationSelects) {
    XiHandle<XiDbKFS2DatabaseImp> other =
        Define("Name( P ) Version( \"1\" )\n"
               "Table { Name( L )\n"
               "  Field { Name( Id ) DataType( LongInt ) }\n"
               "  Field { Name( Tag ) DataType( VarString ) Length( 20 ) }\n"
               "  Field { Name( Num ) DataType( LongInt ) }\n"
               "  Key { Part( Id ) }\n"
               "  Index { Name( ByTag ) Part( Tag ) } }\n");
    ASSERT_TRUE(other->Create(XiString("p"), XiString(), XiString(), XiString()));
    XiDbKFS2TableImp& l = *Table(XiDbDatabase(other.Get()), "L");
    // The tags run against the ids, so that the two orders differ.
    static const char* const nums[] = {"5", nullptr, "-3",          "2147483647", "0",
                                       "5", nullptr, "-2147483647", "7"};
    static const char* const ids[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* const tags[] = {"i", "h", "g", "f", "e", "d", "c", "b", "a"};
    std::vector<std::vector<const char*>> records;
    for (int32_t i = 0; i < 9; ++i)
        records.push_back({ids[i], tags[i], nums[i]});
    Fill(l, records);
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(l);
    const auto rangeOver = [&](int32_t orderColumn, const XiExpr& filter) {
        auto arguments = XiMake<XiDbRangeArgumentsImp>(filter, group);
        arguments->sortOrder = XiMake<XiDbSortOrderImp>();
        (void)arguments->sortOrder->AddOrderColumn(XiMake<XiDbOrderColumnImp>(At(0, orderColumn), false));
        XiDbRange range;
        l.CreateRange(range, arguments);
        EXPECT_TRUE(range.IsSet());
        return range;
    };
    const auto id = [&] { return group->GetColumn(*At(0, 0))->GetValue().AsLongInt(); };
    const XiExpr num(new XiExprVariableImp(group->GetColumn(*At(0, 2))->GetVariable(), 0));
    struct Case {
        const char* name;
        int32_t code;
        bool literalLeft;
        XiValue literal;
    } cases[] = {
        {"Num > 5", kXiOpGreater, false, XiValue(XiMake<XiValueImp>(5))},
        {"Num < 5", kXiOpLess, false, XiValue(XiMake<XiValueImp>(5))},
        {"Num >= 5", kXiOpGreaterEqual, false, XiValue(XiMake<XiValueImp>(5))},
        {"Num <= 0", kXiOpLessEqual, false, XiValue(XiMake<XiValueImp>(0))},
        {"Num = 5", kXiOpEqual, false, XiValue(XiMake<XiValueImp>(5))},
        {"Num <> 5", kXiOpNotEqual, false, XiValue(XiMake<XiValueImp>(5))},
        {"-3 < Num", kXiOpLess, true, XiValue(XiMake<XiValueImp>(-3))},
        {"2147483647 = Num", kXiOpEqual, true, XiValue(XiMake<XiValueImp>(2147483647))},
        {"Num > -2147483647", kXiOpGreater, false, XiValue(XiMake<XiValueImp>(-2147483647))},
        {"Num > 4.5 (a Double)", kXiOpGreater, false, XiValue(XiMake<XiValueImp>(4.5))},
    };
    for (const int32_t orderColumn : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (orderColumn == 0 ? " along Id" : " along Tag"));
            const XiExpr literal(new XiExprValueImp(c.literal));
            const XiExpr condition(
                new XiExprBinaryImp(c.code, c.literalLeft ? literal : num, c.literalLeft ? num : literal));
            // The evaluation's answer over every record, in the range's order.
            std::vector<int32_t> expected;
            XiDbRange all = rangeOver(orderColumn, XiExpr());
            const XiExprContext scope(XiMake<XiResVariableContextImp>());
            for (bool moved = all->MoveFirst(*group); moved; moved = all->MoveNext(*group)) {
                XiValue value;
                condition->Evaluate(value, scope);
                if (value.IsSet() && value.AsBoolean())
                    expected.push_back(id());
            }

            XiDbRange counted = rangeOver(orderColumn, condition);
            EXPECT_EQ(counted->GetRecordCount(false), static_cast<int32_t>(expected.size()));
            std::vector<int32_t> delivered;
            for (int32_t i = 0; counted->MoveTo(i, *group); ++i)
                delivered.push_back(id());
            EXPECT_EQ(delivered, expected) << "after the count";

            XiDbRange stepped = rangeOver(orderColumn, condition);
            delivered.clear();
            for (bool moved = stepped->MoveFirst(*group); moved; moved = stepped->MoveNext(*group))
                delivered.push_back(id());
            EXPECT_EQ(delivered, expected) << "step by step";
        }
    }
}

TEST_F(RangeTest, GroupedQueriesDescribeTheirResultAndDumpWithTheDebugFlag) {
    FillT(3);
    auto arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(), rows);
    auto grouping = XiMake<XiDbSortOrderImp>();
    auto column = XiMake<XiDbOrderColumnImp>(At(0, 2), false);
    column->SetText(XiString("Num"));
    (void)grouping->AddOrderColumn(column);
    auto aggregates = XiMake<XiDbAggregateListImp>();
    aggregates->Add(XiMake<XiDbAggregateImp>(XiString("Count"), 4, XiExpr(), XiExpr(), false));
    arguments->firstColumns = grouping;
    arguments->secondColumns = aggregates;
    db->SetDebug(true);
    querytest::LogLines().clear();
    XiDbRange range;
    t->CreateRange(range, arguments);
    db->SetDebug(false);
    std::vector<std::string> lines = querytest::LogLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "****QUERY");
    EXPECT_EQ(lines[1].rfind("Aggregate[", 0), 0u);
    XiHandle<XiDbRowImp> result;
    range->GetResultRow(result);
    ASSERT_TRUE(result.IsSet());
    ASSERT_EQ(result->GetColumnCount(), 2);
    EXPECT_EQ(range->GetRecordCount(false), 3);
}

} // namespace
