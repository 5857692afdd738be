// Text forms of the binary operators: script, query, SQL, English and postfix.
// The SQL form translates script wildcards into LIKE patterns with an ESCAPE
// clause, comparisons with NULL into IS NULL tests, and adds an IS NULL term
// where the script's ordering of nulls (before every value) differs from SQL's.

#include <cstring>

#include "core/expr/expr_binary.h"
#include "core/values/operator_tables.h"

namespace {

// Escape characters for SQL patterns, in the order they are tried. After the
// usual five come other punctuation characters that mean nothing in a LIKE
// pattern, a string literal or the script's own pattern escapes.
constexpr char kEscapeCandidates[] = "~|@^#!$&+-/:;<=>`{}";

bool Contains(const XiString& text, char c) {
    return std::memchr(text.c_str(), c, text.GetLength()) != nullptr;
}

// The first candidate that does not occur in the pattern; 0 when none is free.
char ChooseEscape(const XiString& pattern) {
    for (const char* c = kEscapeCandidates; *c; ++c) {
        if (!Contains(pattern, *c))
            return *c;
    }
    return 0;
}

// Script pattern to SQL pattern: SQL's own wildcards escaped (when an escape
// character was found), then "*" and "?" become "%" and "_" and a backslash
// passes on the character after it unchanged.
XiString TranslatePattern(const XiString& pattern, char* escape) {
    *escape = 0;
    XiString escaped;
    if (Contains(pattern, '%') || Contains(pattern, '_'))
        *escape = ChooseEscape(pattern);
    for (int32_t i = 0; i < pattern.GetLength(); ++i) {
        if (*escape && (pattern[i] == '%' || pattern[i] == '_'))
            escaped.AppendChar(*escape);
        escaped.AppendChar(pattern[i]);
    }
    XiString out;
    for (int32_t i = 0; i < escaped.GetLength(); ++i) {
        const char c = escaped[i];
        if (c == '\\') {
            if (i + 1 < escaped.GetLength())
                out.AppendChar(escaped[++i]);
        } else if (c == '*') {
            out.AppendChar('%');
        } else if (c == '?') {
            out.AppendChar('_');
        } else {
            out.AppendChar(c);
        }
    }
    return out;
}

void Parenthesise(XiString& text) {
    XiString wrapped("( ");
    wrapped.Append(text);
    wrapped.AppendText(" )");
    text = wrapped;
}

bool IsNullText(const XiString& text) {
    return std::strcmp(text.c_str(), "NULL") == 0;
}

bool AllowsNull(const XiExpr& expr) {
    XiValueType type;
    expr->GetType(type);
    return type.IsSet() && type->GetInitiallyNull();
}

} // namespace

void XiExprBinaryImp::RenderText(XiString& out, const XiExprTextInfo& info) {
    const uint32_t form = info.IsSet() ? info->GetForm() : static_cast<uint32_t>(kXiTextScript);
    const bool postfix = form == kXiTextPostfix;
    const bool sql = form == kXiTextSql;
    const int32_t leftOp = left_.IsSet() ? left_->GetOperatorCode() : 0;
    const int32_t rightOp = right_.IsSet() ? right_->GetOperatorCode() : 0;

    XiString ls, rs;
    if (left_.IsSet())
        left_->ToText(ls, info);
    if (ls.IsEmpty())
        ls = "NULL";
    else if (ComparePrecedence(operatorCode_, leftOp) == -1 && !postfix)
        Parenthesise(ls);

    if (right_.IsSet())
        right_->ToText(rs, info);
    char escape = 0;
    if (sql && (operatorCode_ == kXiOpLike || operatorCode_ == kXiOpExactly))
        rs = TranslatePattern(rs, &escape);
    if (rs.IsEmpty())
        rs = "NULL";
    else if (ComparePrecedence(operatorCode_, rightOp) != 1 && !postfix)
        Parenthesise(rs);

    XiString opText;
    GetOperatorText(opText, static_cast<int32_t>(form), operatorCode_);
    if (postfix) {
        out = ls;
        out.AppendChar(' ');
        out.Append(rs);
        out.AppendChar(' ');
        out.Append(opText);
        return;
    }

    if (sql && (IsNullText(ls) || IsNullText(rs))) {
        out = IsNullText(ls) ? rs : ls;
        if (operatorCode_ == kXiOpEqual)
            out.AppendText(" IS NULL");
        else if (operatorCode_ == kXiOpNotEqual)
            out.AppendText(" IS NOT NULL");
        else if (operatorCode_ != kXiOpAnd && operatorCode_ != kXiOpOr)
            out = "0!=0";
        return;
    }

    out = ls;
    out.AppendChar(' ');
    out.Append(opText);
    out.AppendChar(' ');
    out.Append(rs);
    XiString closeText;
    GetOperatorCloseText(closeText, static_cast<int32_t>(form), operatorCode_);
    if (!closeText.IsEmpty()) {
        out.AppendChar(' ');
        out.Append(closeText);
    }
    if (escape) {
        out.AppendText(" ESCAPE '");
        out.AppendChar(escape);
        out.AppendChar('\'');
    }
    if (!sql || left_.IsEmpty() || right_.IsEmpty())
        return;

    // A null orders before every value in the script, so these comparisons
    // hold for a null column; SQL needs the extra term to agree.
    const XiString* column = nullptr;
    const int32_t op = operatorCode_;
    if (left_->IsAccessor() && right_->IsConstant() && AllowsNull(left_) &&
        (op == kXiOpLess || op == kXiOpLessEqual || op == kXiOpNotEqual))
        column = &ls;
    else if (left_->IsConstant() && right_->IsAccessor() && AllowsNull(right_) &&
             (op == kXiOpGreater || op == kXiOpGreaterEqual || op == kXiOpNotEqual))
        column = &rs;
    if (!column)
        return;
    XiString wrapped(" ( ");
    wrapped.Append(out);
    wrapped.AppendText(" OR ");
    wrapped.Append(*column);
    wrapped.AppendText(" IS NULL ) ");
    out = wrapped;
}
