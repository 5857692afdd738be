#include "runtime/windows/references.h"

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "db/core/db_messages.h"
#include "runtime/windows/hook.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/opener.h"
#include "script/model/action_errors.h"
#include "xi/classes/control_iter.h"
#include "xi/classes/list_hook.h"

namespace {

// The opening statement of the interface's window when a statement that
// opens windows opened it.
XiCvWindowOpenerImp* OpenerOf(XiCvInterfaceImp* interface) {
    if (!interface)
        return nullptr;
    XiResAction opener;
    interface->GetOpeningAction(opener);
    if (opener.IsEmpty() || !opener->IsKindOf(XiCvWindowOpenerImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvWindowOpenerImp*>(opener.Get()); // the interface keeps it alive
}

XiCvInterfaceImp* AsInterface(XiControlImp* container) {
    if (!container || !container->IsKindOf(XiCvInterfaceImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvInterfaceImp*>(container);
}

// The view of the name that the interface knows: its context's scopes
// first, then what its controls answer.
void FindViewOfInterface(XiDbView& out, XiCvInterfaceImp& interface, const XiString& name) {
    XiHandleBase named;
    interface.FindObject(named, name);
    out = named.HoldsKind<XiDbViewImp>() ? XiDbView::Cast(named) : XiDbView();
}

} // namespace

XiString XiCvPlacedMessage(const XiResErrorReference& at, XiStringId id) {
    XiString text;
    LookupString(text, id);
    XiString placed = text;
    if (at.IsSet())
        at->FormatMessage(placed, text);
    return placed;
}

void XiCvReportAt(const XiError& reference, const XiString& message) {
    if (reference.IsSet())
        (void)reference->Report(kXiErrContent, message);
}

// --- ControlReference ----------------------------------------------------------

void ControlReference::ReadProperty(XiResourceImp& reader) {
    expression_.Read(reader);
    reader.MakeErrorReference(errorReference_);
}

void ControlReference::Bind(const XiResVariableContext& context) {
    if (expression_.Defined.IsEmpty())
        return;
    if (!expression_.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
        expression_.Set(XiExpr());
}

void ControlReference::FindControl(XiHandle<XiControlImp>& out, XiControlImp* container,
                                   const XiResVariableContext& context) {
    out.Reset();
    int32_t id = 0;
    if (!expression_.IsEmpty()) {
        XiValue value;
        expression_.Evaluate(value, XiExprContext(context), false);
        if (value.IsSet())
            id = value.AsInt();
        if (container)
            container->FindById(out, id);
    }
    if (out.IsEmpty()) {
        XiString text;
        LookupString(text, kXiMsgNoControlWithId, id);
        ReportActionNote(kXiErrContent, text);
    }
}

// --- ObjectReference -------------------------------------------------------------

ObjectReference::ObjectReference(const XiError& errorReference) : errorReference_(errorReference) {
    if (errorReference_.IsEmpty())
        errorReference_ = XiMake<XiErrorImp>();
}

ObjectReference::ObjectReference(XiResourceImp& reader) {
    reader.MakeErrorReference(errorReference_);
    if (errorReference_.IsEmpty())
        errorReference_ = XiMake<XiErrorImp>();
}

ObjectReference::ObjectReference(const ObjectReference& other)
    : index_(other.index_), errorReference_(other.errorReference_), implicit_(other.implicit_) {}

void ObjectReference::ReadIndex(XiResourceImp& reader) {
    reader.MakeErrorReference(errorReference_);
    index_ = reader.GetInteger();
}

void ObjectReference::ReadProperties(XiResourceImp& reader) {
    const XiResNode& current = reader.GetCurrent();
    if (current.IsEmpty() || current->GetKind() != kXiKindComposite)
        return;
    while (reader.Next())
        if (!ReadProperty(reader))
            reader.ReportUnknownProperty();
}

bool ObjectReference::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwObjectImplicit:
        implicit_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwObjectIndex:
        index_ = reader.GetInteger();
        reader.MakeErrorReference(errorReference_);
        return true;
    default:
        return false;
    }
}

void ObjectReference::Resolve(XiControlImp* container, XiTypeId wanted, XiStringId wrongKindMessage) {
    object_ = nullptr;
    XiString text;
    if (index_ >= 0) {
        XiHandle<XiControlImp> found;
        if (container)
            container->FindById(found, index_);
        if (found.IsEmpty()) {
            LookupString(text, kXiMsgNoSuchControl, index_);
            ReportError(text);
        } else if (!found->IsKindOf(wanted)) {
            LookupString(text, wrongKindMessage, index_);
            ReportError(text);
        } else {
            object_ = found.Get();
        }
        return;
    }
    XiHandle<XiControlImp> designated;
    if (XiCvWindowOpenerImp* opener = OpenerOf(AsInterface(container)))
        opener->GetTarget(designated);
    if (designated.IsSet()) {
        if (!implicit_) {
            LookupString(text, kXiMsgObjectTakenImplicitly);
            ReportError(text);
        }
        if (!designated->IsKindOf(wanted)) {
            LookupString(text, wrongKindMessage, index_);
            ReportError(text);
            return;
        }
        object_ = designated.Get();
        return;
    }
    if (!implicit_ && container) {
        XiControlIterImp children{XiHandle<XiControlImp>(container)};
        for (; children.HasCurrent(); children.Next()) {
            if (children.Current()->IsKindOf(wanted)) {
                object_ = children.Current();
                return;
            }
        }
    }
    LookupString(text, kXiMsgNoObjectOfKind);
    ReportError(text);
}

void ObjectReference::ResolveList(XiControlImp* container) {
    Resolve(container, XiListBaseImp::StaticTypeId(), kXiMsgNotAList);
}

// --- ViewListReference -------------------------------------------------------------

ViewListReference::ViewListReference() : views_(XiMake<XiDbViewListImp>()) {}

ViewListReference::ViewListReference(const ViewListReference& other)
    : views_(XiMake<XiDbViewListImp>()), inherit_(other.inherit_), listViews_(other.listViews_) {
    assert(other.errorReferences_.GetCount() == other.names_.GetCount());
    for (int32_t i = 0; i < other.names_.GetCount(); ++i) {
        names_.Append(other.names_.At(i));
        errorReferences_.Append(other.errorReferences_.At(i));
    }
}

void ViewListReference::AddFromNode(XiResourceImp& reader) {
    names_.Append(reader.GetName());
    XiError reference;
    reader.MakeErrorReference(reference);
    errorReferences_.Append(reference);
}

void ViewListReference::Resolve(const XiResVariableContext& context) {
    views_ = XiMake<XiDbViewListImp>();
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (inherit_) {
        if (XiCvWindowOpenerImp* opener = OpenerOf(interface)) {
            const ViewListReference& inherited = opener->GetViews();
            for (int32_t i = 0; i < inherited.GetViewCount(); ++i)
                views_->Add(inherited.views_->GetAt(i));
        }
    }
    assert(errorReferences_.GetCount() == names_.GetCount());
    for (int32_t i = 0; i < names_.GetCount(); ++i) {
        const XiString& name = names_.At(i);
        XiDbView view;
        if (interface) {
            FindViewOfInterface(view, *interface, name);
        } else {
            for (XiCvContextImp* at = FindContextOf(context.Get()); at && view.IsEmpty();
                 at = FindContextOf(at->GetParentContext()))
                at->FindView(view, name);
        }
        if (view.IsSet()) {
            views_->Add(view);
            continue;
        }
        XiString text;
        LookupString(text, kXiMsgUnknownName, name);
        XiCvReportAt(XiError(errorReferences_.AtAs<XiErrorImp>(i)), text);
    }
}

void ViewListReference::GetView(XiDbView& out, int32_t index) const {
    if (index >= 0 && index < views_->GetCount())
        out = views_->GetAt(index);
    else
        out.Reset();
}

void ViewListReference::FindView(XiDbView& out, const XiString& name) const {
    out = views_->FindByName(name);
}
