/*
 * Builds a function written in script from its node and makes the calls that run it. Reading goes
 * property by property and fills the signature, the body and, for a definition qualified by a
 * class name, the owning class, whose method then receives the body. Constructors and destructors
 * also get a call of their base class put into the body. Once the surrounding context is known,
 * SetParentContext binds the body to the local context and checks its returns. MakeCall hands
 * body, arguments and local context to a call action.
 */
#include "script/model/script_function.h"

#include <cassert>

#include "core/defs/call_node.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "core/message_text.h"
#include "script/model/action_group.h"
#include "script/model/construct_statement.h"
#include "script/model/expr_function.h"
#include "script/model/function_argument.h"
#include "script/model/script_messages.h"
#include "script/model/script_variable.h"
#include "script/model/user_function_call.h"
#include "script/model/variable_context.h"

namespace {

const XiString kThis("this");

// Null when the type is empty, has no class, or has a class definition of another kind; callers
// compare or test the pointer and need no check of their own.
XiResClassDefImp* ClassOf(const XiValueType& type) {
    if (type.IsEmpty())
        return nullptr;
    XiValueObjectDefImp* classDef = type->GetClassDefPointer();
    return classDef && classDef->IsKindOf(XiResClassDefImp::StaticTypeId())
               ? static_cast<XiResClassDefImp*>(classDef)
               : nullptr;
}

// The call of a base-class constructor or destructor on "this", as a
// function-call expression.
XiExpr BaseCall(const XiResFunctionDef& function, const XiResVariableContext& thisScope) {
    // This call does not stand in the script, so a node for it is made here and read back through
    // a reader of its own. If either stage yields nothing the expression is empty, and
    // AddBaseCalls then adds no statement.
    XiResNode node;
    XiResFunctionDefImp::MakeCallNode(node, function, XiResNode(), XiExpr(new XiExprIdentifierImp(kThis)),
                                      XiError());
    if (node.IsEmpty())
        return XiExpr();
    XiResourceImp reader(node, XiError());
    XiResAction call;
    function->MakeCall(call, reader, thisScope, kXiCallMethod);
    return call.IsSet() ? XiExpr(XiMake<XiExprFunctionImp>(call, node)) : XiExpr();
}

} // namespace

// Base constructor calls are added with atEnd false and base destructor calls with true, so a base
// is set up before the derived body runs and taken down after it.
void XiAddConstructStatement(XiResAction& body, const XiExpr& call, const XiValueType& classType,
                             bool atEnd) {
    AppendToActionGroup(body, XiMake<XiResActionConstructImp>(call, classType), atEnd);
}

XiResScriptFunctionDefImp::XiResScriptFunctionDefImp(XiResourceImp& reader,
                                                     const XiResVariableContext& context,
                                                     const XiValueType& thisType)
    : errorReceiver_(reader.GetErrors()) {
    // "this" has to be declared before reading starts, because the body is resolved against the
    // local context while it is read.
    if (thisType.IsSet()) {
        DeclareThis(thisType);
        GetLocalContext()->SetMethodContext(true);
    }
    ReadAll(reader, context, thisType);
}

XiResScriptFunctionDefImp::XiResScriptFunctionDefImp(const XiString& name, XiResourceImp& reader,
                                                     const XiResVariableContext& context,
                                                     const XiValueType& thisType)
    : errorReceiver_(reader.GetErrors()) {
    BindThisTo(context, thisType);
    StartSignature(name);
    ReadAll(reader, context, thisType);
    // Has to follow ReadAll, which fills the body and notes whether the script calls the base
    // constructor itself.
    AddBaseCalls(reader, name, thisType);
}

XiResScriptFunctionDefImp::XiResScriptFunctionDefImp(const XiResScriptFunctionDefImp& other)
    : XiResFunctionDefImp(other) {
    // The copy needs a body of its own, because SetParentContext binds a body to the local context
    // of the function that has it.
    if (other.body_.IsSet())
        other.body_->Clone(body_);
}

XiResScriptFunctionDefImp::~XiResScriptFunctionDefImp() {
    const XiResVariableContext& local = GetLocalContext();
    // Each removal shortens the list, so index 0 is the next variable every time. The handle keeps
    // the variable alive while it is being removed by its name.
    while (local.IsSet() && local->GetVariableCount() > 0) {
        XiHandle<XiVariableImp> variable;
        local->GetVariable(variable, 0);
        local->RemoveVariable(variable->GetName());
    }
    ownerClass_.Reset();
    errorReceiver_.Reset();
    bodyNode_.Reset();
    body_.Reset();
}

void XiResScriptFunctionDefImp::ReadAll(XiResourceImp& reader, const XiResVariableContext& context,
                                        const XiValueType& thisType) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        if (!ReadProperty(reader, context, thisType))
            reader.ReportUnknownProperty();
    }
}

