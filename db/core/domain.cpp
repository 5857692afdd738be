#include "db/core/domain.h"

namespace {

XiDbDomainImp::Formatter& FormatterSlot() {
    static XiDbDomainImp::Formatter formatter = nullptr;
    return formatter;
}

} // namespace

XiDbDomainImp::XiDbDomainImp(const XiDbDomainImp& other)
    : XiValueTypeImp(other.GetName(), other.GetTypeCode(), other.GetDecimals()),
      validateDef_(other.validateDef_), defaultValue_(other.defaultValue_), format_(other.format_),
      number_(other.number_), firstSwitch_(other.firstSwitch_), secondSwitch_(other.secondSwitch_),
      pictureFlag_(other.pictureFlag_) {
    SetTypeCode(other.GetTypeCode());
    SetLength(other.GetLength());
    SetDecimals(other.GetDecimals());
    SetDisplayWidth(other.GetDisplayWidth());
    SetGeneralFormat(other.GetGeneralFormat());
    SetInitiallyNull(other.GetInitiallyNull());
    SetElementType(other.GetElementType());
    SetClassDef(other.GetClassDef());
    for (int32_t i = 0; i < other.colors_.GetCount(); ++i)
        colors_.Append(XiMake<XiDbDomainColorImp>(*other.ColorAt(i)));
}

bool XiDbDomainImp::GetFormat(XiString& out) const {
    if (format_.IsEmpty())
        return false;
    out = format_;
    return true;
}

XiString& XiDbDomainImp::FormatValue(XiString& out, const XiHandle<XiValueImp>& value) const {
    out = XiString();
    if (validateDef_.IsSet() && FormatterSlot())
        FormatterSlot()(out, validateDef_, value);
    return out;
}

void XiDbDomainImp::SetFormatter(Formatter formatter) {
    FormatterSlot() = formatter;
}

void XiDbDomainImp::SetInitialValue(const XiValue& value) {
    if (value.IsEmpty()) {
        defaultValue_.Reset();
        return;
    }
    if (defaultValue_.IsEmpty())
        defaultValue_ = NewValue();
    defaultValue_.AssignValue(value);
}

XiValue XiDbDomainImp::NewValue() const {
    // A plain type of the domain's code, length and decimals: a value typed
    // with the domain itself would keep its own domain alive.
    XiValueType type(new XiValueTypeImp(GetName(), GetTypeCode(), GetDecimals()));
    type->SetTypeCode(GetTypeCode());
    type->SetLength(GetLength());
    type->SetDecimals(GetDecimals());
    return XiValue(type);
}

void XiDbDomainImp::SetStringAsNumber(char fill) {
    if (static_cast<unsigned char>(fill) < 1)
        return;
    int32_t count = GetTypeCode() == kXiTypeVarString ? 10 : GetLength();
    if (count > 10)
        count = 10;
    // Values made of the domain before keep their texts (a value keeps the
    // code its data were made in); values made from now on are numbers.
    SetTypeCode(kXiTypeLongInt);
    XiString format;
    for (int32_t i = 0; i < count; ++i)
        format += XiString(&fill, 1);
    format_ = format;
}
