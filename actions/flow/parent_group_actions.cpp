#include "actions/flow/parent_group_actions.h"

#include <cassert>
#include <cstdlib>
#include <unordered_map>

#include "actions/flow/action_support.h"
#include "db/core/row.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/model/action_factory.h"
#include "xin/app.h"
#include "xin/services/scroll_clipboard.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwDocument = 3058;
constexpr int32_t kClipboardText = 0;

bool IsComposite(const XiResourceImp& reader) {
    const XiResNode& current = reader.GetCurrent();
    return current.IsSet() && current->GetKind() == kXiKindComposite;
}

// The argument is the node's own value; a composite node gives none.
void ReadOwnArgument(XiResourceImp& reader, ActionExpression& argument) {
    if (IsComposite(reader))
        PassOver(reader);
    else
        argument.Read(reader);
}

XiResActionImp* CreateParentGroup(XiResourceImp& reader, const XiResVariableContext& context) {
    return new XiCvActionParentGroupImp(reader, context);
}

} // namespace

// --- ParentGroup ----------------------------------------------------------------------

bool XiCvActionParentGroupImp::LinkUnderParentWindow(const XiResVariableContext& context) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface)
        return false;
    XiHandle<XiWindowImp> window;
    interface->GetWindow(window);
    if (window.IsEmpty() || !window->IsKindOf(XiCvWindowImp::StaticTypeId()))
        return false;
    const XiHandle<XiWindowImp>& parent = static_cast<XiCvWindowImp&>(*window).GetOwner();
    if (parent.IsEmpty() || !parent->IsKindOf(XiCvWindowImp::StaticTypeId()))
        return false;
    const XiCvContext& parentContext = static_cast<XiCvWindowImp&>(*parent).GetContext();
    if (parentContext.IsEmpty())
        return false;
    const XiResVariableContext& scope = GetScope();
    if (scope->GetParentPointer() != parentContext.Get())
        scope->SetParent(XiResVariableContext(parentContext));
    return true;
}

void XiCvActionParentGroupImp::Bind(const XiResVariableContext& context) {
    if (!LinkUnderParentWindow(context))
        return;
    const XiResVariableContext& scope = GetScope();
    scope->ReparentDefinitions(scope);
    for (int32_t i = 0; i < GetCount(); ++i) {
        XiResAction statement;
        GetStatement(statement, i);
        statement->Bind(scope);
    }
}

ExecuteStatus XiCvActionParentGroupImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    // The window is the one the run comes from: starting from the scope,
    // which binding hung under the parent window already, would climb one
    // window further at every run.
    if (!LinkUnderParentWindow(context))
        return kXiExecuteGoOn;
    const XiResVariableContext scope = GetScope();
    scope->InitialiseVariables();
    scope->Register();
    ExecuteStatus status = kXiExecuteGoOn;
    for (int32_t i = 0; i < GetCount() && status == kXiExecuteGoOn; ++i) {
        XiResAction statement;
        GetStatement(statement, i);
        SetExecuting(true);
        status = statement->Execute(scope, result);
        SetExecuting(false);
    }
    // Left on every path: a scope that stays registered after an early end
    // would keep its variables among the application's active contexts.
    scope->ReleaseVariables();
    scope->Unregister();
    return status;
}

bool XiCvActionParentGroupImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateParentGroup);
}

// --- RowIsChanged ---------------------------------------------------------------------

XiCvActionRowIsChangedImp::XiCvActionRowIsChangedImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    if (IsComposite(reader))
        PassOver(reader);
    else
        row.ReadProperty(reader);
}

void XiCvActionRowIsChangedImp::Bind(const XiResVariableContext& context) {
    row.Resolve(context.Get(), true);
}

ExecuteStatus XiCvActionRowIsChangedImp::Execute(const XiResVariableContext&, const XiValue& result) {
    XiDbAccessRow first;
    row.GetFirstAccessRow(first);
    bool changed = false;
    if (first.IsSet() && first->GetRow().IsSet() && first->GetSavedRow().IsSet())
        changed = first->GetRow()->Compare(*first->GetSavedRow()) != 0;
    Answer(result, changed);
    return kXiExecuteGoOn;
}

bool XiCvActionRowIsChangedImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionRowIsChangedImp>);
}

// --- System ---------------------------------------------------------------------------

XiCvActionSystemImp::XiCvActionSystemImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadOwnArgument(reader, command);
}

void XiCvActionSystemImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&command});
}

ExecuteStatus XiCvActionSystemImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
        interface && !interface->CommitFocusedEdit()) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    const XiString text = TextOf(command, context);
    // system() runs the text through /bin/sh -c and waits; without a text it
    // tells whether a shell is there.
    const bool ran = text.IsEmpty() ? std::system(nullptr) != 0 : std::system(text.c_str()) == 0;
    Answer(result, ran);
    return kXiExecuteGoOn;
}

bool XiCvActionSystemImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionSystemImp>);
}

// --- CopyExpressionToClipboard --------------------------------------------------------

XiCvActionCopyExpressionToClipboardImp::XiCvActionCopyExpressionToClipboardImp(XiResourceImp& reader) {
    ReadOwnArgument(reader, text);
}

void XiCvActionCopyExpressionToClipboardImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&text});
}

ExecuteStatus XiCvActionCopyExpressionToClipboardImp::Execute(const XiResVariableContext& context,
                                                              const XiValue&) {
    if (text.IsEmpty())
        return kXiExecuteGoOn;
    const XiString value = TextOf(text, context);
    // An empty text empties the clipboard and puts nothing.
    (void)XinClipboardPut(kClipboardText, value.GetLength(), value.c_str());
    return kXiExecuteGoOn;
}

bool XiCvActionCopyExpressionToClipboardImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionCopyExpressionToClipboardImp>);
}

// --- AddressOf ------------------------------------------------------------------------

XiCvActionAddressOfImp::XiCvActionAddressOfImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeLongInt));
    ReadOwnArgument(reader, variable);
}

void XiCvActionAddressOfImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&variable});
}

int32_t XiCvActionAddressOfImp::TokenOf(const void* data) {
    if (!data)
        return 0;
    // GUI thread only, as every action: the table needs no lock.
    static std::unordered_map<const void*, int32_t> tokens;
    const auto [at, added] = tokens.emplace(data, static_cast<int32_t>(tokens.size()) + 1);
    (void)added;
    // Tokens count from 1 and are never reused: 0 stays the null address's.
    assert(at->second >= 1 && static_cast<size_t>(at->second) <= tokens.size());
    return at->second;
}

ExecuteStatus XiCvActionAddressOfImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    int32_t token = -1;
    if (!variable.IsEmpty() && variable.IsEvaluable()) {
        // The variable's own value, not a copy: its data is what the token
        // stands for.
        XiValue value;
        variable.Evaluate(value, context, true);
        token = value.IsSet() ? TokenOf(value->DataPointer()) : -1;
    }
    Answer(result, XiValue(token));
    return kXiExecuteGoOn;
}

bool XiCvActionAddressOfImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionAddressOfImp>);
}

// --- FileActivate ---------------------------------------------------------------------

XiCvActionFileActivateImp::XiCvActionFileActivateImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader, {{kKwDocument, &document}});
}

void XiCvActionFileActivateImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&document});
}

ExecuteStatus XiCvActionFileActivateImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    bool opened = false;
    if (!document.IsEmpty() && document.IsEvaluable())
        opened = XinFileActivate(TextOf(document, context).c_str()) != 0;
    Answer(result, opened);
    return kXiExecuteGoOn;
}

bool XiCvActionFileActivateImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionFileActivateImp>);
}
