#pragma once

#include <cstdint>

#include "core/string.h"
#include "report/expr/expression_scanner.h"
#include "report/expr/report_expression.h"

class XiRwReportConsumerImp;
class XiRwReportImp;

// The parser of report expressions: recursive descent over the scanner with
// five levels, lowest first: the logical operators (& and | at one
// precedence) with the conditional and the substring; comparisons;
// additive; multiplicative; prefix - and !. Identifiers at the bottom are
// keywords (page, date, time, TRUE, FALSE, NULL, case ignored), function
// calls (filter, last, min, max, total, count, average), query references
// (query.column) and script variables. It never throws and reports to no
// one: a failure is an error node with a position and a message, returned
// in place of the tree. Nesting deeper than 30 levels is refused, which
// allows five nested pairs of parentheses. Holds no state beyond one call.
class XiRwExprParser {
public:
    // The tree of the text, or an error node. The line at lineIndex of the
    // report's group owns the expression: a Query Open line's condition is a
    // filter, in which the substring is refused.
    static XiRwExpr Parse(const XiString& text, const XiHandle<XiRwReportImp>& report,
                          const XiHandle<XiRwReportConsumerImp>& consumer, int16_t lineIndex);

private:
    struct Context;
    static XiRwExpr ParseExpression(Context& context, int32_t depth);
    static XiRwExpr ParseComparison(Context& context, int32_t depth);
    static XiRwExpr ParseAdditive(Context& context, int32_t depth);
    static XiRwExpr ParseMultiplicative(Context& context, int32_t depth);
    static XiRwExpr ParseUnary(Context& context, int32_t depth);
    static XiRwExpr ParseBinaryLevel(Context& context, int32_t depth, bool (*inSet)(uint32_t),
                                     XiRwExpr (*next)(Context&, int32_t), bool adjustConstants);
    static XiRwExpr ParseIdentifier(Context& context, const XiRwScanToken& token, int32_t depth);
    static XiRwExpr ParseFunctionCall(Context& context, const XiRwScanToken& token, int32_t depth);
    static XiRwExpr ParseQueryReference(Context& context, const XiRwScanToken& token, int32_t depth);
};
