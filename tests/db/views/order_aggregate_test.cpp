/*
 * Tests several building blocks of views: sort orders, aggregates, the filter expression parser,
 * domains and off-screen text controls. The tests are independent of each other and create their
 * own objects. Sort orders and aggregates work on a row group over the Orders table, where columns
 * are addressed by position and rendered back as text. The parser test binds expression trees and
 * reads the outcome from the parser's own error list, so it uses a new parser for each
 * expectation.
 */
#include <gtest/gtest.h>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_unary.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "db/core/domain.h"
#include "db/views/aggregate.h"
#include "db/views/filter_parser.h"
#include "db/views/text_control.h"
#include "tests/db/views/views_test_support.h"

namespace {

using viewstest::ViewsTest;

// The tests address columns by position: No is 0, Date is 1 and Price is 2. Reordering the fields
// would change what the orders and aggregates refer to.
const char* kOrders = "Name(Orders) Field{Name(No) DataType(LongInt)} Field{Name(Date) DataType(Date)} "
                      "Field{Name(Price) DataType(Numeric) Length(10) Precision(2)} Key{Part(No)}";

XiHandle<XiDbOrderColumnImp> Column(int32_t row, int32_t column, bool descending) {
    return XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(row, column), descending);
}

TEST_F(ViewsTest, SortOrdersKeepOnePositionOnceAndReadAsText) {
    XiDbTable orders = Memory(kOrders);
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*orders);
    XiDbSortOrder order(new XiDbSortOrderImp());
    EXPECT_TRUE(order->AddOrderColumn(Column(0, 1, true)));
    EXPECT_TRUE(order->AddOrderColumn(Column(0, 0, false)));
    // The same position the other way round is ignored.
    EXPECT_FALSE(order->AddOrderColumn(Column(0, 1, false)));
    EXPECT_EQ(order->GetColumnCount(), 2);
    EXPECT_STREQ(XiDbSortOrderText(*order, *group).c_str(), "Orders.Date DESC,Orders.No");
    // The order stores positions, not names, so the same order reads with the alias as soon as the
    // row has one.
    group->AccessRowAt(0)->SetAlias(XiString("O"));
    EXPECT_STREQ(XiDbSortOrderText(*order, *group).c_str(), "O.Date DESC,O.No");

    // A copy shares the order columns; appending to it leaves the source alone.
    XiDbSortOrder copy(new XiDbSortOrderImp(*order));
    EXPECT_TRUE(copy->AddOrderColumn(Column(0, 2, false)));
    EXPECT_EQ(order->GetColumnCount(), 2);
    EXPECT_EQ(copy->ColumnAt(0), order->ColumnAt(0));

    XiDbSortOrder empty(new XiDbSortOrderImp());
    // A prefix must be shorter than something that exists: the empty order is a prefix of a filled
    // one, but not of an unset handle or of itself.
    EXPECT_TRUE(empty->IsPrefixOf(order));
    EXPECT_FALSE(empty->IsPrefixOf(XiDbSortOrder()));
    EXPECT_FALSE(empty->IsPrefixOf(empty));
    EXPECT_TRUE(order->IsPrefixOf(copy));
    EXPECT_FALSE(copy->IsPrefixOf(order));
}

