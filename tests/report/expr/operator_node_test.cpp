/*
 * Checks operator nodes: their arithmetic, comparisons, logic, text joins and date differences,
 * and also their clones, filter forms and frozen copies. Most trees are built through MakeBinary
 * and MakeUnary, which may fold constant operands into a single value; where the operator node
 * itself is wanted, the fixture's Op constructs it directly. Operands are mostly columns of the
 * fixture's row, so a test sets the row first and evaluates afterwards. Probe operands count their
 * evaluations or stand for a deferred part.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "report/expr/leaf_nodes.h"
#include "report/expr/operator_node.h"
#include "report/expr/report_expression.h"
#include "tests/report/expr/report_expr_test_support.h"

using rwtest::Probe;
using rwtest::ScriptOf;
using rwtest::TextOf;
using rwtest::TypeOf;

namespace {

// Holds one table row with columns of the types that the operators treat differently. The
// framework builds a new fixture for each test, so values set in one test do not reach another.
class ReportOperatorNode : public ::testing::Test {
protected:
    ReportOperatorNode()
        : row("T", {{"a", TypeOf(kXiTypeLongInt)},
                    {"b", TypeOf(kXiTypeLongInt)},
                    {"s", TypeOf(kXiTypeVarString)},
                    {"t", TypeOf(kXiTypeVarString)},
                    {"n", TypeOf(kXiTypeNumeric, 2)},
                    {"d", TypeOf(kXiTypeDate)},
                    {"e", TypeOf(kXiTypeDate)},
                    {"f", TypeOf(kXiTypeBoolean)},
                    {"at", TypeOf(kXiTypeTime)},
                    {"stamp", TypeOf(kXiTypeDateTime)}}) {}

    // All column nodes belong to the query "Q"; a filter made for that name shows them as
    // variables, while another name gives literals.
    XiRwExpr Col(const char* name) { return row.Node(name, "Q"); }
    // The operator node itself, never folded.
    static XiRwExpr Op(uint32_t type, uint32_t op, const XiRwExpr& left, const XiRwExpr& right = XiRwExpr()) {
        // The caller states the result type here, as nothing is derived from the operands. For a
        // unary operator the right operand stays empty.
        return XiRwExpr(new XiRwExprOperatorImp(type, op, left, right, 0));
    }

    rwtest::TableRow row;
};

// Evaluation over columns: the column values, the null ordering, the
// value's type and text.
TEST_F(ReportOperatorNode, EvaluatesByResultTypeAndNullOrdering) {
    // Integer results wrap at 32 bits: the largest value plus 1 gives the smallest, 65536 * 65536
    // = 2^32 leaves 0, and negating the smallest value gives it back.
    const int32_t maxInt = std::numeric_limits<int32_t>::max();
    const int32_t minInt = std::numeric_limits<int32_t>::min();
    // A null adds as 0, so null + 3 is 3, but a null or zero divisor makes the quotient null.
    // Division yields a Double even for integers: 7 / 2 is 3.5. Ordering 1 puts null below 5 and
    // ordering 2 above it. "Not" on an integer column answers with a LongInt 1 or 0, and null
    // counts as 0 there.
    struct Case {
        const char* name;
        uint32_t op;
        const char* left;  // column names
        const char* right; // null for one operand
        bool aNull, bNull;
        int32_t a, b;
        uint32_t nullOrder;
        int32_t type;
        const char* expected;
    } cases[] = {
        {"a + b", kRwOpAdd, "a", "b", false, false, 2, 3, 1, kXiTypeLongInt, "5"},
        {"overflow +", kRwOpAdd, "a", "b", false, false, maxInt, 1, 1, kXiTypeLongInt, "-2147483648"},
        {"overflow -", kRwOpSubtract, "a", "b", false, false, minInt, 1, 1, kXiTypeLongInt, "2147483647"},
        {"overflow *", kRwOpMultiply, "a", "b", false, false, 65536, 65536, 1, kXiTypeLongInt, "0"},
        {"negate min", kRwOpNegate, "a", nullptr, false, false, minInt, 0, 1, kXiTypeLongInt, "-2147483648"},
        {"null + b", kRwOpAdd, "a", "b", true, false, 0, 3, 1, kXiTypeLongInt, "3"},
        {"a / b", kRwOpDivide, "a", "b", false, false, 7, 2, 1, kXiTypeDouble, "3.500000"},
        {"a / 0", kRwOpDivide, "a", "b", false, false, 7, 0, 1, kXiTypeDouble, "null"},
        {"a / null", kRwOpDivide, "a", "b", false, true, 7, 0, 1, kXiTypeDouble, "null"},
        {"null = null order 1", kRwOpEqual, "a", "b", true, true, 0, 0, 1, kXiTypeBoolean, "TRUE"},
        {"null < 5 order 1", kRwOpLess, "a", "b", true, false, 0, 5, 1, kXiTypeBoolean, "TRUE"},
        {"null < 5 order 2", kRwOpLess, "a", "b", true, false, 0, 5, 2, kXiTypeBoolean, "FALSE"},
        {"null > 5 order 2", kRwOpGreater, "a", "b", true, false, 0, 5, 2, kXiTypeBoolean, "TRUE"},
        {"a != b", kRwOpNotEqual, "a", "b", false, false, 1, 2, 1, kXiTypeBoolean, "TRUE"},
        {"a >= b", kRwOpGreaterEqual, "a", "b", false, false, 2, 2, 1, kXiTypeBoolean, "TRUE"},
        {"a <= b", kRwOpLessEqual, "a", "b", false, false, 3, 2, 1, kXiTypeBoolean, "FALSE"},
        // Under the ordering 0 a null cannot be compared (2).
        {"= not comparable", kRwOpEqual, "a", "b", true, false, 0, 5, 0, kXiTypeBoolean, "FALSE"},
        {"< not comparable", kRwOpLess, "a", "b", true, false, 0, 5, 0, kXiTypeBoolean, "FALSE"},
        {"> not comparable", kRwOpGreater, "a", "b", true, false, 0, 5, 0, kXiTypeBoolean, "FALSE"},
        {"!= not comparable", kRwOpNotEqual, "a", "b", true, false, 0, 5, 0, kXiTypeBoolean, "TRUE"},
        {"<= not comparable", kRwOpLessEqual, "a", "b", true, false, 0, 5, 0, kXiTypeBoolean, "TRUE"},
        {">= not comparable", kRwOpGreaterEqual, "a", "b", true, false, 0, 5, 0, kXiTypeBoolean, "TRUE"},
        {"!a of 0", kRwOpNot, "a", nullptr, false, false, 0, 0, 1, kXiTypeLongInt, "1"},
        {"!a of null", kRwOpNot, "a", nullptr, true, false, 0, 0, 1, kXiTypeLongInt, "1"},
        {"!a of 3", kRwOpNot, "a", nullptr, false, false, 3, 0, 1, kXiTypeLongInt, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The amounts in the table are ignored where the null flag is set, so a 0 beside a flag
        // has no meaning.
        c.aNull ? row.SetNull("a") : row.Set("a", c.a);
        c.bNull ? row.SetNull("b") : row.Set("b", c.b);
        XiRwExpr node =
            c.right ? Col(c.left).MakeBinary(c.op, Col(c.right), 0) : Col(c.left).MakeUnary(c.op, 0);
        // This makes sure that an operator is being tested and not a folded constant.
        ASSERT_TRUE(node.HoldsKind<XiRwExprOperatorImp>());
        XiValue value = node->Evaluate(c.nullOrder);
        EXPECT_EQ(value->GetTypeCode(), c.type);
        EXPECT_EQ(TextOf(value), c.expected);
        // The first result is still held here, so the node must not write the second one into the
        // same object.
        EXPECT_FALSE(value.SameObject(node->Evaluate(c.nullOrder))); // a new value every time
    }
}

// Values of kinds the value layer does not order against each other (a
// Boolean and a date) compare as 2 under every null ordering.
// One node evaluated row after row, as a report line does: each result is
// what a new node gives for the row, and a result the caller still holds
// keeps its value while the node goes on (a result let go may serve again).
TEST_F(ReportOperatorNode, ResultsOfEarlierRowsKeepTheirValuesWhileTheNodeGoesOn) {
    // Among the rows are a null, empty texts and a product that overflows, so a result left over
    // from an earlier row would show up as a difference.
    struct Row {
        bool aNull;
        int32_t a, b;
        const char* s;
        const char* t;
        double n;
    } rows[] = {
        {false, 6, 7, "ab", "cd", 1.25},        {true, 0, 3, "", "x", 2.5},
        {false, -4, 5, "a longer text", "", 0}, {false, 2147483647, 2, "q", "r", -3.75},
        {false, 12, 12, "same", "same", 100.5},
    };
    // The nodes cover results of different types and sizes: integers, reals, a Boolean and a text
    // whose length changes from row to row.
    struct Node {
        const char* name;
        XiRwExpr expr;
    } nodes[] = {
        {"a * b", Op(kXiTypeLongInt, kRwOpMultiply, Col("a"), Col("b"))},
        {"a * 2.5", Op(kXiTypeDouble, kRwOpMultiply, Col("a"), XiRwExpr::MakeConstant(2.5, 0))},
        {"a * n (Numeric)", Op(kXiTypeDouble, kRwOpMultiply, Col("a"), Col("n"))},
        {"a < b", Op(kXiTypeBoolean, kRwOpLess, Col("a"), Col("b"))},
        {"s + t", Op(kXiTypeVarString, kRwOpAdd, Col("s"), Col("t"))},
        {"-a", Op(kXiTypeLongInt, kRwOpNegate, Col("a"))},
    };
    for (const Node& node : nodes) {
        SCOPED_TRACE(node.name);
        std::vector<std::pair<XiValue, std::string>> held; // a result and its text then
        for (const Row& r : rows) {
            SCOPED_TRACE(&r - rows);
            if (r.aNull)
                row.SetNull("a");
            else
                row.Set("a", r.a);
            row.Set("b", r.b);
            row.Set("s", r.s);
            row.Set("t", r.t);
            row.Set("n", r.n);
            const XiValue result = node.expr->Evaluate(kRwNullsFirst);
            // A clone made for this one row gives the reference value, against which the
            // long-lived node is compared.
            const XiValue fresh = XiRwExpr(node.expr->Clone())->Evaluate(kRwNullsFirst);
            EXPECT_EQ(TextOf(result), TextOf(fresh));
            EXPECT_EQ(result->GetTypeCode(), fresh->GetTypeCode());
            // Results of rows 0, 2 and 4 are kept and those of rows 1 and 3 are let go. The node
            // thus meets both cases: its last result still in use, or free to be used again.
            if ((&r - rows) % 2 == 0)
                held.emplace_back(result, TextOf(result));
        }
        // The check waits until all rows are done, because a later evaluation is what could
        // overwrite a held result.
        for (const auto& [value, text] : held)
            EXPECT_EQ(TextOf(value), text);
    }
}

TEST_F(ReportOperatorNode, PairsThatCannotBeComparedHoldOnlyForTheNegations) {
    XiRwExpr flag = XiRwExpr::MakeConstant(true, 0);
    XiRwExpr date = XiRwExpr::MakeConstant(XiDateTime(new XiDateTimeImp(2003, 1, 15, -1, -1, -1, -1)), 0);
    // The table below rests on this pair having no order. If the value layer began to order it,
    // the test would stop here instead of failing in a misleading way.
    ASSERT_EQ(flag->Evaluate(1)->Compare(date->Evaluate(1), 1), kXiNotComparable);
    struct Case {
        uint32_t op;
        bool expected;
    } cases[] = {{kRwOpEqual, false},   {kRwOpLess, false},     {kRwOpGreater, false},
                 {kRwOpNotEqual, true}, {kRwOpLessEqual, true}, {kRwOpGreaterEqual, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        // The operators "!=", "<=" and ">=" behave as the negations of "=", ">" and "<". Since
        // those three fail for a pair without an order, their negations hold.
        EXPECT_EQ(Op(kXiTypeBoolean, c.op, flag, date)->Evaluate(kRwNullsFirst).AsBoolean(), c.expected);
    }
}

TEST_F(ReportOperatorNode, TextsJoinWithANullAddingNothing) {
    row.SetNull("s");
    row.Set("t", "tail");
    // A null text joins as nothing, so the result is "abc" and not null.
    EXPECT_EQ(TextOf(Col("s").MakeBinary(kRwOpAdd, XiRwExpr::MakeConstant("abc", 0), 0)->Evaluate(1)), "abc");
    // A number is joined in its text form with six decimals, which turns 5.0 into "5.000000".
    EXPECT_EQ(TextOf(Col("t").MakeBinary(kRwOpAdd, XiRwExpr::MakeConstant(5.0, 0), 0)->Evaluate(1)),
              "tail5.000000");
}

TEST_F(ReportOperatorNode, DifferencesOfDatesAndTimesReadBothSidesInTheWiderKind) {
    // Two of the operands are dates given as text, so the date pattern must be fixed before they
    // are read.
    rwtest::FixedPatterns patterns;
    row.Set("d", XiDateTime(new XiDateTimeImp(2003, 3, 1, -1, -1, -1, -1)));
    row.Set("e", XiDateTime(new XiDateTimeImp(2003, 1, 15, -1, -1, -1, -1)));
    row.Set("at", XiDateTime(new XiDateTimeImp(0, 0, 0, 12, 30, 0, 0)));
    row.Set("stamp", XiDateTime(new XiDateTimeImp(2003, 3, 4, 6, 0, 0, 0)));
    // Dates differ in days: January 15 to March 1 is 16 + 28 + 1 = 45. Times differ in
    // milliseconds: half an hour is 1800000. March 4, 6:00 minus March 1 gives 3, and January 15
    // minus March 4, 6:00 gives -48 and not -49, so the six odd hours are dropped in either
    // direction.
    struct Case {
        const char* name;
        XiRwExpr left;
        XiRwExpr right;
        const char* expected;
    } cases[] = {
        {"Date - Date", Col("d"), Col("e"), "45"},
        {"Date - text", Col("d"), XiRwExpr::MakeConstant("2003/02/27", 0), "2"},
        {"text - Date", XiRwExpr::MakeConstant("2003/01/01", 0), Col("e"), "-14"},
        {"Time - text", Col("at"), XiRwExpr::MakeConstant("12:00", 0), "1800000"},
        {"DateTime - Date", Col("stamp"), Col("d"), "3"},
        {"Date - DateTime", Col("e"), Col("stamp"), "-48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRwExpr node = c.left.MakeBinary(kRwOpSubtract, c.right, 0);
        ASSERT_TRUE(node.HoldsKind<XiRwExprOperatorImp>());
        XiValue value = node->Evaluate(kRwNullsFirst);
        EXPECT_EQ(value->GetTypeCode(), kXiTypeLongInt);
        EXPECT_EQ(TextOf(value), c.expected);
    }
    row.SetNull("stamp");
    // A null operand makes the difference null, unlike in integer addition, where it counts as 0.
    EXPECT_TRUE(Col("stamp").MakeBinary(kRwOpSubtract, Col("d"), 0)->Evaluate(kRwNullsFirst)->IsNull());
}

TEST_F(ReportOperatorNode, NumericArithmeticKeepsSixDecimals) {
    row.Set("n", 2.25);
    // The column has 2 decimals and the other factor is an integer, yet the product is given 6
    // decimals and a length of 13.
    XiRwExpr times = Col("n").MakeBinary(kRwOpMultiply, XiRwExpr::MakeConstant(int32_t{4}, 0), 0);
    XiValue product = times->Evaluate(kRwNullsFirst);
    EXPECT_EQ(product->GetTypeCode(), kXiTypeNumeric);
    EXPECT_EQ(product->GetType()->GetDecimals(), 6);
    EXPECT_EQ(product->GetType()->GetLength(), 13);
    EXPECT_DOUBLE_EQ(product.AsDouble(), 9.0);
    // The node announces the same length that its values have, so a caller can rely on the type
    // before evaluating.
    EXPECT_EQ(times->GetTypeHandle()->GetLength(), 13);
}

TEST_F(ReportOperatorNode, OperandsAreEvaluatedOnlyWhereTheyDecide) {
    struct Case {
        const char* name;
        uint32_t op;
        bool left;
        bool expected;
        int rightEvaluations;
    } cases[] = {
        {"false & b", kRwOpAnd, false, false, 0},
        {"true & b", kRwOpAnd, true, true, 1},
        {"true | b", kRwOpOr, true, true, 0},
        {"false | b", kRwOpOr, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new probe per case starts its count at zero. It also keeps the node from being folded,
        // although the left operand is a constant.
        auto right = Probe(XiValue(true));
        XiRwExpr node = XiRwExpr::MakeConstant(c.left, 0).MakeBinary(c.op, XiRwExpr(right), 0);
        ASSERT_TRUE(node.HoldsKind<XiRwExprOperatorImp>());
        EXPECT_EQ(node->Evaluate(kRwNullsFirst).AsBoolean(), c.expected);
        // The right side is not evaluated once the left one settles the answer: false for "and",
        // true for "or".
        EXPECT_EQ(right->evaluations, c.rightEvaluations);
    }
    // A zero divisor leaves the dividend alone.
    auto dividend = Probe(XiValue(int32_t{8}));
    // The divisor is looked at first. As it is 0, the quotient is a null of type Double and the
    // dividend's count stays at 0.
    row.Set("b", int32_t{0});
    XiRwExpr quotient = XiRwExpr(dividend).MakeBinary(kRwOpDivide, Col("b"), 0);
    XiValue value = quotient->Evaluate(kRwNullsFirst);
    EXPECT_TRUE(value->IsNull());
    EXPECT_EQ(value->GetTypeCode(), kXiTypeDouble);
    EXPECT_EQ(dividend->evaluations, 0);
}

TEST_F(ReportOperatorNode, LikeIsTheSystemPatternTest) {
    // The star stands for any run of characters, an empty one included, as the last case shows.
    // The question mark stands for one character, here the "i" of Smith.
    struct Case {
        const char* text;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"Smith", "Sm*", true},
        {"Smith", "Sm?th", true},
        {"Smith", "J*", false},
        {"", "*", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        XiRwExpr like =
            XiRwExpr::MakeConstant(c.text, 0).MakeBinary(kRwOpLike, XiRwExpr::MakeConstant(c.pattern, 0), 0);
        // Both operands are constants, so MakeBinary has already worked out the answer and the
        // node is a constant.
        ASSERT_TRUE(like->IsConstant());
        XiValue value = like->Evaluate(kRwNullsFirst);
        EXPECT_EQ(value->GetTypeCode(), kXiTypeBoolean);
        EXPECT_EQ(value.AsBoolean(), c.expected);
        // The filter form is the system's LIKE, which answers the same.
        XiExpr filter = Op(kXiTypeBoolean, kRwOpLike, XiRwExpr::MakeConstant(c.text, 0),
                           XiRwExpr::MakeConstant(c.pattern, 0))
                            ->MakeFilterExpr(XiString("Q"));
        // The filter is built from an unfolded node made by Op, since a folded one would no longer
        // contain the LIKE to compare.
        XiValue system;
        filter->Evaluate(system, XiExprContext());
        EXPECT_EQ(system.AsBoolean(), c.expected);
    }
}

TEST_F(ReportOperatorNode, CloneCopiesTheTree) {
    XiRwExpr tree = Col("a").MakeBinary(kRwOpAdd, Col("b"), 3);
    XiRwExpr clone(tree->Clone());
    ASSERT_TRUE(clone.HoldsKind<XiRwExprOperatorImp>());
    auto* op = static_cast<XiRwExprOperatorImp*>(clone.Get());
    auto* original = static_cast<XiRwExprOperatorImp*>(tree.Get());
    EXPECT_EQ(clone->GetPosition(), 3);
    EXPECT_EQ(op->GetOperator(), uint32_t{kRwOpAdd});
    // The operand is a new node, so changing the clone's tree leaves the original alone, but both
    // read the same column.
    EXPECT_FALSE(op->GetLeft().SameObject(original->GetLeft()));
    EXPECT_TRUE(op->GetLeft()->GetColumn().SameObject(row.Column("a")));
    XiRwExpr negation(Col("a").MakeUnary(kRwOpNegate, 0)->Clone());
    // The missing operand of a unary operator must stay empty through cloning.
    EXPECT_TRUE(static_cast<XiRwExprOperatorImp*>(negation.Get())->GetRight().IsEmpty());
}

// Filter forms as the system expression's script text.
TEST_F(ReportOperatorNode, FilterFormsTypeConstantsByTheirColumn) {
    // This amount appears in the case for query "R": there the column is foreign and enters the
    // filter as the literal 12.
    row.Set("a", int32_t{12});
    struct Case {
        // A real constant beside a LongInt column is written as an integer, so 5.0 appears as 5,
        // and NULL becomes 0. The sides keep their order, as in "5 < a". One operand without a
        // system form leaves the whole comparison without one.
        const char* name;
        XiRwExpr tree;
        const char* query;
        const char* expected;
    } cases[] = {
        {"own query", Col("a").MakeBinary(kRwOpEqual, XiRwExpr::MakeConstant(5.0, 0), 0), "Q", "a == 5"},
        {"constant on the left", XiRwExpr::MakeConstant(5.0, 0).MakeBinary(kRwOpLess, Col("a"), 0), "Q",
         "5 < a"},
        {"other query", Col("a").MakeBinary(kRwOpEqual, XiRwExpr::MakeConstant(5.0, 0), 0), "R", "12 == 5"},
        {"NULL beside a column", Col("a").MakeBinary(kRwOpEqual, XiRwExpr::MakeNull(0), 0), "Q", "a == 0"},
        {"arithmetic", Col("a").MakeBinary(kRwOpAdd, Col("b"), 0).MakeBinary(kRwOpGreater, Col("b"), 0), "Q",
         "a + b > b"},
        {"logic", Col("f").MakeBinary(kRwOpAnd, Col("f"), 0).MakeUnary(kRwOpNot, 0), "Q", "! ( f && f )"},
        {"negation", Col("a").MakeUnary(kRwOpNegate, 0), "Q", "- a"},
        {"like", Col("s").MakeBinary(kRwOpLike, XiRwExpr::MakeConstant("A*", 0), 0), "Q", "s  LIKE  \"A*\""},
        {"no system form", Col("a").MakeBinary(kRwOpEqual, XiRwExpr::MakeError(0, XiString("x")), 0), "Q",
         "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScriptOf(c.tree->MakeFilterExpr(XiString(c.query))), c.expected);
    }
    // The constant took the column's type: a LongInt literal.
    XiExpr filter =
        Col("a").MakeBinary(kRwOpEqual, XiRwExpr::MakeConstant(5.0, 0), 0)->MakeFilterExpr(XiString("Q"));
    XiExpr literal;
    // The script text would look the same for other integer types, so the type of the right
    // operand is read from the expression itself.
    filter->GetChild(literal, 1);
    EXPECT_EQ(literal->GetTypeCode(), kXiTypeLongInt);
}

TEST_F(ReportOperatorNode, FreezeKeepsDeferredPartsAndFixesTheRest) {
    row.Set("a", int32_t{4});
    // The second argument makes the probe a deferred part, one whose value must not be fixed yet,
    // and this makes the tree above it deferred as well.
    auto page = Probe(XiValue(int32_t{2}), true);
    XiRwExpr tree = XiRwExpr(page).MakeBinary(kRwOpLess, Col("a"), 5);
    EXPECT_TRUE(tree->IsDeferred());
    XiRwExpr frozen = tree.Freeze();
    // The row changes after freezing, which separates the two outcomes below: the frozen side
    // keeps 4, while a live column would now give 1.
    row.Set("a", int32_t{1});
    ASSERT_TRUE(frozen.HoldsKind<XiRwExprOperatorImp>());
    auto* op = static_cast<XiRwExprOperatorImp*>(frozen.Get());
    EXPECT_EQ(frozen->GetPosition(), 0);
    // The deferred operand is taken over as the same object and not cloned, so whatever updates it
    // later also reaches the frozen tree.
    EXPECT_TRUE(op->GetLeft().SameObject(XiRwExpr(page)));
    ASSERT_TRUE(op->GetRight().HoldsKind<XiRwExprValueImp>());
    EXPECT_EQ(op->GetRight()->Evaluate(kRwNullsFirst).AsLongInt(), 4);
    // The frozen tree compares 2 < 4 and holds; with the row's new value it would be 2 < 1 and
    // fail.
    EXPECT_TRUE(frozen->Evaluate(kRwNullsFirst).AsBoolean());

    // With its one operand deferred, a negation has nothing to fix. The operator stays, and the
    // empty right side must not get in the way.
    XiRwExpr negated = XiRwExpr(page).MakeUnary(kRwOpNegate, 0).Freeze();
    ASSERT_TRUE(negated.HoldsKind<XiRwExprOperatorImp>());
    EXPECT_EQ(negated->Evaluate(kRwNullsFirst).AsLongInt(), -2);
}

} // namespace
