/*
 * Checks two report expression nodes: the conditional, which picks one of two parts, and the
 * substring, which cuts a text between two positions. The helpers at the top build nodes from
 * constants, table columns or probes that count their evaluations. The tests then follow a node
 * through its uses: its type, its value, Freeze, its filter form, and the walks that reach into
 * its parts. Freeze fixes whatever can be known at that moment, so tests change the row afterwards
 * to see which results still follow it.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/array.h"
#include "report/expr/conditional_nodes.h"
#include "report/expr/leaf_nodes.h"
#include "report/expr/report_expression.h"
#include "tests/report/expr/report_expr_test_support.h"

using rwtest::Probe;
using rwtest::ScriptOf;
using rwtest::TextOf;
using rwtest::TypeOf;

namespace {

// An empty elsePart means that there is no else-part. The 3 is the node's position, which differs
// from the 0 that Freeze gives.
XiRwExpr Conditional(const XiRwExpr& condition, const XiRwExpr& thenPart, const XiRwExpr& elsePart) {
    return XiRwExpr(new XiRwExprConditionalImp(condition, thenPart, elsePart, 3));
}

// Both positions count from 0 and the end is included, so 1 and 3 cut three characters.
XiRwExpr Substring(const XiRwExpr& text, int32_t start, int32_t end) {
    return XiRwExpr(
        new XiRwExprSubstringImp(text, XiRwExpr::MakeConstant(start, 0), XiRwExpr::MakeConstant(end, 0), 2));
}

// A constant of the type code, for the result type rules.
XiRwExpr OfType(int32_t code) {
    // Only the type of this value matters, as the type rules never look at its content.
    XiValue value(TypeOf(code));
    return XiRwExpr::MakeValue(value, 0);
}

TEST(ReportConditional, ResultTypeComesFromTheParts) {
    // Without an else-part the type is String, whatever the then-part is. Mixed kinds also fall
    // back to String, even Date with DateTime. Among numbers the stronger type wins, in the order
    // Double, Float, Numeric, LongInt, and a Boolean gives way to a ShortInt. Two Binary parts
    // have no common type and give Unknown.
    struct Case {
        const char* name;
        int32_t then;
        int32_t otherwise; // -1: no else-part
        uint32_t expected;
    } cases[] = {
        {"no else-part", kXiTypeDouble, -1, kXiTypeString},
        {"text and number", kXiTypeVarString, kXiTypeLongInt, kXiTypeString},
        {"Date and Date", kXiTypeDate, kXiTypeDate, kXiTypeDate},
        {"Date and Time", kXiTypeDate, kXiTypeTime, kXiTypeString},
        {"Date and DateTime", kXiTypeDate, kXiTypeDateTime, kXiTypeString},
        {"ShortInt and Double", kXiTypeShortInt, kXiTypeDouble, kXiTypeDouble},
        {"Float and Numeric", kXiTypeFloat, kXiTypeNumeric, kXiTypeFloat},
        {"Numeric and LongInt", kXiTypeNumeric, kXiTypeLongInt, kXiTypeNumeric},
        {"ShortInt and Boolean", kXiTypeShortInt, kXiTypeBoolean, kXiTypeShortInt},
        {"Boolean and Boolean", kXiTypeBoolean, kXiTypeBoolean, kXiTypeBoolean},
        {"Binary and Binary", kXiTypeBinary, kXiTypeBinary, kXiTypeUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRwExpr node = Conditional(XiRwExpr::MakeConstant(true, 0), OfType(c.then),
                                    c.otherwise < 0 ? XiRwExpr() : OfType(c.otherwise));
        EXPECT_EQ(node->GetType(), c.expected);
        // The plain type code and the full type handle must agree, Unknown included.
        EXPECT_EQ(node->GetTypeHandle()->GetTypeCode(), static_cast<int32_t>(c.expected));
    }
    // The handle also carries a length, which the type code alone cannot show.
    EXPECT_EQ(Conditional(XiRwExpr::MakeConstant(true, 0), OfType(kXiTypeNumeric), OfType(kXiTypeNumeric))
                  ->GetTypeHandle()
                  ->GetLength(),
              13);
}

TEST(ReportConditional, OnlyABooleanOrTheTextTRUESelectsTheThenPart) {
    // Null has to be set explicitly to test a condition that has a text type but no text.
    XiValue nullText(TypeOf(kXiTypeVarString));
    nullText->SetNull(true);
    struct Case {
        const char* name;
        XiRwExpr condition;
        bool then;
    } cases[] = {
        {"\"TRUE\"", XiRwExpr::MakeConstant("TRUE", 0), true},
        {"\"true\"", XiRwExpr::MakeConstant("true", 0), false},
        {"\"True\"", XiRwExpr::MakeConstant("True", 0), false},
        {"\"1\"", XiRwExpr::MakeConstant("1", 0), false},
        {"LongInt 1", XiRwExpr::MakeConstant(int32_t{1}, 0), false},
        {"null text", XiRwExpr::MakeValue(nullText, 0), false},
        {"Boolean true", XiRwExpr::MakeConstant(true, 0), true},
        {"Boolean false", XiRwExpr::MakeConstant(false, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test keeps its own handles to the probes, so their counters can be read after the
        // node has used them.
        auto thenPart = Probe(XiValue("then"));
        auto elsePart = Probe(XiValue("else"));
        XiRwExpr node = Conditional(c.condition, XiRwExpr(thenPart), XiRwExpr(elsePart));
        XiValue value = node->Evaluate(kRwNullsFirst);
        // The comparison is exact: "true", "True", "1" and the number 1 all select the else-part,
        // and so does a null.
        EXPECT_EQ(TextOf(value), c.then ? "then" : "else");
        // Only the chosen part is evaluated, and its own value object comes back.
        EXPECT_EQ(thenPart->evaluations, c.then ? 1 : 0);
        // The counters must be read before the next check, which evaluates the chosen probe once
        // more.
        EXPECT_EQ(elsePart->evaluations, c.then ? 0 : 1);
        EXPECT_TRUE(value.SameObject((c.then ? thenPart : elsePart)->Evaluate(1)));
    }
    XiRwExpr noElse =
        Conditional(XiRwExpr::MakeConstant(false, 0), XiRwExpr::MakeConstant(5.0, 0), XiRwExpr());
    // A false condition without an else-part gives an empty text, not a null, even though the
    // then-part is a Double.
    XiValue empty = noElse->Evaluate(kRwNullsFirst);
    EXPECT_EQ(noElse->GetType(), uint32_t{kXiTypeString});
    EXPECT_EQ(empty->GetTypeCode(), kXiTypeVarString);
    EXPECT_FALSE(empty->IsNull());
    EXPECT_EQ(TextOf(empty), "");
}

TEST(ReportConditional, FreezeFoldsConstantsAndRebuildsAroundDeferredParts) {
    XiRwExpr constant = Conditional(XiRwExpr::MakeConstant(true, 0), XiRwExpr::MakeConstant(1.0, 0),
                                    XiRwExpr::MakeConstant(2.0, 0));
    // Building keeps the conditional even when all its parts are constants; only Freeze reduces it
    // to a single value.
    EXPECT_TRUE(constant.HoldsKind<XiRwExprConditionalImp>()); // not folded when built
    XiRwExpr frozen = constant.Freeze();
    ASSERT_TRUE(frozen.HoldsKind<XiRwExprValueImp>());
    EXPECT_EQ(frozen->GetPosition(), 0);
    EXPECT_DOUBLE_EQ(frozen->Evaluate(kRwNullsFirst).AsDouble(), 1.0);

    rwtest::TableRow row("T", {{"x", TypeOf(kXiTypeLongInt)}});
    row.Set("x", int32_t{5});
    // The second argument marks the probe as deferred: its value cannot be fixed by Freeze yet.
    auto page = Probe(XiValue(int32_t{2}), true);
    // The condition is false, so the else-part will be chosen, but the deferred then-part still
    // keeps Freeze from folding the node.
    XiRwExpr deferred = Conditional(XiRwExpr::MakeConstant(false, 0), XiRwExpr(page), row.Node("x", "Q"));
    XiRwExpr rebuilt = deferred.Freeze();
    // x was frozen as 5 inside the rebuilt node, so this change must not reach it.
    row.Set("x", int32_t{6});
    ASSERT_TRUE(rebuilt.HoldsKind<XiRwExprConditionalImp>());
    EXPECT_EQ(rebuilt->GetPosition(), 0);
    EXPECT_EQ(rebuilt->GetType(), uint32_t{kXiTypeLongInt});
    EXPECT_EQ(rebuilt->Evaluate(kRwNullsFirst).AsLongInt(), 5);
}

TEST(ReportConditional, FilterFormGivesConstantsTheColumnsType) {
    rwtest::TableRow orders("Orders", {{"Qty", TypeOf(kXiTypeLongInt)}, {"x", TypeOf(kXiTypeLongInt)}});
    // The constants are given as 1.0 and 5.0 but must appear as 1 and 5, because the filter form
    // converts them to the LongInt type of the columns beside them.
    XiRwExpr condition = orders.Node("x", "Orders").MakeBinary(kRwOpEqual, XiRwExpr::MakeConstant(1.0, 0), 0);
    XiRwExpr node = Conditional(condition, orders.Node("Qty", "Orders"), XiRwExpr::MakeConstant(5.0, 0));
    XiExpr filter = node->MakeFilterExpr(XiString("Orders"));
    EXPECT_EQ(ScriptOf(filter), "x == 1 ? Qty : 5");
    XiExpr elsePart;
    // The children are numbered condition 0, then-part 1, else-part 2.
    filter->GetChild(elsePart, 2);
    EXPECT_EQ(elsePart->GetTypeCode(), kXiTypeLongInt);

    XiRwExpr noElse = Conditional(condition, orders.Node("Qty", "Orders"), XiRwExpr());
    XiExpr third;
    noElse->MakeFilterExpr(XiString("Orders"))->GetChild(third, 2);
    // Without an else-part the third child still can be asked for, and comes back empty.
    EXPECT_TRUE(third.IsEmpty());
}

TEST(ReportConditional, WalksVisitConditionThenElse) {
    rwtest::TableRow a("A", {{"x", TypeOf(kXiTypeLongInt)}});
    rwtest::TableRow b("B", {{"y", TypeOf(kXiTypeLongInt)}});
    // The condition uses table B and the else-part table A, so the order of the collected names
    // shows the order of the walk. The one aggregate sits in the else-part.
    XiRwExpr node = Conditional(b.Node("y", "B").MakeBinary(kRwOpGreater, XiRwExpr::MakeConstant(1.0, 0), 0),
                                XiRwExpr::MakeConstant(1.0, 0), a.Node("x", "A").MakeUnary(kRwOpTotal, 0));
    XiStringArray names(4);
    node.CollectQueryNames(names);
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_STREQ(names.At(0).c_str(), "B");
    EXPECT_STREQ(names.At(1).c_str(), "A");
    XiHandleArray aggregates(4);
    node.CollectIncrementals(aggregates);
    EXPECT_EQ(aggregates.GetCount(), 1);
    // Reset and Accumulate on the conditional reach the Total inside it, which is why the result
    // is 4 after one row with x = 4.
    node->Reset();
    a.Set("x", int32_t{4});
    node->Accumulate();
    EXPECT_EQ(node->Evaluate(kRwNullsFirst).AsLongInt(), 4);
}

TEST(ReportSubstring, TakesBothEndsAndNeverReadsOutsideTheText) {
    // Positions outside the text are pulled to its edges: -3 to 1 cuts "ab", the same as 0 to 1,
    // and 2 to 99 stops at the last character. A start behind the end, or a range wholly outside
    // the text, gives an empty text.
    struct Case {
        const char* text;
        int32_t start;
        int32_t end;
        const char* expected;
    } cases[] = {
        {"abcdef", 0, 0, "a"},   {"abcdef", 1, 3, "bcd"}, {"abcdef", 2, 99, "cdef"}, {"abcdef", 4, 2, ""},
        {"abcdef", -3, 1, "ab"}, {"abcdef", 5, 5, "f"},   {"abcdef", 6, 9, ""},      {"abc", 5, 9, ""},
        {"", 0, 0, ""},          {"abc", -5, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + "[" + std::to_string(c.start) + "," + std::to_string(c.end) + "]");
        XiRwExpr node = Substring(XiRwExpr::MakeConstant(c.text, 0), c.start, c.end);
        XiValue value = node->Evaluate(kRwNullsFirst);
        EXPECT_EQ(value->GetTypeCode(), kXiTypeVarString);
        EXPECT_EQ(TextOf(value), c.expected);
    }
}

// Row after row of one node: a cut the caller still holds keeps its text
// while later rows are cut, longer and shorter.
TEST(ReportSubstring, CutsOfEarlierRowsKeepTheirTexts) {
    rwtest::TableRow row("T", {{"name", TypeOf(kXiTypeVarString)}});
    XiRwExpr node = Substring(row.Node("name", "Q"), 1, 4);
    struct Case {
        const char* name;
        const char* cut;
    } cases[] = {{"Johnson", "ohns"}, {"Al", "l"}, {"", ""}, {"Bartholomew", "arth"}, {"Eve", "ve"}};
    // Holds the values themselves, not copies of their texts, so a node that wrote a later cut
    // into an earlier value would be caught.
    std::vector<std::pair<XiValue, const char*>> held;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row.Set("name", c.name);
        const XiValue cut = node->Evaluate(kRwNullsFirst);
        EXPECT_EQ(TextOf(cut), c.cut);
        // c refers to the array element itself, so the subtraction gives its index. Rows 0, 2 and
        // 4 are held ("ohns", "" and "ve") and the two between are let go, so the node meets both
        // kinds.
        if ((&c - cases) % 2 == 0)
            held.emplace_back(cut, c.cut);
    }
    // Checked only after the last row, when all later cuts have had their chance to overwrite.
    for (const auto& [value, text] : held)
        EXPECT_EQ(TextOf(value), text);
}

TEST(ReportSubstring, CutsANumberAsItsText) {
    // The number becomes "12345" first, and positions 1 to 2 of that are "23".
    XiRwExpr node = Substring(XiRwExpr::MakeConstant(int32_t{12345}, 0), 1, 2);
    EXPECT_EQ(TextOf(node->Evaluate(kRwNullsFirst)), "23");
}

TEST(ReportSubstring, FreezesAndFiltersThroughItsText) {
    rwtest::TableRow row("T", {{"name", TypeOf(kXiTypeVarString)}});
    row.Set("name", "Johnson");
    XiRwExpr node = Substring(row.Node("name", "Q"), 0, 3);
    EXPECT_EQ(node->GetType(), uint32_t{kXiTypeVarString});
    // The filter form is that of the whole text: the cut itself does not appear in it.
    EXPECT_EQ(ScriptOf(node->MakeFilterExpr(XiString("Q"))), "name");
    XiRwExpr frozen = node.Freeze();
    // The frozen node keeps "John" from before this change, while the original reads the row again
    // and gives "Smit".
    row.Set("name", "Smith");
    ASSERT_TRUE(frozen.HoldsKind<XiRwExprValueImp>());
    EXPECT_EQ(TextOf(frozen->Evaluate(kRwNullsFirst)), "John");
    EXPECT_EQ(TextOf(node->Evaluate(kRwNullsFirst)), "Smit");
    // Unlike a frozen node, a clone keeps its position and goes on reading the row.
    XiRwExpr clone(node->Clone());
    EXPECT_EQ(clone->GetPosition(), 2);
    EXPECT_EQ(TextOf(clone->Evaluate(kRwNullsFirst)), "Smit");
}

} // namespace