TEST_F(ViewsTest, AggregatesRenderTheirKindAndTypeTheirResultColumn) {
    XiDbTable orders = Memory(kOrders);
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*orders);
    XiDbColumnImp* price = group->GetFirstRow()->ColumnAt(2);
    XiExpr argument(new XiExprVariableImp(price->GetVariable(), 0));
    argument->TypeCheck(XiError());
    // The Sum case asks for distinct and must lose it, since the flag is kept for COUNT alone. A
    // COUNT without distinct renders as COUNT(*) even though it was given an argument.
    struct Case {
        const char* name;
        int32_t kind;
        bool distinct;
        const char* text;
    } cases[] = {
        {"Sum", kXiAggregateSum, true, "SUM(Orders.Price)"},
        {"Count", kXiAggregateCount, false, "COUNT(*)"},
        {"Distinct", kXiAggregateCount, true, "COUNT(DISTINCT Orders.Price)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expression is passed twice, once as given and once as bound. The unbound case
        // further down leaves the second one empty.
        XiDbAggregateImp aggregate(XiString(c.name), c.kind, argument, argument, c.distinct);
        EXPECT_STREQ(aggregate.GetText(kXiTextScript).c_str(), c.text);
        EXPECT_EQ(aggregate.IsDistinct(), c.kind == kXiAggregateCount && c.distinct);
    }
    XiDbAggregateImp shown(XiString("S"), kXiAggregateMax, argument, argument, false);
    // The display text takes the place of the argument inside the brackets; the function name
    // still comes from the kind.
    shown.SetDisplayText(XiString("Price"));
    EXPECT_STREQ(shown.GetText(kXiTextScript).c_str(), "MAX(Price)");
    // Without bound argument: no text, LongInt, no column (except COUNT).
    XiDbAggregateImp unbound(XiString("U"), kXiAggregateSum, argument, XiExpr(), false);
    EXPECT_STREQ(unbound.GetText(kXiTextScript).c_str(), "");
    EXPECT_EQ(unbound.GetResultTypeCode(), kXiTypeLongInt);

    // AVG over an arithmetic of Numeric values, which declares no type,
    // gives a Double column; COUNT a LongInt one; a name is taken once.
    XiExpr sum = argument + argument;
    sum->TypeCheck(XiError());
    // Asks the expression which type it declares, because the Double expectation below applies
    // just when it declares none.
    XiValueType declared;
    sum->GetType(declared);
    XiDbRow result(new XiDbRowImp());
    XiDbAggregateImp avg(XiString("Mean"), kXiAggregateAvg, sum, sum, false);
    avg.AddResultColumn(*result);
    XiDbAggregateImp count(XiString("N"), kXiAggregateCount, XiExpr(), XiExpr(), false);
    count.AddResultColumn(*result);
    // The row already has a column N, so this call adds nothing, and neither does the unbound
    // aggregate. That leaves two columns: Mean at 0 and N at 1.
    count.AddResultColumn(*result);
    unbound.AddResultColumn(*result);
    ASSERT_EQ(result->GetColumnCount(), 2);
    if (declared.IsEmpty()) {
        EXPECT_EQ(result->ColumnAt(0)->GetDataType(), kXiTypeDouble);
    }
    EXPECT_EQ(result->ColumnAt(1)->GetDataType(), kXiTypeLongInt);
}

TEST_F(ViewsTest, TheFilterParserRefusesOperatorsWithSideEffects) {
    // Goes through all operator codes, so a change in their numbering shows up here as well as a
    // change in the refused set.
    for (int32_t code = 0; code < kXiOperatorCount; ++code) {
        SCOPED_TRACE(code);
        const bool refused = (code >= 3 && code <= 6) || (code >= 32 && code <= 42);
        EXPECT_EQ(XiDbFilterExprParserImp::IsRefused(code), refused);
    }
    // Bound through the parser: an increment inside a comparison reports
    // 2188 once with code 1, and binding goes on.
    auto variable = XiMake<XiVariableImp>(XiString("n"), XiSharedValueType(kXiTypeLongInt));
    XiExpr n(new XiExprVariableImp(variable, 0));
    XiExpr increment(new XiExprUnaryImp(kXiOpPostIncrement, n));
    // The comparison of two expressions builds a new expression node and not a bool, which is why
    // it can be bound afterwards.
    XiExpr comparison = increment == XiExpr(XiValue(int32_t(3)));
    auto parser = XiMake<XiDbFilterExprParserImp>(XiResScope(definitions), false);
    XiExpr bound;
    comparison->Bind(bound, XiExprParser(parser));
    EXPECT_EQ(parser->GetErrors()->GetCode(), 1);
    EXPECT_NE(std::string(parser->GetErrors()->GetMessage().c_str()).find("#2188"), std::string::npos);
    EXPECT_TRUE(bound.IsSet());

    // A second parser, because the first one still holds the error from the increment.
    auto passing = XiMake<XiDbFilterExprParserImp>(XiResScope(definitions), false);
    XiExpr like(new XiExprBinaryImp(kXiOpLike, n, n));
    XiExpr out;
    (n == n && like)->Bind(out, XiExprParser(passing));
    EXPECT_EQ(passing->GetErrors()->GetCode(), 0);
    // The script parser itself checks nothing.
    auto plain = XiMake<XiResExprParserImp>(XiResScope(definitions), false);
    // Binds the very increment that the filter parser refused above, which shows that the refusal
    // belongs to the filter parser and not to the expression.
    increment->Bind(out, XiExprParser(plain));
    EXPECT_EQ(plain->GetErrors()->GetCode(), 0);
}

