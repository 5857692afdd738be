#include "runtime/app/copies.h"

#include <algorithm>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/access_row.h"
#include "db/core/db_messages.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/app/service_hooks.h"
#include "script/model/action_group.h"

namespace {

constexpr int32_t kXiCopyErrorCode = 101;

void RunGroup(const XiResAction& group, const XiCvContext& context) {
    if (group.IsSet())
        (void)group->Execute(XiResVariableContext(context), XiValue());
}

// A clone of the group bound to the context; empty for an empty group.
void BoundClone(XiResAction& out, const XiResAction& group, XiCvContextImp* context) {
    out.Reset();
    if (group.IsEmpty())
        return;
    group->Clone(out);
    if (out.IsSet())
        out->Bind(XiResVariableContext(context));
}

void RemoveTouching(std::vector<XiCvCopyImp*>& list, const XiCvCopyImp* copy) {
    list.erase(std::remove(list.begin(), list.end(), copy), list.end());
}

} // namespace

// --- Copies ------------------------------------------------------------------------

XiCvCopyImp::~XiCvCopyImp() {
    for (XiCvContextImp* context : contexts_)
        if (XiCvCopyLists* lists = const_cast<XiCvCopyLists*>(context->PeekCopyLists()))
            RemoveTouching(lists->touching, this);
}

void XiCvCopyImp::Touch(XiCvContextImp* context) {
    assert(!detached_ || contexts_.empty()); // a detached copy touches nothing
    if (!context || detached_ || std::find(contexts_.begin(), contexts_.end(), context) != contexts_.end())
        return;
    contexts_.push_back(context);
    context->GetCopyLists().touching.push_back(this);
}

void XiCvCopyImp::ContextGone(XiCvContextImp* gone) {
    const XiCvCopy keep(this); // the lists below may hold the last references
    const std::vector<XiCvContextImp*> contexts = std::move(contexts_);
    contexts_.clear();
    detached_ = 1;
    ForgetContexts();
    assert(contexts_.empty());
    for (XiCvContextImp* context : contexts) {
        if (context == gone)
            continue;
        XiCvCopyLists& lists = context->GetCopyLists();
        RemoveTouching(lists.touching, this);
        while (lists.outgoing.Remove(this) || lists.incoming.Remove(this) || lists.accept.Remove(this)) {
        }
    }
}

XiCvCopyRowImp::XiCvCopyRowImp(Parts parts) : parts_(std::move(parts)) {}

void XiCvCopyRowImp::GetSourceRow(XiDbAccessRow& out) const {
    out = XiDbAccessRow(parts_.sourceRows->AccessRowAt(0));
}

bool XiCvCopyRowImp::IsTargetValue(const XiValue& value) const {
    const XiDbRow& row = parts_.targetRows->GetFirstRow();
    if (row.IsEmpty() || value.IsEmpty())
        return false;
    for (int32_t i = 0; i < row->GetColumnCount(); ++i)
        if (row->ColumnAt(i)->GetValue().Get() == value.Get())
            return true;
    return false;
}

void XiCvCopyRowImp::Execute(XiCvInterfaceList& collected, const XiCvContext& context) {
    if (!parts_.targetContext)
        return; // a context it copied between is gone
    XiCvInterfaceImp* interface = parts_.targetContext->GetOwningInterface();
    const XiCvServiceHooks& hooks = GetServiceHooks();
    if (parts_.fullTransfer && interface && hooks.runAfterCopyActionsIfModified)
        hooks.runAfterCopyActionsIfModified(interface);
    RunGroup(parts_.beforeActions, context);
    parts_.targetRows->AssignAccessRow(*parts_.sourceRows->AccessRowAt(0));
    if (parts_.fullTransfer) {
        parts_.targetRows->WriteBack();
        if (!parts_.noViewTransfer)
            parts_.targetContext->PassViewToScope(parts_.targetRows->AccessRowAt(0)->GetName(),
                                                  parts_.sourceView);
    }
    if (parts_.crossContext && interface && hooks.hasNotifyActions && hooks.hasNotifyActions(interface))
        collected.push_back(interface);
    RunGroup(parts_.afterActions, context);
}

