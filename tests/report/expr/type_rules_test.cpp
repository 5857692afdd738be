/*
 * Checks the typing of report expressions on two levels. First come the plain functions that map
 * type codes and an operator to a result type, then the builders that turn operand nodes into
 * operator, aggregate, constant or error nodes. The builder tests share a fixture whose single
 * table row supplies column nodes of each needed type, and some of them also evaluate the node
 * built. Columns stay unevaluated until asked, while written constants are folded as soon as they
 * are combined.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/expr/aggregate_nodes.h"
#include "report/expr/leaf_nodes.h"
#include "report/expr/operator_node.h"
#include "report/expr/report_expression.h"
#include "report/expr/type_rules.h"
#include "tests/report/expr/report_expr_test_support.h"

using rwtest::TextOf;
using rwtest::TypeOf;

namespace {

// Short names keep the tables below readable as grids. X is the invalid type, so in a table of
// results it marks a refused combination.
constexpr uint32_t S = kXiTypeString, V = kXiTypeVarString, SI = kXiTypeShortInt, L = kXiTypeLongInt,
                   F = kXiTypeFloat, D = kXiTypeDouble, B = kXiTypeBoolean, DT = kXiTypeDateTime,
                   DA = kXiTypeDate, TI = kXiTypeTime, N = kXiTypeNumeric, X = kRwInvalidType;

TEST(ReportTypeRules, TypeClasses) {
    // Indexed by the raw type code, so renumbering the codes breaks this test as well. Related
    // types share one class: two codes each lead to V, L and D, while B and N stand alone and X
    // means no class.
    const uint32_t expected[] = {V, V, L, L, D, D, B, X, X, X, N, X, X, X, X};
    for (uint32_t code = 0; code < 15; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(XiRwExprTypeClass(code), expected[code]);
    }
}

// The table of results for the usual pairs, row by row: every pair of the
// row's left and right types, in either order, under every operator of a
// column.
TEST(ReportTypeRules, ResultTypesOfTheUsualPairs) {
    // Operators in one group must give the same result type for a given pair. The order of the
    // groups is the order of the entries in Row::results, so a group added or moved here needs the
    // same change in every row.
    const std::vector<std::vector<uint32_t>> columns = {
        {kRwOpAdd},
        {kRwOpSubtract},
        {kRwOpMultiply},
        {kRwOpDivide},
        {kRwOpEqual, kRwOpNotEqual},
        {kRwOpLess, kRwOpLessEqual, kRwOpGreater, kRwOpGreaterEqual, kRwOpLike},
        {kRwOpAnd, kRwOpOr},
    };
    struct Row {
        const char* name;
        std::vector<uint32_t> left;
        std::vector<uint32_t> right;
        // One entry per operator group. For "integer, Numeric" the entries read N for add,
        // subtract and multiply, D for divide, B for both comparison groups and X for and/or.
        uint32_t results[7];
    } rows[] = {
        {"text, text", {S, V}, {S, V}, {V, X, X, X, B, B, X}},
        {"text, number or Boolean", {S, V}, {SI, L, F, D, N, B}, {V, X, X, X, X, X, X}},
        {"text, date or time", {S, V}, {DT, DA, TI}, {V, L, X, X, B, B, X}},
        {"integer, integer", {SI, L}, {SI, L}, {L, L, L, D, B, B, X}},
        {"integer, real", {SI, L}, {F, D}, {D, D, D, D, B, B, X}},
        {"integer, Numeric", {SI, L}, {N}, {N, N, N, D, B, B, X}},
        {"real, real or Numeric", {F, D}, {F, D, N}, {D, D, D, D, B, B, X}},
        {"Numeric, Numeric", {N}, {N}, {N, N, N, D, B, B, X}},
        {"Boolean, Boolean", {B}, {B}, {X, X, X, X, B, X, B}},
        {"Boolean, number or date", {B}, {SI, L, F, D, N, DT, DA, TI}, {X, X, X, X, X, X, X}},
        {"the same date type", {DT}, {DT}, {X, L, X, X, B, B, X}},
        {"Date, Date", {DA}, {DA}, {X, L, X, X, B, B, X}},
        {"Time, Time", {TI}, {TI}, {X, L, X, X, B, B, X}},
        {"DateTime with Date or Time", {DT}, {DA, TI}, {X, L, X, X, B, B, X}},
        {"Date with Time", {DA}, {TI}, {X, X, X, X, X, X, X}},
        {"number with date", {SI, L, F, D, N}, {DT, DA, TI}, {X, X, X, X, X, X, X}},
    };
    for (const Row& row : rows) {
        for (uint32_t a : row.left) {
            for (uint32_t b : row.right) {
                for (size_t column = 0; column < columns.size(); ++column) {
                    for (uint32_t op : columns[column]) {
                        SCOPED_TRACE(std::string(row.name) + " types " + std::to_string(a) + "," +
                                     std::to_string(b) + " op " + std::to_string(op));
                        EXPECT_EQ(XiRwExprResultType(op, a, b), row.results[column]);
                        // The rule is symmetric even for subtraction: text minus Date and Date
                        // minus text both give L.
                        EXPECT_EQ(XiRwExprResultType(op, b, a), row.results[column]);
                    }
                }
            }
        }
    }
}

// Equal operands of a type outside the usual table keep that type under add, but division still
// gives D and a comparison B. The unknown type is refused even when paired with itself.
TEST(ReportTypeRules, OtherTypesKeepThemselvesWhereTheyMeetTheirOwnKind) {
    const uint32_t binary = kXiTypeBinary;
    EXPECT_EQ(XiRwExprResultType(kRwOpAdd, binary, binary), binary);
    EXPECT_EQ(XiRwExprResultType(kRwOpDivide, binary, binary), D);
    EXPECT_EQ(XiRwExprResultType(kRwOpLess, binary, binary), B);
    EXPECT_EQ(XiRwExprResultType(kRwOpAnd, binary, binary), X);
    EXPECT_EQ(XiRwExprResultType(kRwOpAdd, kXiTypeUnknown, kXiTypeUnknown), X);
}

// The builders over columns of each type and over written constants.
class ReportBuilders : public ::testing::Test {
protected:
    // Long and Flag come twice so that an operator can join two different columns of one type. The
    // fixture is built anew for each test, so values stored in the row do not carry over.
    ReportBuilders()
        : row("T", {{"Text", TypeOf(V)},
                    {"Short", TypeOf(SI)},
                    {"Long", TypeOf(L)},
                    {"Long2", TypeOf(L)},
                    {"Num", TypeOf(N, 2)},
                    {"Flag", TypeOf(B)},
                    {"Flag2", TypeOf(B)},
                    {"When", TypeOf(DA)},
                    {"At", TypeOf(TI)},
                    {"Stamp", TypeOf(DT)}}) {}

    XiRwExpr Col(const char* name) { return row.Node(name, "Q"); }
    // Takes a double, so a written number has type D even when it is whole. That is why LongInt +
    // 1 is expected as D while LongInt * LongInt stays L.
    static XiRwExpr Number(double n) { return XiRwExpr::MakeConstant(n, 0); }
    static XiRwExpr Text(const char* text) { return XiRwExpr::MakeConstant(text, 0); }

    rwtest::TableRow row;
};

// In these cases NULL behaves as if it had the type of the other operand: NULL + 1 follows D + D
// and gives D, while NULL - text follows text - text and is refused.
TEST_F(ReportBuilders, TwoOperandsGetTheirTypeOrAnErrorAtTheBuilderPosition) {
    struct Case {
        const char* name;
        XiRwExpr left;
        uint32_t op;
        XiRwExpr right;
        uint32_t type; // X: an error node
    } cases[] = {
        {"text + number", Text("ab"), kRwOpAdd, Number(5), V},
        {"number + text", Number(5), kRwOpAdd, Text("ab"), V},
        {"number - text", Number(5), kRwOpSubtract, Text("ab"), X},
        {"Date - text", Col("When"), kRwOpSubtract, Text("2003/01/01"), L},
        {"Date + number", Col("When"), kRwOpAdd, Number(1), X},
        {"Date + Date", Col("When"), kRwOpAdd, Col("When"), X},
        {"Date = Time", Col("When"), kRwOpEqual, Col("At"), X},
        {"DateTime = Date", Col("Stamp"), kRwOpEqual, Col("When"), B},
        {"DateTime < Time", Col("Stamp"), kRwOpLess, Col("At"), B},
        {"LongInt / LongInt", Col("Long"), kRwOpDivide, Col("Long2"), D},
        {"LongInt * LongInt", Col("Long"), kRwOpMultiply, Col("Long2"), L},
        {"ShortInt * Numeric", Col("Short"), kRwOpMultiply, Col("Num"), N},
        {"Numeric / LongInt", Col("Num"), kRwOpDivide, Col("Long"), D},
        {"LongInt + written number", Col("Long"), kRwOpAdd, Number(1), D},
        {"Boolean = Boolean", Col("Flag"), kRwOpEqual, Col("Flag2"), B},
        {"Boolean < Boolean", Col("Flag"), kRwOpLess, Col("Flag2"), X},
        {"Boolean & Boolean", Col("Flag"), kRwOpAnd, Col("Flag2"), B},
        {"number & number", Col("Long"), kRwOpAnd, Number(1), X},
        {"NULL = NULL", XiRwExpr::MakeNull(0), kRwOpEqual, XiRwExpr::MakeNull(0), B},
        {"text = NULL", Col("Text"), kRwOpEqual, XiRwExpr::MakeNull(0), B},
        {"NULL + 1", XiRwExpr::MakeNull(0), kRwOpAdd, Number(1), D},
        {"NULL - text", XiRwExpr::MakeNull(0), kRwOpSubtract, Text("x"), X},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Position 9 differs from the 0 of the operands, so the check below proves that the
        // position comes from the builder call, for error nodes too.
        XiRwExpr node = c.left.MakeBinary(c.op, c.right, 9);
        EXPECT_EQ(node->GetPosition(), 9);
        if (c.type == X) {
            // ASSERT_TRUE leaves the whole test when it fails, because the error text means
            // nothing on another kind of node. The checks in the other branch only mark the case
            // and let the loop go on.
            ASSERT_TRUE(node.HoldsKind<XiRwExprErrorImp>());
            EXPECT_STREQ(node->GetErrorText().c_str(), "Invalid type for operation");
        } else {
            EXPECT_FALSE(node.HoldsKind<XiRwExprErrorImp>());
            EXPECT_EQ(node->GetType(), c.type);
        }
    }
}

// For a ShortInt operand Max keeps SI, while Total, negation and logical not widen to L. Count
// gives L whatever it counts, which lets it accept a Date. The error text differs from the one for
// two operands, so the builders cannot share a message.
TEST_F(ReportBuilders, OneOperandRefusesTypesWithoutClassButForCount) {
    struct Case {
        const char* name;
        XiRwExpr operand;
        uint32_t op;
        uint32_t type; // X: "Incompatible types"
    } cases[] = {
        {"-Date", Col("When"), kRwOpNegate, X},
        {"!Time", Col("At"), kRwOpNot, X},
        {"Min(Date)", Col("When"), kRwOpMin, X},
        {"Average(DateTime)", Col("Stamp"), kRwOpAverage, X},
        {"Count(Date)", Col("When"), kRwOpCount, L},
        {"Total(text)", Col("Text"), kRwOpTotal, V},
        {"Total(ShortInt)", Col("Short"), kRwOpTotal, L},
        {"Max(ShortInt)", Col("Short"), kRwOpMax, SI},
        {"-ShortInt", Col("Short"), kRwOpNegate, L},
        {"!LongInt", Col("Long"), kRwOpNot, L},
        {"!5", Number(5), kRwOpNot, D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRwExpr node = c.operand.MakeUnary(c.op, 4);
        EXPECT_EQ(node->GetPosition(), 4);
        if (c.type == X) {
            ASSERT_TRUE(node.HoldsKind<XiRwExprErrorImp>());
            EXPECT_STREQ(node->GetErrorText().c_str(), "Incompatible types");
        } else {
            EXPECT_FALSE(node.HoldsKind<XiRwExprErrorImp>());
            EXPECT_EQ(node->GetType(), c.type);
        }
    }
    // Count has a node kind of its own, and it is built even for a Date operand, which Min
    // refuses.
    EXPECT_TRUE(Col("When").MakeUnary(kRwOpCount, 0).HoldsKind<XiRwExprCountImp>());
}

TEST_F(ReportBuilders, OperatorsOverConstantsFoldAtTheBuilderPosition) {
    // 1 + 2 * 3 as the parser builds it: the product first, then the sum.
    XiRwExpr product = Number(2).MakeBinary(kRwOpMultiply, Number(3), 6);
    // The product has already folded to the constant 6, so the sum sees two constants and folds to
    // 7. The result carries position 2 of the sum, not 6 of the product.
    XiRwExpr sum = XiRwExpr::MakeConstant(1.0, 0).MakeBinary(kRwOpAdd, product, 2);
    ASSERT_TRUE(sum.HoldsKind<XiRwExprValueImp>());
    EXPECT_EQ(sum->GetPosition(), 2);
    EXPECT_EQ(sum->GetType(), D);
    EXPECT_DOUBLE_EQ(sum->Evaluate(kRwNullsFirst).AsDouble(), 7.0);

    // Logical not keeps the number type of its operand: !5 is the double 0.0, not a Boolean false.
    XiRwExpr notFive = Number(5).MakeUnary(kRwOpNot, 3);
    ASSERT_TRUE(notFive->IsConstant());
    EXPECT_EQ(notFive->Evaluate(kRwNullsFirst)->GetTypeCode(), kXiTypeDouble);
    EXPECT_DOUBLE_EQ(notFive->Evaluate(kRwNullsFirst).AsDouble(), 0.0);

    // Unlike in SQL, NULL = NULL is true here, not unknown.
    XiRwExpr nullEqualsNull = XiRwExpr::MakeNull(0).MakeBinary(kRwOpEqual, XiRwExpr::MakeNull(0), 0);
    ASSERT_TRUE(nullEqualsNull->IsConstant());
    EXPECT_TRUE(nullEqualsNull->Evaluate(kRwNullsFirst).AsBoolean());
    // NULL counts as zero in a sum: 0 + 1 gives 1.
    EXPECT_DOUBLE_EQ(XiRwExpr::MakeNull(0).MakeBinary(kRwOpAdd, Number(1), 0)->Evaluate(1).AsDouble(), 1.0);

    // A column keeps the operator; an aggregate is never folded.
    EXPECT_TRUE(Col("Long").MakeBinary(kRwOpAdd, Number(1), 0).HoldsKind<XiRwExprOperatorImp>());
    // A total is built up over rows, so even a constant operand must leave the aggregate node in
    // place.
    EXPECT_TRUE(Number(1).MakeUnary(kRwOpTotal, 0).HoldsKind<XiRwExprTotalImp>());
}

TEST_F(ReportBuilders, LogicalNotOverALongIntColumnGivesLongIntZeroOrOne) {
    // Built once, before any value is stored. Each case then changes the column, so the expected
    // answers also prove that the node reads the row on evaluation and keeps no earlier result.
    XiRwExpr notX = Col("Long").MakeUnary(kRwOpNot, 0);
    struct Case {
        const char* name;
        bool null;
        int32_t x;
        const char* expected;
    } cases[] = {{"0", false, 0, "1"}, {"null", true, 0, "1"}, {"7", false, 7, "0"}, {"-1", false, -1, "0"}};
    // The order of the cases matters: 7 follows null, so storing a value must also end the null
    // state. If it did not, the column would still count as zero and the answer would be "1"
    // instead of "0".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.null)
            row.SetNull("Long");
        else
            row.Set("Long", c.x);
        XiValue value = notX->Evaluate(kRwNullsFirst);
        EXPECT_EQ(value->GetTypeCode(), kXiTypeLongInt);
        EXPECT_EQ(TextOf(value), c.expected);
    }
    // A Boolean operand keeps its own type under logical not, where the LongInt column above gives
    // LongInt 0 or 1.
    row.Set("Flag", false);
    XiValue flag = Col("Flag").MakeUnary(kRwOpNot, 0)->Evaluate(kRwNullsFirst);
    EXPECT_EQ(flag->GetTypeCode(), kXiTypeBoolean);
    EXPECT_TRUE(flag.AsBoolean());
}

} // namespace
