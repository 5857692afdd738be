/*
 * Checks the leaves of an expression tree (errors, the null constant, values and columns) and the
 * operations that walk or remake a tree. Nodes come from the factories of XiRwExpr or from
 * TableRow's Node, Evaluate yields their value and MakeFilterExpr their form as a system
 * expression. Column nodes read the live value object of the row, so the order of Set and Evaluate
 * calls is part of what several tests check. Positions are passed in as distinct numbers to show
 * which operations keep them and which reset them to 0.
 */
#include <gtest/gtest.h>

#include "core/array.h"
#include "report/expr/aggregate_nodes.h"
#include "report/expr/leaf_nodes.h"
#include "report/expr/report_expression.h"
#include "tests/report/expr/report_expr_test_support.h"

using rwtest::ScriptOf;
using rwtest::TextOf;

namespace {

TEST(ReportLeafNodes, AnErrorNodeIsATrueBooleanWithoutSystemForm) {
    XiRwExpr error = XiRwExpr::MakeError(7, XiString("Unknown name"));
    EXPECT_TRUE(error.HoldsKind<XiRwExprErrorImp>());
    EXPECT_TRUE(error.HoldsKind<XiRwExprImp>());
    EXPECT_EQ(error->GetType(), uint32_t{kXiTypeBoolean});
    EXPECT_EQ(error->GetTypeHandle()->GetTypeCode(), kXiTypeBoolean);
    EXPECT_STREQ(error->GetErrorText().c_str(), "Unknown name");
    EXPECT_EQ(error->GetPosition(), 7);
    // An error node can still be evaluated and then counts as true, so evaluating does not reveal
    // the error; the node's kind and its error text do.
    XiValue value = error->Evaluate(kRwNullsFirst);
    EXPECT_EQ(value->GetTypeCode(), kXiTypeBoolean);
    EXPECT_TRUE(value.AsBoolean());
    // An empty expression is the answer for "no system form", so callers have to test for it
    // before they use the result.
    EXPECT_TRUE(error->MakeFilterExpr(XiString("A")).IsEmpty());
    XiRwExpr clone(error->Clone());
    EXPECT_STREQ(clone->GetErrorText().c_str(), "Unknown name");
    EXPECT_EQ(clone->GetPosition(), 7);
}

TEST(ReportLeafNodes, TheNullConstantIsANullLongIntThatItsCloneIsNot) {
    XiRwExpr null = XiRwExpr::MakeNull(3);
    EXPECT_TRUE(null->IsConstant());
    EXPECT_TRUE(null->IsNullConstant());
    EXPECT_EQ(null->GetType(), uint32_t{kXiTypeLongInt});
    EXPECT_TRUE(null->Evaluate(kRwNullsFirst)->IsNull());
    XiRwExpr clone(null->Clone());
    // Being the null constant is a mark of the node and not of its value. The clone shares the
    // same null value object, yet it is an ordinary value node.
    EXPECT_FALSE(clone->IsNullConstant());
    EXPECT_TRUE(clone->Evaluate(kRwNullsFirst).SameObject(null->Evaluate(kRwNullsFirst)));
}

TEST(ReportLeafNodes, AValueNodeSharesItsValueObject) {
    XiValue value(int32_t{5});
    XiRwExpr node = XiRwExpr::MakeValue(value, 2);
    EXPECT_TRUE(node->Evaluate(kRwNullsFirst).SameObject(value));
    EXPECT_FALSE(node->IsNullConstant());
    EXPECT_FALSE(node->IsColumn());
    // AssignValue writes into the object that the node also holds, so the node changes from 5 to 9
    // without being touched.
    value.AssignValue(XiValue(int32_t{9}));
    EXPECT_EQ(node->Evaluate(kRwNullsFirst).AsLongInt(), 9);
}

// Each form of MakeConstant: the type code, length and decimals of its value
// and the value read back.
TEST(ReportLeafNodes, ConstantsHaveTheTypesOfTheirNativeForms) {
    // Parts of -1 leave the time unset and zeros for year, month and day leave the date unset.
    // MakeConstant picks Date, Time or DateTime from that.
    XiDateTime date(new XiDateTimeImp(2003, 1, 15, -1, -1, -1, -1));
    XiDateTime time(new XiDateTimeImp(0, 0, 0, 12, 30, 0, 0));
    XiDateTime both(new XiDateTimeImp(2003, 1, 15, 12, 30, 0, 0));
    struct Case {
        // String lengths count the terminator, so "abc" has length 4. An int of 12 becomes a
        // ShortInt while an int32_t of 70000 stays a LongInt, and the real types carry six
        // decimals.
        const char* name;
        XiRwExpr node;
        int32_t code;
        int32_t length;
        int32_t decimals;
        const char* text;
    } cases[] = {
        {"XiString", XiRwExpr::MakeConstant(XiString("abc"), 0), kXiTypeString, 4, 0, "abc"},
        {"C text", XiRwExpr::MakeConstant("ab", 0), kXiTypeString, 3, 0, "ab"},
        {"date", XiRwExpr::MakeConstant(date, 0), kXiTypeDate, 0, 0, nullptr},
        {"time", XiRwExpr::MakeConstant(time, 0), kXiTypeTime, 0, 0, nullptr},
        {"date-time", XiRwExpr::MakeConstant(both, 0), kXiTypeDateTime, 0, 0, nullptr},
        {"short", XiRwExpr::MakeConstant(int16_t{-3}, 0), kXiTypeShortInt, 0, 0, "-3"},
        {"unsigned short", XiRwExpr::MakeConstant(uint16_t{300}, 0), kXiTypeShortInt, 0, 0, "300"},
        {"long", XiRwExpr::MakeConstant(int32_t{70000}, 0), kXiTypeLongInt, 0, 0, "70000"},
        {"unsigned long", XiRwExpr::MakeConstant(uint32_t{70000}, 0), kXiTypeLongInt, 0, 0, "70000"},
        {"int", XiRwExpr::MakeIntConstant(int32_t{12}, 0), kXiTypeShortInt, 0, 0, "12"},
        {"unsigned int", XiRwExpr::MakeIntConstant(uint32_t{12}, 0), kXiTypeShortInt, 0, 0, "12"},
        {"float", XiRwExpr::MakeConstant(1.5f, 0), kXiTypeFloat, 0, 6, nullptr},
        {"double", XiRwExpr::MakeConstant(2.5, 0), kXiTypeDouble, 0, 6, nullptr},
        {"bool", XiRwExpr::MakeConstant(true, 0), kXiTypeBoolean, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiValue value = c.node->Evaluate(kRwNullsFirst);
        EXPECT_TRUE(c.node->IsConstant());
        EXPECT_EQ(c.node->GetType(), static_cast<uint32_t>(c.code));
        EXPECT_EQ(value->GetTypeCode(), c.code);
        EXPECT_FALSE(value->IsNull());
        EXPECT_EQ(value->GetType()->GetDecimals(), c.decimals);
        // Length is compared for strings alone; the zeros in the other rows are placeholders.
        if (c.code == kXiTypeString) {
            EXPECT_EQ(value->GetType()->GetLength(), c.length);
        }
        if (c.text) {
            EXPECT_EQ(TextOf(value), c.text);
        }
    }
    // The date row has no text to compare in the table, so its value is read back here through a
    // date-time handle.
    XiDateTime read;
    XiRwExpr::MakeConstant(date, 0)->Evaluate(kRwNullsFirst).AsDateTime(read);
    EXPECT_EQ(read->GetYear(), 2003);
    EXPECT_EQ(read->GetDay(), 15);
    EXPECT_DOUBLE_EQ(XiRwExpr::MakeConstant(2.5, 0)->Evaluate(kRwNullsFirst).AsDouble(), 2.5);
}

TEST(ReportLeafNodes, CoerceConstantRemakesConstantsOnly) {
    rwtest::TableRow row("Orders", {{"Qty", rwtest::TypeOf(kXiTypeLongInt)}});
    struct Case {
        // A conversion can end in another type than the target, or not happen at all. NULL becomes
        // the number 0 for LongInt but stays the same node for String, 2.5 asked for as Numeric
        // remains a Double, and 2.5 as ShortInt is cut to 2. A number is not turned into a Date,
        // and a column comes back as it is.
        const char* name;
        XiRwExpr from;
        uint32_t target;
        int32_t code; // the result's type code
        bool same;    // the node itself comes back
        const char* text;
    } cases[] = {
        {"NULL to LongInt", XiRwExpr::MakeNull(4), kXiTypeLongInt, kXiTypeLongInt, false, "0"},
        {"NULL to String", XiRwExpr::MakeNull(4), kXiTypeString, kXiTypeLongInt, true, "null"},
        {"2.5 to Numeric", XiRwExpr::MakeConstant(2.5, 4), kXiTypeNumeric, kXiTypeDouble, false, "2.500000"},
        {"2.5 to ShortInt", XiRwExpr::MakeConstant(2.5, 4), kXiTypeShortInt, kXiTypeShortInt, false, "2"},
        {"text to Double", XiRwExpr::MakeConstant("12.5", 4), kXiTypeDouble, kXiTypeDouble, false,
         "12.500000"},
        {"1 to Boolean", XiRwExpr::MakeConstant(1.0, 4), kXiTypeBoolean, kXiTypeBoolean, false, nullptr},
        {"number to Date", XiRwExpr::MakeConstant(5.0, 4), kXiTypeDate, kXiTypeDouble, true, nullptr},
        {"a column", row.Node("Qty", "Orders", 4), kXiTypeDouble, kXiTypeLongInt, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRwExpr result = c.from.CoerceConstant(c.target);
        EXPECT_EQ(result.SameObject(c.from), c.same);
        EXPECT_EQ(result->GetType(), static_cast<uint32_t>(c.code));
        // A remade constant loses its place in the text and sits at 0, whereas a node handed back
        // unchanged keeps its 4.
        EXPECT_EQ(result->GetPosition(), c.same ? 4 : 0);
        if (!c.same) {
            EXPECT_FALSE(result->IsNullConstant());
        }
        if (c.text) {
            EXPECT_EQ(TextOf(result->Evaluate(kRwNullsFirst)), c.text);
        }
    }
    // The value layer has no conversion from a real number to a Boolean:
    // the zero of the type.
    EXPECT_FALSE(XiRwExpr::MakeConstant(1.0, 0).CoerceConstant(kXiTypeBoolean)->Evaluate(1).AsBoolean());
    // The integer 1 does convert to true, so the outcome depends on the type of the constant and
    // not just on its amount.
    EXPECT_TRUE(
        XiRwExpr::MakeConstant(int32_t{1}, 0).CoerceConstant(kXiTypeBoolean)->Evaluate(1).AsBoolean());
}

TEST(ReportLeafNodes, AColumnNodeReadsTheRowAsItMoves) {
    rwtest::TableRow row("Orders", {{"Qty", rwtest::TypeOf(kXiTypeLongInt)}, {"Name", rwtest::TypeOf(1)}});
    XiRwExpr qty = row.Node("Qty", "Orders", 5);
    EXPECT_TRUE(qty->IsColumn());
    EXPECT_FALSE(qty->IsConstant());
    EXPECT_TRUE(qty->GetColumn().SameObject(row.Column("Qty")));
    EXPECT_EQ(qty->GetType(), uint32_t{kXiTypeLongInt});
    EXPECT_EQ(row.Node("Name", "Orders")->GetType(), uint32_t{kXiTypeVarString});
    row.Set("Qty", int32_t{4});
    // The value is fetched while the column holds 4 but reads 8 after the next Set. A caller that
    // needs the old amount has to copy it before the row moves.
    XiValue seen = qty->Evaluate(kRwNullsFirst);
    row.Set("Qty", int32_t{8});
    EXPECT_EQ(seen.AsLongInt(), 8); // the column's own value object
    XiRwExpr clone(qty->Clone());
    // Cloning copies the node and not the column, so the clone follows the same row.
    EXPECT_TRUE(clone->GetColumn().SameObject(row.Column("Qty")));
    EXPECT_EQ(clone->GetPosition(), 5);
}

TEST(ReportLeafNodes, AColumnFilterIsAVariableForItsQueryAndALiteralOfTheLiveValueForOthers) {
    rwtest::TableRow row("Orders", {{"Qty", rwtest::TypeOf(kXiTypeLongInt)}});
    row.Set("Qty", int32_t{3});
    XiRwExpr qty = row.Node("Qty", "A");
    XiExpr own = qty->MakeFilterExpr(XiString("A"));
    XiExpr other = qty->MakeFilterExpr(XiString("B"));
    // Query names are compared with regard to case: "a" is not "A", so this filter gets a literal
    // and no variable.
    XiExpr otherCase = qty->MakeFilterExpr(XiString("a"));
    EXPECT_EQ(ScriptOf(other), "3");
    row.Set("Qty", int32_t{11}); // the next row of A
    EXPECT_EQ(ScriptOf(own), "Qty");
    // A filter made once for B compares with the row A stands on when B opens.
    EXPECT_EQ(ScriptOf(other), "11");
    EXPECT_EQ(ScriptOf(otherCase), "11");
    XiValue value;
    // The variable is bound to the column itself, so it evaluates to 11 even with an empty
    // context.
    own->Evaluate(value, XiExprContext());
    EXPECT_EQ(value.AsLongInt(), 11);
}

TEST(ReportLeafNodes, AssignSharesOrClones) {
    XiRwExpr source = XiRwExpr::MakeConstant(2.0, 6);
    // This handle starts out filled, so the test shows that assigning an empty one clears it, even
    // when a clone is asked for.
    XiRwExpr shared, cloned, fromEmpty = source;
    shared.Assign(source, false);
    cloned.Assign(source, true);
    fromEmpty.Assign(XiRwExpr(), true);
    EXPECT_TRUE(shared.SameObject(source));
    EXPECT_FALSE(cloned.SameObject(source));
    EXPECT_EQ(cloned->GetPosition(), 6);
    EXPECT_TRUE(fromEmpty.IsEmpty());
}

TEST(ReportLeafNodes, CollectQueryNamesListsEachQueryOnce) {
    rwtest::TableRow row("Orders", {{"Qty", rwtest::TypeOf(kXiTypeLongInt)}, {"Price", rwtest::TypeOf(5)}});
    XiRwExpr tree = row.Node("Qty", "B").MakeBinary(kRwOpAdd, row.Node("Price", "A"), 0);
    tree = tree.MakeBinary(kRwOpMultiply, row.Node("Qty", "B"), 0);
    XiStringArray names(4);
    // The list already holds A. The tree (B.Qty + A.Price) * B.Qty meets B twice and A once, so
    // just one B is appended after the existing entry.
    names.Append(XiString("A"));
    tree.CollectQueryNames(names);
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_STREQ(names.At(0).c_str(), "A");
    EXPECT_STREQ(names.At(1).c_str(), "B");
    XiStringArray none(4);
    XiRwExpr::MakeConstant(1.0, 0)
        .MakeBinary(kRwOpAdd, XiRwExpr::MakeConstant(2.0, 0), 0)
        .CollectQueryNames(none);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(ReportLeafNodes, CollectIncrementalsListsAggregatesOuterAndLeftFirst) {
    rwtest::TableRow row("Orders", {{"Qty", rwtest::TypeOf(kXiTypeLongInt)}});
    XiRwExpr inner = row.Node("Qty", "A").MakeUnary(kRwOpMax, 0);
    XiRwExpr outer = inner.MakeUnary(kRwOpTotal, 0);
    XiRwExpr count = row.Node("Qty", "A").MakeUnary(kRwOpCount, 0);
    // The tree is Total(Max(Qty)) + Count(Qty). A parent is listed before its operand and the left
    // side before the right, which gives Total, Max, Count.
    XiRwExpr tree = outer.MakeBinary(kRwOpAdd, count, 0);
    XiHandleArray found(4);
    tree.CollectIncrementals(found);
    ASSERT_EQ(found.GetCount(), 3);
    // Pointers are compared because the list has to hold the nodes of the tree itself; work done
    // on clones would not reach the tree.
    EXPECT_EQ(found.At(0).Get(), outer.Get());
    EXPECT_EQ(found.At(1).Get(), inner.Get());
    EXPECT_EQ(found.At(2).Get(), count.Get());
    XiHandleArray none(4);
    // Negation is built by MakeUnary too, but it is no aggregate and so is not collected.
    row.Node("Qty", "A").MakeUnary(kRwOpNegate, 0).CollectIncrementals(none);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(ReportLeafNodes, FreezeWithoutDeferredPartsIsOneValueAtPositionZero) {
    rwtest::TableRow row("Orders", {{"Qty", rwtest::TypeOf(kXiTypeLongInt)}});
    row.Set("Qty", int32_t{6});
    XiRwExpr tree =
        row.Node("Qty", "A", 3).MakeBinary(kRwOpMultiply, XiRwExpr::MakeConstant(int32_t{7}, 5), 4);
    // Freeze evaluates at once, 6 * 7 = 42. The later change of Qty to 1 would make a live tree
    // give 7.
    XiRwExpr frozen = tree.Freeze();
    row.Set("Qty", int32_t{1});
    ASSERT_TRUE(frozen.HoldsKind<XiRwExprValueImp>());
    EXPECT_EQ(frozen->GetPosition(), 0);
    EXPECT_EQ(frozen->Evaluate(kRwNullsFirst).AsLongInt(), 42);
    // An empty expression may be frozen and stays empty.
    EXPECT_TRUE(XiRwExpr().Freeze().IsEmpty());
}

} // namespace
