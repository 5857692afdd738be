/*
 * Shows a view's user filter as script text in a field and, in an action, turns script text back
 * into filters for a view. The field resolves its view on refresh and then registers a client
 * there, so a refresh notice from the view's table comes back to ShowViewFilter. The action reads
 * its view and texts from a definition, resolves and checks them in Bind, and in Execute parses
 * the main text before it changes any filter. ReadFilterText does that parsing for the main text
 * and the row texts alike. Bind has to come before Execute, which answers false while no view is
 * resolved.
 */
#include "runtime/controls/field_filter.h"

#include <cassert>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/access_row.h"
#include "db/core/db_messages.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_results.h"
#include "script/model/action_factory.h"
#include "script/model/expr_parser.h"
#include "script/reader/text_source_value.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/form.h"

namespace {

// The expression's value in the context as text; empty for none or null.
XiString TextOf(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context) {
    if (expression.IsEmpty())
        return XiString();
    XiValue value;
    expression.Evaluate(value, XiExprContext(context), false);
    return value.IsSet() && !value->IsNull() ? value.AsString() : XiString();
}

// Reports the message under code 101 at the node's place in the definition. A node that gives no
// reference gets no report.
void ReportAt(XiResourceImp& node, int32_t id) {
    XiString message;
    LookupString(message, id);
    XiError reference;
    node.MakeErrorReference(reference);
    if (reference.IsSet())
        reference->Report(101, message);
}

} // namespace

// --- Field filter -----------------------------------------------------------------

void XiCvFieldFilterClientImp::OnRefresh(XiDbTableImp&, bool) {
    if (field_)
        field_->ShowViewFilter();
}

XiCvFieldFilterImp::XiCvFieldFilterImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    // The view keywords are taken here before the rest goes to the field's reader. The second form
    // wins in either order: 3350 and then 3152 reports the 3152 without reading it, while 3152 and
    // then 3350 reads both into the same reference without a report.
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) {
        switch (n.GetKeywordId()) {
        case kXiKwFilterView:
            if (secondForm_)
                ReportAt(n, kXiMsgFilterViewTwice);
            else
                viewReference_.ReadProperty(n);
            return true;
        case kXiKwFilterViewSecond:
            viewReference_.ReadProperty(n);
            secondForm_ = 1;
            return true;
        default:
            return ReadProperty(n, interface);
        }
    });
}

XiCvFieldFilterImp::~XiCvFieldFilterImp() {
    assert((client_.IsEmpty() || view_.IsSet()) && "the client is registered only with a resolved view");
    // The client keeps a plain pointer to this field, so the view must stop calling it before the
    // field's memory goes.
    if (view_.IsSet() && client_.IsSet())
        view_->RemoveClient(client_.Get());
}

// A view that cannot be resolved yet is tried again at the next refresh. The client is made only
// below the check for the view, which is what the destructor's assertion relies on.
void XiCvFieldFilterImp::Refresh() {
    XiCvFieldImp::Refresh();
    if (view_.IsEmpty()) {
        if (XiCvContextImp* context = InterfaceContext()) {
            viewReference_.Resolve(context, false);
            view_ = viewReference_.GetView();
        }
    }
    if (view_.IsEmpty())
        return;
    ShowViewFilter();
    if (client_.IsEmpty()) {
        client_ = XiMake<XiCvFieldFilterClientImp>(this);
        view_->AddClient(XiDbClient(client_.Get()));
    }
}

// The text starts out empty, so a missing view or filter clears the field instead of leaving the
// last filter on show. The qualified call runs the SetText of XiResFieldImp itself and passes by
// overrides in derived classes.
void XiCvFieldFilterImp::ShowViewFilter() {
    XiString text;
    if (view_.IsSet() && view_->UserFilterRef().IsSet())
        view_->UserFilterRef()->ToTextAs(text, 0);
    XiResFieldImp::SetText(text);
}