bool XiResScriptFunctionDefImp::ReadProperty(XiResourceImp& reader, const XiResVariableContext& context,
                                             const XiValueType& thisType) {
    switch (reader.GetKeywordId()) {
    case kXiKwFunctionBody:
        ReadBody(reader, context);
        return true;
    case kXiKwClassName: {
        // The class name has to come before the arguments and the body: AcceptArgument and
        // ReadBody look at ownerClass_ to tell a class method from a free function.
        XiResVariableImp::FindClassInScope(ownerClass_, reader.GetName(), context.Get());
        if (ownerClass_.IsEmpty())
            reader.ReportError(XiString("Bad class name."));
        else
            SetQualifiedByClass(true);
        return true;
    }
    case kXiKwBaseConstructorCall:
        ReadBaseConstructorCall(reader, context, thisType);
        return true;
    default:
        return XiResFunctionDefImp::ReadProperty(reader, context);
    }
}

void XiResScriptFunctionDefImp::ReadBody(XiResourceImp& reader, const XiResVariableContext& context) {
    bodyNode_ = reader.GetCurrent();
    if (ownerClass_.IsEmpty()) {
        // The parent is set before the body is read, so that names not found locally can be looked
        // up in the surrounding scope.
        GetLocalContext()->SetParent(context);
        MakeGroupAction(body_, reader, GetLocalContext());
        return;
    }
    // A body given outside its class is read in the member context of the class, as if it stood
    // inside.
    MakeGroupAction(body_, reader, ownerClass_->MemberContext());
    XiString name;
    GetName(name);
    XiResFunctionDef method;
    ownerClass_->FindMethod(method, name);
    if (method.IsEmpty()) {
        XiReportThroughReader(reader, kXiMsgNoSuchMethod, name, ownerClass_->Name());
        return;
    }
    XiResNode existing;
    // The body node marks a method as having its body already. SetBody therefore stores node and
    // action together, and a second definition is refused, leaving the first in place.
    method->GetBodyNode(existing);
    if (existing.IsSet()) {
        XiReportThroughReader(reader, kXiMsgBodyGivenTwice, name, ownerClass_->Name());
        return;
    }
    method->SetBody(body_, bodyNode_);
}

void XiResScriptFunctionDefImp::ReadBaseConstructorCall(XiResourceImp& reader,
                                                        const XiResVariableContext& context,
                                                        const XiValueType& thisType) {
    const XiExpr value = reader.GetValue();
    if (!value.HoldsKind<XiExprGenericFunctionImp>()) {
        XiString name;
        GetName(name);
        XiReportThroughReader(reader, kXiMsgNotACall, name);
        return;
    }
    // Set before the call is resolved, so a call that turns out wrong still keeps AddBaseCalls
    // from adding an implicit one on top of it.
    callsBaseConstructor_ = 1;
    XiExpr call;
    XiValueType type;
    static_cast<XiExprGenericFunctionImp*>(value.Get())
        ->ResolveConstructorCall(call, XiResScope(context), reader.GetErrors(), type);
    if (type.IsEmpty() || call.IsEmpty())
        return;
    XiResClassDefImp* own = ClassOf(thisType);
    // Only the direct base may be named: where C derives from B and B from A, a call of A's
    // constructor in C is reported.
    if (!own || own->GetBaseClass() != ClassOf(type)) {
        XiReportThroughReader(reader, kXiMsgNotTheBaseClass);
        return;
    }
    XiAddConstructStatement(body_, call, type, false);
}

// Adds the base call that the script left out. A name other than "Constructor" is treated as the
// destructor's, so this must run for those two kinds of method only.
void XiResScriptFunctionDefImp::AddBaseCalls(XiResourceImp& reader, const XiString& name,
                                             const XiValueType& thisType) {
    XiResClassDefImp* own = ClassOf(thisType);
    if (!own || !own->GetBaseClass())
        return;
    XiResClassDefImp* base = own->GetBaseClass();
    if (name.Equals(XiString("Constructor"))) {
        if (callsBaseConstructor_)
            return;
        XiResFunctionDef constructor;
        base->FindConstructor(constructor, XiResNode());
        if (constructor.IsEmpty()) {
            XiString message;
            LookupString(message, kXiMsgNoBaseConstructor);
            reader.ReportError(message);
            return;
        }
        XiExpr call = BaseCall(constructor, base->GetThisScope());
        if (call.IsSet())
            XiAddConstructStatement(body_, call, base->GetOwnType(), false);
        return;
    }
    // Finds the nearest base that has a destructor. If C derives from B and B from A, and only A
    // has one, C's destructor calls A's.
    for (XiResClassDefImp* c = base; c; c = c->GetBaseClass()) {
        XiResFunctionDef destructor;
        c->GetDestructor(destructor);
        if (destructor.IsEmpty())
            continue;
        XiExpr call = BaseCall(destructor, c->GetThisScope());
        if (call.IsSet())
            XiAddConstructStatement(body_, call, thisType, true);
        // One call is enough: a base destructor built the same way ends with the call of the next
        // one above it.
        return;
    }
}

