#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "runtime/controls/bound_control.h"
#include "runtime/controls/field_control.h"
#include "xi/controls/slider.h"

class XiCvInterfaceImp;

constexpr XiResKeywordId kXiTypeSlider = 3021;

// The runtime slider: a number field (a runtime field bound to the
// project's data) coupled with a scroll bar, and an optional linked slider
// whose range and position are rescaled in proportion whenever this
// slider's value changes: each of the linked slider's minimum, maximum and
// value becomes (x / previous) * current, the division truncating first,
// with a previous value below 1 taken as 1. The linked slider being a
// runtime slider itself, its own linked slider follows in turn.
class XiCvSliderImp : public XiResSliderImp {
    XI_TYPE_KIND(XiCvSliderImp, XiResSliderImp)

public:
    XiCvSliderImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvSliderImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // The field's text changed: the scroll bar takes its number, then the
    // linked slider follows. Nothing without a scroll bar.
    void OnChange(const XiHandle<XiControlImp>& control) override;
    // A scroll event writes the position into the field, then the linked
    // slider follows; false when handled. Without a number field every
    // event is taken as handled and nothing rescales.
    bool OnTabChange(XiNotifyEvent& record) override;
    void SetValue(int32_t value) override;

    // Hands BindNames to the number field and the scroll bar.
    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    // The scroll bar and the linked slider follow the field's value.
    void Refresh() override;
    // The number field's answer; false without one.
    bool RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow);

    const XiHandle<XiCvSliderImp>& GetLinkedSlider() const noexcept { return linked_; }
    XiCvFieldImp* GetNumberField() const noexcept { return field_; }

    // The rescaled bound: (x / previous) * current, the quotient truncated
    // toward zero, previous below 1 taken as 1; computed in 64 bits and held
    // to the 32-bit range.
    static int32_t RescaleBound(int32_t x, int32_t previous, int32_t current) noexcept;

private:
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    // The linked slider follows this slider's change from previous.
    void Rescale(int32_t previous);

    XiHandle<XiCvSliderImp> linked_; // 3021; empty when none is given
    XiCvFieldImp* field_ = nullptr;  // the number field; its form holds it
};
using XiCvSliderHookImp = XiCvKindHook<XiCvSliderImp>; // its hook

// Registers the slider (3021).
void RegisterRuntimeSliders();
