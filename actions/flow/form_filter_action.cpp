/*
 * Turns the texts in a window's query fields into a filter expression for each listed view and
 * installs it there. Bind resolves the views and tries the fixed condition and the field columns
 * against the first view only. Execute gathers the fields again, builds each view's expression
 * from nothing through AddFieldCondition and binds it in that view's own context. An error guard
 * spans the whole run, and the collected errors are flushed once after the last view.
 */
#include "actions/flow/form_filter_action.h"

#include <cstring>
#include <vector>

#include "actions/flow/action_support.h"
#include "core/defs/scope_link.h"
#include "core/expr/expr_identifier.h"
#include "core/message_ids.h"
#include "db/core/db_messages.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/controls/query_field.h"
#include "runtime/lists/field_condition.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "xi/classes/control_iter.h"
#include "xi/controls/form.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwFixedCondition = 3142;
constexpr XiResKeywordId kKwViewName = 3350;
constexpr XiResKeywordId kKwAllViews = 3369;
constexpr XiStringId kMsgViewLacksColumn = 3081;

// The query fields of the interface in walk order: its direct children that
// are query fields, and the query fields directly inside its forms.
std::vector<XiHandle<XiCvQueryFieldImp>> QueryFieldsOf(XiCvInterfaceImp& interface) {
    std::vector<XiHandle<XiCvQueryFieldImp>> fields;
    auto take = [&](XiControlImp* control) {
        if (control && control->IsKindOf(XiCvQueryFieldImp::StaticTypeId()))
            fields.emplace_back(static_cast<XiCvQueryFieldImp*>(control));
    };
    XiControlIterImp top{XiHandle<XiControlImp>(&interface)};
    for (bool more = top.First(); more; more = top.Next()) {
        XiControlImp* control = top.Current();
        // A form is opened but not taken itself. A form inside a form reaches take(), which passes
        // only query fields, so the walk ends one level down.
        if (control->IsKindOf(XiFormImp::StaticTypeId())) {
            XiControlIterImp inner{XiHandle<XiControlImp>(control)};
            for (bool in = inner.First(); in; in = inner.Next())
                take(inner.Current());
        } else {
            take(control);
        }
    }
    return fields;
}

// The column's name as the row group's scope knows it: a bare column name
// (which FindColumn also takes) gets the name of the access row it is in.
XiString QualifiedName(const XiDbRowGroupImp& group, const XiString& name) {
    // A name with a dot counts as qualified already and is returned unchanged.
    if (std::strchr(name.c_str(), '.'))
        return name;
    // A bare Name found in an access row called Orders becomes Orders.Name. If the column does not
    // resolve, or its row index lies outside the group's access rows, the bare name is returned
    // and the later bind decides.
    const XiHandle<XiDbArrayPositionImp> position = group.ResolveColumn(name, false, XiError());
    if (position.IsEmpty() || position->GetRowIndex() < 0 ||
        position->GetRowIndex() >= group.GetAccessRowCount())
        return name;
    return group.AccessRowAt(position->GetRowIndex())->GetName().PlusText(".") + name;
}

void Join(XiExpr& filter, const XiExpr& condition) {
    // The && builds an AND expression and evaluates nothing here. The first condition becomes the
    // filter itself, so joining A, B and C in turn gives (A && B) && C; whatever is joined last
    // stands right-most.
    filter = filter.IsEmpty() ? condition : (filter && condition);
}

template <class... A> void ReportThroughApplication(int32_t code, XiStringId id, const A&... args) {
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return;
    XiString text;
    LookupString(text, id, args...);
    application->ReportError(code, text);
}

} // namespace

XiCvActionFormFilterImp::XiCvActionFormFilterImp(XiResourceImp& reader) {
    ReadArguments(reader, {{kKwFixedCondition, &fixedCondition}}, [&](XiResKeywordId id) {
        if (id == kKwViewName)
            views.AddFromNode(reader);
        else if (id == kKwAllViews)
            views.SetInherit(reader.GetBoolean());
        else
            return false;
        return true;
    });
}

void XiCvActionFormFilterImp::Bind(const XiResVariableContext& context) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface)
        return;
    views.Resolve(context);
    // Only view 0 is used for binding. If it is missing, or its row group has no context, nothing
    // is checked here, and Execute still does its own binding for each view.
    XiDbView first;
    views.GetView(first, 0);
    const XiDbRowGroup group = first.IsSet() ? first->GetRowGroup() : XiDbRowGroup();
    if (group.IsEmpty() || group->GetContext().IsEmpty())
        return;
    // The link must exist before the bind and lasts to the end of the method. It connects the row
    // group's context with the script's scope, so that a condition can use names from both.
    XiResScopeLink link(*group->GetContext(), XiResScope(context.Get()));
    // A fixed condition that does not bind is replaced by an empty expression, so Execute then
    // filters by the query fields alone.
    if (!fixedCondition.IsEmpty() &&
        !fixedCondition.Bind(XiResScope(group->GetContext().Get()), XiHandle<XiExprParserImp>()))
        fixedCondition.Set(XiExpr());
    for (const XiHandle<XiCvQueryFieldImp>& field : QueryFieldsOf(*interface)) {
        if (group->FindColumn(field->GetColumnName(), false).IsSet())
            continue;
        // The field stays: the check is made again for every view at run time.
        XiString text;
        LookupString(text, kXiMsgUnknownName, field->GetColumnName());
        if (context->GetErrors().IsSet())
            (void)context->GetErrors()->Report(kXiErrContent, text);
    }
}

