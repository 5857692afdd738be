#include "runtime/windows/display_text.h"

#include "db/core/domain.h"

XiString& FormatValueText(XiString& out, const XiValue& value) {
    out = XiString();
    if (value.IsEmpty())
        return out;
    const XiHandle<XiValueTypeImp>& type = value->GetType();
    if (type.IsSet() && type->IsKindOf(XiDbDomainImp::StaticTypeId())) {
        const auto& domain = static_cast<const XiDbDomainImp&>(*type);
        if (domain.GetValidateDef().IsSet())
            return domain.FormatValue(out, XiHandle<XiValueImp>(value));
    }
    return value.AsString(out);
}
