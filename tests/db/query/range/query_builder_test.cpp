/*
 * Builds filters and join conditions as expression trees, hands them with a row group to
 * XiDbKFS2QueryBuilder, and checks the logical tree it makes and the pipe its optimizer returns.
 * The fixture fills two tables and joins them in one group, whose child row carries a condition
 * that tests may replace. A condition or a sort order has to be in place before the builder is
 * constructed, because the tree is read from Root() straight afterwards. RunOptimizer then yields
 * a pipe, which has to be told the wanted columns before records are drained from it. Some tests
 * compare the log lines written by RunOptimizer(true) instead of records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/expr/expr_unary.h"
#include "core/values/value.h"
#include "db/core/domain.h"
#include "db/query/optimizer/logical_ops.h"
#include "db/query/range/query_builder.h"
#include "tests/db/query/query_test_support.h"

namespace {

using querytest::QueryTest;

// An access row that follows a parent row under a join condition.
class ChildRow : public XiDbAccessRowImp {
public:
    // The parent is held as a plain pointer, so the row group that holds the parent has to outlive
    // any question put to this row.
    ChildRow(const char* name, XiDbTableImp& table, XiDbAccessRowImp* parent)
        : XiDbAccessRowImp(XiString(name), table), parent_(parent) {}
    void GetParent(XiHandle<XiDbAccessRowImp>& out) const override {
        out = XiHandle<XiDbAccessRowImp>(parent_);
    }
    void GetCondition(XiExpr& out) override { out = condition; }
    // Only the direct parent counts. In a chain of three rows, row 2 answers true for row 1 and
    // false for row 0.
    bool DependsOn(const XiDbAccessRowImp* row) const override { return row == parent_; }

    // Empty until a test sets it. It is public so that a test can give the same row another
    // condition before making the next builder.
    XiExpr condition;

private:
    XiDbAccessRowImp* parent_;
};

// A search row: joined by its key pairs (parent Id with its Ref) only when
// a filter needs it.
class SearchChild : public ChildRow {
public:
    using ChildRow::ChildRow;
    bool IsSearch() const override { return true; }
    // The two arrays run in step: entry i of the parent's positions is matched with entry i of the
    // child's. With parent row 0 and own row 1 this gives (0,0) and (1,1), that is T.Id with
    // U.Ref. The row numbers come from the caller, so the class works wherever the row sits in its
    // group.
    void GetSearchPositions(int32_t parentRow, XiHandleArray& parentPositions, int32_t ownRow,
                            XiHandleArray& ownPositions) const override {
        parentPositions.Append(XiMake<XiDbArrayPositionImp>(parentRow, 0));
        ownPositions.Append(XiMake<XiDbArrayPositionImp>(ownRow, 1));
    }
};

XiExpr Lit(const XiValue& value) {
    return XiExpr(new XiExprValueImp(value));
}

XiExpr Int(int32_t n) {
    return Lit(XiValue(XiMake<XiValueImp>(n)));
}

// The value is made as an integer first and then flagged, so the null constant still has a value
// object behind it.
XiExpr Null() {
    XiValue value(XiMake<XiValueImp>(0));
    value->SetNull(true);
    return Lit(value);
}

// The codes used in this file are 19 for >=, 20 for <, 21 for >, 22 for ==, 23 for != and 29 for
// AND. The operand order matters: Bin(20, Int(5), x) is 5 < x.
XiExpr Bin(int32_t code, const XiExpr& a, const XiExpr& b) {
    return XiExpr(new XiExprBinaryImp(code, a, b));
}

// T (row 0: Id, Name, Num, Amount) and U (row 1: Id, Ref, Tag) following T
// by T.Id == U.Ref.
class QueryBuilderTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        // Matching T.Id with U.Ref gives the pairs 2-10, 2-11 and 3-12. T 1 has no child, so it
        // separates a join that requires one from a join that does not.
        Fill(*t, {{"1", "delta", "3", "1.5"}, {"2", "alpha", "1", "4.0"}, {"3", "charlie", "2", "0.5"}});
        Fill(*u, {{"10", "2", "x"}, {"11", "2", "y"}, {"12", "3", "z"}});
        joined = XiMake<XiDbRowGroupImp>(*t);
        // The handle made in the next statement takes the new row over. The plain pointer kept
        // here serves only to reach its condition later.
        child = new ChildRow("U", *u, joined->AccessRowAt(0));
        ASSERT_TRUE(joined->AddAccessRow(XiDbAccessRow(child), XiError()));
        // This has to follow AddAccessRow, since Column(1, 1) looks its variable up in row 1 of
        // the group.
        child->condition = Bin(22, Column(0, 0), Column(1, 1));
    }
    // The expression refers to a variable that belongs to the joined group, so it fits only
    // queries over that group. Tests with a group of their own build their column expressions from
    // it.
    XiExpr Column(int32_t row, int32_t column) const {
        return XiExpr(new XiExprVariableImp(joined->GetColumn(*At(row, column))->GetVariable(), 0));
    }
    XiDbRangeArguments Arguments(const XiExpr& filter) const {
        return XiMake<XiDbRangeArgumentsImp>(filter, joined);
    }
    // The T.Id and U.Id of each record of the query's plan, sorted; "no
    // pipe" when it has none.
    static std::vector<std::string> JoinedIds(XiDbKFS2QueryBuilder& query) {
        XiDbPipe pipe = query.RunOptimizer(false);
        if (pipe.IsNull())
            return {"no pipe"};
        // Both columns are requested before the first record is drained, as a scan's records
        // answer only the columns asked for by the time they are made.
        pipe->AddAttribute(At(0, 0));
        pipe->AddAttribute(At(1, 0));
        std::vector<std::string> records = Drain(*pipe, {{0, 0}, {1, 0}});
        // The plan decides the order of delivery, so sorting keeps the comparison independent of
        // it.
        std::sort(records.begin(), records.end());
        return records;
    }
    // Follows first inputs only, so it finds the topmost join on that path, below any select, and
    // gives null if the path ends without one. The pointer is borrowed from the tree and is good
    // only while the query lives.
    static const XiDbOptEqJoinOpImp* JoinIn(const XiDbOptExpr& e) {
        if (e.IsNull())
            return nullptr;
        if (e->Operator()->IsKindOf(XiDbOptEqJoinOpImp::StaticTypeId()))
            return static_cast<const XiDbOptEqJoinOpImp*>(e->Operator().Get());
        return e->InputCount() > 0 ? JoinIn(e->Input(0)) : nullptr;
    }

    XiDbRowGroup joined;
    ChildRow* child = nullptr;
};

// Kind 0 keeps a parent without a child and kind 2 requires the child. The join may become kind 2
// only if the filter cannot hold when the child's columns are null. For instance, x == NULL
// accepts a missing child and stays 0, while x != NULL rejects it and gives 2. For an AND, one
// such conjunct is enough.
TEST_F(QueryBuilderTest, FiltersDecideWhichRowsMustExist) {
    struct Case {
        const char* name;
        XiExpr filter;
        int32_t kind;
    } cases[] = {
        {"no filter: the child may be missing", XiExpr(), 0},
        {"a filter on the parent only", Bin(21, Column(0, 2), Int(5)), 0},
        {"x > 5 on the child", Bin(21, Column(1, 0), Int(5)), 2},
        {"x != NULL", Bin(23, Column(1, 0), Null()), 2},
        {"x == NULL", Bin(22, Column(1, 0), Null()), 0},
        {"5 > x", Bin(21, Int(5), Column(1, 0)), 0},
        {"5 < x", Bin(20, Int(5), Column(1, 0)), 2},
        {"x >= 5", Bin(19, Column(1, 0), Int(5)), 2},
        {"x >= y", Bin(19, Column(1, 0), Column(1, 2)), 0},
        {"x == y", Bin(22, Column(1, 0), Column(0, 2)), 0},
        {"NOT(x == 5) holds for a missing child",
         XiExpr(new XiExprUnaryImp(9, Bin(22, Column(1, 0), Int(5)))), 0},
        {"a conjunct on the child", Bin(29, Bin(21, Column(0, 2), Int(1)), Bin(22, Column(1, 2), Int(3))), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbKFS2QueryBuilder query(*Arguments(c.filter));
        const XiDbOptEqJoinOpImp* join = JoinIn(query.Root());
        ASSERT_NE(join, nullptr);
        EXPECT_EQ(join->JoinKind(), c.kind);
        // The filter affects the kind alone: in each case the single pair is still T.Id with
        // U.Ref.
        ASSERT_EQ(join->LeftAttributes().GetCount(), 1);
        EXPECT_TRUE(join->LeftAttributes().AtAs<XiDbArrayPositionImp>(0)->SamePlace(*At(0, 0)));
        EXPECT_TRUE(join->RightAttributes().AtAs<XiDbArrayPositionImp>(0)->SamePlace(*At(1, 1)));
    }
}

TEST_F(QueryBuilderTest, OrdersAndDumps) {
    // One table, no filter, no order.
    XiDbKFS2QueryBuilder plain(*XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    EXPECT_EQ(plain.RequiredProperty()->OrderKind(), XiDbOptPhysicalPropImp::kNoOrder);
    // The log is shared between runs, so it is emptied to make the line count below cover this run
    // alone.
    querytest::LogLines().clear();
    XiDbPipe pipe = plain.RunOptimizer(true);
    ASSERT_TRUE(pipe.IsSet());
    std::vector<std::string> lines = querytest::LogLines();
    // A fatal check, because the lines that follow index into the vector.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "****QUERY");
    EXPECT_EQ(lines[1], "Get[T,0]");
    EXPECT_EQ(lines[2], "****PIPE");
    // rfind with start 0 tests for a prefix, which leaves the rest of the scan's text open.
    EXPECT_EQ(lines[3].rfind("Scan[T,0,", 0), 0u) << lines[3];

    // A filter of constants only that is false delivers nothing.
    XiDbKFS2QueryBuilder none(*XiMake<XiDbRangeArgumentsImp>(Bin(22, Int(1), Int(2)), group));
    // 1 == 2 is settled while the builder is constructed, so there is no tree even before the
    // optimizer runs.
    EXPECT_TRUE(none.Root().IsNull());
    querytest::LogLines().clear();
    // Without a tree the dump stops after the query part, and the caller gets a null pipe that it
    // has to check for.
    EXPECT_TRUE(none.RunOptimizer(true).IsNull());
    EXPECT_EQ(querytest::LogLines(), (std::vector<std::string>{"****QUERY", "<NULL>"}));
    querytest::LogLines().clear();
    EXPECT_TRUE(none.RunOptimizer(false).IsNull());
    EXPECT_TRUE(querytest::LogLines().empty());

    // Sort order (Num DESC, Name).
    auto arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(), group);
    arguments->sortOrder = XiMake<XiDbSortOrderImp>();
    (void)arguments->sortOrder->AddOrderColumn(XiMake<XiDbOrderColumnImp>(At(0, 2), true));
    (void)arguments->sortOrder->AddOrderColumn(XiMake<XiDbOrderColumnImp>(At(0, 1), false));
    XiDbKFS2QueryBuilder ordered(*arguments);
    const XiDbOptPhysicalPropImp& required = *ordered.RequiredProperty();
    EXPECT_EQ(required.OrderKind(), XiDbOptPhysicalPropImp::kOrdered);
    ASSERT_EQ(required.Key()->PartCount(), 2);
    EXPECT_EQ(required.Key()->PartAt(0)->descending, 1);
    EXPECT_EQ(required.Key()->PartAt(1)->descending, 0);
    XiDbPipe sorted = ordered.RunOptimizer(false);
    ASSERT_TRUE(sorted.IsSet());
    sorted->AddAttribute(At(0, 0));
    // Num runs 3, 2, 1 over the Ids 1, 3, 2. The values are distinct, so Name never has to break a
    // tie. The result is deliberately left unsorted, since its order is what is being tested.
    EXPECT_EQ(Drain(*sorted, {{0, 0}}), (std::vector<std::string>{"1", "3", "2"}));
}

TEST_F(QueryBuilderTest, JoinConditionsSplitIntoPairsAndFilters) {
    // T.Id == U.Ref AND U.Tag != 'y': the pair joins, the term on U filters U.
    child->condition = Bin(29, Bin(22, Column(1, 1), Column(0, 0)),
                           Bin(23, Column(1, 2), Lit(XiValue(XiMake<XiValueImp>("y")))));
    XiDbKFS2QueryBuilder query(*Arguments(Bin(21, Column(1, 0), Int(0))));
    const XiDbOptEqJoinOpImp* join = JoinIn(query.Root());
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->JoinKind(), 2);
    EXPECT_TRUE(join->LeftAttributes().AtAs<XiDbArrayPositionImp>(0)->SamePlace(*At(0, 0)));
    EXPECT_TRUE(join->RightAttributes().AtAs<XiDbArrayPositionImp>(0)->SamePlace(*At(1, 1)));
    XiDbPipe pipe = query.RunOptimizer(false);
    ASSERT_TRUE(pipe.IsSet());
    pipe->AddAttribute(At(0, 0));
    pipe->AddAttribute(At(1, 0));
    std::vector<std::string> records = Drain(*pipe, {{0, 0}, {1, 0}});
    std::sort(records.begin(), records.end());
    // Of the three matches, 2-11 drops out because U 11 has the Tag y. The filter U.Id > 0 removes
    // no matched record; it makes the child required.
    EXPECT_EQ(records, (std::vector<std::string>{"2,10", "3,12"}));
}

TEST_F(QueryBuilderTest, SearchRowsJoinOnlyWhenAFilterNeedsThem) {
    auto rows = XiMake<XiDbRowGroupImp>(*t);
    // No condition is set on this row, so the pair checked below can come only from
    // GetSearchPositions.
    ASSERT_TRUE(rows->AddAccessRow(XiDbAccessRow(new SearchChild("S", *u, rows->AccessRowAt(0))), XiError()));
    XiExpr tag(new XiExprVariableImp(rows->GetColumn(*At(1, 2))->GetVariable(), 0));
    XiExpr num(new XiExprVariableImp(rows->GetColumn(*At(0, 2))->GetVariable(), 0));

    XiDbKFS2QueryBuilder unconstrained(*XiMake<XiDbRangeArgumentsImp>(Bin(21, num, Int(1)), rows));
    // The filter reads only T.Num, so the search row is left out of the tree entirely.
    EXPECT_EQ(JoinIn(unconstrained.Root()), nullptr);

    XiDbKFS2QueryBuilder constrained(
        *XiMake<XiDbRangeArgumentsImp>(Bin(22, tag, Lit(XiValue(XiMake<XiValueImp>("x")))), rows));
    const XiDbOptEqJoinOpImp* join = JoinIn(constrained.Root());
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->JoinKind(), 2);
    EXPECT_TRUE(join->LeftAttributes().AtAs<XiDbArrayPositionImp>(0)->SamePlace(*At(0, 0)));
    EXPECT_TRUE(join->RightAttributes().AtAs<XiDbArrayPositionImp>(0)->SamePlace(*At(1, 1)));
    XiDbPipe pipe = constrained.RunOptimizer(false);
    ASSERT_TRUE(pipe.IsSet());
    pipe->AddAttribute(At(0, 0));
    // Tag x belongs to U 10, whose Ref is 2, so T 2 remains. Only T.Id was requested: the column
    // the filter needs does not have to be asked for by the caller.
    EXPECT_EQ(Drain(*pipe, {{0, 0}}), (std::vector<std::string>{"2"}));
}

TEST_F(QueryBuilderTest, ConstantsComparedWithAFormattedColumnArePadded) {
    auto domain = XiMake<XiDbDomainImp>(XiString("Code"), 5);
    // The format is five zeros, which is why the constants compared with this column are expected
    // as texts of five characters: 42 becomes 00042, and 1234567 is cut to 34567.
    domain->SetFormatText(XiString("00000"));
    XiDbTable coded(new dbtest::TestTable("D"));
    ASSERT_TRUE(coded->AddField(XiMake<XiDbFieldImp>(XiString("C"), domain), true));
    auto rows = XiMake<XiDbRowGroupImp>(*coded);
    XiExpr c(new XiExprVariableImp(rows->GetColumn(*At(0, 0))->GetVariable(), 0));
    struct Case {
        const char* name;
        XiExpr filter;
        int32_t constant; // the input of the comparison that holds the constant
        const char* text;
    } cases[] = {
        {"C == 42", Bin(22, c, Int(42)), 1, "00042"},
        {"42 < C", Bin(20, Int(42), c), 0, "00042"},
        {"a longer value keeps its last characters", Bin(21, c, Int(1234567)), 1, "34567"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        XiDbKFS2QueryBuilder query(*XiMake<XiDbRangeArgumentsImp>(k.filter, rows));
        ASSERT_TRUE(query.Root().IsSet());
        ASSERT_EQ(query.Root()->InputCount(), 2);
        // Input 1 of the root is the comparison, and its own inputs are the two operands in the
        // order written. For 42 < C the constant therefore stays at input 0.
        const XiDbOptExpr item = query.Root()->Input(1)->Input(k.constant);
        ASSERT_TRUE(item->Operator()->IsKindOf(XiDbOptValueOpImp::StaticTypeId()));
        XiString text;
        static_cast<const XiDbOptValueOpImp&>(*item->Operator()).Value()->ToString(text);
        EXPECT_STREQ(text.c_str(), k.text);
    }
}

// Chains of rows of T, each following the one before by Id, as a view of
// several tables asks: the pipe each chain's plan becomes.
TEST_F(QueryBuilderTest, ChainsOfJoinedRowsGetTheirPlans) {
    struct Case {
        int32_t rows;
        // One line per operator, indented two spaces for each level below the top. Neighbouring
        // rows are paired by index joins (0 with 1, 2 with 3, 4 with 5), and plain loops joins
        // connect those pairs.
        std::vector<std::string> pipe;
    } cases[] = {
        {2, {"LoopsIndexJoin[OUTER (0,0)=(1,0)  RIGHT:T,1,Primary]", "  Scan[T,0,N]"}},
        {4,
         {"LoopsJoin[OUTER (1,0)=(2,0) ]", "  LoopsIndexJoin[OUTER (0,0)=(1,0)  RIGHT:T,1,Primary]",
          "    Scan[T,0,N]", "  LoopsIndexJoin[OUTER (2,0)=(3,0)  RIGHT:T,3,Primary]", "    Scan[T,2,N]"}},
        {6,
         {"LoopsJoin[OUTER (3,0)=(4,0) ]", "  LoopsJoin[OUTER (1,0)=(2,0) ]",
          "    LoopsIndexJoin[OUTER (0,0)=(1,0)  RIGHT:T,1,Primary]", "      Scan[T,0,N]",
          "    LoopsIndexJoin[OUTER (2,0)=(3,0)  RIGHT:T,3,Primary]", "      Scan[T,2,N]",
          "  LoopsIndexJoin[OUTER (4,0)=(5,0)  RIGHT:T,5,Primary]", "    Scan[T,4,N]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        auto chain = XiMake<XiDbRowGroupImp>(*t);
        const auto column = [&](int32_t row) {
            return XiExpr(new XiExprVariableImp(chain->GetColumn(*At(row, 0))->GetVariable(), 0));
        };
        for (int32_t i = 1; i < c.rows; ++i) {
            // The temporary string lasts until the end of this statement, long enough for the
            // constructor to make its XiString from it.
            auto* next = new ChildRow(("C" + std::to_string(i)).c_str(), *t, chain->AccessRowAt(i - 1));
            ASSERT_TRUE(chain->AddAccessRow(XiDbAccessRow(next), XiError()));
            // Set after the row is added, because column(i) looks row i up in the chain. With 4
            // rows the loop links 0-1, 1-2 and 2-3.
            next->condition = Bin(22, column(i - 1), column(i));
        }
        // With no filter nothing requires a child to exist, so each join in the expected plans is
        // an OUTER one.
        XiDbKFS2QueryBuilder query(*XiMake<XiDbRangeArgumentsImp>(XiExpr(), chain));
        querytest::LogLines().clear();
        ASSERT_TRUE(query.RunOptimizer(true).IsSet());
        std::vector<std::string> lines = querytest::LogLines();
        // The dump of the logical tree comes first in the log; only what follows this marker
        // describes the pipe.
        const auto pipe = std::find(lines.begin(), lines.end(), "****PIPE");
        ASSERT_NE(pipe, lines.end());
        const std::vector<std::string> got(pipe + 1, lines.end());
        EXPECT_EQ(got, c.pipe);
    }
}

// Join conditions of equalities between a column of each row, in either
// order and under AND, beside terms that are no such pair: each equality
// becomes a pair with the parent's column on the left (the second operand
// of an AND first), the other terms filter, and the access row's condition
// is left as it was.
TEST_F(QueryBuilderTest, EqualitiesOfTheTwoRowsColumnsBecomeTheJoinsPairs) {
    // Writes the pairs in the join's own order, each followed by a space, so the expected texts
    // end in a space and a join without pairs gives an empty text.
    const auto pairText = [](const XiDbOptEqJoinOpImp& join) {
        std::string text;
        for (int32_t i = 0; i < join.LeftAttributes().GetCount(); ++i) {
            const auto& l = *join.LeftAttributes().AtAs<XiDbArrayPositionImp>(i);
            const auto& r = *join.RightAttributes().AtAs<XiDbArrayPositionImp>(i);
            text += "(" + std::to_string(l.GetRowIndex()) + "," + std::to_string(l.GetColumnIndex()) + ")=(" +
                    std::to_string(r.GetRowIndex()) + "," + std::to_string(r.GetColumnIndex()) + ") ";
        }
        return text;
    };
    // The join's own node: its inputs show where the other terms went.
    std::function<XiDbOptExpr(const XiDbOptExpr&)> joinNode = [&](const XiDbOptExpr& e) -> XiDbOptExpr {
        if (e.IsNull() || e->Operator()->IsKindOf(XiDbOptEqJoinOpImp::StaticTypeId()))
            return e;
        return e->InputCount() > 0 ? joinNode(e->Input(0)) : XiDbOptExpr();
    };
    const auto isSelect = [](const XiDbOptExpr& e) {
        return e->Operator()->IsKindOf(XiDbOptSelectOpImp::StaticTypeId());
    };
    const XiExpr idRef = Bin(22, Column(0, 0), Column(1, 1));
    const XiExpr refId = Bin(22, Column(1, 1), Column(0, 0));
    const std::vector<std::string> all = {"2,10", "2,11", "3,12"};
    struct Case {
        const char* name;
        XiExpr condition;
        const char* pairs;
        // True when a term that concerns only the parent is expected as a select under the join's
        // left input; rightSelect is the same for the child.
        bool leftSelect;
        bool rightSelect;
        std::vector<std::string> records; // T.Id, U.Id
    } cases[] = {
        {"U.Ref == T.Id", refId, "(0,0)=(1,1) ", false, false, all},
        {"T.Id == U.Ref AND T.Num == U.Ref, both pairs",
         Bin(29, idRef, Bin(22, Column(0, 2), Column(1, 1))),
         "(0,2)=(1,1) (0,0)=(1,1) ",
         false,
         false,
         {}},
        {"two pairs, the second the other way", Bin(29, idRef, refId), "(0,0)=(1,1) (0,0)=(1,1) ", false,
         false, all},
        {"a pair and a term on the parent",
         Bin(29, Bin(22, Column(0, 2), Int(1)), refId),
         "(0,0)=(1,1) ",
         true,
         false,
         {"2,10", "2,11"}},
        {"a pair and an equality of the child's own columns",
         Bin(29, idRef, Bin(22, Column(1, 0), Column(1, 0))), "(0,0)=(1,1) ", false, true, all},
        {"an equality of the parent's own columns only",
         Bin(22, Column(0, 0), Column(0, 2)),
         "",
         true,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        child->condition = c.condition;
        XiString before;
        // The text is taken before the builder exists, so the comparison below shows whether
        // splitting the condition altered the row's own expression.
        c.condition->ToTextAs(before, 0);
        // U.Id > 0 holds for every filled record, so it changes no expected result and serves to
        // make the join an inner one.
        XiDbKFS2QueryBuilder query(*Arguments(Bin(21, Column(1, 0), Int(0))));
        XiString after;
        child->condition->ToTextAs(after, 0);
        EXPECT_STREQ(after.c_str(), before.c_str());
        const XiDbOptExpr node = joinNode(query.Root());
        ASSERT_TRUE(node.IsSet());
        const auto& join = static_cast<const XiDbOptEqJoinOpImp&>(*node->Operator());
        EXPECT_EQ(pairText(join), c.pairs);
        EXPECT_EQ(join.JoinKind(), XiDbOptEqJoinOpImp::kInner);
        ASSERT_EQ(node->InputCount(), 2);
        EXPECT_EQ(isSelect(node->Input(0)), c.leftSelect);
        EXPECT_EQ(isSelect(node->Input(1)), c.rightSelect);
        // An expected empty list still demands a pipe, because a missing one would come back as
        // "no pipe". T.Id == T.Num, for example, holds for none of 1/3, 2/1 and 3/2, so that plan
        // has to run and deliver nothing.
        EXPECT_EQ(JoinedIds(query), c.records);
    }
}

// Two pairs of a join that share a column of one side: every pair still
// holds for each record delivered, whichever side repeats and in whichever
// order the condition names them.
TEST_F(QueryBuilderTest, PairsThatShareAColumnAllHold) {
    // T 4 (Num 4) matches U 13 (Ref 4) on both T columns; U 2 (Ref 2)
    // matches T 2 on both of its columns.
    Fill(*t, {{"4", "echo", "4", "1.0"}});
    // Fill adds to the records from SetUp, and those act as near misses: T 3 has Num 2 and so
    // matches U 10 on Num but not on Id.
    Fill(*u, {{"13", "4", "q"}, {"2", "2", "w"}});
    const XiExpr idRef = Bin(22, Column(0, 0), Column(1, 1));
    struct Case {
        const char* name;
        XiExpr condition;
        std::vector<std::string> records; // T.Id, U.Id
    } cases[] = {
        {"T.Num == U.Ref AND T.Id == U.Ref", Bin(29, Bin(22, Column(0, 2), Column(1, 1)), idRef), {"4,13"}},
        {"T.Id == U.Ref AND T.Num == U.Ref", Bin(29, idRef, Bin(22, Column(0, 2), Column(1, 1))), {"4,13"}},
        {"T.Id == U.Id AND T.Id == U.Ref", Bin(29, Bin(22, Column(0, 0), Column(1, 0)), idRef), {"2,2"}},
        {"U.Ref == T.Id AND U.Id == T.Id",
         Bin(29, Bin(22, Column(1, 1), Column(0, 0)), Bin(22, Column(1, 0), Column(0, 0))),
         {"2,2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        child->condition = c.condition;
        XiDbKFS2QueryBuilder query(*Arguments(Bin(21, Column(1, 0), Int(0))));
        // Dropping a pair would show up as extra records. In the first case, T.Num == U.Ref alone
        // would also deliver 1,12 and 3,10 beside 4,13.
        EXPECT_EQ(JoinedIds(query), c.records);
    }
}

} // namespace
