/*
 * Ties a search window's input field to a column name instead of a value. The constructor keeps
 * the name and its place in the definition, and BindNames tries the name first in the window's
 * context and then in each view passed by the opening action. A name that resolves nowhere only
 * produces a note. The code also picks the null colour for an empty field and writes the field's
 * state for a snapshot.
 */
#include "runtime/controls/query_field.h"

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "runtime/app/application.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/opener.h"
#include "script/model/action_errors.h"
#include "script/model/expr_parser.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/form.h"

XiCvQueryFieldImp::XiCvQueryFieldImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) {
        // Only the column name and its source place are taken here; the other properties go to the
        // inherited reader, which needs the interface as well.
        if (n.GetKeywordId() != kXiKwQueryColumn)
            return ReadProperty(n, interface);
        columnName_ = n.GetName();
        n.GetSourceReference(nameReference_);
        return true;
    });
}

void XiCvQueryFieldImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvQueryFieldHookImp>(this);
    else
        XiControlImp::CreateHook(out, hookType);
}

namespace {

// Whether the name binds as an expression of the scope; the error text of
// the failure into errors.
bool NameBinds(const XiString& name, const XiResScope& scope, const XiError& errors) {
    // A throwaway expression is bound, so the test leaves the field's own binding alone and only
    // the answer and the error text remain.
    ActionExpression check;
    check.Set(XiExpr(new XiExprIdentifierImp(name)));
    check.ErrorReceiver = errors;
    return check.Bind(scope, XiMake<XiResExprParserImp>(scope, true));
}

} // namespace

void XiCvQueryFieldImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiCvFieldImp::BindNames(context);
    if (columnName_.IsEmpty() || context.IsEmpty())
        return;
    auto errors = XiMake<XiErrorImp>();
    if (NameBinds(columnName_, XiResScope(context.Get()), XiError(errors)))
        return;
    // A search window may name a column of the views its opener passed.
    if (XiCvInterfaceImp* itf = XiCvInterfaceOf(*this)) {
        XiResAction opener;
        itf->GetOpeningAction(opener);
        // The kind test must come before the cast, since a window may have been opened by another
        // kind of action or by none.
        if (opener.IsSet() && opener->IsKindOf(XiCvWindowOpenerImp::StaticTypeId())) {
            const ViewListReference& views = static_cast<XiCvWindowOpenerImp*>(opener.Get())->GetViews();
            for (int32_t i = 0; i < views.GetViewCount(); ++i) {
                XiDbView view;
                views.GetView(view, i);
                if (view.IsEmpty() || view->GetRowGroup().IsEmpty())
                    continue;
                // Each view gets its own error object, which is discarded. The message reported
                // below thus stays the one from the window's scope, not that of the last view
                // tried.
                if (NameBinds(columnName_, XiResScope(view->GetRowGroup()->GetContext().Get()),
                              XiError(XiMake<XiErrorImp>())))
                    return;
            }
        }
    }
    // The plain message is the fallback when no source place is known.
    XiString message = errors->GetMessage();
    if (nameReference_.IsSet())
        nameReference_->FormatMessage(message, errors->GetMessage());
    // A note, not an opening error: the window stays open and the field
    // takes input.
    ReportActionNote(101, message);
}

void XiCvQueryFieldImp::ApplyColors(const XiHandle<XiCvContextImp>& context) {
    XiCvFieldImp::ApplyColors(context);
    XiString text;
    GetText(text);
    // All three conditions must hold: a null colour was given, the text is empty and empty counts
    // as null. With a typed "A" the null value stays unset and BackgroundFor gets false.
    const bool showNull = nullColorGiven_ && text.IsEmpty() && emptyIsNull_;
    XiValue null;
    if (showNull)
        null = XiValue(XiString());
    if (showNull)
        null->SetNull(true);
    // This comes after the base has applied its colours, so that the background chosen here is the
    // one that remains.
    XiControlImp::SetColor(1, BackgroundFor(null, showNull));
}

void XiCvQueryFieldImp::WriteState(XiResNodeBuilder& builder) {
    // If the builder takes the field neither as a node nor as a composite property, nothing is
    // written and EndComposite is not reached, which keeps begin and end paired.
    if (!builder.BeginNode(kXiTypeQueryField) && !builder.AddProperty(kXiTypeQueryField, kXiKindComposite))
        return;
    if (builder.AddProperty(kXiKwStateControlId, kXiKindLong))
        (void)builder.SetValue(XiValue(GetId()));
    XiString text;
    GetText(text);
    if (builder.AddProperty(kXiKwStateValue, kXiKindString))
        (void)builder.SetValue(XiValue(text));
    if (GetLabel().IsSet()) {
        XiString prompt;
        GetLabel()->GetText(prompt);
        if (builder.AddProperty(kXiKwStatePrompt, kXiKindString))
            (void)builder.SetValue(XiValue(prompt));
    }
    builder.EndComposite(kXiTypeQueryField);
}

void RegisterRuntimeQueryFields() {
    RegisterResMakeInfo(kXiTypeQueryField, &XiCvMakeControl<XiCvQueryFieldImp>);
    RegisterFormChildMaker(kXiTypeQueryField, &XiCvMakeControl<XiCvQueryFieldImp>);
}
