#include "xi/classes/activex_events.h"

#include <cstring>

#include "core/values/value.h"
#include "core/values/value_type.h"
#include "core/values/variable.h"
#include "platform/automation/automation.h"
#include "script/model/com_class.h"

namespace {

// The argument's value as a value of the code that carries it best; empty
// for the codes that carry none (DateTime among them).
XiHandle<XiValueImp> SourceOf(const XinActiveXArg& arg) {
    switch (arg.kind) {
    case kXiTypeVarString:
        return XiMake<XiValueImp>(arg.string ? arg.string : "");
    case kXiTypeShortInt:
        return XiMake<XiValueImp>(static_cast<int16_t>(arg.short_value));
    case kXiTypeLongInt:
    case kXiTypeDate:
        return XiMake<XiValueImp>(static_cast<int32_t>(arg.long_value));
    case kXiTypeFloat:
        return XiMake<XiValueImp>(static_cast<double>(arg.float_value));
    case kXiTypeDouble:
        return XiMake<XiValueImp>(arg.double_value);
    case kXiTypeBoolean:
        // The boolean word as a ShortInt, converted to Boolean.
        return XiMake<XiValueImp>(static_cast<int16_t>(arg.bool_value));
    default:
        return {};
    }
}

} // namespace

void XiActiveXEvent::AssignArgument(const XiHandle<XiVariableImp>& variable) const {
    if (variable.IsEmpty() || !arguments)
        return;
    const char* wanted = variable->GetName().c_str();
    const XinActiveXArg* arg = nullptr;
    for (int32_t i = 0; i < count && !arg; ++i) {
        if (arguments[i].name && std::strcmp(arguments[i].name, wanted) == 0)
            arg = &arguments[i];
    }
    if (!arg)
        return;
    if (arg->kind == kXiTypeObject) {
        // The variable keeps its value; its automation object takes the
        // dispatch object. A value without such an object cannot take it.
        XiHandle<XiValueImp> value;
        variable->GetValue(value);
        if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject)
            return;
        XiHandle<XiValueObjectImp> object = value->GetObject();
        if (object.HoldsKind<XiResCOMObjectImp>())
            static_cast<XiResCOMObjectImp*>(object.Get())
                ->AttachInterface(static_cast<plat::IDispatch*>(arg->object), false);
        return;
    }
    auto value = XiMake<XiValueImp>(XiMake<XiValueTypeImp>(static_cast<int32_t>(arg->kind)));
    if (XiHandle<XiValueImp> source = SourceOf(*arg); source.IsSet())
        value->AssignFrom(source);
    XiHandle<XiValueImp> stored;
    variable->SetValue(stored, value);
}
