/*
 * Turns the text of a report expression into a tree of XiRwExpr nodes by recursive descent. Parse
 * sets up one Context, which holds the scanner and the report state and is passed to the functions
 * below it. Control runs from ParseExpression through the comparison, additive and multiplicative
 * levels to ParseUnary, which returns to ParseExpression for parentheses and function arguments. A
 * level reads one token ahead and puts back what it cannot use, so that its caller meets that
 * token next. A failure travels up as an error node in place of a result, so a child is tested
 * with IsError before it is built into a parent.
 */
#include "report/doc/expression_parser.h"

#include <cassert>

#include "core/date_time.h"
#include "core/error.h"
#include "core/expr/expr_identifier.h"
#include "db/core/access_row.h"
#include "report/doc/report.h"
#include "report/doc/report_consumer.h"
#include "report/expr/conditional_nodes.h"
#include "report/expr/leaf_nodes.h"
#include "report/doc/line_group.h"
#include "report/doc/report_line.h"
#include "report/doc/run_nodes.h"
#include "runtime/app/context.h"
#include "script/model/action_expression.h"
#include "script/model/expr_parser.h"

namespace {

// Counts calls, not parentheses. One pair of parentheses adds 5: the innermost ParseUnary runs at
// depth 4 without any, at 29 inside five pairs, and a sixth pair passes 30 and is refused. The
// limit bounds the recursion on deeply nested text.
constexpr int32_t kMaxDepth = 30;
constexpr const char* kTooComplex = "Expression too complex";
constexpr const char* kSyntax = "Expression syntax";
constexpr const char* kMalformed = "Malformed expression";
constexpr const char* kClosingParenthesis = "Expected closing )";

bool IsCharacter(const XiRwScanToken& token, char c) noexcept {
    return token.kind == kRwTokenCharacter && token.character == c;
}

bool IsOperator(const XiRwScanToken& token, uint32_t code) noexcept {
    return token.kind == kRwTokenOperator && token.operatorCode == code;
}

// Errors are ordinary nodes, so an unchecked one would be built into the tree as if it were an
// operand.
bool IsError(const XiRwExpr& node) noexcept {
    return node.HoldsKind<XiRwExprErrorImp>();
}

// Keeps what binding reports to itself: a name that does not resolve is
// this parser's message to give, not the binder's.
class QuietErrors : public XiErrorImp {
public:
    // Drops the code and the text; BindName learns of a failure from the answer of Bind and from
    // an empty Bound.
    bool Report(int32_t, const XiString&) override { return true; }
};

// The name bound in the scope as a script argument would bind it; empty
// when it does not resolve.
XiExpr BindName(const XiString& name, const XiResScope& scope, const XiHandle<XiExprParserImp>& resolver) {
    if (scope.IsEmpty())
        return XiExpr();
    ActionExpression argument;
    argument.Defined = XiExpr(new XiExprIdentifierImp(name));
    argument.ErrorReceiver = XiError(new QuietErrors);
    if (!argument.Bind(scope, resolver) || argument.Bound.IsEmpty())
        return XiExpr();
    return argument.Bound;
}

// A date or time that every calendar accepts: for Date and DateTime a month
// of 1 to 12, a year above 0 and a day within its month; for Time and
// DateTime a clock time of the day.
bool IsValidDateTime(const XiDateTimeImp& value, uint32_t type) noexcept {
    // DateTime passes through both blocks, Date skips the clock test and Time skips the calendar
    // test, so parts that the type does not carry cannot make it fail.
    if (type != kXiTypeTime) {
        const int32_t month = value.GetMonth();
        // The month is tested first, so DaysInMonth is asked about months 1 to 12 only. With month
        // 4 and day 31 the limit is 30 and the value is refused.
        if (month < 1 || month > 12 || value.GetYear() <= 0 || value.GetDay() < 1 ||
            value.GetDay() > XiDateTimeImp::DaysInMonth(month, value.GetYear()))
            return false;
    }
    if (type != kXiTypeDate) {
        if (value.GetHour() < 0 || value.GetHour() > 23 || value.GetMinute() < 0 || value.GetMinute() > 59 ||
            value.GetSecond() < 0 || value.GetSecond() > 59)
            return false;
    }
    return true;
}

// A string constant compared with a date or time becomes a constant of that
// kind, read by the current patterns, so that the comparison is of dates and
// not of texts. Out-of-range parts fail; other kinds keep the string.
bool AdjustConstant(XiRwExpr& operand, const XiRwExpr& other, XiString& error) {
    // Works on one side at a time and replaces operand in place, so the caller runs it once for
    // each side. Columns, variables and other computed strings are left alone, because only a
    // constant's text is known while parsing.
    if (!operand.HoldsKind<XiRwExprValueImp>())
        return true;
    const uint32_t own = operand->GetType();
    if (own != kXiTypeString && own != kXiTypeVarString)
        return true;
    const uint32_t target = other->GetType();
    if (target != kXiTypeDate && target != kXiTypeTime && target != kXiTypeDateTime)
        return true;
    XiValue converted(XiValueType(new XiValueTypeImp(static_cast<int32_t>(target))));
    converted.AssignValue(operand->Evaluate(kRwNullsFirst));
    XiDateTime dateTime;
    // dateTime stays empty when the conversion gives null, so text that cannot be read and text
    // with out-of-range parts end in the same message.
    if (!converted->IsNull())
        converted.AsDateTime(dateTime);
    if (dateTime.IsEmpty() || !IsValidDateTime(*dateTime, target)) {
        error = XiString("Malformed date/time");
        return false;
    }
    operand = XiRwExpr::MakeConstant(dateTime, operand->GetPosition());
    return true;
}

// The index of the Query Close that matches the open line at open; -1 when
// the report has none.
int32_t MatchingClose(const XiRwReportLineGroupImp& group, int32_t open) {
    int32_t level = 0;
    for (int32_t i = open + 1; i < group.GetLineCount(); ++i) {
        const int32_t kind = group.LineAt(i)->GetKind();
        if (XiRwIsOpenKind(kind))
            ++level;
        else if (kind == kRwLineQueryClose && level-- == 0)
            return i;
    }
    return -1;
}

} // namespace

