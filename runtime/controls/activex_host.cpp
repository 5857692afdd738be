/*
 * Ties a hosted ActiveX control to the script layer. Reading the definition gathers expressions,
 * actions and event handlers, and BindNames ties the handlers and the property-change clause to a
 * context. Once a native window exists, Refresh checks the handlers against the control's events
 * and connects the COM object to its dispatch interface. An event then travels from the native
 * record into the handler's variables, through the handler's body, and ends in the application's
 * pass over pending requests.
 */
#include "runtime/controls/activex_host.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "core/message_text.h"
#include "core/values/variable.h"
#include "runtime/app/application.h"
#include "runtime/controls/activex_com.h"
#include "runtime/windows/interface.h"
#include "script/model/script_function.h"
#include "script/model/value_object.h"
#include "script/model/variable_context.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/res_registry.h"
#include "xin/activex_site.h"

XiCvActiveXImp::XiCvActiveXImp(XiResourceImp& node, XiCvInterfaceImp* interface) : interface_(interface) {
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
}

bool XiCvActiveXImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwComObjectVariable:
        comObject_.Read(node);
        return true;
    case kXiKwPropertyChangeClause:
        ReadPropertyChangeClause(node, interface);
        return true;
    case kXiKwEventHandler: {
        // Stays empty without an interface; the handler is made all the same, and BindNames can
        // bind it later.
        XiHandle<XiResVariableContextImp> context;
        if (interface)
            context = XiHandle<XiResVariableContextImp>(interface->GetContext());
        handlers_.Append(
            XiHandle<XiResScriptFunctionDefImp>(new XiResScriptFunctionDefImp(node, context, XiValueType())));
        return true;
    }
    case kXiKwProgramId:
        // Serves as a default: AttachCObject replaces it when the variable already holds a COM
        // object and the control is not yet created.
        SetProgramId(node.GetString());
        return true;
    default:
        return ReadControlProperty(node, Self());
    }
}

// The variable and the actions may stand in either order here; OnPropertyChanged fixes the order
// in which they are used.
void XiCvActiveXImp::ReadPropertyChangeClause(XiResourceImp& node, XiCvInterfaceImp* interface) {
    if (!node.ExpectComposite())
        return;
    while (node.NextInOrder()) {
        if (node.GetKeywordId() == kXiKwControlActions)
            XiCvReadGroup(changeActions_, node, interface);
        else if (node.GetKeywordId() == kXiKwPropertyChangeVariable)
            changeVariable_.Read(node);
        // Anything else in the clause is skipped without a report.
    }
}

XiResScriptFunctionDefImp* XiCvActiveXImp::HandlerAt(int32_t index) const {
    // The range is checked only in builds with assertions, so callers must stay below
    // GetHandlerCount().
    assert(index >= 0 && index < handlers_.GetCount());
    return handlers_.AtAs<XiResScriptFunctionDefImp>(index);
}

void XiCvActiveXImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvActiveXHookImp>(this, out, hookType);
}

namespace {

XiString NameOf(const XiResFunctionDefImp& function) {
    XiString name;
    function.GetName(name);
    return name;
}

void Report(int32_t message, const char* first, const char* second = nullptr) {
    XiString text;
    if (second)
        LookupString(text, message, first, second);
    else
        LookupString(text, message, first);
    if (XiCvApplication* app = XiCvApplication::Get())
        app->ReportError(101, text);
}

} // namespace

// The program id has to be settled before the base class attaches, so the variable is evaluated
// first and the base call comes last. The variable is bound here because BindNames leaves it out.
void XiCvActiveXImp::AttachCObject(XiObj* object) {
    if (object && !GetNativeWindow() && interface_) {
        const XiHandle<XiResVariableContextImp> context(interface_->GetContext());
        XiCvBindExpression(comObject_, context);
        XiString progId;
        if (XiCvComObjectProgId(XiCvEvaluate(comObject_, *this), progId) && !IsCreated())
            SetProgramId(progId);
    }
    XiResActiveXImp::AttachCObject(object);
}

void XiCvActiveXImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindExpression(changeVariable_, context);
    XiCvBindGroup(changeActions_, context);
    for (int32_t i = 0; i < handlers_.GetCount(); ++i)
        HandlerAt(i)->Bind(context);
}

