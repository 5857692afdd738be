/*
 * Three script actions work on the keyboard focus of the window found through the running context.
 * SetFocus and MoveFocus share one control reference, which is read at construction, bound in Bind
 * and looked up again in each Execute; the first ignores its result, the second answers a boolean.
 * GetFocus needs no reference and answers an id or null. None of them stops the script when the
 * window or control is missing.
 */
#include "actions/flow/focus_actions.h"

#include "actions/flow/action_support.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "xi/lib/xi_obj.h"

using namespace flowact;

namespace {

constexpr uint32_t kEnabledBit = 1;

// The id a focused control answers: a list cell counts as its column.
int32_t FocusId(const XiControlImp& focus) {
    // For a cell, the column number indexes the children of the parent list, so a cell in column 2
    // answers the cid of children[2]. With no parent, no children array or a column out of range,
    // the focused control's own id is used.
    const XiObj* object = focus.GetCObject();
    if (object && object->type == XIT_CELL) {
        const XiObj* list = object->parent;
        if (list && object->column >= 0 && object->column < list->nbr_children && list->children)
            return list->children[object->column]->cid;
    }
    return focus.GetId();
}

} // namespace

// --- SetFocus ------------------------------------------------------------------------

XiCvActionSetFocusImp::XiCvActionSetFocusImp(XiResourceImp& reader) {
    target.ReadProperty(reader);
}

void XiCvActionSetFocusImp::Bind(const XiResVariableContext& context) {
    target.Bind(context);
}

void XiCvActionSetFocusImp::FindTarget(XiHandle<XiControlImp>& out, const XiResVariableContext& context) {
    target.FindControl(out, FindInterfaceOf(context.Get()), context);
}

ExecuteStatus XiCvActionSetFocusImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    XiHandle<XiControlImp> control;
    FindTarget(control, context);
    if (control.IsSet())
        control->SetFocus();
    return kXiExecuteGoOn;
}

bool XiCvActionSetFocusImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionSetFocusImp>);
}

// --- MoveFocus -----------------------------------------------------------------------

XiCvActionMoveFocusImp::XiCvActionMoveFocusImp(XiResourceImp& reader) : XiCvActionSetFocusImp(reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
}

ExecuteStatus XiCvActionMoveFocusImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiHandle<XiControlImp> control;
    FindTarget(control, context);
    // The order of the tests matters: an empty handle is not dereferenced, and a control without
    // the enabled bit is not asked to take the focus. Both cases answer false.
    const bool moved = control.IsSet() && control->HasAttribute(kEnabledBit) && control->MoveFocus(0);
    Answer(result, moved);
    return kXiExecuteGoOn;
}

bool XiCvActionMoveFocusImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionMoveFocusImp>);
}

// --- GetFocus ------------------------------------------------------------------------

XiCvActionGetFocusImp::XiCvActionGetFocusImp() {
    SetResultType(TypeOf(kXiTypeShortInt));
}

XiCvActionGetFocusImp::XiCvActionGetFocusImp(const XiCvActionGetFocusImp& other) : XiResActionImp(other) {
    SetResultType(TypeOf(kXiTypeShortInt));
}

ExecuteStatus XiCvActionGetFocusImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    // Null is set before the lookups, so the early return without a window and the case without a
    // focused control both leave null, not an older value.
    result->SetNull(true);
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface)
        return kXiExecuteGoOn;
    XiHandle<XiControlImp> focus;
    interface->GetFocusControl(focus);
    if (focus.IsSet())
        Answer(result, XiValue(FocusId(*focus)));
    return kXiExecuteGoOn;
}

bool XiCvActionGetFocusImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreatePlain<XiCvActionGetFocusImp>);
}
