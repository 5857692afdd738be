#include "report/doc/expression_token.h"

#include <cassert>
#include <cstring>
#include <string>
#include <string_view>

#include "core/values/value_text.h"
#include "db/core/domain.h"
#include "db/rules/validation/picture_rule.h"
#include "db/rules/validation/template_rule.h"
#include "report/doc/amount_words.h"
#include "report/doc/report.h"
#include "report/expr/report_utilities.h"
#include "runtime/app/context.h"

namespace {

constexpr const char* kPicturePrefix = "Picture";
constexpr const char* kTemplatePrefix = "Template";

bool StartsWith(const XiString& text, const char* prefix) {
    const std::string_view view(text.c_str(), static_cast<size_t>(text.GetLength()));
    return view.substr(0, std::char_traits<char>::length(prefix)) == prefix;
}

// One pair of surrounding double quotes dropped.
XiString Unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return XiString(text.substr(1, text.size() - 2).c_str());
    return XiString(text.c_str());
}

// What stands between the first '(' and the last ')' after it; without a
// '(' nothing, without a ')' the rest.
XiString Parenthesised(const XiString& format) {
    const std::string text(format.c_str(), static_cast<size_t>(format.GetLength()));
    const size_t open = text.find('(');
    if (open == std::string::npos)
        return XiString();
    const size_t close = text.rfind(')');
    const size_t end = close == std::string::npos || close < open ? text.size() : close;
    return Unquoted(text.substr(open + 1, end - open - 1));
}

// Exact, byte by byte: a format is a code, not a word of the user's locale.
bool IsAmountInWords(const XiString& format) {
    return std::strcmp(format.c_str(), kRwFormatAmountInWords) == 0;
}

// Puts the bytes into out, in out's own body while it is private and has room.
void RefillText(XiString& out, const char* bytes, size_t count) {
    out.Empty();
    out.AppendBytes(bytes, static_cast<int32_t>(count));
}

// The text ToString gives, written into out's own body where it can be: a
// report refills the same strings line after line.
void ValueTextInto(XiValueImp& value, XiString& out) {
    char number[128];
    const int32_t length = XiNumberText(value, number, sizeof number);
    if (length >= 0) {
        RefillText(out, number, static_cast<size_t>(length));
        return;
    }
    const auto code = value.GetTypeCode();
    if (code == kXiTypeString || code == kXiTypeVarString) {
        const char* text = value.GetText();
        RefillText(out, text ? text : "", text ? std::strlen(text) : 0);
        return;
    }
    value.ToString(out);
}

XiDbValidateDef NewPicture(const XiString& picture) {
    auto definition = XiMake<XiDbValidateDefPictureImp>();
    definition->SetPictureText(picture); // notes where its decimal point stands
    return XiDbValidateDef(definition);
}

XiDbValidateDef NewTemplate(const XiString& mask) {
    auto definition = XiMake<XiDbValidateDefTemplateImp>();
    definition->SetTemplateText(mask);
    return XiDbValidateDef(definition);
}

bool IsTextType(uint32_t type) {
    return type == kXiTypeString || type == kXiTypeVarString || type == kXiTypeDateTime ||
           type == kXiTypeDate || type == kXiTypeTime;
}

bool IsNumberType(uint32_t type) {
    return type == kXiTypeShortInt || type == kXiTypeLongInt || type == kXiTypeFloat ||
           type == kXiTypeDouble || type == kXiTypeNumeric;
}

} // namespace

XiRwTokenExprImp::XiRwTokenExprImp(const XiRwExpr& expression, const XiString& format, uint16_t position,
                                   const XiHandle<XiRwReportImp>& report)
    : XiRwTokenImp(position), expression_(expression), format_(format), report_(report), formatType_(0),
      amountInWords_(IsAmountInWords(format)) {
    assert(expression_.IsSet() && "a field token holds an expression");
    formatType_ = expression_->GetType();
    ChooseFormat();
}

XiRwTokenExprImp::XiRwTokenExprImp(const XiRwExpr& expression, const XiString& format, uint16_t position,
                                   const XiHandle<XiRwReportImp>& report, const XiDbValidateDef& formatDef,
                                   uint32_t type)
    : XiRwTokenImp(position), expression_(expression), format_(format), formatDef_(formatDef),
      report_(report), formatType_(type), amountInWords_(IsAmountInWords(format)) {}

