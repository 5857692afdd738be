/*
 * Lets a group of actions decide whether the focus may leave. The constructor reads the actions
 * and the position variable, Bind resolves both against a context, and Run executes them and
 * leaves the verdict to XiCvIsVeto.
 */
#include "runtime/controls/leave_check.h"

#include "core/defs/resource_reader.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "runtime/windows/drop_info.h"

LeaveCheck::LeaveCheck(XiResourceImp& node, XiCvInterfaceImp* interface) {
    if (!node.ExpectComposite())
        return;
    while (node.NextInOrder()) {
        switch (node.GetKeywordId()) {
        case kXiKwControlActions:
            XiCvReadGroup(action, node, interface);
            break;
        case kXiKwControlValue:
            positionVariable.Read(node);
            hasPositionVariable = 1;
            break;
        default:
            node.ReportUnknownProperty();
            break;
        }
    }
}

// Copying the handle would share one action object, and binding the copy would then also rebind
// the original. An unset action stays unset, so such a copy passes too.
LeaveCheck::LeaveCheck(const LeaveCheck& other)
    : hasPositionVariable(other.hasPositionVariable), positionVariable(other.positionVariable) {
    if (other.action.IsSet())
        other.action->Clone(action);
}

void LeaveCheck::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindGroup(action, context);
    XiCvBindExpression(positionVariable, context);
}

// A false result counts only together with a return: actions that run to their end with false in
// the result do not veto, nor does a return with an unset result.
bool XiCvIsVeto(ExecuteStatus status, const XiValue& result) {
    return status == kXiExecuteAbort || (status == kXiExecuteReturn && result.IsSet() && !result.AsBoolean());
}

bool LeaveCheck::Run(const XiFocusEvent& record, const XiHandle<XiCvContextImp>& context) {
    if (action.IsEmpty() || context.IsEmpty())
        return true;
    const XiHandle<XiResVariableContextImp> scope(context.Get());
    if (hasPositionVariable && !positionVariable.IsEmpty())
        (void)XiCvAssignThrough(positionVariable, scope, XiValue(static_cast<int16_t>(record.argument)));
    XiResAction keep(action); // the actions may end their owner
    // Starting from true lets a return that leaves the result alone pass.
    XiValue result(true);
    return !XiCvIsVeto(keep->Execute(scope, result), result);
}