// --- Field-filter action --------------------------------------------------------

XiCvActionFieldFilterImp::XiCvActionFieldFilterImp(XiResourceImp& node) {
    // Set before the first return, so that an action with a malformed node still has its Boolean
    // result type.
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    if (!node.ExpectComposite())
        return;
    while (node.NextInOrder()) {
        switch (node.GetKeywordId()) {
        case kXiKwControlValue:
            text_.Read(node);
            break;
        case kXiKwFilterViewSecond:
            viewReference_.ReadProperty(node);
            secondForm_ = 1;
            break;
        case kXiKwFilterView:
            if (secondForm_)
                ReportAt(node, kXiMsgFilterViewTwice);
            else
                viewReference_.ReadProperty(node);
            break;
        case kXiKwFilterItems: {
            if (!node.ExpectComposite())
                break;
            // A name holds for the texts after it until the next name. With 3664 A, 3495 t1, 3495
            // t2 the list gets two items, both for row A; a text before the first name gets an
            // empty row name.
            XiString name;
            while (node.NextInOrder()) {
                if (node.GetKeywordId() == kXiKwFilterItemName) {
                    name = node.GetName();
                } else if (node.GetKeywordId() == kXiKwControlValue) {
                    auto* item = new Item;
                    item->text.Read(node);
                    item->rowName = name;
                    items_.Append(item);
                } else {
                    node.ReportUnknownProperty();
                }
            }
            break;
        }
        default:
            node.ReportUnknownProperty();
            break;
        }
    }
}

XiCvActionFieldFilterImp::XiCvActionFieldFilterImp(const XiCvActionFieldFilterImp& other)
    : XiResActionImp(other), text_(other.text_), viewReference_(other.viewReference_), view_(other.view_),
      secondForm_(other.secondForm_) {
    // Each item is copied into a new one because an action deletes its own items in the
    // destructor; shared pointers would be deleted twice.
    for (int32_t i = 0; i < other.items_.GetCount(); ++i) {
        const auto* item = static_cast<const Item*>(other.items_.At(i));
        auto* copy = new Item{ActionExpression(item->text), item->rowName};
        items_.Append(copy);
    }
}

XiCvActionFieldFilterImp::~XiCvActionFieldFilterImp() {
    for (int32_t i = 0; i < items_.GetCount(); ++i)
        delete static_cast<Item*>(items_.At(i));
}

void XiCvActionFieldFilterImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiHandle<XiResActionImp>(new XiCvActionFieldFilterImp(*this));
}

void XiCvActionFieldFilterImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindExpression(text_, context);
    // A view found once is kept, so a later Bind, or a clone that copied the view, does not
    // resolve it again.
    if (view_.IsEmpty()) {
        viewReference_.Resolve(context.Get(), false);
        view_ = viewReference_.GetView();
    }
    for (int32_t i = 0; i < items_.GetCount(); ++i) {
        auto* item = static_cast<Item*>(items_.At(i));
        XiCvBindExpression(item->text, context);
        if (view_.IsEmpty())
            continue;
        const XiDbRowGroup group = view_->GetRowGroup();
        // A missing row group leaves this false, so the item is reported as naming no row. The
        // report does not drop the item from the list. Without a view the names are not checked at
        // all.
        bool found = false;
        for (int32_t j = 0; group.IsSet() && j < group->GetAccessRowCount(); ++j)
            found = found || group->AccessRowAt(j)->GetName().CompareString(item->rowName, true) == 0;
        if (!found) {
            XiString message;
            LookupString(message, kXiMsgNoSuchRow, item->rowName.c_str());
            item->text.ReportError(message);
        }
    }
}