struct XiRwExprParser::Context {
    Context(const XiString& text, const XiHandle<XiRwReportImp>& report,
            const XiHandle<XiRwReportConsumerImp>& consumer)
        : scanner(text, report, consumer), report(report), consumer(consumer) {}

    XiRwExpr Error(const char* message) const { return Error(XiString(message)); }
    XiRwExpr Error(const XiString& message) const {
        // The error is placed at the token scanned last, so calling this before any further scan
        // keeps the position near the cause.
        return XiRwExpr::MakeError(scanner.LastTokenStart(), message);
    }
    // The scanner's error when a scan failed on the way, else the message.
    XiRwExpr Unexpected(const char* message) const {
        const XiString scanError = scanner.GetErrorText();
        return Error(scanError.IsEmpty() ? XiString(message) : scanError);
    }
    // The line that owns the expression; null when the index is outside.
    XiRwReportLineImp* OwningLine() const {
        // lineIndex comes from the caller of Parse unchecked; this range test lets an expression
        // without a line be parsed too, and callers must expect null.
        if (report.IsEmpty() || lineIndex < 0 || lineIndex >= report->Lines().GetLineCount())
            return nullptr;
        return report->Lines().LineAt(lineIndex);
    }

    XiRwExprScanner scanner;
    XiHandle<XiRwReportImp> report;
    XiHandle<XiRwReportConsumerImp> consumer;
    int16_t lineIndex = 0;
    bool inFilter = false;
};

XiRwExpr XiRwExprParser::Parse(const XiString& text, const XiHandle<XiRwReportImp>& report,
                               const XiHandle<XiRwReportConsumerImp>& consumer, int16_t lineIndex) {
    Context context(text, report, consumer);
    context.lineIndex = lineIndex;
    const XiRwReportLineImp* line = context.OwningLine();
    // An expression on a Query Open line counts as a filter: the substring operator is refused
    // there, and the resolver for query columns is told of it.
    context.inFilter = line && line->GetKind() == kRwLineQueryOpen;
    XiRwExpr tree = ParseExpression(context, 0);
    if (IsError(tree))
        return tree;
    // ParseExpression stops quietly at a character or a colon it cannot use, so leftovers show up
    // here: "1)" yields the constant 1 and then fails on the parenthesis.
    if (context.scanner.Next().kind != kRwTokenEnd)
        return context.Unexpected(kSyntax);
    return tree;
}