void XiCvActionFormFilterImp::AddFieldCondition(XiCvQueryFieldImp& field, XiDbViewImp& view,
                                                const XiResVariableContext& context, XiExpr& filter) {
    XiString text;
    field.GetText(text);
    if (text.IsEmpty())
        return; // an empty field does not restrict the view
    const XiDbRowGroup group = view.GetRowGroup();
    // The column is looked up for each view, so the same field can restrict one listed view and be
    // reported as lacking in another.
    const XiDbColumn column = group.IsSet() ? group->FindColumn(field.GetColumnName(), false) : XiDbColumn();
    if (column.IsEmpty()) {
        ReportThroughApplication(kXiErrContent, kMsgViewLacksColumn, field.GetColumnName(), view.GetName());
        return;
    }
    // A separate error object catches what is wrong with the typed text, so the report below can
    // wrap that message together with the column's name.
    auto errors = XiMake<XiErrorImp>();
    XiExpr condition;
    // The text is interpreted by the type of the column's value, and the condition carries the
    // qualified name, because the finished expression is bound later in the row group's scope.
    MakeFieldCondition(condition, text, XiFieldConditionOptions{},
                       QualifiedName(*group, field.GetColumnName()), column->GetValue()->GetType(),
                       XiResScope(context.Get()), XiError(errors));
    if (errors->GetCode() != 0)
        ReportThroughApplication(errors->GetCode(), kXiMsgBadFilterText, field.GetColumnName(),
                                 errors->GetMessage());
    // A condition that came back with an error still restricts the view.
    if (condition.IsSet())
        Join(filter, condition);
}

ExecuteStatus XiCvActionFormFilterImp::Execute(const XiResVariableContext& context, const XiValue&) {
    XiCvErrorCollectGuard collect;
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface)
        return kXiExecuteGoOn;
    // The fields are gathered once and serve all views in the same order, but their texts are read
    // again for each view.
    const std::vector<XiHandle<XiCvQueryFieldImp>> fields = QueryFieldsOf(*interface);
    for (int32_t i = 0; i < views.GetViewCount(); ++i) {
        XiDbView view;
        views.GetView(view, i);
        if (view.IsEmpty())
            continue;
        // Starting empty for each view keeps one view's column names out of the next one's filter.
        // Two filled fields and a fixed condition F give (A && B) && F; F is joined in its Defined
        // form when it has one, since its Bound form belongs to the first view.
        XiExpr filter;
        for (const XiHandle<XiCvQueryFieldImp>& field : fields)
            AddFieldCondition(*field, *view, context, filter);
        // The fixed condition is bound anew among each view's columns.
        if (!fixedCondition.IsEmpty())
            Join(filter, fixedCondition.Defined.IsSet() ? fixedCondition.Defined : fixedCondition.Bound);
        // Setting an empty expression, rather than skipping the view, takes away a filter left by
        // an earlier run.
        if (filter.IsEmpty()) {
            view->SetFilter(XiExpr());
            continue;
        }
        const XiDbRowGroup group = view->GetRowGroup();
        ActionExpression installed;
        installed.Set(filter);
        // The receiver is set before the bind, so that it is in place when the filter is bound and
        // used.
        if (XiCvApplication* application = XiCvApplication::Get())
            installed.ErrorReceiver = application->ErrorHandlers().GetDialogHandler();
        // Stays false when the view has no row group or context, when the bind fails, and when it
        // yields no bound expression. Each of these leads to the constant false filter below.
        bool bound = false;
        if (group.IsSet() && group->GetContext().IsSet()) {
            // The link ends with this block: the two scopes are connected just for the bind, and
            // the next view makes its own link.
            XiResScopeLink link(*group->GetContext(), XiResScope(context.Get()));
            bound = installed.Bind(XiResScope(group->GetContext().Get()), XiHandle<XiExprParserImp>()) &&
                    installed.Bound.IsSet();
        }
        // A filter that does not bind shows no records rather than all.
        view->SetFilter(bound ? installed.Bound : XiExpr(XiMake<XiExprValueImp>(XiValue(false))));
    }
    if (XiCvApplication* application = XiCvApplication::Get())
        (void)application->FlushCollectedErrors();
    return kXiExecuteGoOn;
}

bool XiCvActionFormFilterImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionFormFilterImp>);
}
