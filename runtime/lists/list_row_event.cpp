// The row event of a data-bound list: the XI list's row event fills the
// rows and variables its definition names, then runs its actions.
#include "runtime/lists/list_row_event.h"

#include "core/message_text.h"
#include "runtime/app/application.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/classes/event_records.h"

namespace {

// An expression that does not bind does nothing later.
void BindOrEmpty(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context) {
    if (!expression.Bind(XiResScope(context), XiExprParser()))
        expression.Set(XiExpr());
}

} // namespace

void XiCvListRowEvent::Read(XiResourceImp& node, const XiHandle<XiResVariableContextImp>& context) {
    list_.SetFlagA(true); // rows of a list with row events can be dragged
    auto event = std::make_unique<Definition>();
    if (node.ExpectComposite()) {
        while (node.Next()) {
            switch (node.GetKeywordId()) {
            case kXiKwRowEventFirstRow:
                event->first.ReadProperty(node);
                break;
            case kXiKwRowEventSecondRow:
                event->second.ReadProperty(node);
                break;
            case kXiKwRowEventColumn:
                event->column.Read(node);
                break;
            case kXiKwRowEventFirstFlag:
                event->flags[0].Read(node);
                break;
            case kXiKwRowEventSecondFlag:
                event->flags[1].Read(node);
                break;
            case kXiKwRowEventThirdFlag:
                event->flags[2].Read(node);
                break;
            case kXiKwRowEventFourthFlag:
                event->flags[3].Read(node);
                break;
            case kXiKwRowEventResetOnly:
                event->resetOnly = node.GetBoolean();
                list_.SetFlagC(event->resetOnly);
                break;
            case kXiKwRowEventActions:
                MakeGroupAction(event->actions, node, context);
                break;
            default:
                node.ReportUnknownProperty();
            }
        }
    }
    event_ = std::move(event);
}

void XiCvListRowEvent::ResolveRows(const XiHandle<XiResVariableContextImp>& context) {
    if (!event_)
        return;
    event_->first.Resolve(context.Get(), true);
    event_->second.Resolve(context.Get(), true);
}

void XiCvListRowEvent::Bind(const XiHandle<XiResVariableContextImp>& context) {
    if (!event_)
        return;
    BindOrEmpty(event_->column, context);
    for (ActionExpression& flag : event_->flags)
        BindOrEmpty(flag, context);
    if (event_->actions.IsSet())
        event_->actions->Bind(context);
}

void XiCvListRowEvent::OnRowEvent(XiEvent41Record& request) {
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (!event_ || !interface || interface->GetContext().IsEmpty())
        return;
    XiHandle<XiControlImp> keep(&list_); // the actions may close the window
    Definition& event = *event_;
    const XiHandle<XiResVariableContextImp> context(interface->GetContext().Get());
    auto reset = [](const RowGroupReference& reference) {
        XiDbRow row;
        reference.GetFirstRow(row);
        if (row.IsSet())
            row->ResetColumns();
    };
    if (event.resetOnly) {
        reset(event.first);
    } else if (XiDbRowGroup record;
               list_.RecordOfRequest(request.first, record) && record->GetAccessRowCount() > 0) {
        XiDbAccessRow target;
        event.first.GetFirstAccessRow(target);
        if (target.IsSet() && !target->IsCompatible(*record->AccessRowAt(0))) {
            if (XiCvApplication* application = XiCvApplication::Get()) {
                XiString message;
                LookupString(message, kXiMsgRowEventRowRefused);
                application->Note("%s", message.c_str());
            }
            return;
        }
        event.first.SetRecord(*record->AccessRowAt(0));
    }
    if (!event.column.IsEmpty())
        (void)XiCvAssignThrough(event.column, context,
                                XiValue(request.control.IsSet() ? request.control->GetId() : 0));
    for (int i = 0; i < 4; ++i)
        if (!event.flags[i].IsEmpty())
            (void)XiCvAssignThrough(event.flags[i], context, XiValue(request.flags[i] != 0));
    XiDbRowGroup second;
    if (!request.flags[0] && !request.flags[1] && list_.RecordOfRequest(request.second, second) &&
        second->GetAccessRowCount() > 0)
        event.second.SetRecord(*second->AccessRowAt(0));
    else if (request.flags[0] || request.flags[1])
        reset(event.second);
    if (event.actions.IsSet()) {
        XiResAction run(event.actions);
        run->Execute(context, XiValue());
    }
}
