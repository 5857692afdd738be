/*
 * Tests the optimizer's rewrite rules against a real memo of groups and multi-expressions. Queries
 * are built as expression trees and copied into the memo, a rule's pattern is bound to the result,
 * its condition is asked, and the substitute is compared as short text. Later fixtures close whole
 * memos under the full rule set along different routes and demand equal steps and equal contents.
 * Those comparisons read operators through the debug log, so the log sink must be installed while
 * they run. The rule set is one shared instance that the tests read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "core/xin_services.h"
#include "db/core/access_row.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"
#include "db/fileeng/kfs2_range.h"
#include "db/query/optimizer/binding.h"
#include "db/query/optimizer/implementation_rules.h"
#include "db/query/optimizer/join_rules.h"
#include "db/query/optimizer/logical_ops.h"
#include "db/query/optimizer/physical_ops.h"
#include "db/query/optimizer/selection_rules.h"
#include "db/query/optimizer/tasks.h"
#include "db/views/aggregate.h"
#include "tests/db/core/db_test_support.h"

namespace {

using dbtest::DbTest;

// Each call makes a new object, so two attributes with equal numbers are still different objects.
// The aggregation rule tells them apart.
XiDbOptAttribute Attr(int32_t row, int32_t column) {
    return XiMake<XiDbArrayPositionImp>(row, column);
}

// The lists stay until the process ends, and the unique_ptr keeps each array at its address while
// the vector grows, so references returned earlier remain valid.
const XiHandleArray& List(std::vector<XiDbOptAttribute> attributes) {
    static std::vector<std::unique_ptr<XiHandleArray>> lists;
    lists.push_back(std::make_unique<XiHandleArray>(10));
    for (const XiDbOptAttribute& a : attributes)
        lists.back()->Append(a);
    return *lists.back();
}

XiDbOptExpr E(const XiDbOptOp& op, const XiDbOptExpr& a = {}, const XiDbOptExpr& b = {}) {
    return XiMake<XiDbOptExprImp>(op, a, b);
}

// The lists run in parallel: l[i] is joined to r[i]. Kind 0 is a left outer join, 1 a right outer
// join and 2 an inner join.
XiDbOptExpr Join(std::vector<XiDbOptAttribute> l, std::vector<XiDbOptAttribute> r, int32_t kind,
                 const XiDbOptExpr& a, const XiDbOptExpr& b) {
    return E(XiMake<XiDbOptEqJoinOpImp>(List(l), List(r), kind), a, b);
}

// The attribute is the left input and the constant the right one. The cases here use 20 for <, 21
// for > and 22 for ==.
XiDbOptExpr Compare(int32_t code, int32_t row, int32_t column, int32_t value) {
    return E(XiMake<XiDbOptComparisonOpImp>(code), E(XiMake<XiDbOptAttributeOpImp>(Attr(row, column))),
             E(XiMake<XiDbOptValueOpImp>(XiMake<XiValueImp>(value))));
}

XiDbOptExpr Select(const XiDbOptExpr& relation, const XiDbOptExpr& predicate) {
    return E(XiMake<XiDbOptSelectOpImp>(), relation, predicate);
}

// Code 29 is AND and 30 is OR. One case also passes 22 to compare two constants.
XiDbOptExpr Logic(int32_t code, const XiDbOptExpr& a, const XiDbOptExpr& b) {
    return E(XiMake<XiDbOptComparisonOpImp>(code), a, b);
}

// A table whose record count is set by the test.
class CountedTable : public dbtest::TestTable {
public:
    CountedTable(const XiDbTableImp& source, int32_t count) : TestTable(source), count(count) {}
    // Answers the number given by the test, 100 for each table in the fixture, so the optimizer
    // sees a size without any records being written.
    int32_t GetRecordCount() override { return count; }
    int32_t count;
};

// Four occurrences (rows 0 to 3) of tables with columns X, Y, Z in one row
// group, and a memo to copy queries into. Substitutes are shown as text:
// groups by the letter of the occurrence they read (A to D, '?' for a group
// made by the substitute's own copy), joins as J<kind>[pairs].
class OptimizerRules : public DbTest {
protected:
    // The order matters: the row group is built over the tables, and the Get operators copied into
    // the memo need both.
    void SetUp() override {
        DbTest::SetUp();
        const char* fields = "Field { Name( X ) DataType( LongInt ) }\n"
                             "Field { Name( Y ) DataType( LongInt ) }\n"
                             "Field { Name( Z ) DataType( LongInt ) }\n";
        // XY comes first and also supplies A's key in the aggregation test. X leads two indexes,
        // so a selection on X has a choice, while Y leads none.
        XiDbTable t = ReadTable((std::string("Name( T )\n") + fields +
                                 "Index { Name( XY ) Part( X ) DescendingPart( Y ) }\n"
                                 "Index { Name( ZOnly ) Part( Z ) }\n"
                                 "Index { Name( XOnly ) Part( X ) }\n")
                                    .c_str());
        XiDbTable u = ReadTable((std::string("Name( U )\n") + fields +
                                 "Index { Name( A ) Part( X ) }\n"
                                 "Index { Name( B ) Part( X ) Part( Z ) }\n")
                                    .c_str());
        // The longer index stands before the shorter one on purpose: a join bound on X alone must
        // pass over XZ and take X.
        XiDbTable v = ReadTable((std::string("Name( V )\n") + fields +
                                 "Index { Name( XZ ) Part( X ) Part( Z ) }\n"
                                 "Index { Name( X ) Part( X ) }\n")
                                    .c_str());
        // Without an index, this table gives the file scan rule nothing to offer.
        XiDbTable w = ReadTable((std::string("Name( W )\n") + fields).c_str());
        // The position in this vector is the row number used throughout: tables[1] is row 1 and
        // prints as B.
        tables = {XiDbTable(new CountedTable(*t, 100)), XiDbTable(new CountedTable(*u, 100)),
                  XiDbTable(new CountedTable(*v, 100)), XiDbTable(new CountedTable(*w, 100))};
        // The row group starts with tables[0] as row 0; the loop adds the others as rows 1 to 3.
        rows = XiMake<XiDbRowGroupImp>(*tables[0]);
        for (int32_t i = 1; i < 4; ++i)
            ASSERT_TRUE(rows->AddAccessRow(
                XiMake<XiDbAccessRowImp>(XiString(("R" + std::to_string(i)).c_str()), *tables[i]),
                XiError()));
        // The groups are kept so that later queries over the same Get operators land in them and
        // can be shown by letter.
        space = XiMake<XiDbOptSearchSpaceImp>();
        for (int32_t i = 0; i < 4; ++i)
            (void)space->CopyIn(*Get(i), groups[i]);
    }

    // A new operator on each call, over the same table, row and row group. The memo recognises it
    // as the one already copied in, which is why bound inputs print as A to D.
    XiDbOptExpr Get(int32_t row) const { return E(XiMake<XiDbOptGetOpImp>(tables[row], row, rows)); }

    // The multi-expression of a query copied in as a group of its own.
    XiDbOptMultiExpr Copy(const XiDbOptExpr& query) {
        XiDbOptGroup group;
        XiDbOptMultiExpr m = space->CopyIn(*query, group);
        // CopyIn gives no multi-expression when the memo already holds the query. The group it
        // filled in is then the existing one, and its first logical member is used.
        if (m.IsNull())
            m = group->FirstLogicalMultiExpr();
        return m;
    }

    static XiDbOptExpr FirstBinding(const XiDbOptMultiExpr& m, const XiDbOptRuleImp& rule) {
        XiDbOptBinding binding(m, rule);
        // Extract is asked only after Advance has found a match; otherwise the empty expression
        // tells the caller that the pattern does not fit.
        return binding.Advance() ? binding.Extract() : XiDbOptExpr();
    }

    // The substitute of the first binding; empty when there is none or the
    // condition refuses it.
    XiDbOptExpr Rewrite(const XiDbOptRuleImp& rule, const XiDbOptExpr& query) {
        XiDbOptMultiExpr m = Copy(query);
        XiDbOptExpr binding = FirstBinding(m, rule);
        // The context requires no order and sets its cost limit to -1, which costs compare as
        // infinite, so neither restricts the rule.
        auto context =
            XiMake<XiDbOptContextImp>(XiMake<XiDbOptPhysicalPropImp>(), XiMake<XiDbOptCostImp>(-1.0));
        if (binding.IsNull() || !rule.Condition(*binding, *m, *context))
            return {};
        // Rules use this to announce further substitutes. It starts at 0, and only the first
        // substitute is taken here.
        int32_t more = 0;
        return rule.Substitute(*binding, *context->required, more);
    }

    // The substitute of the first binding as text; "no" when the condition
    // refuses it.
    std::string Apply(const XiDbOptRuleImp& rule, const XiDbOptExpr& query) {
        XiDbOptMultiExpr m = Copy(query);
        XiDbOptExpr binding = FirstBinding(m, rule);
        if (binding.IsNull())
            return "unbound";
        auto context =
            XiMake<XiDbOptContextImp>(XiMake<XiDbOptPhysicalPropImp>(), XiMake<XiDbOptCostImp>(-1.0));
        if (!rule.Condition(*binding, *m, *context))
            return "no";
        int32_t more = 0;
        XiDbOptExpr substitute = rule.Substitute(*binding, *context->required, more);
        return substitute.IsSet() ? Text(*substitute) : "none";
    }

    // Compares by address, so a group counts as A to D only if it is the fixture's own. Predicate
    // groups therefore print as '?'.
    std::string GroupText(const XiDbOptGroupImp* g) const {
        for (int32_t i = 0; i < 4; ++i) {
            if (groups[i].Get() == g)
                return std::string(1, static_cast<char>('A' + i));
        }
        return "?";
    }

    // Prints an operator and then its inputs in parentheses. J2[00=10](A,B) is an inner join of A
    // and B where row 0, column 0 equals row 1, column 0. The numbers are run together, which
    // reads clearly while rows and columns are single digits.
    std::string Text(const XiDbOptExprImp& e) const {
        const XiDbOptOpImp& op = *e.Operator();
        std::string text;
        // A leaf stands for a whole group instead of an operation, so it is shown by its group and
        // the walk ends there.
        if (op.IsKindOf(XiDbOptLeafOpImp::StaticTypeId()))
            return GroupText(static_cast<const XiDbOptGroupImp*>(op.LeafGroup().Get()));
        if (op.IsKindOf(XiDbOptEqJoinOpImp::StaticTypeId())) {
            const auto& j = static_cast<const XiDbOptEqJoinOpImp&>(op);
            text = "J" + std::to_string(j.JoinKind()) + "[";
            for (int32_t i = 0; i < j.LeftAttributes().GetCount(); ++i) {
                const auto* l = j.LeftAttributes().AtAs<XiDbArrayPositionImp>(i);
                const auto* r = j.RightAttributes().AtAs<XiDbArrayPositionImp>(i);
                text += (i ? " " : "") + std::to_string(l->GetRowIndex()) +
                        std::to_string(l->GetColumnIndex()) + "=" + std::to_string(r->GetRowIndex()) +
                        std::to_string(r->GetColumnIndex());
            }
            text += "]";
        } else if (op.IsKindOf(XiDbOptSelectOpImp::StaticTypeId())) {
            text = "S";
        } else if (op.IsKindOf(XiDbOptComparisonOpImp::StaticTypeId())) {
            text = "C" + std::to_string(static_cast<const XiDbOptComparisonOpImp&>(op).Code());
        } else if (op.IsKindOf(XiDbOptAggregateOpImp::StaticTypeId())) {
            text = "Agg";
        } else if (op.IsKindOf(XiDbOptGetOpImp::StaticTypeId())) {
            text = "G" + std::to_string(static_cast<const XiDbOptGetOpImp&>(op).RowIndex());
        } else {
            // Operators without a text of their own, physical ones among them, print as "op";
            // tests that need more cast the operator and ask it.
            text = "op";
        }
        if (e.InputCount() == 0)
            return text;
        text += "(";
        for (int32_t i = 0; i < e.InputCount(); ++i)
            text += (i ? "," : "") + Text(*e.Input(i));
        return text + ")";
    }

    std::vector<XiDbTable> tables;
    XiDbRowGroup rows;
    XiDbOptSearchSpace space;
    XiDbOptGroup groups[4];
};

TEST_F(OptimizerRules, TheRuleSetHoldsNineteenRulesInTheirOrder) {
    // The local table named rows hides the fixture's row group inside this test.
    struct Row {
        uint32_t mask;
        int32_t arity;
        bool logical;
    } rows[] = {{0, 0, false},     {0, 2, false}, {0, 1, false},    {0, 1, false},    {0, 2, false},
                {0, 2, false},     {0, 1, false}, {0x780, 2, true}, {0x700, 3, true}, {0x700, 3, true},
                {0x780, 4, true},  {0, 1, false}, {0, 1, false},    {0, 2, true},     {0x8000, 3, true},
                {0x4000, 3, true}, {0, 3, true},  {0, 1, false},    {0, 3, true}};
    const XiDbOptRuleSetImp& set = *XiDbOptRuleSetImp::Instance();
    // Asserted rather than expected, because the loop below asks for 19 rules by position.
    ASSERT_EQ(set.Count(), 19);
    for (int32_t i = 0; i < 19; ++i) {
        SCOPED_TRACE("rule " + std::to_string(i));
        EXPECT_EQ(set.At(i)->Index(), i);
        EXPECT_EQ(set.At(i)->Mask(), rows[i].mask);
        EXPECT_EQ(set.At(i)->Arity(), rows[i].arity);
        EXPECT_EQ(set.At(i)->HasLogicalSubstitute(), rows[i].logical);
    }

    auto none = XiMake<XiDbOptContextImp>(XiMake<XiDbOptPhysicalPropImp>(), XiMake<XiDbOptCostImp>(-1.0));
    // An empty key together with kOrdered is enough to ask for an order: the sort rule then
    // promises 6 instead of 0.
    auto ordered = XiMake<XiDbOptContextImp>(
        XiMake<XiDbOptPhysicalPropImp>(XiMake<XiDbOptKeyPropImp>(), XiDbOptPhysicalPropImp::kOrdered),
        XiMake<XiDbOptCostImp>(-1.0));
    // A join without pairs and one with a single pair. The merge rule promises 0 for the first and
    // 4 for the second, while nested loops still promise 3 without pairs.
    XiDbOptEqJoinOpImp bare;
    XiDbOptEqJoinOpImp paired(List({Attr(0, 0)}), List({Attr(1, 0)}), 2);
    struct Case {
        const char* name;
        int32_t rule;
        const XiDbOptOpImp* op;
        const XiDbOptContextImp* context;
        int32_t promise;
    } cases[] = {
        {"file scans", 0, &bare, none.Get(), 5},
        {"merge of a join without pairs", 4, &bare, none.Get(), 0},
        {"merge of a join with pairs", 4, &paired, none.Get(), 4},
        {"nested loops of a join without pairs", 5, &bare, none.Get(), 3},
        {"sort without order", 6, &bare, none.Get(), 0},
        {"sort for an order", 6, &bare, ordered.Get(), 6},
        {"left to right", 8, &bare, none.Get(), 2},
        {"commute", 7, &bare, none.Get(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(set.At(c.rule)->Promise(*c.op, *c.context), c.promise);
    }
    // The commute rule starts from the logical join, so a physical loops join does not match at
    // the top. The sort rule accepts a filter there.
    EXPECT_FALSE(set.At(7)->TopMatch(XiDbOptLoopsJoinOpImp()));
    EXPECT_TRUE(set.At(6)->TopMatch(XiDbOptFilterOpImp()));

    // This handle keeps the rule set alive across the release. It has to be put back at the end,
    // since other tests use Instance() without checking for null.
    XiHandle<XiDbOptRuleSetImp> kept = XiDbOptRuleSetImp::Instance();
    ReleaseQueryRuleSet();
    EXPECT_TRUE(XiDbOptRuleSetImp::Instance().IsNull());
    XiDbOptRuleSetImp::SetInstance(kept);
}

TEST_F(OptimizerRules, AGetBecomesOneFileScanPerIndex) {
    struct Case {
        const char* name;
        int32_t row;
        std::vector<int32_t> positions;
    } cases[] = {
        {"three indexes", 0, {0, 1, 2}},
        {"two indexes", 1, {0, 1}},
        {"no index: no scan", 3, {}},
    };
    XiDbOptRuleGetToFileScanImp rule;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptExpr binding = FirstBinding(groups[c.row]->FirstLogicalMultiExpr(), rule);
        ASSERT_TRUE(binding.IsSet());
        std::vector<int32_t> positions;
        int32_t more = 0;
        do {
            // Each call gives one scan and leaves more nonzero while others remain: row 0 yields
            // positions 0, 1 and 2, after which more is 0. A table without an index gives an empty
            // expression on the first call.
            XiDbOptExpr scan = rule.Substitute(*binding, XiDbOptPhysicalPropImp(), more);
            if (scan.IsNull())
                break;
            const auto& op = static_cast<const XiDbOptFileScanOpImp&>(*scan->Operator());
            EXPECT_EQ(op.RowIndex(), c.row);
            // The limit of five ends the loop even if more never returns to 0; the comparison
            // below then fails instead of the test hanging.
            positions.push_back(op.IndexPosition());
        } while (more != 0 && positions.size() < 5);
        EXPECT_EQ(positions, c.positions);
        EXPECT_EQ(more, 0);
    }
}

// An index serves only if the join binds all its columns on the inner row, and the longest such
// index wins. Pairs on X and Z cover both A(X) and B(X, Z), so B is taken; a pair on X alone
// covers just A.
TEST_F(OptimizerRules, LoopsIndexJoinsUseAFullyCoveredIndex) {
    struct Case {
        const char* name;
        int32_t inner; // row of the inner table: 1 is U (A(X), B(X, Z)), 2 is V (XZ(X, Z), X(X))
        std::vector<XiDbOptAttribute> right;
        int32_t kind;
        const char* index; // nullptr: the condition refuses
        bool outer;
    } cases[] = {
        {"A and B covered: the longer B", 1, {Attr(1, 0), Attr(1, 2)}, 2, "B", false},
        {"only the first column bound: A, not the longer B", 1, {Attr(1, 0)}, 2, "A", false},
        {"a longer index first that is not covered: X", 2, {Attr(2, 0)}, 2, "X", false},
        {"left outer join: outer", 1, {Attr(1, 0)}, 0, "A", true},
        {"right outer join: never", 1, {Attr(1, 0)}, 1, nullptr, false},
        {"no index column bound", 1, {Attr(1, 1)}, 2, nullptr, false},
        {"another row's column", 1, {Attr(2, 0)}, 2, nullptr, false},
        {"no pairs", 1, {}, 2, nullptr, false},
    };
    XiDbOptRuleEqToLoopsIndexImp rule;
    auto context = XiMake<XiDbOptContextImp>(XiMake<XiDbOptPhysicalPropImp>(), XiMake<XiDbOptCostImp>(-1.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One left attribute for each right one keeps the lists the same length. The cases vary
        // only the right side.
        std::vector<XiDbOptAttribute> left(c.right.size(), Attr(0, 0));
        XiDbOptMultiExpr m = Copy(Join(left, c.right, c.kind, Get(0), Get(c.inner)));
        XiDbOptExpr binding = FirstBinding(m, rule);
        ASSERT_TRUE(binding.IsSet());
        const bool holds = rule.Condition(*binding, *m, *context);
        EXPECT_EQ(holds, c.index != nullptr);
        // EXPECT_EQ does not stop the test, so both sides are tested: without a substitute or an
        // index name there is nothing more to compare.
        if (!holds || !c.index)
            continue;
        int32_t more = 0;
        XiDbOptExpr join = rule.Substitute(*binding, *context->required, more);
        const auto& op = static_cast<const XiDbOptLoopsIndexJoinOpImp&>(*join->Operator());
        EXPECT_STREQ(op.Index()->GetName().c_str(), c.index);
        EXPECT_EQ(op.IsOuter(), c.outer);
        EXPECT_EQ(op.InnerRowIndex(), c.inner);
        // The outer input stays a group and prints as A, while the inner input appears as the Get
        // operator itself, such as G1, because the join reads that table through the index.
        EXPECT_EQ(Text(*join), std::string("op(A,G") + std::to_string(c.inner) + ")");
    }
}

// The index has to take the whole predicate. X == 5 AND Y < 3 fits XY, but no index of T holds
// both X and Z, so X == 5 AND Z == 2 is refused, as is an OR.
TEST_F(OptimizerRules, SelectionsOverAGetBecomeIndexedFilters) {
    struct Case {
        const char* name;
        XiDbOptExpr predicate;
        const char* index; // nullptr: no indexed filter
    } cases[] = {
        {"X == 5: the first index on X", Compare(22, 0, 0, 5), "XY"},
        {"Z > 5", Compare(21, 0, 2, 5), "ZOnly"},
        {"Y alone bounds no index's first column", Compare(22, 0, 1, 5), nullptr},
        {"X == 5 AND Y < 3: the two-column index", Logic(29, Compare(22, 0, 0, 5), Compare(20, 0, 1, 3)),
         "XY"},
        {"X == 5 AND Z == 2: no index takes it all", Logic(29, Compare(22, 0, 0, 5), Compare(22, 0, 2, 2)),
         nullptr},
        {"X == 5 OR X == 7", Logic(30, Compare(22, 0, 0, 5), Compare(22, 0, 0, 7)), nullptr},
    };
    XiDbOptRuleSelectToIndexedImp rule;
    auto context = XiMake<XiDbOptContextImp>(XiMake<XiDbOptPhysicalPropImp>(), XiMake<XiDbOptCostImp>(-1.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptMultiExpr m = Copy(Select(Get(0), c.predicate));
        XiDbOptExpr binding = FirstBinding(m, rule);
        // The pattern binds in the refused cases too; the refusal must come from the condition.
        ASSERT_TRUE(binding.IsSet());
        const bool holds = rule.Condition(*binding, *m, *context);
        EXPECT_EQ(holds, c.index != nullptr);
        if (!holds || !c.index)
            continue;
        int32_t more = 0;
        XiDbOptExpr filter = rule.Substitute(*binding, *context->required, more);
        // The filter has no inputs: it replaces both the selection and the Get below it, and reads
        // the table itself.
        ASSERT_EQ(filter->InputCount(), 0);
        const auto& op = static_cast<const XiDbOptIndexedFilterOpImp&>(*filter->Operator());
        EXPECT_STREQ(op.PlanIndex()->index->GetName().c_str(), c.index);
        EXPECT_EQ(op.RowIndex(), 0);
    }
}

// Left to right splits the top pairs by their left row. In ((A 01=11 B) 10=20, 02=22 C), the pair
// on B moves into the new B-C join, which takes the top's kind 0. The pair on A joins 01=11 above,
// with the lower join's kind 2: J2[01=11 02=22](A,J0[10=20](B,C)). Without a pair on B the new
// lower join would have none, and the rule refuses.
TEST_F(OptimizerRules, JoinTransformations) {
    const XiDbOptExpr a = Get(0), b = Get(1), c = Get(2), d = Get(3);
    XiDbOptRuleEqjoinCommuteImp commute;
    XiDbOptRuleEqjoinLtoRImp leftToRight;
    XiDbOptRuleEqjoinRtoLImp rightToLeft;
    // The exchange turns (A,B) with (C,D) into (A,C) with (B,D). Pairs A-C and B-D move down and
    // the rest go to the top. A pair 11=21 becomes 21=11 there, because C is now on the left side
    // and B on the right.
    XiDbOptRuleExchangeImp exchange;
    struct Case {
        const char* name;
        const XiDbOptRuleImp* rule;
        XiDbOptExpr query;
        std::string result;
    } cases[] = {
        {"commuting a left outer join", &commute, Join({Attr(0, 0)}, {Attr(1, 1)}, 0, a, b),
         "J1[11=00](B,A)"},
        {"commuting a right outer join", &commute, Join({Attr(0, 0)}, {Attr(1, 1)}, 1, a, b),
         "J0[11=00](B,A)"},
        {"commuting an inner join", &commute, Join({Attr(0, 0)}, {Attr(1, 1)}, 2, a, b), "J2[11=00](B,A)"},
        {"left to right: a predicate on B moves down with the top's kind", &leftToRight,
         Join({Attr(1, 0), Attr(0, 2)}, {Attr(2, 0), Attr(2, 2)}, 0,
              Join({Attr(0, 1)}, {Attr(1, 1)}, 2, a, b), c),
         "J2[01=11 02=22](A,J0[10=20](B,C))"},
        {"left to right: no predicate on B", &leftToRight,
         Join({Attr(0, 0)}, {Attr(2, 0)}, 2, Join({Attr(0, 1)}, {Attr(1, 1)}, 2, a, b), c), "no"},
        {"right to left: a predicate on B moves down", &rightToLeft,
         Join({Attr(0, 0), Attr(0, 1)}, {Attr(1, 0), Attr(2, 1)}, 2, a,
              Join({Attr(1, 2)}, {Attr(2, 2)}, 0, b, c)),
         "J0[12=22 01=21](J2[00=10](A,B),C)"},
        {"right to left: every predicate moves", &rightToLeft,
         Join({Attr(0, 0)}, {Attr(1, 0)}, 1, a, Join({Attr(1, 2)}, {Attr(2, 2)}, 2, b, c)),
         "J2[12=22](J1[00=10](A,B),C)"},
        {"right to left: no predicate on B", &rightToLeft,
         Join({Attr(0, 0)}, {Attr(2, 0)}, 2, a, Join({Attr(1, 2)}, {Attr(2, 2)}, 2, b, c)), "no"},
        {"exchange: A-C and B-D predicates, the other pairs reversed where needed", &exchange,
         Join({Attr(1, 0), Attr(0, 0), Attr(1, 1), Attr(0, 2)},
              {Attr(3, 0), Attr(2, 0), Attr(2, 1), Attr(3, 2)}, 2, Join({Attr(0, 1)}, {Attr(1, 1)}, 2, a, b),
              Join({Attr(2, 2)}, {Attr(3, 2)}, 2, c, d)),
         "J2[01=11 22=32 21=11 02=32](J2[00=20](A,C),J2[10=30](B,D))"},
        {"exchange: no B-D predicate", &exchange,
         Join({Attr(0, 0)}, {Attr(2, 0)}, 2, Join({Attr(0, 1)}, {Attr(1, 1)}, 2, a, b),
              Join({Attr(2, 2)}, {Attr(3, 2)}, 2, c, d)),
         "no"},
        {"exchange: an outer join below", &exchange,
         Join({Attr(0, 0), Attr(1, 0)}, {Attr(2, 0), Attr(3, 0)}, 2,
              Join({Attr(0, 1)}, {Attr(1, 1)}, 0, a, b), Join({Attr(2, 2)}, {Attr(3, 2)}, 2, c, d)),
         "no"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Apply copies the query into the fixture's memo, so the inputs a and b are found again as
        // groups A and B and print by letter.
        EXPECT_EQ(Apply(*k.rule, k.query), k.result);
    }
}

// A rewritten join may take its pairs from the join it came from: a rewrite
// and its inverse give the first join back, and the source is left as it was.
TEST_F(OptimizerRules, RewritesAndTheirInversesGiveTheJoinBack) {
    // For example, commuting the left outer join J0[00=10 01=12](A,B) gives the right outer join
    // J1[10=00 12=01](B,A), and commuting again gives the first one back.
    const XiDbOptExpr a = Get(0), b = Get(1), c = Get(2);
    XiDbOptRuleEqjoinCommuteImp commute;
    XiDbOptRuleEqjoinLtoRImp leftToRight;
    XiDbOptRuleEqjoinRtoLImp rightToLeft;
    struct Case {
        const char* name;
        const XiDbOptRuleImp* rule;
        const XiDbOptRuleImp* inverse;
        XiDbOptExpr query;
        std::string rewritten;
        std::string back; // the inverse's rewrite of the rewritten join
    } cases[] = {
        {"commute twice", &commute, &commute,
         Join({Attr(0, 0), Attr(0, 1)}, {Attr(1, 0), Attr(1, 2)}, 0, a, b), "J1[10=00 12=01](B,A)",
         "J0[00=10 01=12](A,B)"},
        {"right to left, then left to right", &rightToLeft, &leftToRight,
         Join({Attr(0, 0)}, {Attr(1, 0)}, 2, a, Join({Attr(1, 2)}, {Attr(2, 2)}, 2, b, c)),
         "J2[12=22](J2[00=10](A,B),C)", "J2[00=10](A,J2[12=22](B,C))"},
        {"left to right, then right to left", &leftToRight, &rightToLeft,
         Join({Attr(1, 2)}, {Attr(2, 2)}, 0, Join({Attr(0, 0)}, {Attr(1, 0)}, 2, a, b), c),
         "J2[00=10](A,J0[12=22](B,C))", "J0[12=22](J2[00=10](A,B),C)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Taken before the rewrite, so that a rule which changed the pairs of its source in place
        // would show up in the comparison at the end.
        const std::string source = Text(*k.query);
        XiDbOptExpr rewritten = Rewrite(*k.rule, k.query);
        ASSERT_TRUE(rewritten.IsSet());
        EXPECT_EQ(Text(*rewritten), k.rewritten);
        // The rewritten expression reads its inputs as leaves over memo groups, and copying it
        // back in leads to those same groups, so the letters survive the second rule.
        EXPECT_EQ(Apply(*k.inverse, rewritten), k.back);
        EXPECT_EQ(Text(*k.query), source);
        EXPECT_EQ(Text(*rewritten), k.rewritten);
    }
}

TEST_F(OptimizerRules, SelectionAndAggregationTransformations) {
    const XiDbOptExpr a = Get(0), b = Get(1);
    XiDbOptRuleSelectSplitImp split;
    XiDbOptRuleSelectCombineImp combine;
    XiDbOptRuleSelectCommuteImp swap;
    // A selection may move to the join's left input when its predicate uses that side alone; a
    // predicate of constants uses neither and moves too. Below a right outer join it must not: B
    // rows whose A partner was filtered out would come back with nulls, where a filter above the
    // join drops them.
    XiDbOptRuleSelectThruEqjoinImp push;
    // Both predicates are on A: X == 1 and Y > 2.
    const XiDbOptExpr p1 = Compare(22, 0, 0, 1), p2 = Compare(21, 0, 1, 2);
    struct Case {
        const char* name;
        const XiDbOptRuleImp* rule;
        XiDbOptExpr query;
        std::string result;
    } cases[] = {
        {"split of an AND: the first conjunct inner", &split, Select(a, Logic(29, p1, p2)), "S(S(A,?),?)"},
        {"no split of an OR", &split, Select(a, Logic(30, p1, p2)), "no"},
        {"no split of an equality", &split, Select(a, p1), "no"},
        {"combine", &combine, Select(Select(a, p1), p2), "S(A,C29(?,?))"},
        {"commute", &swap, Select(Select(a, p1), p2), "S(S(A,?),?)"},
        {"push onto the left input of an inner join", &push,
         Select(Join({Attr(0, 0)}, {Attr(1, 0)}, 2, a, b), Compare(21, 0, 2, 3)), "J2[00=10](S(A,?),B)"},
        {"push onto the left input of a left outer join", &push,
         Select(Join({Attr(0, 0)}, {Attr(1, 0)}, 0, a, b), Compare(21, 0, 2, 3)), "J0[00=10](S(A,?),B)"},
        {"never below a right outer join", &push,
         Select(Join({Attr(0, 0)}, {Attr(1, 0)}, 1, a, b), Compare(21, 0, 2, 3)), "no"},
        {"a predicate on the right input stays", &push,
         Select(Join({Attr(0, 0)}, {Attr(1, 0)}, 2, a, b), Compare(21, 1, 2, 3)), "no"},
        {"constants only are pushed", &push,
         Select(Join({Attr(0, 0)}, {Attr(1, 0)}, 2, a, b),
                Logic(22, E(XiMake<XiDbOptValueOpImp>(XiMake<XiValueImp>(1))),
                      E(XiMake<XiDbOptValueOpImp>(XiMake<XiValueImp>(1))))),
         "J2[00=10](S(A,?),B)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Apply(*k.rule, k.query), k.result);
    }
}

TEST_F(OptimizerRules, AnAggregationMovesBelowAJoinOnlyOverTheSameAttributeObjects) {
    // Empty until the loop fills them, once for each memo.
    XiDbOptAttribute aX, aY; // A's key: its first index's columns X and Y, as objects of A's property
    XiDbOptAttribute bX = Attr(1, 0), bY = Attr(1, 1);
    auto grouping = XiMake<XiDbSortOrderImp>();
    (void)grouping->AddOrderColumn(XiMake<XiDbOrderColumnImp>(bX, false));
    (void)grouping->AddOrderColumn(XiMake<XiDbOrderColumnImp>(bY, false));
    auto aggregates = XiMake<XiDbAggregateListImp>();
    // Both grouping columns are the objects bX and bY, the same ones that the accepted join uses
    // on its right side.
    auto Aggregate = [&](const XiDbOptExpr& input) {
        return E(XiMake<XiDbOptAggregateOpImp>(grouping, aggregates, *rows), input);
    };
    XiDbOptRuleAggThruEqjoinImp rule;
    struct Case {
        const char* name;
        // A function instead of a ready expression: aX and aY are still empty while this table is
        // built, and each case gets them anew from its own memo.
        std::function<XiDbOptExpr()> query;
        std::string result;
    } cases[] = {
        {"key covered, grouping on B's join columns",
         [&] {
             return Aggregate(Join({aX, aY}, {bX, bY}, 2, Get(0), Get(1)));
         },
         "J2[00=10 01=11](A,Agg(B))"},
        {"part of A's key not joined", [&] { return Aggregate(Join({aX}, {bX}, 2, Get(0), Get(1))); }, "no"},
        {"equal numbers but other objects",
         [&] {
             return Aggregate(Join({Attr(0, 0), Attr(0, 1)}, {bX, bY}, 2, Get(0), Get(1)));
         },
         "no"},
        {"a join column outside the grouping",
         [&] {
             return Aggregate(Join({aX, aY}, {bX, Attr(1, 2)}, 2, Get(0), Get(1)));
         },
         "no"},
        {"an outer join",
         [&] {
             return Aggregate(Join({aX, aY}, {bX, bY}, 0, Get(0), Get(1)));
         },
         "no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A memo of its own: joins of equal numbers would be one multi-expression.
        space = XiMake<XiDbOptSearchSpaceImp>();
        for (int32_t i = 0; i < 4; ++i) {
            // The handle still names a group of the previous memo. It is emptied so that CopyIn
            // fills in the new memo's group.
            groups[i].Reset();
            (void)space->CopyIn(*Get(i), groups[i]);
        }
        // The attributes are taken from A's key as objects. Attr(0, 0) has the same numbers as aX,
        // yet a join built on it is refused.
        const XiDbOptKeyPropImp& key = *groups[0]->LogicalPropRef()->Key();
        ASSERT_EQ(key.PartCount(), 2);
        aX = key.PartAt(0)->attribute;
        aY = key.PartAt(1)->attribute;
        EXPECT_EQ(Apply(rule, c.query()), c.result);
    }
}

// A rule may hand the memo its substitute's operators over their input
// groups instead of an expression to copy in. Twin memos of each query are
// closed under every rule, one through the copy of Substitute's expression,
// the other through SubstituteInto: each step must give the same answer
// (a new multi-expression, its group, or a duplicate) and the memos must end
// alike, group by group and multi-expression by multi-expression, hashes
// and order included.
class SubstituteRoutes : public OptimizerRules {
protected:
    // The last reads the matches in the memo in place (XiDbOptMatchWalk), as
    // the search does, where the others walk a binding.
    enum class Route { kCopyExpression, kIntoMemo, kInPlace };

    // A static inside a function, shared by the sink and by Describe, so that KeepLine can be a
    // plain function without state.
    static std::string& Log() {
        static std::string log;
        return log;
    }
    static void KeepLine(const XiString& line) { Log() += std::string(line.c_str()) + "\n"; }

    // Reads the operator's text out of the debug log, so KeepLine must be installed as the sink.
    // Without it the log stays empty and there is no trailing newline for pop_back to remove.
    static std::string Describe(const XiDbOptMultiExprImp& m) {
        Log().clear();
        m.Operator()->DumpLine(0);
        std::string text = Log();
        text.pop_back();
        // The kind is added so that two joins over equal pairs but of different kinds cannot read
        // alike.
        if (m.Operator()->IsKindOf(XiDbOptEqJoinOpImp::StaticTypeId()))
            text +=
                " kind " + std::to_string(static_cast<const XiDbOptEqJoinOpImp&>(*m.Operator()).JoinKind());
        text += " <";
        // Inputs are shown by group id rather than address, which lets two separately built memos
        // be compared.
        for (int32_t i = 0; i < m.InputCount(); ++i)
            text += (i ? " " : "") + std::to_string(m.Input(i)->Id());
        return text + "> #" + std::to_string(m.Hash());
    }

    // Groups and their members are written in stored order, logical before physical, so a
    // difference in order alone makes the texts differ.
    static std::string MemoText(const XiDbOptSearchSpaceImp& memo) {
        std::string text;
        for (int32_t i = 0; i < memo.Groups().GetCount(); ++i) {
            const XiDbOptGroupImp& g = *memo.Groups().AtAs<XiDbOptGroupImp>(i);
            text += "group " + std::to_string(g.Id()) + "\n";
            for (int32_t j = 0; j < g.LogicalList().GetCount(); ++j)
                text += "  " + Describe(*g.LogicalList().AtAs<XiDbOptMultiExprImp>(j)) + "\n";
            for (int32_t j = 0; j < g.PhysicalList().GetCount(); ++j)
                text += "  " + Describe(*g.PhysicalList().AtAs<XiDbOptMultiExprImp>(j)) + "\n";
        }
        return text;
    }

    // Applies every rule once to every logical multi-expression, the new
    // ones included, until none is left or the memo passes its size limit;
    // answers the steps taken.
    static std::string Close(XiDbOptSearchSpaceImp& memo, Route route) {
        const XiDbOptRuleSetImp& rules = *XiDbOptRuleSetImp::Instance();
        auto context =
            XiMake<XiDbOptContextImp>(XiMake<XiDbOptPhysicalPropImp>(), XiMake<XiDbOptCostImp>(-1.0));
        // Remembers what has been processed by address. A multi-expression added during a pass is
        // handled in the same pass if it lands ahead of the loop, or in the next one.
        std::vector<const XiDbOptMultiExprImp*> done;
        std::string steps;
        // The limit is looked at between passes only, so a memo may end above 3000 entries. Both
        // routes stop by the same test and stay comparable.
        for (bool found = true; found && memo.EntryCount() < 3000;) {
            found = false;
            for (int32_t i = 0; i < memo.Groups().GetCount(); ++i) {
                XiDbOptGroupImp& g = *memo.Groups().AtAs<XiDbOptGroupImp>(i);
                // The count is read again on each turn because the rules below append to these
                // lists while they are walked.
                for (int32_t j = 0; j < g.LogicalList().GetCount(); ++j) {
                    XiDbOptMultiExpr m(g.LogicalList().AtAs<XiDbOptMultiExprImp>(j));
                    if (std::find(done.begin(), done.end(), m.Get()) != done.end())
                        continue;
                    done.push_back(m.Get());
                    found = true;
                    for (int32_t r = 0; r < rules.Count(); ++r)
                        steps += ApplyAll(*rules.At(r), m, *context, route);
                }
            }
        }
        return steps;
    }

    static std::string ApplyAll(const XiDbOptRuleImp& rule, const XiDbOptMultiExpr& m,
                                const XiDbOptContextImp& context, Route route) {
        // A cheap test on the top operator alone, before any binding or walk is set up.
        if (!rule.TopMatch(*m->Operator()))
            return {};
        std::string steps;
        // Every substitute of one match that meets the condition.
        const auto substitutes = [&](const auto& substituteInto) {
            // The counter starts at 0 for each match and is handed on from call to call, so a rule
            // with several substitutes, such as one file scan per index, gives them all.
            int32_t more = 0;
            do {
                // Starts as the group of the matched multi-expression, since a substitute is
                // another way to get the same result. The id is written after the call, so a
                // change of group made by the rule shows in the steps.
                XiDbOptGroup group(m->Group());
                XiDbOptMultiExpr added;
                if (!substituteInto(more, group, added))
                    break;
                steps += std::to_string(rule.Index()) + ": ";
                // An unset result means that the memo already held the substitute, which is
                // recorded as a step as well.
                steps += added.IsSet() ? Describe(*added) : std::string("duplicate");
                steps += " in " + std::to_string(group->Id()) + "\n";
            } while (more != 0);
        };
        if (route == Route::kInPlace) {
            EXPECT_TRUE(rule.MatchesInPlace());
            // This cast is why the expectation above is made: the overloads that take a match are
            // called on the built rule type, not on the general one.
            const auto& built = static_cast<const XiDbOptBuiltRuleImp&>(rule);
            XiDbOptMatchWalk walk(*m, *rule.Before());
            while (walk.Advance()) {
                // The match refers to the memo's own operators and groups, so no expression is
                // extracted for it.
                const XiDbOptMatch match = walk.Current();
                if (!built.Condition(match, *m, context))
                    continue;
                substitutes([&](int32_t& more, XiDbOptGroup& group, XiDbOptMultiExpr& added) {
                    return built.SubstituteInto(match, *m, *context.required, more, group, added);
                });
            }
            return steps;
        }
        XiDbOptBinding binding(m, rule);
        while (binding.Advance()) {
            XiDbOptExpr bound = binding.Extract();
            if (!rule.Condition(*bound, *m, context))
                continue;
            substitutes([&](int32_t& more, XiDbOptGroup& group, XiDbOptMultiExpr& added) {
                // The qualified call skips virtual dispatch and runs the base version, which
                // copies in the expression that Substitute returns. The plain call reaches the
                // rule's own override where it has one.
                return route == Route::kCopyExpression
                           ? rule.XiDbOptRuleImp::SubstituteInto(*bound, *m, *context.required, more, group,
                                                                 added)
                           : rule.SubstituteInto(*bound, *m, *context.required, more, group, added);
            });
        }
        return steps;
    }

    // Queries over the memo's own Get groups (A to D, get) and A's key that
    // reach every rule between them.
    struct Query {
        const char* name;
        // The query is made anew for each memo, because the aggregation rule compares attribute
        // objects and the key passed in belongs to that memo.
        std::function<XiDbOptExpr(const XiDbOptExpr* get, const XiDbOptKeyPropImp& key)> make;
    };
    std::vector<Query> Queries() const {
        // p1 is X == 1 and p2 is Y > 2, both on A; p3 is Z < 3 on B.
        const XiDbOptExpr p1 = Compare(22, 0, 0, 1), p2 = Compare(21, 0, 1, 2), p3 = Compare(20, 1, 2, 3);
        return {
            {"a chain of four, inner and outer",
             [](const XiDbOptExpr* get, const XiDbOptKeyPropImp&) {
                 // Reads as ((A join B) join C) left outer join D, each table linked to its
                 // neighbour, so that the joins can be regrouped.
                 return Join({Attr(2, 1)}, {Attr(3, 1)}, 0,
                             Join({Attr(1, 2)}, {Attr(2, 2)}, 2,
                                  Join({Attr(0, 0)}, {Attr(1, 0)}, 2, get[0], get[1]), get[2]),
                             get[3]);
             }},
            {"two joins joined on A-C and B-D",
             [](const XiDbOptExpr* get, const XiDbOptKeyPropImp&) {
                 // One pair links A with C and one links B with D, which is what the exchange rule
                 // needs to take part.
                 return Join({Attr(0, 0), Attr(1, 1)}, {Attr(2, 0), Attr(3, 1)}, 2,
                             Join({Attr(0, 1)}, {Attr(1, 1)}, 2, get[0], get[1]),
                             Join({Attr(2, 2)}, {Attr(3, 2)}, 2, get[2], get[3]));
             }},
            {"selections over a join and a table",
             [=](const XiDbOptExpr* get, const XiDbOptKeyPropImp&) {
                 // The AND on top concerns A only. It can be split, its parts swapped below p3 and
                 // then pushed through the join onto A, where p1 already waits to be combined with
                 // them.
                 return Select(Select(Join({Attr(0, 0)}, {Attr(1, 0)}, 2, Select(get[0], p1), get[1]), p3),
                               Logic(29, p2, Compare(22, 0, 2, 4)));
             }},
            {"a projection of distinct rows",
             [=](const XiDbOptExpr* get, const XiDbOptKeyPropImp&) {
                 return E(XiMake<XiDbOptProjectOpImp>(List({Attr(0, 0)})),
                          E(XiMake<XiDbOptRemoveDuplicatesOpImp>(), Select(get[0], Logic(29, p1, p2))));
             }},
            {"an aggregation over a join on A's key",
             [this](const XiDbOptExpr* get, const XiDbOptKeyPropImp& key) {
                 auto grouping = XiMake<XiDbSortOrderImp>();
                 const XiDbOptAttribute bX = Attr(1, 0), bY = Attr(1, 1);
                 (void)grouping->AddOrderColumn(XiMake<XiDbOrderColumnImp>(bX, false));
                 (void)grouping->AddOrderColumn(XiMake<XiDbOrderColumnImp>(bY, false));
                 // The join uses the key's own attribute objects on A's side and shares bX and bY
                 // with the grouping, which is the form the aggregation rule accepts.
                 return E(
                     XiMake<XiDbOptAggregateOpImp>(grouping, XiMake<XiDbAggregateListImp>(), *rows),
                     Join({key.PartAt(0)->attribute, key.PartAt(1)->attribute}, {bX, bY}, 2, get[0], get[1]));
             }},
        };
    }

    // A memo of the four Get groups and the query, closed through the route;
    // answers the steps and the memo as text (memo, when given, keeps it).
    std::pair<std::string, std::string> Closed(const Query& query, Route route,
                                               XiDbOptSearchSpace* kept = nullptr) const {
        auto memo = XiMake<XiDbOptSearchSpaceImp>();
        XiDbOptExpr get[4];
        // The local groups hide the fixture's tables. Get() is a member and still reads the
        // fixture's own.
        XiDbOptGroup tables[4];
        for (int32_t i = 0; i < 4; ++i) {
            get[i] = Get(i);
            (void)memo->CopyIn(*get[i], tables[i]);
        }
        (void)memo->CopyIn(*query.make(get, *tables[0]->LogicalPropRef()->Key()), memo->RootGroup());
        std::string steps = Close(*memo, route);
        std::string text = MemoText(*memo);
        // A caller that keeps the memo takes over the reset of its root group, and the tests below
        // that keep one do so when they are finished.
        if (kept)
            *kept = memo;
        else
            memo->RootGroup().Reset();
        return {steps, text};
    }

    // Twin memos of each query closed through the two routes: every step and
    // the memos must be alike.
    void ExpectAlike(const std::vector<Query>& queries, Route first, Route second) const {
        // Installed for the whole comparison, because Describe depends on it. The checks below are
        // expectations that do not return early, so the previous sink is put back even after a
        // mismatch.
        XinDebugLogSink previous = XinSetDebugLogSink(&KeepLine);
        for (const Query& query : queries) {
            SCOPED_TRACE(query.name);
            // Each call builds its memo from nothing, so group ids and positions count from the
            // same start and the texts can be compared directly.
            const auto one = Closed(query, first);
            const auto other = Closed(query, second);
            EXPECT_EQ(other.first, one.first);
            EXPECT_EQ(other.second, one.second);
            // Two empty step lists would also be equal; this makes sure that at least one rule was
            // applied.
            EXPECT_NE(one.first.find("\n"), std::string::npos) << "no rule applied";
        }
        XinSetDebugLogSink(previous);
    }
};

TEST_F(SubstituteRoutes, EveryRuleBuildsInTheMemoWhatCopyingItsSubstituteBuilds) {
    ExpectAlike(Queries(), Route::kCopyExpression, Route::kIntoMemo);
}

// Most rules bind a multi-expression at most once, whole, and the search
// then asks for that match without walking a binding: it must be the
// binding's own answer, for every multi-expression of a closed memo.
TEST_F(SubstituteRoutes, ARuleThatBindsAtMostOnceMatchesAsItsBindingDoes) {
    const XiDbOptRuleSetImp& rules = *XiDbOptRuleSetImp::Instance();
    std::vector<int32_t> once;
    for (int32_t r = 0; r < rules.Count(); ++r) {
        if (rules.At(r)->BindsAtMostOnce())
            once.push_back(r);
    }
    // Fixes the rules that may use the short way by their positions in the set. The regrouping
    // join rules 8 to 10 are not among them.
    EXPECT_EQ(once, (std::vector<int32_t>{0, 1, 2, 4, 5, 6, 7, 11, 12}));

    // The steps of this closure are thrown away, but Close still describes each one and so needs
    // the sink.
    XinDebugLogSink previous = XinSetDebugLogSink(&KeepLine);
    auto memo = XiMake<XiDbOptSearchSpaceImp>();
    XiDbOptGroup tables[4];
    for (int32_t i = 0; i < 4; ++i)
        (void)memo->CopyIn(*Get(i), tables[i]);
    // The tables enter as leaves over groups already in the memo, so nothing is copied for them.
    // Projection, distinct, selection and two kinds of join give the listed rules something to
    // match and something to pass over.
    const XiDbOptExpr query =
        E(XiMake<XiDbOptProjectOpImp>(List({Attr(0, 0)})),
          E(XiMake<XiDbOptRemoveDuplicatesOpImp>(),
            Select(Join({Attr(0, 0)}, {Attr(1, 0)}, 0, E(XiMake<XiDbOptLeafOpImp>(0, tables[0])),
                        Join({Attr(1, 2)}, {Attr(2, 2)}, 2, E(XiMake<XiDbOptLeafOpImp>(1, tables[1])),
                             E(XiMake<XiDbOptLeafOpImp>(2, tables[2])))),
                   Compare(22, 0, 1, 4))));
    (void)memo->CopyIn(*query, memo->RootGroup());
    (void)Close(*memo, Route::kIntoMemo);
    XinSetDebugLogSink(previous);

    int32_t matched = 0, unmatched = 0;
    for (int32_t i = 0; i < memo->Groups().GetCount(); ++i) {
        const XiDbOptGroupImp& g = *memo->Groups().AtAs<XiDbOptGroupImp>(i);
        for (int32_t j = 0; j < g.LogicalList().GetCount(); ++j) {
            XiDbOptMultiExpr m(g.LogicalList().AtAs<XiDbOptMultiExprImp>(j));
            for (int32_t r : once) {
                SCOPED_TRACE("rule " + std::to_string(r) + " on group " + std::to_string(g.Id()));
                XiDbOptExpr single;
                // Answers whether there is one match, none, or possibly many, and fills in the
                // expression when there is one. For the listed rules kMany must not occur.
                const XiDbOptBinding::Single answer = XiDbOptBinding::SingleMatch(*m, *rules.At(r), single);
                ASSERT_NE(answer, XiDbOptBinding::Single::kMany);
                XiDbOptBinding binding(m, *rules.At(r));
                const bool bound = binding.Advance();
                EXPECT_EQ(bound, answer == XiDbOptBinding::Single::kOne);
                if (!bound) {
                    ++unmatched;
                    continue;
                }
                ++matched;
                // Compares addresses: both ways must hand out the very same expression object, not
                // merely an equal one.
                EXPECT_EQ(binding.Extract().Get(), single.Get());
                // A second match would contradict the claim that the rule binds at most once.
                EXPECT_FALSE(binding.Advance());
            }
        }
    }
    // Keeps the loop from passing with nothing tested: both outcomes must have occurred more than
    // 20 times.
    EXPECT_GT(matched, 20);
    EXPECT_GT(unmatched, 20);
    XiDbOptExpr none;
    // The counterpart: rule 8 is not in the list, and for it the short way has to answer kMany, so
    // that the caller walks a binding.
    EXPECT_EQ(XiDbOptBinding::SingleMatch(*memo->RootGroup()->FirstLogicalMultiExpr(), *rules.At(8), none),
              XiDbOptBinding::Single::kMany);
    memo->RootGroup().Reset();
}

// The search reads the standard rules' matches in the memo in place
// (XiDbOptMatchWalk) rather than walking a binding and extracting an
// expression per match. The queries above, and chains of two to six
// occurrences of a table as a view over several tables joins them (inner,
// and outer as the query benchmark's), are closed both ways: on every
// logical multi-expression of the closed memo the walk gives every rule the
// binding's matches in the binding's order, and the memos closed through
// either end alike, step by step.
class MatchesInPlace : public SubstituteRoutes {
protected:
    // The chains, each over a row group of its own.
    std::vector<Query> WithChains() {
        std::vector<Query> queries = Queries();
        static const char* const names[] = {"outer chain of 2", "outer chain of 3", "outer chain of 4",
                                            "outer chain of 5", "outer chain of 6", "inner chain of 2",
                                            "inner chain of 3", "inner chain of 4", "inner chain of 5",
                                            "inner chain of 6"};
        // The first five turns give outer chains and the last five inner ones, each of 2 to 6
        // occurrences. For k = 7, n is 2 + 7 % 5 = 4 and the kind is inner, which agrees with
        // names[7]. The names must stay in this order.
        for (int32_t k = 0; k < 10; ++k) {
            const int32_t n = 2 + k % 5;
            const int32_t kind = k < 5 ? XiDbOptEqJoinOpImp::kLeftOuter : XiDbOptEqJoinOpImp::kInner;
            // All occurrences are of the same table. The row group starts with row 0, and the loop
            // adds rows 1 to n - 1.
            auto chain = XiMake<XiDbRowGroupImp>(*tables[1]);
            for (int32_t i = 1; i < n; ++i)
                EXPECT_TRUE(chain->AddAccessRow(
                    XiMake<XiDbAccessRowImp>(XiString(("C" + std::to_string(i)).c_str()), *tables[1]),
                    XiError()));
            // A local copy, so that the lambda holds the table by value instead of reaching for
            // the fixture's vector.
            const XiDbTable table = tables[1];
            queries.push_back({names[k], [=](const XiDbOptExpr*, const XiDbOptKeyPropImp&) {
                                   XiDbOptExpr query = E(XiMake<XiDbOptGetOpImp>(table, 0, chain));
                                   // Builds the chain to the left: each turn joins the result so
                                   // far to the next occurrence, on column 0 of rows i - 1 and i.
                                   for (int32_t i = 1; i < n; ++i)
                                       query = Join({Attr(i - 1, 0)}, {Attr(i, 0)}, kind, query,
                                                    E(XiMake<XiDbOptGetOpImp>(table, i, chain)));
                                   return query;
                               }});
        }
        return queries;
    }

    // A match as text, read by the pattern's shape: a leaf's group, an
    // operator by its identity with its inputs.
    static std::string MatchText(const XiDbOptMatch& match, const XiDbOptExprImp& pattern) {
        // The pattern decides how deep to read. Where it has a leaf, the match must have one too;
        // a disagreement turns into a text that differs from a proper match and fails the
        // comparison.
        if (pattern.Operator()->IsLeaf())
            return match.IsLeaf() ? "g" + std::to_string(match.Group()->Id()) : "not a leaf";
        if (match.IsLeaf())
            return "a leaf";
        char text[32];
        // Operators are shown by address, so these texts can be compared only between matches
        // taken from the same memo.
        std::snprintf(text, sizeof text, "%p(", static_cast<const void*>(match.Operator().Get()));
        std::string out = text;
        for (int32_t i = 0; i < pattern.InputCount(); ++i)
            out += (i ? "," : "") + MatchText(match.InputRef(i), pattern.InputRef(i));
        return out + ")";
    }

    // The rule's matches on m, through a binding or the walk.
    static std::vector<std::string> Matches(const XiDbOptMultiExpr& m, const XiDbOptRuleImp& rule,
                                            Route route) {
        // Kept in the order found, because the walk must give the matches in the binding's order
        // and not merely the same set.
        std::vector<std::string> matches;
        if (route == Route::kInPlace) {
            XiDbOptMatchWalk walk(*m, *rule.Before());
            while (walk.Advance())
                matches.push_back(MatchText(walk.Current(), *rule.Before()));
            return matches;
        }
        XiDbOptBinding binding(m, rule);
        while (binding.Advance()) {
            XiDbOptExpr bound = binding.Extract();
            // The extracted expression is wrapped as a match so that one function writes both
            // texts. It stays alive until the text is made.
            matches.push_back(MatchText(XiDbOptMatch(*bound), *rule.Before()));
        }
        return matches;
    }
};

TEST_F(MatchesInPlace, TheWalkGivesEveryRuleTheMatchesOfItsBinding) {
    XinDebugLogSink previous = XinSetDebugLogSink(&KeepLine);
    const XiDbOptRuleSetImp& rules = *XiDbOptRuleSetImp::Instance();
    for (int32_t r = 0; r < rules.Count(); ++r)
        EXPECT_TRUE(rules.At(r)->MatchesInPlace()) << "rule " << r;
    int32_t matched = 0, several = 0;
    for (const Query& query : WithChains()) {
        SCOPED_TRACE(query.name);
        XiDbOptSearchSpace memo;
        (void)Closed(query, Route::kIntoMemo, &memo);
        for (int32_t i = 0; i < memo->Groups().GetCount(); ++i) {
            const XiDbOptGroupImp& g = *memo->Groups().AtAs<XiDbOptGroupImp>(i);
            for (int32_t j = 0; j < g.LogicalList().GetCount(); ++j) {
                XiDbOptMultiExpr m(g.LogicalList().AtAs<XiDbOptMultiExprImp>(j));
                for (int32_t r = 0; r < rules.Count(); ++r) {
                    SCOPED_TRACE("rule " + std::to_string(r) + " on group " + std::to_string(g.Id()));
                    // Any route other than kInPlace goes through a binding here, so kIntoMemo
                    // serves as the reference for the walk.
                    const std::vector<std::string> bound = Matches(m, *rules.At(r), Route::kIntoMemo);
                    ASSERT_EQ(Matches(m, *rules.At(r), Route::kInPlace), bound);
                    matched += static_cast<int32_t>(bound.size());
                    // Counts the pairs of rule and multi-expression with more than one match,
                    // since order can be tested only there.
                    several += bound.size() > 1 ? 1 : 0;
                }
            }
        }
        // Closed left the root group set because the memo was kept, so it is reset here for each
        // query.
        memo->RootGroup().Reset();
    }
    XinSetDebugLogSink(previous);
    EXPECT_GT(matched, 1000);
    EXPECT_GT(several, 100) << "matches of nested patterns over several candidates";
}

TEST_F(MatchesInPlace, MemosClosedInPlaceEndAsThroughABinding) {
    // The binding route gives the reference, and the walk must produce the same steps and the same
    // memo for the queries and the chains alike.
    ExpectAlike(WithChains(), Route::kIntoMemo, Route::kInPlace);
}

// Every physical substitute is kept, equal or not, so no copy looks one up:
// only the logical ones enter the memo's hash table, and the table grows
// with them alone.
TEST_F(SubstituteRoutes, OnlyLogicalMultiExpressionsEnterTheHashTable) {
    XinDebugLogSink previous = XinSetDebugLogSink(&KeepLine);
    XiDbOptSearchSpace memo;
    (void)Closed(Queries()[0], Route::kIntoMemo, &memo);
    XinSetDebugLogSink(previous);
    int32_t logical = 0, physical = 0;
    for (int32_t i = 0; i < memo->Groups().GetCount(); ++i) {
        const XiDbOptGroupImp& g = *memo->Groups().AtAs<XiDbOptGroupImp>(i);
        for (int32_t j = 0; j < g.LogicalList().GetCount(); ++j) {
            const XiDbOptMultiExprImp& m = *g.LogicalList().AtAs<XiDbOptMultiExprImp>(j);
            // A logical multi-expression must find itself, by address. Finding another one would
            // mean that two equal entries had been stored.
            EXPECT_EQ(memo->FindDuplicate(m), &m);
            ++logical;
        }
        for (int32_t j = 0; j < g.PhysicalList().GetCount(); ++j) {
            // The lookup is made with the physical multi-expression itself, so finding nothing
            // shows that it was not entered.
            EXPECT_EQ(memo->FindDuplicate(*g.PhysicalList().AtAs<XiDbOptMultiExprImp>(j)), nullptr);
            ++physical;
        }
    }
    EXPECT_EQ(memo->EntryCount(), logical + physical) << "every multi-expression counts";
    // These two assertions make the bucket check meaningful: twice the logical count still fits
    // into 256, but twice the whole count does not. With 100 logical and 50 physical entries that
    // would be 200 and 300. If the physical ones drove the growth too, the table would have more
    // than 256 buckets.
    ASSERT_LE(2 * logical, 256);
    ASSERT_GT(2 * (logical + physical), 256);
    EXPECT_EQ(memo->BucketCount(), 256);
    memo->RootGroup().Reset();
}

} // namespace
