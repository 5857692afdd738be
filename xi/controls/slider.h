#pragma once

#include <cstdint>

#include "core/object.h"
#include "xi/classes/control.h"
#include "xi/controls/scroll_bar.h"

// The leading decimal number of a text (blanks, a sign, then digits), 0
// when there is none; held to the 32-bit range however many digits follow.
int32_t XiLeadingNumber(const char* text) noexcept;

// One numeric input made of an edit field that shows the value and a
// scroll bar that moves it. The slider is a hidden field of its own and the
// owner of both parts, so their events reach it.
class XiSliderImp : public XiControlImp {
    XI_TYPE_OWN(XiSliderImp)

public:
    explicit XiSliderImp(int32_t id);
    ~XiSliderImp() override = default;

    bool IsVisible() const override { return shown_; }
    // Leaving the field puts a number outside the range back to its end.
    bool OnLoseFocus(XiFocusEvent& record) override;
    // The field's text changed: the bar moves to its number, clamped; the
    // text stays as typed.
    void OnChange(const XiHandle<XiControlImp>& control) override;
    // The scroll bar moved: the field shows its position.
    bool OnTabChange(XiNotifyEvent& record) override;
    void ApplyVisibility(bool shown) override;
    virtual void SetValue(int32_t value);
    virtual void SetRange(int32_t minimum, int32_t maximum);

    void SetField(const XiHandle<XiControlImp>& field);
    void SetScrollBar(const XiHandle<XiScrollBarImp>& bar);
    // The bar's position; without a bar the field's number; else 0.
    int32_t GetValue() const;
    int32_t GetMinimum() const { return bar_.IsSet() ? bar_->GetMinimum() : 0; }
    int32_t GetMaximum() const { return bar_.IsSet() ? bar_->GetMaximum() : 0; }
    // The field shows the value and takes it as its own.
    void ShowValue(int32_t value);
    bool HasScrollBar() const noexcept { return bar_.IsSet(); }
    XiScrollBarImp* GetScrollBar() const noexcept { return bar_.Get(); }
    // The field's text; empty without a field.
    XiString FieldText() const;

private:
    int32_t FieldNumber() const;

    XiHandle<XiControlImp> field_;
    XiHandle<XiScrollBarImp> bar_;
    bool shown_ = true;
};

class XiResourceImp;

// A slider built from a definition node: its id (1050) and its scroll bar
// (1604, a scroll-bar definition), which also joins the label parent when
// one is given. Other properties are not the slider's.
class XiResSliderImp : public XiSliderImp {
    XI_TYPE_KIND(XiResSliderImp, XiSliderImp)

public:
    XiResSliderImp(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent);
    // The empty slider, for the runtime kind that reads its node itself.
    XiResSliderImp() : XiSliderImp(0) {}
    ~XiResSliderImp() override = default;

    // One property of a slider definition; true when it was taken.
    bool ReadSliderProperty(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent);
};
