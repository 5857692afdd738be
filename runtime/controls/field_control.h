#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "xi/controls/res_field.h"

class XiCvInterfaceImp;

// The definition node of a runtime field.
constexpr XiResKeywordId kXiTypeField = 3122;

// The runtime field in its least form: an edit field bound to a variable or
// a field of a record (3495). It shows the value on every refresh and when
// the value changes, and stores every text it is given or the user types
// into the variable, converted to the variable's type. Sliders use one as
// their number field. It joins its interface's default form, as every
// field lives in a form.
class XiCvFieldImp : public XiResFieldImp {
    XI_TYPE_KIND(XiCvFieldImp, XiResFieldImp)

public:
    XiCvFieldImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvFieldImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // Shows the text and stores it into the variable.
    void SetText(const XiString& text) override;
    // The user changed the text: stored and marked edited, then the owner
    // hears of it.
    void OnChange(const XiHandle<XiControlImp>& control) override;
    // The field becomes its context's current field.
    bool OnGetFocus(const XiHandle<XiControlImp>& control) override;
    // What the change pass reads of the field: the variable it edits and
    // whether the user edited it since the last pass.
    const XiHandle<XiCvFieldValueObject>& GetFieldValueObject() const noexcept { return valueObject_; }

    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    void Refresh() override;
    void ObjectChanged(const XiHandleArray& changes);
    bool RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow);
    // Shows the variable's value; nothing is stored.
    void ShowValue();

    int32_t GetBoundPosition() const noexcept { return boundPosition_; }

private:
    void Store(const XiString& text);

    ActionExpression value_;     // 3495
    int32_t boundPosition_ = -1; // of the variable in the context; -1: unknown
    bool showing_ = false;       // ShowValue is setting the text: nothing to store
    XiHandle<XiCvFieldValueObject> valueObject_ = XiMake<XiCvFieldValueObject>();
};
