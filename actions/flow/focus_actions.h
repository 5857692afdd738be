#pragma once

#include "core/defs/keyword.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"

class XiResourceImp;

// SetFocus: gives the named control of the calling window the keyboard
// focus without asking the control that has it. A control the window does
// not have is reported by the reference (101, 3002).
class XiCvActionSetFocusImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionSetFocusImp, XiResActionImp)

public:
    // The control reference is the node's own value.
    explicit XiCvActionSetFocusImp(XiResourceImp& reader);
    XiCvActionSetFocusImp(const XiCvActionSetFocusImp& other) = default;
    ~XiCvActionSetFocusImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSetFocusImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ControlReference target;

protected:
    // The named control of the calling window; empty (and reported) when
    // there is none.
    void FindTarget(XiHandle<XiControlImp>& out, const XiHandle<XiResVariableContextImp>& context);
};

// MoveFocus: asks for the focus to move to the named control; the control
// that has it may refuse (its leave check). The result is whether the
// named control has the focus afterwards: true at once when it had it,
// false for a disabled or missing one.
class XiCvActionMoveFocusImp : public XiCvActionSetFocusImp {
    XI_TYPE_KIND(XiCvActionMoveFocusImp, XiCvActionSetFocusImp)

public:
    explicit XiCvActionMoveFocusImp(XiResourceImp& reader);
    XiCvActionMoveFocusImp(const XiCvActionMoveFocusImp& other) = default;
    ~XiCvActionMoveFocusImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionMoveFocusImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// GetFocus: the id of the control that has the focus in the calling window
// (for a list cell, its column's); null when nothing has it.
class XiCvActionGetFocusImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionGetFocusImp, XiResActionImp)

public:
    XiCvActionGetFocusImp();
    XiCvActionGetFocusImp(const XiCvActionGetFocusImp& other);
    ~XiCvActionGetFocusImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionGetFocusImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};