XiRwExpr XiRwExprParser::ParseExpression(Context& context, int32_t depth) {
    if (depth > kMaxDepth)
        return context.Error(kTooComplex);
    XiRwExprScanner& scanner = context.scanner;
    // Read before the left side is parsed, since later scans move it; the substring node takes it
    // as its position.
    const uint16_t start = scanner.LastTokenStart();
    XiRwExpr left = ParseComparison(context, depth + 1);
    if (IsError(left))
        return left;
    XiRwScanToken token = scanner.Next();
    switch (token.kind) {
    case kRwTokenEnd:
        return left;
    // A closing parenthesis, comma or square bracket belongs to whoever opened the construct, so
    // it is put back for that caller to check.
    case kRwTokenCharacter:
        scanner.Unget();
        return left;
    case kRwTokenOperator:
        break;
    default:
        return context.Unexpected(kSyntax);
    }
    switch (token.operatorCode) {
    // And and or share one level and group from the left, so "a or b and c" means (a or b) and c.
    // The chain ends the expression: a question mark after it is put back, so a condition made of
    // and/or needs its own parentheses.
    case kRwOpAnd:
    case kRwOpOr:
        while (IsOperator(token, kRwOpAnd) || IsOperator(token, kRwOpOr)) {
            const XiRwExpr right = ParseComparison(context, depth + 1);
            if (IsError(right))
                return right;
            left = left.MakeBinary(token.operatorCode, right, scanner.LastTokenStart());
            if (IsError(left))
                return left;
            token = scanner.Next();
        }
        if (token.kind != kRwTokenEnd)
            scanner.Unget();
        return left;
    // Both parts are full expressions, so a colon goes to the nearest open question mark: "a ? 1 :
    // b ? 2 : 3" takes "b ? 2 : 3" as its else-part.
    case kRwOpQuestion: {
        const XiRwExpr thenPart = ParseExpression(context, depth + 1);
        if (IsError(thenPart))
            return thenPart;
        token = scanner.Next();
        if (IsOperator(token, kRwOpColon)) {
            const XiRwExpr elsePart = ParseExpression(context, depth + 1);
            if (IsError(elsePart))
                return elsePart;
            return XiRwExpr(new XiRwExprConditionalImp(left, thenPart, elsePart, scanner.LastTokenStart()));
        }
        // "c ? 12:30" scans 12:30 as a time: the else-part the writer meant
        // has vanished into the then-part.
        const uint32_t thenType = thenPart->GetType();
        // Reached only without an else-part, so any then-part of type time or date-time is refused
        // here, whether or not it was written as a literal; adding an else-part avoids the test.
        if (thenType == kXiTypeDateTime || thenType == kXiTypeTime)
            return context.Error("Conditional expression/time ambiguity");
        if (token.kind != kRwTokenEnd)
            scanner.Unget();
        // The empty third operand marks a conditional without an else-part.
        return XiRwExpr(new XiRwExprConditionalImp(left, thenPart, XiRwExpr(), scanner.LastTokenStart()));
    }
    // Ends a then-part, or an else-part nested in one; the enclosing conditional reads the colon
    // again. With no conditional open, Parse rejects it as left over.
    case kRwOpColon:
        scanner.Unget();
        return left;
    // The bracket is met after the whole comparison to its left, so in "a + b[1, 2]" the substring
    // is taken of a + b. Start and end are full expressions and both are required.
    case kRwOpBracket: {
        if (context.inFilter)
            return context.Error("Substring operator not allowed in filter expressions.");
        const XiRwExpr from = ParseExpression(context, depth + 1);
        if (IsError(from))
            return from;
        const char* const incomplete =
            "Substring operation requires a start position, end position, and closing square bracket.";
        if (!IsCharacter(scanner.Next(), ','))
            return context.Error(incomplete);
        const XiRwExpr to = ParseExpression(context, depth + 1);
        if (IsError(to))
            return to;
        if (!IsCharacter(scanner.Next(), ']'))
            return context.Error(incomplete);
        return XiRwExpr(new XiRwExprSubstringImp(left, from, to, start));
    }
    default:
        return context.Unexpected(kSyntax);
    }
}

namespace {

bool IsComparison(uint32_t code) {
    // Relies on the order of the operator codes: a code placed between kRwOpEqual and kRwOpGreater
    // becomes a comparison operator.
    return (code >= kRwOpEqual && code <= kRwOpGreater) || code == kRwOpLike;
}
bool IsAdditive(uint32_t code) {
    return code == kRwOpAdd || code == kRwOpSubtract;
}
bool IsMultiplicative(uint32_t code) {
    return code == kRwOpMultiply || code == kRwOpDivide;
}

} // namespace