XiCvCopyFieldsImp::XiCvCopyFieldsImp(const XiExpr& source, const XiExpr& target,
                                     XiCvContextImp* sourceContext, XiCvContextImp* targetContext)
    : source_(source), target_(target), sourceContext_(sourceContext), targetContext_(targetContext) {}

bool XiCvCopyFieldsImp::IsTargetValue(const XiValue& value) const {
    if (!targetContext_ || value.IsEmpty())
        return false;
    XiValue target;
    target_->Evaluate(target, XiExprContext(targetContext_));
    return target.Get() == value.Get();
}

void XiCvCopyFieldsImp::Execute(XiCvInterfaceList& collected, const XiCvContext& context) {
    (void)collected;
    (void)context;
    if (!sourceContext_ || !targetContext_)
        return;
    XiCvErrorCollectGuard collect;
    XiValue target, source;
    target_->Evaluate(target, XiExprContext(targetContext_));
    source_->Evaluate(source, XiExprContext(sourceContext_));
    // A value that does not convert into the target's type changes nothing.
    if (target.IsSet() && source.IsSet())
        (void)target->AssignFrom(source);
    target_->Release();
    source_->Release();
    if (XiCvApplication* application = XiCvApplication::Get())
        (void)application->FlushCollectedErrors();
}

bool XiCvCopyList::Remove(const XiCvCopyImp* copy) {
    for (int32_t i = 0; i < copies_.GetCount(); ++i)
        if (copies_.At(i).Get() == copy) {
            copies_.RemoveAt(i);
            return true;
        }
    return false;
}

bool XiCvCopyList::AnyIsTargetValue(const XiValue& value) const {
    for (int32_t i = 0; i < copies_.GetCount(); ++i)
        if (At(i)->IsTargetValue(value))
            return true;
    return false;
}

void XiCvCopyList::RunMatching(const XiString& rowName, XiCvInterfaceList& collected,
                               const XiCvContext& context) {
    // A copy may leave the list while the others run: walk a snapshot.
    XiHandleArray copies{10};
    for (int32_t i = 0; i < copies_.GetCount(); ++i)
        copies.Append(copies_.At(i));
    for (int32_t i = 0; i < copies.GetCount(); ++i) {
        XiCvCopyImp* copy = copies.AtAs<XiCvCopyImp>(i);
        XiDbAccessRow row;
        copy->GetSourceRow(row);
        if (!rowName.IsEmpty() && row.IsSet() && !row->GetName().Equals(rowName))
            continue;
        copy->Execute(collected, context);
        if (XiCvApplication* application = XiCvApplication::Get())
            application->RequestPendingPass();
    }
}

// --- The contexts' side ---------------------------------------------------------------------

XiCvCopyLists& XiCvContextImp::GetCopyLists() {
    if (!copies_)
        copies_ = std::make_unique<XiCvCopyLists>();
    return *copies_;
}

void XiCvContextImp::AddOutgoingCopy(const XiCvCopy& copy) {
    GetCopyLists().outgoing.Add(copy);
    copy->Touch(this);
}

void XiCvContextImp::AddIncomingCopy(const XiCvCopy& copy, XiCvContextImp* source) {
    GetCopyLists().incoming.Add(copy);
    copy->Touch(this);
    copy->Touch(source);
}

void XiCvContextImp::AddAcceptCopy(const XiCvCopy& copy) {
    GetCopyLists().accept.Add(copy);
    copy->Touch(this);
}

void XiCvContextImp::RemoveOutgoingCopy(const XiCvCopyImp* copy) {
    if (copies_)
        (void)copies_->outgoing.Remove(copy);
}

void XiCvContextImp::RunCopiesOfRow(const XiString& rowName) {
    if (!copies_)
        return;
    XiCvInterfaceList collected;
    copies_->outgoing.RunMatching(rowName, collected, XiCvContext(this));
    if (!GetServiceHooks().runNotifyActions)
        return;
    for (XiCvInterfaceImp* interface : collected)
        GetServiceHooks().runNotifyActions(interface);
}

