#include "db/fileeng/validation.h"

#include <algorithm>

#include "core/message_text.h"

namespace {

XiHandleArray& Makers() {
    static XiHandleArray makers{10};
    return makers;
}

XiDbValidationLookup& LookupSlot() {
    static XiDbValidationLookup lookup = nullptr;
    return lookup;
}

uint8_t& NullAsBlank() {
    static uint8_t flag = 0;
    return flag;
}

} // namespace

// --- the rule base --------------------------------------------------------

XiDbValidateDefImp::XiDbValidateDefImp(bool reportRefusal)
    : errors_(new XiErrorImp), report_(reportRefusal ? 1 : 0) {}

bool XiDbValidateDefImp::IsDefinedIn(int32_t word, const XiExprContext& object) const {
    (void)word;
    (void)object;
    return false;
}

bool XiDbValidateDefImp::AcceptsType(const XiValueType& type) const {
    (void)type;
    return true;
}

void XiDbValidateDefImp::CreateValidator(XiDbValidate& out, const XiDbTextControl& control) {
    out = XiDbValidate(new XiDbValidateImp(XiDbValidateDef(this), control));
}

XiString& XiDbValidateDefImp::Format(XiString& out, const XiValue& value) const {
    out = XiString();
    if (value.IsEmpty() || (ShowNullAsBlank() && value->IsNull()))
        return out;
    return value->ToString(out);
}

bool XiDbValidateDefImp::RefersTo(const XiExprContext& context, const XiExprContext& object) const {
    (void)context;
    (void)object;
    return false;
}

void XiDbValidateDefImp::GetValue(XiDbValidateImp& validator, XiValue& out) {
    const XiValue text(validator.Control().GetText());
    if (out.IsEmpty())
        out = text;
    else
        out.AssignValue(text);
}

void XiDbValidateDefImp::SetValue(XiDbValidateImp& validator, const XiValue& value) {
    XiString text;
    if (value.IsSet())
        value->ToString(text);
    validator.Control().SetText(text);
}

void XiDbValidateDefImp::Begin(XiDbValidateImp& validator) {
    validator.Control().SetSelection(0, 0);
}

bool XiDbValidateDefImp::ShowNullAsBlank() noexcept {
    return NullAsBlank() != 0;
}

void XiDbValidateDefImp::SetShowNullAsBlank(bool flag) noexcept {
    NullAsBlank() = flag ? 1 : 0;
}

XiString& XiDbValidateDefImp::FormatValue(const XiDbValidateDefImp& definition, XiString& out,
                                          const XiValue& value) {
    if (ShowNullAsBlank() && (value.IsEmpty() || value->IsNull())) {
        out = XiString();
        return out;
    }
    return definition.Format(out, value);
}

// --- the plain validator --------------------------------------------------

void XiDbValidateImp::GetValue(XiValue& out) {
    definition_->GetValue(*this, out);
    AdjustValue(out);
}

void XiDbValidateImp::ConvertText(const XiString& text, const XiValue& value) {
    if (value.IsEmpty())
        return;
    XiString converted;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        int32_t key = static_cast<unsigned char>(text[i]);
        (void)FilterKey(0, key);
        converted.AppendChar(static_cast<char>(key));
    }
    XiValue(value).AssignValue(XiValue(converted));
}

// --- groups ---------------------------------------------------------------

void XiDbValidateDefGroupImp::Add(const XiDbValidateDef& member) {
    if (member->IsFormat())
        members_.InsertAt(member, 0);
    else
        members_.Append(member);
}

int32_t XiDbValidateDefGroupImp::GetLength() const {
    int32_t length = 0;
    for (int32_t i = 0; i < GetCount(); ++i)
        length = std::max(length, MemberAt(i)->GetLength());
    return length;
}

bool XiDbValidateDefGroupImp::IsFormat() const {
    for (int32_t i = 0; i < GetCount(); ++i)
        if (MemberAt(i)->IsFormat())
            return true;
    return false;
}

void XiDbValidateDefGroupImp::GetDescription(XiString& out) const {
    out = XiString();
    for (int32_t i = 0; i < GetCount(); ++i) {
        XiString one;
        MemberAt(i)->GetDescription(one);
        if (i > 0)
            out.AppendChar(',');
        out.Append(one);
    }
}

void XiDbValidateDefGroupImp::CreateValidator(XiDbValidate& out, const XiDbTextControl& control) {
    XiHandle<XiDbValidateGroupImp> group(new XiDbValidateGroupImp(XiDbValidateDef(this), control));
    for (int32_t i = 0; i < GetCount(); ++i) {
        XiDbValidate member;
        MemberAt(i)->CreateValidator(member, control);
        group->Add(member);
    }
    out = group;
}

XiString& XiDbValidateDefGroupImp::Format(XiString& out, const XiValue& value) const {
    XiValue working = value;
    out = XiString();
    if (GetCount() == 0)
        return XiDbValidateDefImp::Format(out, value);
    for (int32_t i = 0; i < GetCount(); ++i) {
        MemberAt(i)->Format(out, working);
        working = XiValue(out);
    }
    return out;
}

void XiDbValidateDefGroupImp::Prepare(const XiResScope& context) {
    for (int32_t i = 0; i < GetCount(); ++i)
        MemberAt(i)->Prepare(context);
}

