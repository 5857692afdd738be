#include "actions/db/row_references.h"

#include "core/defs/resource_reader.h"
#include "runtime/app/context.h"
#include "runtime/windows/actions/window_actions.h"
#include "runtime/windows/interface.h"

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
    if (opener.IsSet() && opener->IsKindOf(XiCvActionWindowImp::StaticTypeId()))
        static_cast<XiCvActionWindowImp*>(opener.Get())->FindView(out, name);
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