void XiCvContextImp::RunAcceptCopies() {
    if (!copies_)
        return;
    XiCvInterfaceList collected;
    copies_->accept.RunMatching(XiString(), collected, XiCvContext(this));
}

bool XiCvContextImp::IsAcceptTarget(const XiValue& value) const {
    return copies_ && copies_->accept.AnyIsTargetValue(value);
}

void XiCvContextImp::WithdrawCopies() {
    if (!copies_)
        return;
    const std::vector<XiCvCopyImp*> touching = copies_->touching;
    for (XiCvCopyImp* copy : touching)
        copy->ContextGone(this);
    copies_.reset();
}

// --- Row definitions -------------------------------------------------------------------

XiCvDefineCopyRow::XiCvDefineCopyRow(XiResourceImp& reader, const XiResVariableContext& groupContext) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwCopyBeforeActions:
            MakeGroupAction(beforeActions_, reader, groupContext);
            break;
        case kXiKwCopyAfterActions:
            MakeGroupAction(afterActions_, reader, groupContext);
            break;
        case kXiKwCopyNoLink:
            noLink_ = reader.GetBoolean();
            break;
        case kXiKwCopyNoViewTransfer:
            noViewTransfer_ = reader.GetBoolean();
            break;
        case kXiKwCopySource:
        case kXiKwCopyTarget:
            ReadName(reader, reader.GetKeywordId() == kXiKwCopySource);
            break;
        default:
            break; // other properties are passed over without a report
        }
    }
    CheckNames(reader);
}

XiCvDefineCopyRow::XiCvDefineCopyRow(const XiCvDefineCopyRow& other)
    : XiCvDefineCopy(other), noLink_(other.noLink_), sourceName_(other.sourceName_),
      targetName_(other.targetName_), errorReceiver_(other.errorReceiver_),
      sourceReference_(other.sourceReference_), targetReference_(other.targetReference_),
      noViewTransfer_(other.noViewTransfer_) {
    if (other.beforeActions_.IsSet())
        other.beforeActions_->Clone(beforeActions_);
    if (other.afterActions_.IsSet())
        other.afterActions_->Clone(afterActions_);
}

void XiCvDefineCopyRow::ReadName(XiResourceImp& reader, bool source) {
    (source ? sourceName_ : targetName_) = reader.GetName();
    errorReceiver_ = reader.GetErrors();
    reader.GetSourceReference(source ? sourceReference_ : targetReference_);
}

void XiCvDefineCopyRow::CheckNames(XiResourceImp& reader) {
    XiString text;
    if (sourceName_.IsEmpty()) {
        LookupString(text, kXiMsgCopyNoSource);
        reader.ReportError(text);
    }
    if (targetName_.IsEmpty()) {
        LookupString(text, kXiMsgCopyNoTarget);
        reader.ReportError(text);
    }
}

void XiCvDefineCopyRow::Report(const XiError& errors, const XiResErrorReference& where, int32_t id,
                               const XiString& first, const XiString& second) const {
    if (errors.IsEmpty())
        return;
    XiString text;
    LookupString(text, id, first, second);
    if (where.IsSet()) {
        XiString placed;
        where->FormatMessage(placed, text);
        text = placed;
    }
    errors->Report(kXiCopyErrorCode, text);
}