TEST_F(ViewsTest, DomainsShowNumbersAsFilledTextsAndCopyTheirColours) {
    // The format repeats the fill character once per position of the length, up to ten: length 4
    // gives four characters, while 14 and 40 both give ten. Without a fill character the domain
    // stays a String and has no format.
    struct Case {
        const char* name;
        int32_t code;
        int32_t length;
        char fill;
        int32_t resultCode;
        const char* format;
    } cases[] = {
        {"String(14)", kXiTypeString, 14, '0', kXiTypeLongInt, "0000000000"},
        {"String(4)", kXiTypeString, 4, '#', kXiTypeLongInt, "####"},
        {"VarString", kXiTypeVarString, 40, '0', kXiTypeLongInt, "0000000000"},
        {"no fill", kXiTypeString, 14, '\0', kXiTypeString, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbDomain domain(new XiDbDomainImp(XiString("D"), c.code, 0));
        domain->SetLength(c.length);
        domain->SetStringAsNumber(c.fill);
        EXPECT_EQ(domain->GetTypeCode(), c.resultCode);
        XiString format;
        EXPECT_EQ(domain->GetFormat(format), *c.format != '\0');
        EXPECT_STREQ(format.c_str(), c.format);
    }
    XiDbDomain domain(new XiDbDomainImp(XiString("Code"), kXiTypeString, 0));
    domain->SetLength(8);
    for (int i = 0; i < 2; ++i) {
        auto color = XiMake<XiDbDomainColorImp>();
        color->SetValue(0, XiValue(int32_t(i)));
        domain->AddColor(color);
    }
    // A number is given to a String domain on purpose: the default value comes back as the text
    // "42" with the String type, also from the copy.
    domain->SetInitialValue(XiValue(int32_t(42)));
    XiDbDomain copy(new XiDbDomainImp(*domain));
    ASSERT_EQ(copy->GetColorCount(), 2);
    EXPECT_NE(copy->ColorAt(0), domain->ColorAt(0));
    EXPECT_EQ(copy->ColorAt(1)->GetValue(0).Get(), domain->ColorAt(1)->GetValue(0).Get());
    EXPECT_EQ(copy->GetLength(), 8);
    EXPECT_STREQ(copy->GetDefaultValue().AsString().c_str(), "42");
    EXPECT_EQ(copy->GetDefaultValue()->GetTypeCode(), kXiTypeString);
    XiString text("x");
    EXPECT_STREQ(domain->FormatValue(text, XiValue(int32_t(1))).c_str(), "");
    // Setting an empty value takes the default away again instead of converting it to an empty
    // text.
    domain->SetInitialValue(XiValue());
    EXPECT_TRUE(domain->GetDefaultValue().IsEmpty());
}

TEST_F(ViewsTest, OffScreenTextControlsKeepOnlyWhatTheyHold) {
    XiDbStringControlImp plain;
    XiDbStringControlSelectionImp selection;
    // Both controls run through the same checks by way of their base class. The casts give the
    // braced list a single element type, which the loop needs.
    for (XiDbTextControlImp* control :
         {static_cast<XiDbTextControlImp*>(&plain), static_cast<XiDbTextControlImp*>(&selection)}) {
        // Start from -1, so that reading 0 proves GetSelection wrote both values.
        int32_t start = -1, end = -1;
        control->GetSelection(start, end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 0);
        EXPECT_STREQ(control->GetText().c_str(), "");
        // The maximum is stored without being applied: the four characters set next are kept
        // whole.
        control->SetMaxLength(2);
        control->SetText(XiString("abcd"));
        control->SetSelection(3, 9);
        EXPECT_STREQ(control->GetText().c_str(), "abcd");
        EXPECT_FALSE(control->GetFlag());
    }
    int32_t start, end;
    // Both controls were given the selection 3 to 9 in the loop. The plain one ignores it and
    // still answers 0, while the other returns it unclipped.
    plain.GetSelection(start, end);
    EXPECT_EQ(end, 0);
    selection.GetSelection(start, end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 9); // beyond the text, as given
}

} // namespace
