#include "project/actions/definition_writing.h"

#include "core/date_time.h"
#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "project/actions/project_open.h"
#include "project/project.h"
#include "script/reader/text_source_value.h"
#include "script/actions/live_objects.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

namespace {

constexpr XiResKeywordId kXiKwRawTextLine = 1875;

// The write handle of the argument's number; empty when there is none or
// the argument is absent.
XiResUserHandle WriteHandleOf(ActionExpression& argument, const XiResVariableContext& context) {
    XiResUserHandle handle;
    if (argument.IsEvaluable())
        FindWriteHandle(handle, XiArgumentLong(argument, context));
    if (handle.IsSet() && !handle->GetBuilder())
        handle.Reset();
    return handle;
}

XiResProjectImp* ProjectOfHandle(const XiResUserHandle& handle) {
    const XiHandle<XiImp>& project = handle->GetProject();
    return project.HoldsKind<XiResProjectImp>() ? static_cast<XiResProjectImp*>(project.Get()) : nullptr;
}

// The run-time errors go to the note receiver; the collection is emptied so
// that one bad value does not fail every later one.
bool ForwardRunTimeErrors(const XiResVariableContext& context) {
    const XiError& errors = context->GetErrors();
    if (errors->GetCode() == 0)
        return false;
    XiError notes;
    GetActionNoteErrors(notes);
    if (notes.IsSet())
        errors->ForwardTo(notes);
    errors->Clear();
    return true;
}

// Parses the text as a definition value against the project's scope.
bool SetParsedExpression(XiResNodeBuilder& builder, const XiString& text, XiResProjectImp* project,
                         const XiResVariableContext& context) {
    const XiError& errors = context->GetErrors();
    if (text.IsEmpty() || errors->GetCode() != 0)
        return true;
    XiExpr parsed;
    XiResTextSource source(errors, text, project ? XiResScope(project->GetVariableContext()) : XiResScope());
    source.ParseValue(parsed);
    return errors->GetCode() != 0 || builder.SetExpression(parsed);
}

} // namespace

// ---------------------------------------------------------------------------
// Write property.

XiResActionWritePropertyImp::XiResActionWritePropertyImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    const XiArgumentSlot slots[] = {{kXiKwPsWriteHandle, &handle_},  {kXiKwPsTypeName, &propertyName_},
                                    {kXiKwPsKeywordId, &keywordId_}, {kXiKwPsKind, &kind_},
                                    {kXiKwPsValue, &value_},         {kXiKwPsTyped, &typed_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionWritePropertyImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(handle_, context);
    XiBindStatementArgument(propertyName_, context);
    XiBindStatementArgument(keywordId_, context);
    XiBindStatementArgument(kind_, context);
    XiBindStatementArgument(value_, context);
    XiBindStatementArgument(typed_, context);
}

ExecuteStatus XiResActionWritePropertyImp::Execute(const XiResVariableContext& context,
                                                   const XiValue& result) {
    XiValidateFocus(context);
    XiSetResult(result, XiValue(false));
    const XiResUserHandle handle = WriteHandleOf(handle_, context);
    if (handle.IsEmpty())
        return kXiExecuteGoOn;
    XiResNodeBuilder& builder = *handle->GetBuilder();
    const bool typed = !typed_.IsEvaluable() || XiArgumentValue(typed_, context).AsBoolean();
    bool ok = false;
    if (keywordId_.IsEvaluable() && !kind_.IsEvaluable()) {
        ok = builder.BeginNode(XiArgumentLong(keywordId_, context));
    } else if (keywordId_.IsEvaluable()) {
        int32_t kind = XiArgumentLong(kind_, context);
        if (kind < 0 || kind > 9)
            kind = 0;
        ok = builder.AddProperty(XiArgumentLong(keywordId_, context), static_cast<XiResPropertyKind>(kind));
    } else if (propertyName_.IsEvaluable()) {
        ok = builder.BeginNodeByName(XiArgumentText(propertyName_, context));
    }
    if (ok && value_.IsEvaluable()) {
        if (!typed) {
            builder.SetSourceText(XiArgumentText(value_, context));
        } else {
            if (builder.GetCurrentKind() == kXiKindExpression)
                ok = SetParsedExpression(builder, XiArgumentText(value_, context), ProjectOfHandle(handle),
                                         context);
            else
                ok = builder.SetValue(XiArgumentValue(value_, context));
            if (ForwardRunTimeErrors(context))
                ok = false;
        }
    }
    XiSetResult(result, XiValue(ok));
    return kXiExecuteGoOn;
}

bool XiResActionWritePropertyImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionWritePropertyImp>);
}