void XiCvDefineCopyRow::MakeCopy(XiCvCopy& out, XiCvContextImp* source, XiCvContextImp* target, Tables tables,
                                 View view, const XiError& errors) {
    out.Reset();
    if (sourceName_.IsEmpty() || targetName_.IsEmpty() || !source || !target)
        return;
    XiDbAccessRow sourceRow, targetRow;
    source->FindAccessRow(sourceRow, sourceName_);
    if (sourceRow.IsEmpty())
        return Report(errors, sourceReference_, kXiMsgUnknownName, sourceName_);
    target->FindAccessRow(targetRow, targetName_);
    if (targetRow.IsEmpty())
        return Report(errors, targetReference_, kXiMsgUnknownName, targetName_);
    XiDbRowGroup sourceGroup, targetGroup;
    source->FindRowGroup(sourceGroup, sourceName_);
    if (sourceGroup.IsEmpty())
        sourceGroup = XiMake<XiDbRowGroupImp>(sourceRow);
    target->FindRowGroup(targetGroup, targetName_);
    if (targetGroup.IsEmpty())
        return Report(errors, targetReference_, kXiMsgUnknownName, targetName_);
    const bool fullTransfer = view == View::kWithView;
    XiDbView sourceView;
    if (fullTransfer)
        source->FindView(sourceView, sourceName_);
    XiDbTableImp* sourceTable = sourceRow->GetTable();
    XiDbTableImp* targetTable = targetRow->GetTable();
    if (tables == Tables::kSame && sourceTable && targetTable && sourceTable != targetTable)
        return Report(errors, targetReference_, kXiMsgCopyOtherTables, sourceTable->GetName(),
                      targetTable->GetName());
    if (sourceView.IsSet()) {
        bool differs = false;
        if (!targetGroup->MatchTables(sourceGroup, differs))
            return Report(errors, targetReference_, kXiMsgCopyOtherViewTable,
                          sourceGroup->AccessRowAt(0)->GetName(), targetGroup->AccessRowAt(0)->GetName());
        if (differs)
            noViewTransfer_ = true;
    }
    XiCvCopyRowImp::Parts parts;
    parts.sourceRows = sourceGroup;
    parts.targetRows = targetGroup;
    parts.targetContext = target;
    parts.sourceView = sourceView;
    BoundClone(parts.beforeActions, beforeActions_, source);
    BoundClone(parts.afterActions, afterActions_, source);
    parts.fullTransfer = fullTransfer;
    parts.crossContext = source != target;
    parts.noViewTransfer = noViewTransfer_;
    out = XiCvCopy(new XiCvCopyRowImp(std::move(parts)));
    out->Touch(source);
    out->Touch(target);
}

void XiCvDefineCopyRow::Execute(const XiCvContext& sourceContext, const XiCvContext& targetContext,
                                bool& isAccept) {
    isAccept = false;
    XiCvContextImp* context = FindContextOf(sourceContext.Get());
    XiDbAccessRow row;
    while (context) {
        context->FindAccessRow(row, sourceName_);
        if (row.IsSet())
            break;
        context = FindContextAbove(context);
    }
    if (!context)
        return Report(errorReceiver_, sourceReference_, kXiMsgUnknownName, sourceName_);
    XiCvCopy copy;
    MakeCopy(copy, context, targetContext.Get(), Tables::kSame, View::kWithView, errorReceiver_);
    if (copy.IsEmpty())
        return;
    XiCvInterfaceList collected;
    copy->Execute(collected, sourceContext);
    if (noLink_)
        return;
    if (!context->GetOwningInterface())
        return Report(errorReceiver_, sourceReference_, kXiMsgCopyNoInterface, sourceName_);
    context->AddOutgoingCopy(copy);
    if (context != targetContext.Get())
        targetContext->AddIncomingCopy(copy, context);
}

XiCvDefineAcceptRow::XiCvDefineAcceptRow(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwCopyFullTransfer:
            fullTransfer_ = reader.GetBoolean();
            break;
        case kXiKwCopySource:
        case kXiKwCopyTarget:
            ReadName(reader, reader.GetKeywordId() == kXiKwCopySource);
            break;
        default:
            break;
        }
    }
    CheckNames(reader);
}