// Reports mismatches and changes nothing. For an event whose only argument is "x", a handler with
// variables "x" and "y" gives one report, for "y". A handler of an unknown event gives one report
// and its variables are not looked at.
void XiCvActiveXImp::CheckHandlers() {
    std::vector<std::string> arguments;
    XiHandle<XiVariableImp> variable;
    for (int32_t i = 0; i < handlers_.GetCount(); ++i) {
        const XiResScriptFunctionDefImp& handler = *HandlerAt(i);
        const XiString name = NameOf(handler);
        if (!XinActiveXEventParamsGet(GetNativeWindow(), name.c_str(), arguments)) {
            Report(kXiMsgNoSuchEvent, name.c_str());
            continue;
        }
        const XiHandle<XiResVariableContextImp>& scope = handler.GetLocalContext();
        for (int32_t j = 0; scope.IsSet() && j < scope->GetVariableCount(); ++j) {
            scope->GetVariable(variable, j);
            if (variable.IsEmpty())
                break;
            const XiString& own = variable->GetName();
            // Case counts in this comparison: a variable "X" does not match an argument "x".
            if (std::find(arguments.begin(), arguments.end(), own.c_str()) == arguments.end())
                Report(kXiMsgNotAnArgument, name.c_str(), own.c_str());
        }
    }
}

void XiCvActiveXImp::Refresh() {
    if (!GetNativeWindow())
        return;
    // Keeps the control alive to the end of the method, even if a call below releases the last
    // other handle to it.
    XiHandle<XiControlImp> keep(this);
    CheckHandlers();
    if (comObject_.IsEmpty())
        return;
    // Without a dispatch interface there is nothing to talk to: the object
    // keeps what it had.
    if (void* dispatch = XinActiveXDispatchGet(GetNativeWindow()))
        (void)XiCvConnectComObject(XiCvEvaluate(comObject_, *this), dispatch);
}

void XiCvActiveXImp::OnPropertyChanged(int32_t dispatchId) {
    XiHandle<XiControlImp> keep(this);
    if (!changeVariable_.IsEmpty())
        (void)XiCvWriteInto(changeVariable_, *this, XiValue(dispatchId));
    // Runs with or without a change variable; where there is one, it is already written, so the
    // actions can read the new id.
    XiCvRunGroup(changeActions_, *this);
}

void XiCvActiveXImp::OnControlEvent(const XiActiveXEvent& record) {
    XiHandle<XiControlImp> keep(this);
    XiResScriptFunctionDefImp* handler = nullptr;
    for (int32_t i = 0; i < handlers_.GetCount() && !handler; ++i)
        if (NameOf(*HandlerAt(i)).CompareString(record.name, false) == 0)
            handler = HandlerAt(i);
    if (!handler)
        return;
    // The scope used below is a reference obtained from the handler, so the handler must stay
    // alive even if its own body causes the control to drop it.
    XiHandle<XiResFunctionDefImp> keepHandler(handler);
    XiResAction body;
    handler->GetBody(body);
    // An empty body ends the event here: no argument is assigned and no pending request is
    // processed.
    if (body.IsEmpty())
        return;
    // The arguments go into the handler's variables; object-valued ones are
    // in use until the call is over.
    std::vector<XiHandle<XiValueObjectImp>> marked;
    const XiHandle<XiResVariableContextImp>& scope = handler->GetLocalContext();
    XiHandle<XiVariableImp> variable;
    for (int32_t i = 0; scope.IsSet() && i < scope->GetVariableCount(); ++i) {
        scope->GetVariable(variable, i);
        if (variable.IsEmpty())
            break;
        // This is the value held before the argument is assigned. The list keeps a handle to the
        // marked object, so it can be unmarked even if the assignment or the body replaces it in
        // the variable.
        XiValue value;
        variable->GetValue(value);
        if (value.IsSet() && value->GetTypeCode() == kXiTypeObject) {
            XiHandle<XiValueObjectImp> object = value->GetObject();
            if (object.IsSet() && object->IsKindOf(XiResValueObjectImp::StaticTypeId())) {
                static_cast<XiResValueObjectImp&>(*object).MarkObjectInCall(true);
                marked.push_back(object);
            }
        }
        record.AssignArgument(variable);
    }
    if (XiCvInterfaceImp* itf = XiCvInterfaceOf(*this))
        (void)body->Execute(XiHandle<XiResVariableContextImp>(itf->GetContext()), XiValue());
    // Undoes the marks in reverse order, whether or not a body ran. An object held by two
    // variables is listed twice, so its two marks are matched by two calls.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
        static_cast<XiResValueObjectImp&>(**it).MarkObjectInCall(false);
    // Comes after the marks are cleared, so the pass does not meet objects still marked for this
    // event. If the event arrived during a pass, this only asks for another round.
    if (XiCvApplication* app = XiCvApplication::Get())
        app->ProcessPendingRequests();
}

void RegisterRuntimeActiveX() {
    RegisterResMakeInfo(kXiTypeActiveX, &XiCvMakeControl<XiCvActiveXImp>);
}