// The shape that the comparison, additive and multiplicative levels share:
// operands from the next level, grouped from the left while the operators
// belong to the level's set.
XiRwExpr XiRwExprParser::ParseBinaryLevel(Context& context, int32_t depth, bool (*inSet)(uint32_t),
                                          XiRwExpr (*next)(Context&, int32_t), bool adjustConstants) {
    // inSet selects the operators of this level and next parses its operands, so the chain of next
    // functions sets the precedence. In "2 + 3 * 4" the additive level gets 3 * 4 as one right
    // operand.
    if (depth > kMaxDepth)
        return context.Error(kTooComplex);
    XiRwExprScanner& scanner = context.scanner;
    XiRwExpr left = next(context, depth + 1);
    if (IsError(left))
        return left;
    XiRwScanToken token = scanner.Next();
    // The end token is not put back at any level; the outer levels call Next again and count on
    // getting the end once more.
    if (token.kind == kRwTokenEnd)
        return left;
    if (token.kind == kRwTokenCharacter || (token.kind == kRwTokenOperator && !inSet(token.operatorCode))) {
        scanner.Unget();
        return left;
    }
    // Two operands in a row, as in "1 2", stop here with a syntax error.
    if (token.kind != kRwTokenOperator)
        return context.Unexpected(kSyntax);
    while (token.kind == kRwTokenOperator && inSet(token.operatorCode)) {
        XiRwExpr right = next(context, depth + 1);
        if (IsError(right))
            return right;
        // Done before the node is built, while both operands are still separate. Each side is
        // tried against the other, so the string may stand on the left or the right; two strings
        // stay strings.
        if (adjustConstants) {
            XiString error;
            if (!AdjustConstant(right, left, error) || !AdjustConstant(left, right, error))
                return context.Error(error);
        }
        // The result becomes the left operand of the next round, so "10 - 4 - 3" is (10 - 4) - 3 =
        // 3.
        left = left.MakeBinary(token.operatorCode, right, scanner.LastTokenStart());
        if (IsError(left))
            return left;
        token = scanner.Next();
    }
    if (token.kind != kRwTokenEnd)
        scanner.Unget();
    return left;
}

XiRwExpr XiRwExprParser::ParseComparison(Context& context, int32_t depth) {
    return ParseBinaryLevel(context, depth, IsComparison, ParseAdditive, true);
}

XiRwExpr XiRwExprParser::ParseAdditive(Context& context, int32_t depth) {
    return ParseBinaryLevel(context, depth, IsAdditive, ParseMultiplicative, false);
}

XiRwExpr XiRwExprParser::ParseMultiplicative(Context& context, int32_t depth) {
    return ParseBinaryLevel(context, depth, IsMultiplicative, ParseUnary, false);
}

XiRwExpr XiRwExprParser::ParseUnary(Context& context, int32_t depth) {
    if (depth > kMaxDepth)
        return context.Error(kTooComplex);
    XiRwExprScanner& scanner = context.scanner;
    const XiRwScanToken token = scanner.Next();
    switch (token.kind) {
    case kRwTokenNumber:
        return XiRwExpr::MakeConstant(token.number, scanner.LastTokenStart());
    case kRwTokenString:
        return XiRwExpr::MakeConstant(token.text, scanner.LastTokenStart());
    case kRwTokenDateTime:
        return XiRwExpr::MakeConstant(token.dateTime, scanner.LastTokenStart());
    case kRwTokenIdentifier:
        return ParseIdentifier(context, token, depth);
    case kRwTokenOperator:
        // The scanner has one code for minus; in operand position it turns into negation. The
        // operand is again a unary, so both signs bind tighter than any binary operator: "not a =
        // b" compares (not a) with b.
        if (token.operatorCode == kRwOpSubtract || token.operatorCode == kRwOpNot) {
            const uint32_t code = token.operatorCode == kRwOpSubtract ? kRwOpNegate : kRwOpNot;
            const XiRwExpr operand = ParseUnary(context, depth + 1);
            if (IsError(operand))
                return operand;
            return operand.MakeUnary(code, scanner.LastTokenStart());
        }
        break;
    case kRwTokenCharacter:
        if (token.character == '(') {
            // Starts again at the lowest precedence, and the inner tree is returned as it is:
            // grouping lives in the shape of the tree, with no node for the parentheses.
            const XiRwExpr inner = ParseExpression(context, depth + 1);
            if (IsError(inner))
                return inner;
            if (!IsCharacter(scanner.Next(), ')'))
                return context.Error(kClosingParenthesis);
            return inner;
        }
        break;
    default:
        break;
    }
    // Reached when an operand is missing, as at the end of "1 +", or when a token cannot start
    // one.
    return context.Unexpected(kMalformed);
}

