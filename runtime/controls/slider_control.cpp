#include "runtime/controls/slider_control.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "runtime/windows/interface.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/form.h"

XiCvSliderImp::XiCvSliderImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
}

bool XiCvSliderImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiTypeSlider: {
        linked_ = XiMake<XiCvSliderImp>(node, interface);
        // Held by the interface as every slider is, so that it is created
        // and hears the window's events.
        if (interface)
            interface->AddChild(XiHandle<XiControlImp>(linked_.Get()));
        return true;
    }
    case kXiTypeField: {
        XiHandle<XiCvFieldImp> field = XiMake<XiCvFieldImp>(node, interface);
        // The number field stores every position the bar gives it at once.
        field->SetStoresEveryText(true);
        // Fields live in a form: the interface's default form holds it.
        if (interface) {
            if (!interface->GetDefaultForm())
                interface->AddDefaultForm();
            interface->GetDefaultForm()->AddChild(XiHandle<XiControlImp>(field.Get()));
        }
        field_ = field.Get();
        SetField(XiHandle<XiControlImp>(field.Get()));
        return true;
    }
    default:
        return ReadSliderProperty(node, XiHandle<XiControlImp>(interface));
    }
}

void XiCvSliderImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvSliderHookImp>(this, out, hookType);
}

int32_t XiCvSliderImp::RescaleBound(int32_t x, int32_t previous, int32_t current) noexcept {
    const int64_t n = previous < 1 ? 1 : previous;
    const int64_t scaled = (static_cast<int64_t>(x) / n) * current;
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void XiCvSliderImp::Rescale(int32_t previous) {
    if (linked_.IsEmpty())
        return;
    // The linked slider is read from inside this one's definition.
    assert(linked_.Get() != this);
    XiHandle<XiCvSliderImp> linked(linked_);
    const int32_t now = GetValue();
    const int32_t minimum = RescaleBound(linked->GetMinimum(), previous, now);
    const int32_t maximum = RescaleBound(linked->GetMaximum(), previous, now);
    const int32_t value = RescaleBound(linked->GetValue(), previous, now);
    linked->SetRange(minimum, maximum);
    linked->SetValue(value);
}

void XiCvSliderImp::SetValue(int32_t value) {
    const int32_t previous = GetValue();
    XiResSliderImp::SetValue(value);
    Rescale(previous);
}

void XiCvSliderImp::OnChange(const XiHandle<XiControlImp>& control) {
    if (!HasScrollBar())
        return;
    const int32_t previous = GetValue();
    XiResSliderImp::OnChange(control);
    Rescale(previous);
}

bool XiCvSliderImp::OnTabChange(XiNotifyEvent& record) {
    if (!field_)
        return false;
    const int32_t previous = XiLeadingNumber(FieldText().c_str());
    if (XiResSliderImp::OnTabChange(record))
        return true;
    Rescale(previous);
    return false;
}

void XiCvSliderImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiHandle<XiControlImp> keep(this);
    if (field_)
        SendHookEvent(*field_, [&](XiCvHookImp& hook) { hook.BindNames(context); });
    if (HasScrollBar())
        SendHookEvent(*GetScrollBar(), [&](XiCvHookImp& hook) { hook.BindNames(context); });
}

void XiCvSliderImp::Refresh() {
    if (field_ && HasScrollBar())
        OnChange(XiHandle<XiControlImp>(field_));
}

bool XiCvSliderImp::RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow) {
    if (!field_)
        return false;
    XiHandle<XiControlImp> keep(this);
    return SendHookEvent(*field_, [&](XiCvHookImp& hook) { return hook.RowChanged(buffer, oldRow, newRow); });
}

void RegisterRuntimeSliders() {
    RegisterResMakeInfo(kXiTypeSlider, &XiCvMakeControl<XiCvSliderImp>);
}
