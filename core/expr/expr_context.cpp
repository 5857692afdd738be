/*
 * Supports expression trees with error-carrying contexts and with the conversion of values and
 * nodes to text. FormatLiteral picks quoting by text form and value type and leaves the escaping
 * of strings to two free functions that append to the output. RenderExpression hands the node this
 * same text info, so operands rendered through it keep the form and any override of a derived
 * class. A context makes its error collection on demand, and Clone forces that before copying.
 */
#include "core/expr/expr_context.h"

#include "core/date_time.h"
#include "core/expr/expr_node.h"
#include "core/values/operator_tables.h"
#include "core/values/value.h"

void XiExprContextImp::Clone(XiHandle<XiExprContextImp>& out) {
    GetErrors();
    out = XiHandle<XiExprContextImp>(new XiExprContextImp(*this));
}

void XiExprContextImp::MakeErrors() {
    errors_ = XiError(new XiErrorImp());
}

XiExprParserImp::XiExprParserImp() : errors_(new XiErrorImp()) {}

void XiExprParserImp::NotifyBind(const XiExpr&) {}

namespace {

// Nothing inside the text is escaped, so this is used for date and time texts only; strings go
// through the escaping functions.
void AppendQuoted(XiString& out, const XiString& text, char quote) {
    out.AppendChar(quote);
    out.Append(text);
    out.AppendChar(quote);
}

// True when the part that the value's type shows is null: the time of a
// Time, the date of a Date, both of a DateTime.
bool HoldsNoDateTime(const XiValueImp& value) {
    XiHandle<XiDateTimeImp> dateTime = value.GetDateTime();
    if (dateTime.IsEmpty())
        return true;
    switch (value.GetTypeCode()) {
    case kXiTypeTime:
        return dateTime->IsTimeNull();
    case kXiTypeDate:
        return dateTime->IsDateNull();
    default:
        // A DateTime with just one null part still counts as holding something: a date with a null
        // time is rendered from its text.
        return dateTime->IsDateNull() && dateTime->IsTimeNull();
    }
}

} // namespace

void XiExprTextInfoImp::FormatLiteral(XiString& out, const XiHandle<XiValueImp>& value) {
    out.Empty();
    const uint32_t form = form_;
    // This test must come first, because the code below dereferences the value. For SQL, out
    // simply stays as emptied above.
    if (value.IsEmpty() || value->IsNull()) {
        if (form != kXiTextSql)
            out = "NULL";
        return;
    }
    XiString text;
    value->ToString(text);
    switch (value->GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeVarString:
        if (form == kXiTextSql) {
            XiAppendSqlStringLiteral(out, text.c_str(), text.GetLength(), backslashes_);
        } else {
            out.AppendChar('"');
            XiEscapeLiteralText(out, text.c_str(), text.GetLength());
            out.AppendChar('"');
        }
        return;
    case kXiTypeBoolean:
        if (form == kXiTextSql)
            out = XiValue(value).AsBoolean() ? "'T'" : "'F'";
        else if (form == kXiTextEnglish)
            out = XiValue(value).AsBoolean() ? "TRUE" : "FALSE";
        else
            out = text;
        return;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        if (form == kXiTextScript && HoldsNoDateTime(*value)) {
            // Its text would show another date or time: NULL reads back null.
            out = "NULL";
            return;
        }
        if (form == kXiTextSql)
            AppendQuoted(out, text, '\'');
        else if (form == kXiTextScript)
            AppendQuoted(out, text, '"');
        else
            out = text;
        return;
    default:
        out = text;
        return;
    }
}

void XiExprTextInfoImp::RenderExpression(XiString& out, const XiExpr& expr) {
    if (expr.IsEmpty()) {
        out.Empty();
        return;
    }
    expr->RenderText(out, XiExprTextInfo(this));
}

char XiExprTextInfoImp::GetQuoteChar() {
    return '"';
}

int32_t ComparePrecedence(int32_t a, int32_t b) noexcept {
    const int32_t levelA = GetOperatorPrecedence(a);
    const int32_t levelB = GetOperatorPrecedence(b);
    if (levelA == levelB)
        return 0;
    return levelA < levelB ? -1 : 1;
}

void XiAppendSqlStringLiteral(XiString& out, const char* text, int32_t length, XiSqlBackslash backslashes) {
    const bool doubled = backslashes == XiSqlBackslash::kEscape;
    out.AppendChar('\'');
    int32_t piece = 0; // start of the run copied unchanged
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c != '\'' && !(doubled && c == '\\'))
            continue;
        // The run is copied up to and including the special character, which is then appended once
        // more. For it's, the quote at i = 2 copies it' and adds a second quote; piece becomes 3
        // and the tail s follows after the loop, giving 'it''s'.
        out.AppendBytes(text + piece, i + 1 - piece);
        out.AppendChar(c);
        piece = i + 1;
    }
    out.AppendBytes(text + piece, length - piece);
    out.AppendChar('\'');
}

void XiEscapeLiteralText(XiString& out, const char* text, int32_t length) {
    static const char kControlLetters[] = "abtnvfr"; // for the codes 7 to 13
    for (int32_t i = 0; i < length; ++i) {
        // Where char is signed, a byte above 127 would be negative, pass the test below 0x20 and
        // be written as an octal escape; the unsigned copy prevents that.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 7 && c <= 13) {
            out.AppendChar('\\');
            // Code 10, the line feed, gives index 3 and so the letter n.
            out.AppendChar(kControlLetters[c - 7]);
        } else if (c == '"' || c == '\\') {
            out.AppendChar('\\');
            out.AppendChar(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            out.AppendChar('\\');
            // Three digits are written even for small codes, so a digit that follows in the text
            // cannot be read as part of the escape. Code 27 gives 0, 3, 3, that is \033.
            out.AppendChar(static_cast<char>('0' + ((c >> 6) & 7)));
            out.AppendChar(static_cast<char>('0' + ((c >> 3) & 7)));
            out.AppendChar(static_cast<char>('0' + (c & 7)));
        } else {
            out.AppendChar(static_cast<char>(c));
        }
    }
}

bool XiExprContextImp::ExprRefersTo(const XiHandle<XiExprContextImp>& item, const XiExpr& expression,
                                    const XiHandleBase&) {
    if (expression.IsEmpty() || item.IsEmpty())
        return false;
    return expression->RefersTo(item);
}