XiExpr XiCvActionFieldFilterImp::ReadFilterText(const XiString& text, XiDbViewImp& view) {
    if (text.IsEmpty())
        return XiExpr();
    XiCvApplication* application = XiCvApplication::Get();
    XiExpr filter;
    {
        // The guard must end with this block, before FlushCollectedErrors below shows what was
        // collected while it was in force.
        XiCvErrorCollectGuard collecting;
        const XiDbRowGroup group = view.GetRowGroup();
        if (group.IsEmpty())
            return XiExpr();
        const XiResScope scope(group->GetContext().Get());
        // A receiver of its own: what an earlier reading left in the
        // project's receiver must not refuse this text.
        auto errors = XiMake<XiErrorImp>();
        XiExpr parsed;
        XiResTextSource(XiError(errors), text, scope).ParseValue(parsed);
        // Parsing and binding share one receiver. The filter is taken only if Bind succeeds and no
        // code was recorded, so a text that parses can still be refused here.
        if (parsed.IsSet()) {
            ActionExpression argument;
            argument.Set(parsed);
            argument.ErrorReceiver = XiError(errors);
            if (argument.Bind(scope, XiMake<XiResExprParserImp>(scope, false)) && errors->GetCode() == 0)
                filter = argument.Bound;
        }
        if (errors->GetCode() != 0) {
            // Drops whatever was bound and passes the error on to one place: the project's
            // receiver or, failing that, the application.
            filter.Reset();
            XiHandle<XiResProjectImp> project;
            if (application)
                application->FindProjectOf(project, XiString());
            if (project.IsSet() && project->GetErrors().IsSet())
                project->GetErrors()->Report(errors->GetCode(), errors->GetMessage());
            else if (application)
                application->ReportError(errors->GetCode(), errors->GetMessage());
        }
    }
    if (application)
        (void)application->FlushCollectedErrors();
    return filter;
}

ExecuteStatus XiCvActionFieldFilterImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                const XiValue& result) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface)
        return kXiExecuteGoOn;
    const auto answer = [&](bool ok) {
        if (result.IsSet())
            XiValue(result).AssignValue(XiValue(ok));
        return kXiExecuteGoOn;
    };
    if (!interface->CanLeaveFocus())
        return answer(false);
    if (view_.IsEmpty())
        return answer(false);
    const XiString text = TextOf(text_, context);
    const XiDbView view = view_; // the filter's refresh may end the window
    const XiExpr filter = ReadFilterText(text, *view);
    // ReadFilterText returns an empty expression both for an empty text and for a refused one, so
    // the text decides. An empty text goes on and SetFilter below takes the filter away; a text
    // that does not parse ends here with false, before the row values are cleared.
    if (!text.IsEmpty() && filter.IsEmpty())
        return answer(false);
    // The access rows start over: an item whose text gives no filter leaves
    // its row without one.
    (void)view->ClearRowValues();
    for (int32_t i = 0; i < items_.GetCount(); ++i) {
        auto* item = static_cast<Item*>(items_.At(i));
        // A refused row text is reported by ReadFilterText but does not change the answer, which
        // stays true.
        const XiExpr rowFilter = ReadFilterText(TextOf(item->text, context), *view);
        if (rowFilter.IsSet())
            view->SetRowValue(item->rowName, rowFilter);
    }
    // Comes last because the refresh it sets off can end the window; afterwards only the caller's
    // result is used, no member of the action.
    view->SetFilter(filter);
    return answer(true);
}

// --- Registration ------------------------------------------------------------------

namespace {

XiResActionImp* MakeFieldFilterAction(XiResourceImp& node, const XiHandle<XiResVariableContextImp>&) {
    return new XiCvActionFieldFilterImp(node);
}

} // namespace

void RegisterRuntimeFieldFilters() {
    RegisterResMakeInfo(kXiTypeFieldFilter, &XiCvMakeControl<XiCvFieldFilterImp>);
    RegisterFormChildMaker(kXiTypeFieldFilter, &XiCvMakeControl<XiCvFieldFilterImp>);
    (void)RegisterAction(kXiTypeFieldFilterAction, &MakeFieldFilterAction);
}