XiRwExpr XiRwExprParser::ParseIdentifier(Context& context, const XiRwScanToken& token, int32_t depth) {
    XiRwExprScanner& scanner = context.scanner;
    const XiString& name = token.text;
    const uint16_t position = scanner.LastTokenStart();
    static const struct {
        const char* name;
        uint32_t item;
    } consumerKeywords[] = {{"page", kRwConsumerPage}, {"date", kRwConsumerDate}, {"time", kRwConsumerTime}};
    // These words, and the constants after them, are tested before the next token is read, so a
    // query or variable of the same name is hidden: "page.x" gives the page node and then fails on
    // the dot.
    for (const auto& keyword : consumerKeywords)
        if (name.Compare(keyword.name, true) == 0)
            return XiRwExpr(new XiRwExprConsumerImp(keyword.item, context.consumer, position));
    if (name.Compare("TRUE", true) == 0 || name.Compare("FALSE", true) == 0)
        return XiRwExpr::MakeValue(XiValue(new XiValueImp(name.Compare("TRUE", true) == 0)), position);
    if (name.Compare("NULL", true) == 0)
        return XiRwExpr::MakeNull(position);

    // The following token decides what the name is: a parenthesis makes it a function, a dot or #
    // a query reference, and anything else a plain variable.
    const XiRwScanToken next = scanner.Next();
    if (IsCharacter(next, '('))
        return ParseFunctionCall(context, token, depth + 1);
    if (IsCharacter(next, '.') || IsCharacter(next, '#'))
        return ParseQueryReference(context, token, depth + 1);
    if (next.kind != kRwTokenEnd)
        scanner.Unget();

    // A plain name is looked up in the report's parent context, not in the line's; query columns
    // are reached through the dotted form.
    XiHandle<XiCvContextImp> parent;
    if (context.report.IsSet())
        context.report->GetParentContext(parent);
    const XiExpr bound = BindName(name, XiResScope(parent), XiHandle<XiExprParserImp>());
    if (bound.IsEmpty()) {
        XiString message;
        message.Format("Unknown variable: %s.  Expected ( or .", name.c_str());
        return context.Error(message);
    }
    return XiRwExpr::MakeVariable(bound, XiExprContext(parent), position);
}

XiRwExpr XiRwExprParser::ParseFunctionCall(Context& context, const XiRwScanToken& token, int32_t depth) {
    if (depth > kMaxDepth)
        return context.Error(kTooComplex);
    XiRwExprScanner& scanner = context.scanner;
    // The opening parenthesis is already consumed. Lower-casing makes function names independent
    // of case.
    XiString name = token.text;
    name.MakeLower();
    const bool isFilter = name == "filter";
    // These two take a bare query name rather than an expression, so they are handled before the
    // argument is parsed; otherwise the name would be looked up as a variable.
    if (isFilter || name == "last") {
        const XiRwScanToken query = scanner.Next();
        if (query.kind != kRwTokenIdentifier || !IsCharacter(scanner.Next(), ')'))
            return context.Error(isFilter ? "Filter expression not recognized."
                                          : "Last expression not recognized.");
        const uint16_t position = scanner.LastTokenStart();
        const XiHandle<XiRwExprQueryImp> node(new XiRwExprQueryImp(query.text, context.report, position));
        XiRwReportLineImp* open = node->GetLine();
        if (!open) {
            XiString message;
            message.Format(isFilter ? "Filter query '%s' not found." : "Last query '%s' not found.",
                           query.text.c_str());
            return context.Error(message);
        }
        if (isFilter)
            return XiRwExpr(new XiRwExprFilterStringImp(node, context.consumer, position));
        const XiRwReportLineGroupImp& group = context.report->Lines();
        const int32_t openIndex = group.IndexOf(open);
        const int32_t closeIndex = MatchingClose(group, openIndex);
        if (context.lineIndex < openIndex || (closeIndex >= 0 && context.lineIndex > closeIndex))
            return context.Error("Last function may only be called between the query's OpenQuery and "
                                 "matching CloseQuery lines.");
        return XiRwExpr(new XiRwExprLastImp(node, context.consumer, position));
    }

    // The argument is parsed before the function name is looked up, so an error in the argument is
    // reported ahead of an unknown name, and "f(1, 2)" fails on the comma.
    const XiRwExpr argument = ParseExpression(context, depth + 1);
    if (IsError(argument))
        return argument;
    if (!IsCharacter(scanner.Next(), ')'))
        return context.Error(kClosingParenthesis);
    const uint16_t position = scanner.LastTokenStart();
    static const struct {
        const char* name;
        uint32_t code;
        const char* nestedError; // null: aggregates inside are allowed
    } functions[] = {
        {"min", kRwOpMin, nullptr},
        {"max", kRwOpMax, nullptr},
        {"total", kRwOpTotal, "Total cannot contain functions."},
        {"count", kRwOpCount, nullptr},
        {"average", kRwOpAverage, "Average cannot contain functions."},
    };
    for (const auto& function : functions) {
        if (name != function.name)
            continue;
        // Total and average refuse an argument in which CollectIncrementals finds anything; the
        // other three accept it, so a total may stand inside max but not the other way round.
        if (function.nestedError) {
            XiHandleArray inner{4};
            argument.CollectIncrementals(inner);
            if (inner.GetCount() > 0)
                return context.Error(function.nestedError);
        }
        return argument.MakeUnary(function.code, position);
    }
    return context.Error("Unknown function");
}

