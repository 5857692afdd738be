#include "report/wizard/report_wizard.h"

#include <strings.h>

#include <cassert>
#include <cstring>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_conditional.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_unary.h"
#include "core/expr/expr_variable.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "core/xin_services.h"
#include "db/core/row_group.h"
#include "project/project.h"
#include "report/doc/report_environment.h"
#include "report/doc/report_text.h"
#include "report/wizard/wizard_window.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/app/error_receivers.h"
#include "runtime/windows/actions/window_actions.h"
#include "script/model/variable_context.h"
#include "xin/app.h"

namespace {

// The wizard window could not be opened.
constexpr int32_t kCodeNotOpened = 106;

// The text before the first ".", the whole text without one.
XiString Qualifier(const XiString& name) {
    const char* dot = std::strchr(name.c_str(), '.');
    return dot ? XiString(name.c_str(), static_cast<int32_t>(dot - name.c_str())) : name;
}

// The object an Object variable holds; empty for any other value.
XiHandle<XiValueObjectImp> ObjectOf(XiVariableImp* variable) {
    if (!variable)
        return XiHandle<XiValueObjectImp>();
    const XiValue& value = variable->GetValueHandle();
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject)
        return XiHandle<XiValueObjectImp>();
    return value->GetObject();
}

// Whether the context knows the name: a variable of its own, or, in a
// member scope, a member of the object its first variable holds.
bool ContextHas(XiResVariableContextImp& context, const XiString& name) {
    XiHandle<XiVariableImp> found;
    context.LookupVariable(found, name);
    if (found.IsSet())
        return true;
    if (!context.IsMethodContext())
        return false;
    XiHandle<XiValueObjectImp> object = ObjectOf(context.VariablePointerAt(0));
    if (object.IsEmpty())
        return false;
    XiHandle<XiVariableImp> member;
    object->LookupMember(member, name);
    return member.IsSet();
}

// The first context from the start outward that knows the name; null when
// none does.
XiResVariableContextImp* ContextOfName(XiResVariableContextImp* start, const XiString& name) {
    for (XiResVariableContextImp* context = start; context; context = context->GetParentContext())
        if (ContextHas(*context, name))
            return context;
    return nullptr;
}

} // namespace

XiExpr XiRwReportWizardImp::ReduceFilter(const XiExpr& expression, bool& changed) const {
    if (expression.IsEmpty())
        return XiExpr();
    XiExpr first;
    expression->GetChild(first, 0);
    if (first.IsSet()) {
        const int32_t op = expression->GetOperatorCode();
        if (expression->IsKindOf(XiExprUnaryImp::StaticTypeId())) {
            XiExpr operand = ReduceFilter(first, changed);
            if (operand.IsEmpty()) {
                changed = true;
                return XiExpr();
            }
            XiExpr copy;
            expression->Clone(copy);
            (void)copy->SetChild(0, operand);
            return copy;
        }
        if (expression->IsKindOf(XiExprBinaryImp::StaticTypeId())) {
            XiExpr second;
            expression->GetChild(second, 1);
            XiExpr left = ReduceFilter(first, changed);
            XiExpr right = ReduceFilter(second, changed);
            if (left.IsSet() && right.IsSet())
                return XiExpr(new XiExprBinaryImp(op, left, right));
            changed = true;
            // An AND without one side still admits no row the whole would
            // refuse; an OR without one side would lose the rows only that
            // side admits, so it goes whole, like every other operator.
            if (op == kXiOpAnd)
                return left.IsEmpty() ? right : left;
            return XiExpr();
        }
        XiExpr operands[3];
        for (int32_t i = 0; i < 3; ++i) {
            XiExpr child;
            expression->GetChild(child, i);
            operands[i] = ReduceFilter(child, changed);
            if (operands[i].IsEmpty()) {
                changed = true;
                return XiExpr();
            }
        }
        return XiExpr(new XiExprTernaryImp(op, operands[0], operands[1], operands[2]));
    }
    if (!expression->IsKindOf(XiExprVariableImp::StaticTypeId()))
        return expression;
    return ReduceVariable(expression, changed);
}

XiExpr XiRwReportWizardImp::ReduceVariable(const XiExpr& expression, bool& changed) const {
    assert(expression.IsSet() && expression->IsKindOf(XiExprVariableImp::StaticTypeId()));
    if (view_.IsEmpty()) {
        changed = true;
        return XiExpr();
    }
    const XiDbRowGroup group = view_->GetRowGroup();
    XiResVariableContextImp* rows = group.IsSet() ? group->GetContext().Get() : nullptr;
    XiHandle<XiVariableImp> variable;
    if (rows)
        expression->GetVariable(variable, XiExprContext(rows));
    if (variable.IsEmpty()) {
        changed = true;
        return XiExpr();
    }
    // Column variables carry the row's name in their dotted alias.
    const XiString& name = variable->GetAlias().IsEmpty() ? variable->GetName() : variable->GetAlias();
    const XiString qualifier = Qualifier(name);
    XiResVariableContextImp* found = ContextOfName(rows, qualifier);
    if (found == rows) {
        if (group->GetAccessRowCount() > 0 &&
            strcasecmp(group->AccessRowAt(0)->GetName().c_str(), qualifier.c_str()) == 0)
            return expression;
        changed = true;
        return XiExpr();
    }
    XiHandle<XiCvContextImp> parent;
    GetReportParentContext(parent, ownContext_);
    if (found && found == parent.Get())
        return expression;
    changed = true;
    // A copy: the literal keeps the value the variable has now.
    XiValue value;
    variable->GetValue(value);
    if (value.IsEmpty())
        return XiExpr();
    XiValue copy(value->GetType());
    (void)copy->AssignFrom(value);
    return XiExpr(copy);
}

void XiRwReportWizardImp::Run(const XiHandle<XiWindowImp>& parent) {
    XiHandle<XiRwReportWizardImp> self(this);
    XinCursorWaitBegin();
    XiHandle<XiResCompositePropertyImp> schema;
    XiRwGetReportTextSchema(schema);
    XiCvApplication* application = XiCvApplication::Get();
    if (schema.IsEmpty() || !application)
        return;
    const XiCvErrorCollectGuard collect;
    XiHandle<XiResProjectImp> project;
    application->FindProjectOf(project, XiString(kRwWizardResourceName));
    XiResource definition;
    // A missing resource (628) or one of another type (708) is reported
    // by the project, into the errors being collected.
    if (project.IsSet())
        project->FindResourceOfKind(definition, XiString(kRwWizardResourceName), kRwWizardResourceType,
                                    XiString(kRwWizardResourceTypeName), 0);
    (void)application->FlushCollectedErrors();
    if (definition.IsEmpty())
        return;
    // Errors in the window's definition are shown as they are found; any
    // of them keeps the window from being shown.
    const auto dialog = XiMake<XiCvErrorDialogImp>();
    definition->SetErrors(XiError(dialog.Get()));
    auto window = XiMake<XiRwWizardWindowImp>(self, *definition, parent);
    const bool faulty = dialog->GetCode() != 0;
    definition.Reset();
    (void)application->FlushCollectedErrors();
    if (faulty)
        return;
    window->GetCvInterface().PrepareContext(true);
    if (!window->Open()) {
        const XiError& handler = application->ErrorHandlers().GetCurrentHandler();
        if (handler.IsSet() && handler->GetCode() == 0) {
            XiString message;
            LookupString(message, kXiMsgWindowNotShown);
            handler->Report(kCodeNotOpened, message);
        }
    }
    (void)application->FlushCollectedErrors();
    (void)XinPendingEventsProcess();
}