// ---------------------------------------------------------------------------
// Text write.

XiResActionTextWriteImp::XiResActionTextWriteImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    const XiArgumentSlot slots[] = {{kXiKwPsWriteHandle, &handle_}, {kXiKwPsFormText, &text_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionTextWriteImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(text_, context);
    XiBindStatementArgument(handle_, context);
}

ExecuteStatus XiResActionTextWriteImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiValidateFocus(context);
    XiSetResult(result, XiValue(false));
    if (!text_.IsEvaluable())
        return kXiExecuteGoOn;
    const XiResUserHandle handle = WriteHandleOf(handle_, context);
    if (handle.IsEmpty())
        return kXiExecuteGoOn;
    XiResNodeBuilder& builder = *handle->GetBuilder();
    if (builder.AddProperty(kXiKwRawTextLine, kXiKindNone)) {
        builder.SetSourceText(XiArgumentText(text_, context));
        XiSetResult(result, XiValue(true));
    }
    return kXiExecuteGoOn;
}

bool XiResActionTextWriteImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionTextWriteImp>);
}

// ---------------------------------------------------------------------------
// End composite.

XiResActionWriteEndCompositeImp::XiResActionWriteEndCompositeImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    const XiArgumentSlot slots[] = {
        {kXiKwPsWriteHandle, &handle_}, {kXiKwPsTypeName, &propertyName_}, {kXiKwPsKeywordId, &keywordId_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionWriteEndCompositeImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(handle_, context);
    XiBindStatementArgument(propertyName_, context);
    XiBindStatementArgument(keywordId_, context);
}

ExecuteStatus XiResActionWriteEndCompositeImp::Execute(const XiResVariableContext& context,
                                                       const XiValue& result) {
    XiValidateFocus(context);
    XiSetResult(result, XiValue(false));
    const XiResUserHandle handle = WriteHandleOf(handle_, context);
    if (handle.IsEmpty())
        return kXiExecuteGoOn;
    XiResNodeBuilder& builder = *handle->GetBuilder();
    bool ok = false;
    if (keywordId_.IsEvaluable())
        ok = builder.EndComposite(XiArgumentLong(keywordId_, context));
    else if (propertyName_.IsEvaluable())
        ok = builder.EndCompositeByName(XiArgumentText(propertyName_, context));
    XiSetResult(result, XiValue(ok));
    return kXiExecuteGoOn;
}

bool XiResActionWriteEndCompositeImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionWriteEndCompositeImp>);
}

// ---------------------------------------------------------------------------
// Write done.

XiResActionProjectWriteDoneImp::XiResActionProjectWriteDoneImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    const XiArgumentSlot slots[] = {
        {kXiKwPsWriteHandle, &handle_}, {kXiKwPsName, &unusedName_}, {kXiKwPsProject, &unusedProject_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionProjectWriteDoneImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(handle_, context);
}

ExecuteStatus XiResActionProjectWriteDoneImp::Execute(const XiResVariableContext& context,
                                                      const XiValue& result) {
    XiValidateFocus(context);
    XiSetResult(result, XiValue(false));
    const XiDateTimeImp now(XiDateTimeImp::kModeNow);
    const XiResUserHandle handle = WriteHandleOf(handle_, context);
    if (handle.IsEmpty())
        return kXiExecuteGoOn;
    XiResNodeBuilder& builder = *handle->GetBuilder();
    builder.AppendGeneratedSection();
    XiResProjectImp* project = ProjectOfHandle(handle);
    const bool ok =
        project && project->WriteResource(handle->GetResourceName(), builder.Root(), now.GetSortKey(), 1);
    RemoveWriteHandle(handle);
    XiSetResult(result, XiValue(ok));
    return kXiExecuteGoOn;
}

bool XiResActionProjectWriteDoneImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionProjectWriteDoneImp>);
}
