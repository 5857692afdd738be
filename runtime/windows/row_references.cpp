#include "runtime/windows/row_references.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/opener.h"
#include "runtime/windows/references.h"

namespace {

constexpr int32_t kCodeDefinition = 101;

} // namespace

void XiCvReportDefinitionError(const XiError& errors, const XiString& message) {
    if (errors.IsSet())
        (void)errors->Report(kCodeDefinition, message);
}

void XiCvReportUnknownRow(const XiError& errors, const XiString& name) {
    XiString text;
    LookupString(text, kXiMsgUnknownName, name);
    XiCvReportDefinitionError(errors, text);
}

// --- RowGroupReference ------------------------------------------------------------

void RowGroupReference::ReadProperty(XiResourceImp& reader) {
    name_ = reader.GetName();
    reader.MakeErrorReference(errors_);
}

void RowGroupReference::Resolve(const XiExprContextImp* owner, bool required) {
    if (name_.IsEmpty())
        return;
    XiCvContextImp* context = FindContextOf(owner);
    if (rowGroup_.IsEmpty()) {
        while (context) {
            context->FindRowGroup(rowGroup_, name_);
            if (rowGroup_.IsSet())
                break;
            context = FindContextAbove(context);
        }
        if (rowGroup_.IsEmpty() && required)
            XiCvReportUnknownRow(errors_, name_);
    }
    view_.Reset();
    if (context)
        context->FindView(view_, name_);
    context_ = context;
}

void RowGroupReference::Rebind(const XiExprContextImp* owner) {
    rowGroup_.Reset();
    Resolve(owner, true);
}

void RowGroupReference::GetFirstAccessRow(XiDbAccessRow& out) const {
    out.Reset();
    if (rowGroup_.IsSet() && rowGroup_->GetAccessRowCount() > 0)
        out = XiDbAccessRow(rowGroup_->AccessRowAt(0));
}

void RowGroupReference::GetFirstRow(XiDbRow& out) const {
    out.Reset();
    if (rowGroup_.IsSet() && rowGroup_->GetAccessRowCount() > 0)
        out = rowGroup_->GetFirstRow();
}

void RowGroupReference::SetRow(const XiDbRowImp& row) {
    if (rowGroup_.IsEmpty())
        return;
    rowGroup_->AssignRow(row);
    AfterAssign();
}

void RowGroupReference::SetRecord(const XiDbAccessRowImp& record) {
    if (rowGroup_.IsEmpty())
        return;
    rowGroup_->AssignAccessRow(record);
    AfterAssign();
}

void RowGroupReference::AfterAssign() {
    assert(rowGroup_.IsSet());
    rowGroup_->Refresh();
    rowGroup_->WriteBack();
    if (context_ && rowGroup_->GetAccessRowCount() > 0)
        context_->RefreshListsOfTable(rowGroup_->AccessRowAt(0)->GetName());
}

void RowGroupReference::ReportError(const XiString& message) const {
    XiCvReportDefinitionError(errors_, message);
}

// --- AccessRowReference -----------------------------------------------------------

void AccessRowReference::ReadProperty(XiResourceImp& reader) {
    name_ = reader.GetName();
    reader.MakeErrorReference(errors_);
}

void AccessRowReference::Resolve(const XiExprContextImp* owner) {
    if (name_.IsEmpty() || accessRow_.IsSet())
        return;
    for (XiCvContextImp* context = FindContextOf(owner); context; context = FindContextAbove(context)) {
        context->FindAccessRow(accessRow_, name_);
        if (accessRow_.IsSet())
            return;
    }
    XiCvReportUnknownRow(errors_, name_);
}

void AccessRowReference::GetRow(XiDbRow& out) const {
    out.Reset();
    if (accessRow_.IsSet())
        out = accessRow_->GetRow();
}

void AccessRowReference::ReportError(const XiString& message) const {
    XiCvReportDefinitionError(errors_, message);
}

// --- ViewReference -----------------------------------------------------------------------

void ViewReference::ReadProperty(XiResourceImp& reader) {
    name_ = reader.GetName();
    reader.MakeErrorReference(errors_);
}

void ViewReference::FindViewOf(XiDbView& out, const XiExprContextImp* owner, const XiString& name) {
    out.Reset();
    for (XiCvContextImp* context = FindContextOf(owner); context && out.IsEmpty();
         context = FindContextAbove(context))
        context->FindView(out, name);
    if (out.IsSet())
        return;
    XiCvInterfaceImp* interface = FindInterfaceOf(owner);
    if (!interface)
        return;
    XiResAction opener;
    interface->GetOpeningAction(opener);
    if (opener.IsSet() && opener->IsKindOf(XiCvWindowOpenerImp::StaticTypeId()))
        static_cast<XiCvWindowOpenerImp*>(opener.Get())->GetViews().FindView(out, name);
}

void ViewReference::Resolve(const XiExprContextImp* owner, bool required) {
    if (view_.IsSet())
        return;
    FindViewOf(view_, owner, name_);
    if (view_.IsEmpty() && required)
        XiCvReportUnknownRow(errors_, name_);
}

void ViewReference::ReportError(const XiString& message) const {
    XiCvReportDefinitionError(errors_, message);
}
