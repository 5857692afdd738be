// The filter and the memory sort pipe over index scans of a real table.

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/expr/expr_unary.h"
#include "core/values/operator_tables.h"
#include "db/query/filter_pipe.h"
#include "db/query/memory_sort_pipe.h"
#include "script/model/variable_context.h"
#include "tests/db/query/query_test_support.h"

namespace {

using Texts = std::vector<std::string>;

class FilterPipeTest : public querytest::QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        Fill(*t, {{"1", "a", "10", nullptr}, {"2", "b", "20", nullptr}, {"3", "c", "30", nullptr}});
    }
    // The four columns of T's row in the row group, as text.
    std::string GroupText() const {
        const XiDbRowImp& row = *group->AccessRowAt(0)->GetRow();
        std::string text;
        for (int32_t c = 0; c < 4; ++c)
            text += (c ? "," : "") + Text(row, c);
        return text;
    }
    // T.Num <code> limit.
    XiExpr NumIs(int32_t code, int32_t limit) const {
        return XiExpr(
            new XiExprBinaryImp(code, ColumnExpr(0, 2), XiExpr(new XiExprValueImp(XiValue(limit)))));
    }
};

TEST_F(FilterPipeTest, PassesTheRecordsTheConditionHoldsForInInputOrder) {
    struct Case {
        const char* name;
        int32_t code, limit;
        Texts ids;
    } cases[] = {
        {"some", 21, 15, {"2", "3"}},
        {"none", 21, 99, {}},
        {"all", 20, 99, {"1", "2", "3"}},
        {"middle", 22, 20, {"2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto input = XiMake<querytest::CountingPipe>(ScanOf(*t, 0, "I"));
        XiDbFilterPipeImp filter(XiDbPipe(input.Get()), NumIs(c.code, c.limit), group);
        filter.AddAttribute(At(0, 0));
        EXPECT_EQ(Drain(filter, {{0, 0}}), c.ids);
        EXPECT_EQ(filter.GetCount(), -1);
        EXPECT_EQ(input->nexts, 3); // the input is read through in every case
    }
}

TEST_F(FilterPipeTest, AYieldedRecordIsInTheRowGroupAndAnEmptyInputEndsAtOnce) {
    XiDbFilterPipeImp filter(ScanOf(*t, 0, "I"), NumIs(21, 15), group);
    XiDbRecord r;
    filter.First(r);
    ASSERT_TRUE(r.IsSet());
    EXPECT_EQ(Text(*group->AccessRowAt(0)->GetRow(), 1), "b");
    filter.Next(r);
    EXPECT_EQ(Text(*group->AccessRowAt(0)->GetRow(), 1), "c");

    XiDbFilterPipeImp empty(ScanOf(*u, 1, "ByRef"), NumIs(20, 99), group);
    empty.First(r);
    EXPECT_TRUE(r.IsEmpty());
}

// A condition over T's columns alone decodes only those columns of a record
// it turns down; every yielded record and, at the end, the last one tested
// are still in the row group whole. Conditions that read anything else
// take the general path and answer the same.
TEST_F(FilterPipeTest, ARecordInTheRowGroupIsWholeWhicheverColumnsTheConditionReads) {
    Fill(*t, {{"4", "d", "5", "4.5"}});
    // Scanned by Num: 4 (5), 1 (10), 2 (20), 3 (30); the last tested is 3.
    const auto literal = [](const XiValue& v) { return XiExpr(new XiExprValueImp(v)); };
    const auto op = [](int32_t code, const XiExpr& a, const XiExpr& b) {
        return XiExpr(new XiExprBinaryImp(code, a, b));
    };
    const XiExpr id = ColumnExpr(0, 0), name = ColumnExpr(0, 1), num = ColumnExpr(0, 2);
    const XiExpr outside(
        new XiExprVariableImp(XiMake<XiVariableImp>(XiString("Limit"), XiValue(int32_t{15})), 0));
    const XiExpr other = ColumnExpr(1, 1);
    struct Case {
        const char* name;
        XiExpr condition;
        bool onlyItsColumns;
        Texts rows;
    } cases[] = {
        {"one column",
         op(kXiOpGreater, num, literal(XiValue(int32_t{15}))),
         true,
         {"2,b,20,null", "3,c,30,null"}},
        {"two columns added",
         op(kXiOpGreater, op(kXiOpAdd, id, num), literal(XiValue(int32_t{12}))),
         true,
         {"2,b,20,null", "3,c,30,null"}},
        {"not and a text, the last tested failing",
         op(kXiOpAnd, XiExpr(new XiExprUnaryImp(kXiOpNot, op(kXiOpLess, num, literal(XiValue(int32_t{7}))))),
            op(kXiOpNotEqual, name, literal(XiValue("c")))),
         true,
         {"1,a,10,null", "2,b,20,null"}},
        {"none passes", op(kXiOpGreater, num, literal(XiValue(int32_t{99}))), true, {}},
        {"a variable outside the rows",
         op(kXiOpGreater, num, outside),
         false,
         {"2,b,20,null", "3,c,30,null"}},
        {"columns of two access rows",
         op(kXiOpOr, op(kXiOpGreater, num, literal(XiValue(int32_t{15}))),
            op(kXiOpGreater, other, literal(XiValue(int32_t{0})))),
         false,
         {"2,b,20,null", "3,c,30,null"}},
    };
    const auto groupText = [&] { return GroupText(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbFilterPipeImp filter(ScanOf(*t, 0, "I"), c.condition, group);
        EXPECT_EQ(filter.ReadsOnlyConditionColumns(), c.onlyItsColumns);
        Texts rows;
        XiDbRecord r;
        for (filter.First(r); r.IsSet() && rows.size() < 10; filter.Next(r))
            rows.push_back(groupText());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(groupText(), "3,c,30,null");
    }
}

// A column compared with a literal is answered without the expression's
// evaluation where both are LongInt numbers: every operator, either side,
// a null column and values of other types answer as evaluating the
// condition over each record does.
TEST_F(FilterPipeTest, AColumnComparedWithALiteralAnswersAsTheEvaluation) {
    Fill(*t, {{"4", "d", nullptr, "4.5"}, {"5", "e", "-7", "20"}, {"6", "f", "20", nullptr}});
    const auto literal = [](const XiValue& v) { return XiExpr(new XiExprValueImp(v)); };
    const auto op = [](int32_t code, const XiExpr& a, const XiExpr& b) {
        return XiExpr(new XiExprBinaryImp(code, a, b));
    };
    const XiExpr num = ColumnExpr(0, 2), amount = ColumnExpr(0, 3), name = ColumnExpr(0, 1);
    struct Case {
        std::string name;
        XiExpr condition;
        bool direct;
    };
    std::vector<Case> cases;
    const int32_t codes[] = {kXiOpLessEqual, kXiOpGreaterEqual, kXiOpLess,
                             kXiOpGreater,   kXiOpEqual,        kXiOpNotEqual};
    for (const int32_t code : codes) {
        const std::string c = std::to_string(code);
        cases.push_back({"num " + c + " 20", op(code, num, literal(XiValue(int32_t{20}))), true});
        cases.push_back({"20 " + c + " num", op(code, literal(XiValue(int32_t{20})), num), true});
        cases.push_back({"num " + c + " -7", op(code, num, literal(XiValue(int32_t{-7}))), true});
        cases.push_back({"num " + c + " 20.5", op(code, num, literal(XiValue(20.5))), true});
        cases.push_back({"num " + c + " text 20", op(code, num, literal(XiValue("20"))), true});
        cases.push_back({"amount " + c + " 20", op(code, amount, literal(XiValue(int32_t{20}))), true});
        cases.push_back({"name " + c + " text e", op(code, name, literal(XiValue("e"))), true});
    }
    XiValue none(XiMake<XiValueTypeImp>(kXiTypeLongInt));
    none->SetNull(true);
    cases.push_back({"num = null", op(kXiOpEqual, num, literal(none)), true});
    cases.push_back(
        {"num + 0 > 5",
         op(kXiOpGreater, op(kXiOpAdd, num, literal(XiValue(int32_t{0}))), literal(XiValue(int32_t{5}))),
         false});
    cases.push_back({"num > num", op(kXiOpGreater, num, num), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What evaluating the condition over each record in scan order gives.
        Texts expected;
        XiDbPipe scan = ScanOf(*t, 0, "I");
        XiDbRecord r;
        for (scan->First(r); r.IsSet(); scan->Next(r)) {
            r->CopyToRowGroup(*group);
            XiValue value;
            c.condition->Evaluate(value, XiExprContext(XiMake<XiResVariableContextImp>()));
            if (value.IsSet() && value.AsBoolean())
                expected.push_back(GroupText());
        }
        XiDbFilterPipeImp filter(ScanOf(*t, 0, "I"), c.condition, group);
        EXPECT_EQ(filter.ComparesDirectly(), c.direct);
        Texts rows;
        for (filter.First(r); r.IsSet() && rows.size() < 10; filter.Next(r))
            rows.push_back(GroupText());
        EXPECT_EQ(rows, expected);
    }
}

// A consumer that only keeps the records gets the same records; the row
// group, whatever it held on the way, is at end of data and after the
// switch back what the whole yield leaves there, for every shape of
// condition and wherever the walk switches back.
TEST_F(FilterPipeTest, KeptRecordsLeaveTheRowGroupAsTheWholeYield) {
    Fill(*t, {{"4", "d", "5", "4.5"}, {"5", "e", "25", "1.5"}});
    // Scanned by Num: 4 (5), 1 (10), 2 (20), 5 (25), 3 (30).
    const auto literal = [](int32_t v) { return XiExpr(new XiExprValueImp(XiValue(v))); };
    const auto op = [](int32_t code, const XiExpr& a, const XiExpr& b) {
        return XiExpr(new XiExprBinaryImp(code, a, b));
    };
    const XiExpr num = ColumnExpr(0, 2);
    const XiExpr outside(
        new XiExprVariableImp(XiMake<XiVariableImp>(XiString("Limit"), XiValue(int32_t{15})), 0));
    struct Case {
        const char* name;
        XiExpr condition;
    } cases[] = {
        {"the last tested passes", op(kXiOpGreater, num, literal(15))},
        {"the last tested fails", op(kXiOpLess, num, literal(22))},
        {"every record passes", op(kXiOpGreater, num, literal(0))},
        {"none passes", op(kXiOpGreater, num, literal(99))},
        {"a variable outside the rows", op(kXiOpGreater, num, outside)},
    };
    const auto groupText = [&] { return GroupText(); };
    // The ids yielded and the row group after each step (empty while the
    // records are only kept), the last entry at end of data; kept after
    // step `from`, switched back at step `back`.
    const auto walk = [&](const XiExpr& condition, int from, int back) {
        XiDbFilterPipeImp filter(ScanOf(*t, 0, "I"), condition, group);
        filter.AddAttribute(At(0, 0));
        std::vector<std::pair<std::string, std::string>> steps;
        XiDbRecord r;
        int step = 0;
        for (filter.First(r);; filter.Next(r), ++step) {
            if (step == from)
                filter.SetYield(XiDbYield::kRecordOnly);
            if (step == back)
                filter.SetYield(XiDbYield::kInRowGroup);
            const bool kept = step > from && step < back && r.IsSet();
            steps.emplace_back(r.IsSet() ? ValueText(*r, 0, 0) : "end", kept ? "" : groupText());
            if (r.IsEmpty())
                return steps;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto whole = walk(c.condition, 99, 99);
        for (int from = 0; from <= 2; ++from) {
            for (int back : {from, from + 1, from + 2, from + 3, 99}) {
                SCOPED_TRACE("kept after step " + std::to_string(from) + " until " + std::to_string(back));
                const auto steps = walk(c.condition, from, back);
                ASSERT_EQ(steps.size(), whole.size());
                for (size_t i = 0; i < steps.size(); ++i) {
                    SCOPED_TRACE("step " + std::to_string(i));
                    EXPECT_EQ(steps[i].first, whole[i].first);
                    if (!steps[i].second.empty()) {
                        EXPECT_EQ(steps[i].second, whole[i].second);
                    }
                }
                EXPECT_FALSE(steps.back().second.empty()) << "end of data shows the row group";
            }
        }
    }
}

// Over an index scan of its own access row's table the filter tests each
// record where it lies and makes a record only for one it hands on; behind
// any other input it tests the records the input makes. Both answer the
// same: the records yielded, their values, the row group after each step
// and at end of data, whether the consumer keeps the records or not, with
// records deleted or changed under the walk, and when the walk is replayed.
TEST_F(FilterPipeTest, ATestWhereTheRecordsLieAnswersAsATestOfMadeRecords) {
    using Change = std::function<void()>;
    const Change none = [] {};
    const auto inTransaction = [this](const std::function<bool()>& change) {
        ASSERT_TRUE(db->BeginTransaction(false));
        EXPECT_TRUE(change());
        ASSERT_TRUE(db->EndTransaction(true));
    };
    // Scanned by Num: 4 (5), 1 (10), 2 (20), 5 (25), 3 (30).
    const Change deleteAhead = [&] {
        inTransaction([&] { return t->DeleteRecord(*Row(*t, {"5", "e", "25", "1.5"}), XiHandleBase()); });
    };
    const Change updateAhead = [&] {
        inTransaction([&] {
            return t->UpdateRecord(*Row(*t, {"5", "e", "25", "1.5"}), *Row(*t, {"5", "e", "12", "1.5"}));
        });
    };
    const Change addAhead = [this] { Fill(*t, {{"6", "f", "27", nullptr}}); };
    struct Case {
        const char* name;
        int32_t code, limit; // T.Num <code> limit
        int from, back;      // the consumer keeps the records after step from until step back
        const Change* change;
        int changeAt; // the step after which the table changes
    } cases[] = {
        {"none passes", kXiOpGreater, 99, 99, 99, &none, 0},
        {"all pass", kXiOpGreater, 0, 99, 99, &none, 0},
        {"some pass, the last tested passing", kXiOpGreater, 15, 99, 99, &none, 0},
        {"some pass, the last tested failing", kXiOpLess, 22, 99, 99, &none, 0},
        {"kept from the start to the end", kXiOpGreater, 15, 0, 99, &none, 0},
        {"kept for two steps", kXiOpLess, 22, 0, 2, &none, 0},
        {"kept while none passes", kXiOpGreater, 99, 0, 99, &none, 0},
        {"a record ahead deleted", kXiOpGreater, 7, 99, 99, &deleteAhead, 1},
        {"a record ahead deleted while kept", kXiOpGreater, 7, 0, 99, &deleteAhead, 1},
        {"a record ahead changed to fail", kXiOpGreater, 15, 99, 99, &updateAhead, 0},
        {"a record ahead changed to fail while kept", kXiOpGreater, 15, 0, 99, &updateAhead, 0},
        {"a record added after the scan listed its index", kXiOpGreater, 15, 99, 99, &addAhead, 0},
    };
    // The ids yielded, their names as their records answer, and the row
    // group after each step (empty while the records are only kept), then
    // what a replay from First yields.
    const auto walk = [&](const Case& c, bool behindAnotherInput) {
        TearDown();
        SetUp();
        Fill(*t, {{"4", "d", "5", "4.5"}, {"5", "e", "25", "1.5"}});
        XiDbPipe input = ScanOf(*t, 0, "I");
        if (behindAnotherInput)
            input = XiDbPipe(new querytest::CountingPipe(input));
        XiDbFilterPipeImp filter(input, NumIs(c.code, c.limit), group);
        filter.AddAttribute(At(0, 0));
        filter.AddAttribute(At(0, 1));
        Texts steps;
        XiDbRecord r;
        int step = 0;
        for (filter.First(r);; filter.Next(r), ++step) {
            if (step == c.from)
                filter.SetYield(XiDbYield::kRecordOnly);
            if (step == c.back)
                filter.SetYield(XiDbYield::kInRowGroup);
            const bool kept = step > c.from && step < c.back && r.IsSet();
            steps.push_back((r.IsSet() ? ValueText(*r, 0, 0) + ":" + ValueText(*r, 0, 1) : "end") + " " +
                            (kept ? "" : GroupText()));
            if (r.IsEmpty() || step > 10)
                break;
            if (step == c.changeAt)
                (*c.change)();
        }
        steps.push_back("replay");
        for (const std::string& id : Drain(filter, {{0, 0}}))
            steps.push_back(id);
        steps.push_back(GroupText());
        return steps;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Texts general = walk(c, true);
        EXPECT_EQ(walk(c, false), general);
    }
}

TEST_F(FilterPipeTest, DumpWritesTheConditionThenTheInputOneDeeper) {
    XiDbFilterPipeImp filter(ScanOf(*t, 0, "I"), NumIs(21, 15), group);
    filter.Dump(0);
    ASSERT_EQ(querytest::LogLines().size(), 2u);
    EXPECT_EQ(querytest::LogLines()[0].rfind("Filter[", 0), 0u);
    EXPECT_NE(querytest::LogLines()[0].find("Num > 15"), std::string::npos) << querytest::LogLines()[0];
    EXPECT_EQ(querytest::LogLines()[1], "  Scan[T,0,I]");
}

class MemorySortTest : public querytest::QueryTest {
protected:
    XiHandle<XiDbMemorySortPipeImp> Sort(const XiDbPipe& input, const XiDbSortOrder& order) {
        return XiMake<XiDbMemorySortPipeImp>(input, order);
    }
    static XiDbSortOrder Descending(XiDbSortOrder order, int32_t column) {
        XiDbSortOrder out(new XiDbSortOrderImp());
        for (int32_t i = 0; i < order->GetColumnCount(); ++i)
            out->AddOrderColumn(XiMake<XiDbOrderColumnImp>(order->ColumnAt(i)->GetPosition(), i == column));
        return out;
    }
};

// The comparison that sorts, joins and index ranges order values by: for
// every pair of values, null first, otherwise the general comparison's
// answer — numbers at the edges of LongInt (where a difference would
// overflow) and pairs of other or mixed types included.
TEST(CompareNullsFirstTest, AnswersAsTheGeneralComparison) {
    const XiValue values[] = {
        XiValue(int32_t{INT32_MIN}),
        XiValue(int32_t{INT32_MIN + 1}),
        XiValue(int32_t{-1}),
        XiValue(int32_t{0}),
        XiValue(int32_t{1}),
        XiValue(int32_t{INT32_MAX}),
        XiValue(int16_t{-1}),
        XiValue(int16_t{7}),
        XiValue(0.5),
        XiValue(-1e12),
        XiValue("7"),
        XiValue("abc"),
    };
    const XiValue nulls[] = {XiValue(), XiValue(XiSharedValueType(kXiTypeLongInt))};
    for (const XiValue& a : values) {
        for (const XiValue& b : values) {
            SCOPED_TRACE(std::string(a.AsString().c_str()) + " against " + b.AsString().c_str());
            EXPECT_EQ(XiDbCompareNullsFirst(a, b), a->Compare(b, kXiNullsFirst));
        }
        for (const XiValue& n : nulls) {
            EXPECT_EQ(XiDbCompareNullsFirst(a, n), 1);
            EXPECT_EQ(XiDbCompareNullsFirst(n, a), -1);
            EXPECT_EQ(XiDbCompareNullsFirst(n, nulls[0]), 0);
        }
    }
    EXPECT_EQ(XiDbCompareNullsFirst(values[0], values[5]), -1);
    EXPECT_EQ(XiDbCompareNullsFirst(values[5], values[0]), 1);
}

TEST_F(MemorySortTest, OrdersTextsWithoutCaseNullsFirstAndKeepsTies) {
    Fill(*t, {{"1", "B", "2", nullptr},
              {"2", "a", nullptr, nullptr},
              {"3", "C", "1", nullptr},
              {"4", "abc", "2", nullptr},
              {"5", "ABC", nullptr, nullptr}});
    struct Case {
        const char* name;
        XiDbSortOrder order;
        Texts ids;
    } cases[] = {
        {"text without case, ties in arrival order", Order({{0, 1}}), {"2", "4", "5", "1", "3"}},
        {"nulls first on a number", Order({{0, 2}, {0, 0}}), {"2", "5", "3", "1", "4"}},
        {"descending number, then ascending text",
         Descending(Order({{0, 2}, {0, 1}}), 0),
         {"4", "1", "3", "2", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sort = Sort(ScanOf(*t, 0, "Primary"), c.order);
        sort->AddAttribute(At(0, 0));
        EXPECT_EQ(Drain(*sort, {{0, 0}}), c.ids);
        EXPECT_EQ(sort->GetCount(), 5);
    }
}

// Whole-number keys with nulls, repeats and the type's edges, in both
// directions and over two columns, against an order worked out here: nulls
// below every number (so last when descending), ties in arrival order.
TEST_F(MemorySortTest, WholeNumberKeysComeOutInKeyOrderTiesInArrival) {
    struct Record {
        int32_t id;
        bool null;
        int32_t num;
    };
    std::vector<Record> records;
    const int32_t edges[] = {INT32_MIN + 1, INT32_MAX, -1, 0, 1};
    for (int32_t id = 1; id <= 90; ++id) {
        const int32_t pick = (id * 37) % 11;
        Record r{id, pick == 3, pick < 5 ? edges[pick] : (id * 53) % 7 - 3};
        records.push_back(r);
        const std::string idText = std::to_string(id), num = std::to_string(r.num);
        ASSERT_TRUE(Insert(*t, *Row(*t, {idText.c_str(), "x", r.null ? nullptr : num.c_str(), nullptr})));
    }
    // Column 0 is Id, column 2 is Num; a descending column turns its result round.
    auto compare = [](const Record& a, const Record& b, int32_t column) {
        if (column == 0)
            return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
        if (a.null || b.null)
            return a.null == b.null ? 0 : (a.null ? -1 : 1);
        return a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, bool>> columns; // column, descending
    } cases[] = {
        {"number", {{2, false}}},
        {"number descending", {{2, true}}},
        {"number, then id descending", {{2, false}, {0, true}}},
        {"number descending, then id", {{2, true}, {0, false}}},
        {"three keys", {{2, true}, {0, false}, {2, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbSortOrder order(new XiDbSortOrderImp());
        for (auto [column, descending] : c.columns)
            order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(At(0, column), descending));
        std::vector<Record> expected = records;
        std::stable_sort(expected.begin(), expected.end(), [&](const Record& a, const Record& b) {
            for (auto [column, descending] : c.columns) {
                const int r = compare(a, b, column);
                if (r != 0)
                    return descending ? r > 0 : r < 0;
            }
            return false;
        });
        Texts ids;
        for (const Record& r : expected)
            ids.push_back(std::to_string(r.id));
        auto sort = Sort(ScanOf(*t, 0, "Primary"), order);
        sort->AddAttribute(At(0, 0));
        EXPECT_EQ(Drain(*sort, {{0, 0}}), ids);
        EXPECT_EQ(Drain(*sort, {{0, 0}}), ids); // a replay gives the same
        EXPECT_EQ(sort->GetCount(), 90);
    }
}

TEST_F(MemorySortTest, ValuesThatCannotBeOrderedAreAllKeptInArrivalOrder) {
    for (const char* id : {"1", "2", "3"}) {
        XiDbRow row = Row(*t, {id, id, id, nullptr});
        (void)row->ColumnAt(3)->GetValue()->AssignFrom(XiValue(std::nan("")));
        ASSERT_TRUE(Insert(*t, *row));
    }
    auto sort = Sort(ScanOf(*t, 0, "Primary"), Order({{0, 3}}));
    sort->AddAttribute(At(0, 0));
    EXPECT_EQ(Drain(*sort, {{0, 0}}), (Texts{"1", "2", "3"}));
}

TEST_F(MemorySortTest, ReadsTheInputOnceAndReplaysIt) {
    Fill(*t, {{"1", "b", "2", nullptr}, {"2", "a", "1", nullptr}});
    auto input = XiMake<querytest::CountingPipe>(ScanOf(*t, 0, "Primary"));
    auto sort = Sort(XiDbPipe(input.Get()), Order({{0, 1}}));
    XiDbRecord r;
    sort->Next(r);
    EXPECT_TRUE(r.IsEmpty()); // before any First
    EXPECT_EQ(sort->GetCount(), 2);
    EXPECT_EQ(Drain(*sort, {{0, 1}}), (Texts{"a", "b"}));
    EXPECT_EQ(Drain(*sort, {{0, 1}}), (Texts{"a", "b"}));
    EXPECT_EQ(input->firsts, 1);
    // The order columns were asked of the input.
    sort->First(r);
    EXPECT_EQ(ValueText(*r, 0, 1), "a");
    XiDbSortOrder order;
    sort->GetSortOrder(order);
    EXPECT_EQ(order->GetColumnCount(), 1);
}

TEST_F(MemorySortTest, AnEmptyInputYieldsNothing) {
    auto sort = Sort(ScanOf(*t, 0, "Primary"), Order({{0, 1}}));
    XiDbRecord r;
    sort->First(r);
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_EQ(sort->GetCount(), 0);
}

TEST_F(MemorySortTest, DumpWritesTheOrderThenTheInput) {
    XiDbSortOrder order(new XiDbSortOrderImp());
    order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(At(0, 2), false));
    order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(At(1, 0), true));
    Sort(ScanOf(*t, 0, "I"), order)->Dump(1);
    EXPECT_EQ(querytest::LogLines(), (Texts{"  Sort[(0,2)DESC(1,0)]", "    Scan[T,0,I]"}));
}

} // namespace