void XiCvDefineAcceptRow::Execute(const XiCvContext& sourceContext, const XiCvContext& targetContext,
                                  bool& isAccept) {
    isAccept = true;
    const XiError first = XiMake<XiErrorGroupImp>(0);
    const XiError later = XiMake<XiErrorGroupImp>(0);
    XiCvContextImp* context = FindContextOf(sourceContext.Get());
    bool firstAttempt = true;
    XiCvCopy copy;
    while (copy.IsEmpty() && context) {
        MakeCopy(copy, targetContext.Get(), context, Tables::kSame,
                 fullTransfer_ ? View::kWithView : View::kRowOnly, firstAttempt ? first : later);
        firstAttempt = false;
        if (copy.IsSet()) {
            targetContext->AddAcceptCopy(copy);
            break;
        }
        if (context->GetOwningInterface())
            break;
        context = FindContextAbove(context);
    }
    if (copy.IsEmpty() && first->GetCode() != 0 && errorReceiver_.IsSet())
        (void)first->ForwardTo(errorReceiver_);
}

// --- Field definitions -------------------------------------------------------------------

XiCvDefineCopyField::XiCvDefineCopyField(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwCopyNoLink:
            noLink_ = reader.GetBoolean();
            break;
        case kXiKwCopySource:
            source_.Read(reader);
            break;
        case kXiKwCopyTarget:
            target_.Read(reader);
            break;
        default:
            break;
        }
    }
    XiString text;
    if (source_.Defined.IsEmpty()) {
        LookupString(text, kXiMsgCopyNoSource);
        reader.ReportError(text);
    }
    if (target_.Defined.IsEmpty()) {
        LookupString(text, kXiMsgCopyNoTarget);
        reader.ReportError(text);
    }
}

XiCvDefineCopyField::XiCvDefineCopyField(const XiCvDefineCopyField& other)
    : XiCvDefineCopy(other), noLink_(other.noLink_), source_(other.source_), target_(other.target_) {}

void XiCvDefineCopyField::MakeCopy(XiCvCopy& out, XiCvContextImp* a, XiCvContextImp* b) {
    out.Reset();
    if (!a || !b || source_.Defined.IsEmpty() || target_.Defined.IsEmpty())
        return;
    ActionExpression source(source_), target(target_);
    if (!source.Bind(XiResScope(a), XiHandle<XiExprParserImp>()) ||
        !target.Bind(XiResScope(b), XiHandle<XiExprParserImp>()) || source.IsEmpty() || target.IsEmpty())
        return;
    out = XiCvCopy(new XiCvCopyFieldsImp(source.Bound, target.Bound, a, b));
    out->Touch(a);
    out->Touch(b);
}

void XiCvDefineCopyField::Execute(const XiCvContext& sourceContext, const XiCvContext& targetContext,
                                  bool& isAccept) {
    isAccept = false;
    XiCvCopy copy;
    MakeCopy(copy, sourceContext.Get(), targetContext.Get());
    if (copy.IsEmpty())
        return;
    XiCvInterfaceList collected;
    copy->Execute(collected, sourceContext);
    if (noLink_)
        return;
    XiCvContextImp* context = FindContextOf(sourceContext.Get());
    while (context && !context->GetOwningInterface())
        context = FindContextAbove(context);
    if (!context)
        return; // stays unregistered, without a message
    context->AddOutgoingCopy(copy);
    if (context != targetContext.Get())
        targetContext->AddIncomingCopy(copy, context);
}

void XiCvDefineAcceptField::Execute(const XiCvContext& sourceContext, const XiCvContext& targetContext,
                                    bool& isAccept) {
    isAccept = true;
    XiCvCopy copy;
    // The value goes from the window's context back to the calling side's.
    MakeCopy(copy, targetContext.Get(), sourceContext.Get());
    if (copy.IsSet())
        targetContext->AddAcceptCopy(copy);
}

XiCvDefineCopy* XiCvReadCopyDefinition(XiResourceImp& reader, const XiResVariableContext& groupContext) {
    switch (reader.GetKeywordId()) {
    case kXiKwCopyRow:
        return new XiCvDefineCopyRow(reader, groupContext);
    case kXiKwCopyField:
        return new XiCvDefineCopyField(reader);
    case kXiKwAcceptRow:
        return new XiCvDefineAcceptRow(reader);
    case kXiKwAcceptField:
        return new XiCvDefineAcceptField(reader);
    default:
        return nullptr;
    }
}