bool XiDbValidateDefGroupImp::RefersTo(const XiExprContext& context, const XiExprContext& object) const {
    for (int32_t i = 0; i < GetCount(); ++i)
        if (MemberAt(i)->RefersTo(context, object))
            return true;
    return false;
}

bool XiDbValidateDefGroupImp::CheckValue(const XiValue& value) const {
    for (int32_t i = 0; i < GetCount(); ++i) {
        XiDbValidateDefImp* member = MemberAt(i);
        if (!member->CheckValue(value)) {
            member->GetErrors()->ForwardTo(GetErrors());
            return false;
        }
    }
    return true;
}

bool XiDbValidateGroupImp::GetBeepAtEnd() const {
    for (int32_t i = 0; i < GetCount(); ++i)
        if (MemberAt(i)->GetBeepAtEnd())
            return true;
    return false;
}

void XiDbValidateGroupImp::SetTarget(const XiDbTextControl& control) {
    XiDbValidateImp::SetTarget(control);
    for (int32_t i = 0; i < GetCount(); ++i)
        MemberAt(i)->SetTarget(control);
}

void XiDbValidateGroupImp::SetBeepAtEnd(bool flag) {
    for (int32_t i = 0; i < GetCount(); ++i)
        MemberAt(i)->SetBeepAtEnd(flag);
}

void XiDbValidateGroupImp::GetValue(XiValue& out) {
    if (GetCount() == 0)
        return;
    MemberAt(0)->GetValue(out);
    for (int32_t i = 1; i < GetCount(); ++i)
        MemberAt(i)->AdjustValue(out);
}

void XiDbValidateGroupImp::AdjustValue(const XiValue& value) {
    for (int32_t i = 0; i < GetCount(); ++i)
        MemberAt(i)->AdjustValue(value);
}

void XiDbValidateGroupImp::SetValue(const XiValue& value) {
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        MemberAt(i)->SetValue(value);
}

void XiDbValidateGroupImp::Begin() {
    for (int32_t i = 0; i < GetCount(); ++i)
        MemberAt(i)->Begin();
}

bool XiDbValidateGroupImp::FilterKey(uint8_t flag, int32_t& key) {
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (!MemberAt(i)->FilterKey(flag, key))
            return false;
    return true;
}

bool XiDbValidateGroupImp::CheckText() {
    for (int32_t i = 0; i < GetCount(); ++i)
        if (!MemberAt(i)->CheckText())
            return false;
    return true;
}

XiString& XiDbValidateGroupImp::Format(XiString& out, const XiValue& value) {
    XiValue working = value;
    out = XiString();
    if (GetCount() == 0)
        return XiDbValidateImp::Format(out, value);
    for (int32_t i = GetCount() - 1; i >= 0; --i) {
        MemberAt(i)->Format(out, working);
        working = XiValue(out);
    }
    return out;
}

// --- format lists ---------------------------------------------------------

void XiDbValidateFormatImp::SetFormat(uint32_t key, const XiValue& value) {
    for (auto& entry : entries_)
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    entries_.emplace_back(key, value);
}

void XiDbValidateFormatImp::GetFormat(XiValue& out, uint32_t key) const {
    out.Reset();
    for (const auto& entry : entries_)
        if (entry.first == key) {
            out = entry.second;
            return;
        }
}

// --- the registry ---------------------------------------------------------

bool XiDbMakeValidImp::ReadValidateDef(XiDbValidateDef& definition, XiResourceImp& reader,
                                       const XiValueType& type) {
    const XiResKeywordId keyword = reader.GetKeywordId();
    const XiDbMakeValidImp* maker = nullptr;
    for (int32_t i = 0; i < Makers().GetCount() && !maker; ++i)
        if (Makers().AtAs<XiDbMakeValidImp>(i)->GetTypeCode() == keyword)
            maker = Makers().AtAs<XiDbMakeValidImp>(i);
    if (!maker)
        return false;
    XiDbValidateDef made;
    maker->Make(made, reader, type);
    if (made.IsEmpty() || !made->AcceptsType(type))
        return true;
    if (definition.IsEmpty()) {
        definition = made;
        return true;
    }
    if (!definition->IsKindOf(XiDbValidateDefGroupImp::TypeId()))
        definition = XiDbValidateDef(new XiDbValidateDefGroupImp(definition));
    if (made->IsFormat() && definition->IsFormat()) {
        XiString text;
        LookupString(text, kXiMsgSecondFormatRule);
        reader.ReportError(text);
    }
    static_cast<XiDbValidateDefGroupImp*>(definition.Get())->Add(made);
    return true;
}

void XiDbMakeValidImp::Register(XiResKeywordId code, XiDbValidateCreator creator) {
    Makers().Append(XiHandle<XiDbMakeValidImp>(new XiDbMakeValidImp(code, creator)));
}

void XiDbMakeValidImp::Clear() {
    Makers().RemoveAll();
}

void XiDbSetValidationLookup(XiDbValidationLookup lookup) {
    LookupSlot() = lookup;
}

void XiDbGetValidation(XiDbValidateDef& out, const XiValueTypeImp& type) {
    out.Reset();
    if (LookupSlot())
        LookupSlot()(out, type);
}
