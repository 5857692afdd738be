#include "core/values/variable.h"

// ---- value objects ---------------------------------------------------------

void XiValueObjectImp::SetHeld(bool flag) {
    held_ = flag ? 1 : 0;
    if (flag) {
        AddScriptReference(true);
        ++scriptRefs_;
    } else {
        --scriptRefs_;
        AddScriptReference(false);
    }
}

// ---- variables -------------------------------------------------------------

XiVariableImp::XiVariableImp(const XiString& name, const XiHandle<XiValueTypeImp>& type)
    : name_(name), alias_(name), value_(XiMake<XiValueImp>(type)) {}

XiVariableImp::XiVariableImp(const XiString& name, const XiHandle<XiValueImp>& value)
    : name_(name), alias_(name), value_(value) {}

void XiVariableImp::GetValue(XiHandle<XiValueImp>& out) {
    out = value_;
}

void XiVariableImp::SetValue(XiHandle<XiValueImp>& out, const XiHandle<XiValueImp>& source) {
    if (value_.IsSet())
        value_->Assign(source);
    out = value_;
}

void XiVariableImp::ReleaseObjects() {}

void XiVariableImp::Clone(XiHandle<XiVariableImp>& out) {
    if (value_.IsNull()) {
        out = XiMake<XiVariableImp>(name_, XiHandle<XiValueImp>());
        return;
    }
    out = XiMake<XiVariableImp>(name_, value_->GetType());
}

void XiVariableImp::ApplyDimensions(const std::vector<int32_t>&) {}

XiHandle<XiValueTypeImp> XiVariableImp::GetValueType() const {
    if (value_.IsNull())
        return XiHandle<XiValueTypeImp>();
    return value_->GetType();
}

void XiVariableImp::AssignFromVariable(const XiHandle<XiVariableImp>& source) {
    if (source.IsNull() || source->value_.IsNull())
        return;
    const XiHandle<XiValueImp>& from = source->value_;
    if (from->GetTypeCode() == kXiTypeArray) {
        // Counts along the first elements, outermost first, as deep as the
        // elements are arrays.
        std::vector<int32_t> counts;
        XiHandle<XiValueImp> level = from;
        while (level.IsSet() && level->GetTypeCode() == kXiTypeArray) {
            counts.push_back(level->GetElementCount());
            level = level->GetElement(0);
        }
        ApplyDimensions(counts);
    }
    if (value_.IsSet())
        value_->Assign(from);
}
