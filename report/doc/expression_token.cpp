#include "report/doc/expression_token.h"

#include <cassert>
#include <cstring>
#include <string>
#include <string_view>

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

XiString FormatThrough(const XiDbValidateDef& definition, const XiValue& value) {
    XiString out;
    XiDbValidateDefImp::FormatValue(*definition, out, value);
    return out;
}

} // namespace

XiRwTokenExprImp::XiRwTokenExprImp(const XiRwExpr& expression, const XiString& format, uint16_t position,
                                   const XiHandle<XiRwReportImp>& report)
    : XiRwTokenImp(position), expression_(expression), format_(format), report_(report), formatType_(0) {
    assert(expression_.IsSet() && "a field token holds an expression");
    formatType_ = expression_->GetType();
    ChooseFormat();
}

XiRwTokenExprImp::XiRwTokenExprImp(const XiRwExpr& expression, const XiString& format, uint16_t position,
                                   const XiHandle<XiRwReportImp>& report, const XiDbValidateDef& formatDef,
                                   uint32_t type)
    : XiRwTokenImp(position), expression_(expression), format_(format), formatDef_(formatDef),
      report_(report), formatType_(type) {}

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
    return Render(expression_->Evaluate(kRwNullsFirst));
}

XiString XiRwTokenExprImp::Render(const XiValue& value) const {
    if (value.IsEmpty() || value->IsNull())
        return XiString();

    const XiHandle<XiValueTypeImp>& type = value->GetType();
    if (format_.GetLength() == 0 && type.HoldsKind<XiDbDomainImp>()) {
        const auto& domain = static_cast<const XiDbDomainImp&>(*type);
        if (domain.GetValidateDef().HoldsKind<XiDbValidateDefImp>()) {
            XiDbValidateDef definition(static_cast<XiDbValidateDefImp*>(domain.GetValidateDef().Get()));
            XiHandle<XiCvContextImp> parent;
            if (report_.IsSet())
                report_->GetParentContext(parent);
            definition->Prepare(XiResScope(parent));
            return FormatThrough(definition, value);
        }
    }

    const auto code = static_cast<uint32_t>(value->GetTypeCode());
    if (IsTextType(code)) {
        XiString text = value.AsString();
        if (text.GetLength() > 0 && formatDef_.IsSet())
            return FormatThrough(formatDef_, value);
        return text;
    }
    if (IsNumberType(code)) {
        if (IsAmountInWords(format_))
            return XiRwAmountInWords(value.AsString());
        if (formatDef_.IsEmpty())
            return value.AsString();
        return FormatThrough(formatDef_, value);
    }
    if (code == kXiTypeBoolean)
        return XiString(value.AsBoolean() ? "True" : "False");
    // The column refuses such fields when it compiles; a value that changes
    // its type under a field afterwards is a fault of the system.
    XiRwFatalError(XiString("Internal error"));
    return XiString();
}

bool XiRwTokenExprImp::InstantText(XiString& out) {
    // A tree with no deferred part freezes to a constant of its value; its
    // text is that value rendered, so the frozen copy need not be built.
    if (expression_->IsDeferred())
        return false;
    const XiValue value = expression_->Evaluate(kRwNullsFirst);
    if (value.IsEmpty() || static_cast<uint32_t>(value->GetTypeCode()) == formatType_) {
        out = Render(value);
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
        if (frozen->IsConstant())
            return XiMake<XiRwTokenStringImp>(Render(frozen->Evaluate(kRwNullsFirst)), GetPosition());
        return XiHandle<XiRwTokenImp>(
            new XiRwTokenExprImp(frozen, format_, GetPosition(), report_, formatDef_, type));
    }
    const auto field = XiMake<XiRwTokenExprImp>(frozen, format_, GetPosition(), report_);
    if (frozen->IsConstant())
        return XiMake<XiRwTokenStringImp>(field->GetText(), GetPosition());
    return field;
}
