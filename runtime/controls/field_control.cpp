#include "runtime/controls/field_control.h"

#include "runtime/windows/interface.h"
#include "xi/controls/form.h"

XiCvFieldImp::XiCvFieldImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    (void)interface;
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) {
        if (n.GetKeywordId() == kXiKwControlValue) {
            value_.Read(n);
            return true;
        }
        return ReadFieldProperty(n);
    });
}

void XiCvFieldImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook(this, out, hookType);
}

void XiCvFieldImp::Store(const XiString& text) {
    if (!showing_ && !value_.IsEmpty())
        (void)XiCvWriteInto(value_, *this, XiValue(text));
}

void XiCvFieldImp::SetText(const XiString& text) {
    XiResFieldImp::SetText(text);
    Store(text);
}

void XiCvFieldImp::OnChange(const XiHandle<XiControlImp>& control) {
    XiString text;
    GetText(text);
    Store(text);
    if (!showing_)
        valueObject_->edited = 1;
    XiResFieldImp::OnChange(control);
}

bool XiCvFieldImp::OnGetFocus(const XiHandle<XiControlImp>& control) {
    if (XiCvInterfaceImp* itf = XiCvInterfaceOf(*this))
        itf->GetContext()->SetCurrentField(valueObject_);
    return XiResFieldImp::OnGetFocus(control);
}

void XiCvFieldImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindExpression(value_, context);
}

void XiCvFieldImp::Refresh() {
    XiCvLookupBoundPosition(value_, *this, boundPosition_);
    // A record's row may be another one now: its column is looked up again.
    XiCvFindBoundVariable(value_, *this, valueObject_->variable);
    ShowValue();
}

void XiCvFieldImp::ShowValue() {
    const XiValue value = XiCvEvaluate(value_, *this);
    if (value.IsEmpty())
        return;
    showing_ = true;
    XiResFieldImp::SetText(value->IsNull() ? XiString("") : value.AsString());
    showing_ = false;
}

void XiCvFieldImp::ObjectChanged(const XiHandleArray& changes) {
    if (XiCvRefersTo(changes, *this, {&value_}))
        ShowValue();
}

bool XiCvFieldImp::RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow) {
    return XiCvRowChanged(value_, boundPosition_, *this, buffer, oldRow, newRow, [&] { ShowValue(); });
}