void XiResScriptFunctionDefImp::GetBody(XiResAction& out) const {
    out = body_;
}

void XiResScriptFunctionDefImp::GetBodyNode(XiResNode& out) const {
    out = bodyNode_;
}

bool XiResScriptFunctionDefImp::AcceptArgument(const XiResArgument& argument, XiResourceImp& reader) {
    // A free function declares its arguments itself, so there is nothing to compare them with.
    if (ownerClass_.IsEmpty())
        return true;
    XiString name;
    GetName(name);
    XiResFunctionDef method;
    ownerClass_->FindMethod(method, name);
    // Refused without a message here; ReadBody reports the missing method.
    if (method.IsEmpty())
        return false;
    XiResArgument declared;
    method->FindArgument(declared, argument->GetName());
    if (declared.IsEmpty()) {
        XiReportThroughReader(reader, kXiMsgUnknownCallArgument, argument->GetName(), name);
        return false;
    }
    return ArgumentsAgree(*argument, *declared, reader);
}

// Compares default values first, then the class name if this argument has one, and otherwise the
// types. Any difference gives one message naming the argument.
bool XiResScriptFunctionDefImp::ArgumentsAgree(const XiResArgumentImp& mine, const XiResArgumentImp& declared,
                                               XiResourceImp& reader) {
    bool agree = true;
    const XiValue& a = mine.GetDefaultValue();
    const XiValue& b = declared.GetDefaultValue();
    // Both must have a default or neither: 5 against none differs, and so does 5 against 6.
    if (a.IsSet() != b.IsSet() || (a.IsSet() && a->Compare(b, kXiNullsFirst) != 0)) {
        agree = false;
    } else if (!mine.GetClassName().IsEmpty()) {
        agree = mine.GetClassName().Equals(declared.GetClassName());
    } else if (mine.GetType().IsEmpty() || declared.GetType().IsEmpty()) {
        agree = mine.GetType().IsEmpty() == declared.GetType().IsEmpty();
    } else {
        const int32_t code = mine.GetType()->GetTypeCode();
        // The class is compared only for object types, and by pointer, so both arguments must
        // refer to the same class definition.
        agree = code == declared.GetType()->GetTypeCode() &&
                mine.IsByReference() == declared.IsByReference() &&
                (code != kXiTypeObject ||
                 mine.GetType()->GetClassDefPointer() == declared.GetType()->GetClassDefPointer());
    }
    if (!agree)
        XiReportThroughReader(reader, kXiMsgArgumentDiffers, mine.GetName());
    return agree;
}

void XiResScriptFunctionDefImp::MakeCall(XiResAction& out, XiResourceImp& callReader,
                                         const XiResVariableContext&, int32_t mode) {
    XiString name;
    GetName(name);
    // A qualified call counts as a method call too; SetModes passes on the difference.
    const bool method = mode == kXiCallMethod || mode == kXiCallQualified;
    auto call =
        XiMake<XiResActionUserFunctionImp>(callReader, GetResultType(), GetLocalContext(), body_.Get(),
                                           GetArgumentCount(), name, bodyNode_, GetArguments(), method);
    call->SetModes(method, mode == kXiCallQualified);
    // Calls made from one definition share its frame store. They hold a pointer into this object,
    // which is valid only as long as the definition lives.
    call->SetFrameStore(&frames_);
    out = call;
}

void XiResScriptFunctionDefImp::SetParentContext(const XiResVariableContext& context) {
    XiResFunctionDefImp::SetParentContext(context);
    if (body_.IsEmpty())
        return;
    // The base has taken the parent context by now, so binding can look through the local context
    // into the scopes around it. Without a body there is nothing to bind or check.
    body_->Bind(GetLocalContext());
    body_->CheckReturn(GetResultType(), errorReceiver_);
}

void XiResScriptFunctionDefImp::Bind(const XiResVariableContext& context) {
    SetParentContext(context);
}

void XiResScriptFunctionDefImp::Execute(const XiResVariableContext& context) {
    if (body_.IsSet())
        (void)body_->Execute(context, XiValue());
}

void XiResScriptFunctionDefImp::Clone(XiResFunctionDef& out) const {
    out = XiResFunctionDef(new XiResScriptFunctionDefImp(*this));
}

void XiResScriptFunctionDefImp::SetBody(const XiResAction& body, const XiResNode& bodyNode) {
    body_ = body;
    bodyNode_ = bodyNode;
}