XiRwExpr XiRwExprParser::ParseQueryReference(Context& context, const XiRwScanToken& token, int32_t depth) {
    if (depth > kMaxDepth)
        return context.Error(kTooComplex);
    XiRwExprScanner& scanner = context.scanner;
    const XiRwScanToken column = scanner.Next();
    if (column.kind != kRwTokenIdentifier)
        return context.Error("Expected column name");
    // Joined with a dot whichever separator was used, so "q#c" is looked up and reported as "q.c".
    const XiString written = token.text + XiString(".") + column.text;
    const XiRwScanToken after = scanner.Next();
    if (IsCharacter(after, '.') || IsCharacter(after, '#')) {
        // Three parts would join the first two into a name nobody wrote, so
        // they are refused, naming what was written.
        const XiRwScanToken third = scanner.Next();
        XiString message;
        if (third.kind != kRwTokenIdentifier)
            message.Format("Undefined query: %s", token.text.c_str());
        else
            message.Format("Unknown variable: %s.%s", written.c_str(), third.text.c_str());
        return context.Error(message);
    }
    if (after.kind != kRwTokenEnd)
        scanner.Unget();
    const uint16_t position = scanner.LastTokenStart();

    // The owning line's context comes first, so that the reference is resolved as seen from that
    // line; the report's run context serves when no line matches. With neither, the name is
    // reported as unknown.
    XiHandle<XiCvContextImp> bindContext;
    if (XiRwReportLineImp* line = context.OwningLine())
        line->GetContext(bindContext);
    else if (context.report.IsSet())
        bindContext = context.report->GetRunContext();
    const XiResScope scope(bindContext);
    const XiExpr bound =
        scope.IsSet() ? BindName(written, scope,
                                 XiHandle<XiExprParserImp>(new XiResExprParserImp(scope, context.inFilter)))
                      : XiExpr();
    // bound can be set only if the scope was, so bindContext is used below without another test.
    if (bound.IsEmpty()) {
        XiString message;
        message.Format("Unknown variable: %s", written.c_str());
        return context.Error(message);
    }
    XiDbColumn found;
    // A name that leads to a row column becomes a column node, and the binding has then served
    // just as proof that it resolves. Anything else keeps the bound expression as a variable.
    bindContext->FindRowColumn(found, written);
    if (found.IsSet()) {
        XiDbAccessRow row;
        bindContext->FindAccessRow(row, token.text);
        XiString queryName = token.text;
        if (row.IsSet()) {
            XiHandle<XiDbAccessRowImp> parent;
            row->GetParent(parent);
            // The node records the name of the parent row where there is one, so it can differ
            // from the name written before the dot; that written name remains when no access row
            // is found.
            queryName = parent.IsSet() ? parent->GetName() : row->GetName();
        }
        return XiRwExpr::MakeColumn(found, queryName, position);
    }
    return XiRwExpr::MakeVariable(bound, XiExprContext(bindContext), position);
}