void XiRwTokenExprImp::ChooseFormat() {
    if (format_.GetLength() == 0 || IsAmountInWords(format_))
        return;
    if (StartsWith(format_, kPicturePrefix)) {
        formatDef_ = NewPicture(Parenthesised(format_));
        return;
    }
    if (StartsWith(format_, kTemplatePrefix)) {
        formatDef_ = NewTemplate(Parenthesised(format_));
        return;
    }
    const XiString text = Unquoted(std::string(format_.c_str(), static_cast<size_t>(format_.GetLength())));
    if (IsTextType(formatType_))
        formatDef_ = NewTemplate(text);
    else if (IsNumberType(formatType_))
        formatDef_ = NewPicture(text);
}

XiString XiRwTokenExprImp::GetText() const {
    XiString text;
    RenderInto(expression_->Evaluate(kRwNullsFirst), text);
    return text;
}

void XiRwTokenExprImp::RenderInto(const XiValue& value, XiString& out) const {
    if (value.IsEmpty() || value->IsNull()) {
        out.Empty();
        return;
    }

    const XiHandle<XiValueTypeImp>& type = value->GetType();
    if (format_.GetLength() == 0 && type.HoldsKind<XiDbDomainImp>()) {
        const auto& domain = static_cast<const XiDbDomainImp&>(*type);
        if (domain.GetValidateDef().HoldsKind<XiDbValidateDefImp>()) {
            XiDbValidateDef definition(static_cast<XiDbValidateDefImp*>(domain.GetValidateDef().Get()));
            XiHandle<XiCvContextImp> parent;
            if (report_.IsSet())
                report_->GetParentContext(parent);
            definition->Prepare(XiResScope(parent));
            XiDbValidateDefImp::FormatValue(*definition, out, value);
            return;
        }
    }

    // The texts go into out's own body where it has room: a report refills
    // the same strings line after line.
    const auto code = static_cast<uint32_t>(value->GetTypeCode());
    if (IsTextType(code)) {
        ValueTextInto(*value, out);
        if (out.GetLength() > 0 && formatDef_.IsSet()) {
            XiString formatted;
            XiDbValidateDefImp::FormatValue(*formatDef_, formatted, value);
            out = formatted;
        }
        return;
    }
    if (IsNumberType(code)) {
        if (amountInWords_)
            out = XiRwAmountInWords(value.AsString());
        else if (formatDef_.IsEmpty())
            ValueTextInto(*value, out);
        else
            XiDbValidateDefImp::FormatValue(*formatDef_, out, value);
        return;
    }
    if (code == kXiTypeBoolean) {
        const char* text = value.AsBoolean() ? "True" : "False";
        RefillText(out, text, std::strlen(text));
        return;
    }
    // The column refuses such fields when it compiles; a value that changes
    // its type under a field afterwards is a fault of the system.
    XiRwFatalError(XiString("Internal error"));
    out.Empty();
}

bool XiRwTokenExprImp::InstantText(XiString& out) {
    // A tree with no deferred part freezes to a constant of its value; its
    // text is that value rendered, so the frozen copy need not be built.
    if (expression_->IsDeferred())
        return false;
    const XiValue value = expression_->Evaluate(kRwNullsFirst);
    if (value.IsEmpty() || static_cast<uint32_t>(value->GetTypeCode()) == formatType_) {
        RenderInto(value, out);
        return true;
    }
    // A value of another type than the format was chosen for takes the
    // format that type would choose.
    out = XiMake<XiRwTokenExprImp>(XiRwFrozenValueOf(value), format_, GetPosition(), report_)->GetText();
    return true;
}

XiHandle<XiRwTokenImp> XiRwTokenExprImp::Instantiate() {
    XiString text;
    if (InstantText(text))
        return XiMake<XiRwTokenStringImp>(text, GetPosition());
    const XiRwExpr frozen = expression_.Freeze();
    const uint32_t type = frozen->GetType();
    // The format depends only on its text and the type: a frozen tree of the
    // same type is rendered through this token's definition instead of one
    // built for every output line.
    if (type == formatType_) {
        if (frozen->IsConstant()) {
            XiString text;
            RenderInto(frozen->Evaluate(kRwNullsFirst), text);
            return XiMake<XiRwTokenStringImp>(text, GetPosition());
        }
        return XiHandle<XiRwTokenImp>(
            new XiRwTokenExprImp(frozen, format_, GetPosition(), report_, formatDef_, type));
    }
    const auto field = XiMake<XiRwTokenExprImp>(frozen, format_, GetPosition(), report_);
    if (frozen->IsConstant())
        return XiMake<XiRwTokenStringImp>(field->GetText(), GetPosition());
    return field;
}
