#include "script/model/expr_function.h"

#include <cassert>
#include <cstring>
#include <typeinfo>

#include "core/defs/call_node.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/output.h"
#include "script/model/action_group.h"
#include "script/model/class_def.h"
#include "script/model/function_def.h"
#include "script/model/script_messages.h"
#include "script/model/script_variable.h"
#include "script/model/user_function_call.h"
#include "script/model/value_object.h"
#include "script/model/variable_context.h"

// ---- the resolved call ------------------------------------------------------

XiExprFunctionImp::XiExprFunctionImp(const XiResAction& statement, const XiResNode& callNode)
    : statement_(statement), callNode_(callNode),
      scriptCall_(statement.IsSet() && typeid(*statement.Get()) == typeid(XiResActionUserFunctionImp) ? 1
                                                                                                      : 0) {}

int32_t XiExprFunctionImp::GetTypeCode() const {
    return statement_.IsSet() ? statement_->GetResultTypeCode() : static_cast<int32_t>(kXiTypeUnknown);
}

void XiExprFunctionImp::GetType(XiValueType& out) const {
    out = statement_.IsSet() ? statement_->GetResultType() : XiValueType();
}

void XiExprFunctionImp::GetClassDef(XiHandle<XiValueObjectDefImp>& out) const {
    XiValueType type;
    GetType(type);
    out = type.IsSet() ? type->GetClassDef() : XiHandle<XiValueObjectDefImp>();
}

void XiExprFunctionImp::RenderText(XiString& out, const XiExprTextInfo&) {
    out.Empty();
    if (callNode_.IsSet())
        callNode_->GetText(out, 0, 0);
}

int32_t XiExprFunctionImp::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                     const XiExprContext& lookup) {
    return statement_.IsSet() ? statement_->DependsOn(list, context, lookup) : 0;
}

bool XiExprFunctionImp::Equals(const XiExpr& other) const {
    return other.HoldsKind<XiExprFunctionImp>() &&
           static_cast<const XiExprFunctionImp*>(other.Get())->callNode_.SameObject(callNode_);
}

void XiExprFunctionImp::Prepare(const XiExprContext& context) {
    if (!preparePending_)
        return;
    preparePending_ = 0;
    if (statement_.IsSet() && context.HoldsKind<XiResVariableContextImp>())
        statement_->Bind(XiResVariableContext::Cast(context));
}

bool XiExprFunctionImp::TypeCheck(const XiError&) {
    return statement_.IsSet();
}

void XiExprFunctionImp::Evaluate(XiValue& out, const XiExprContext& context) {
    out.Reset();
    if (preset_.IsSet()) {
        out = std::move(preset_);
        preset_.Reset();
        return;
    }
    if (statement_.IsEmpty())
        return;
    // The node's own Prepare, once (asked here without its call).
    if (preparePending_)
        XiExprFunctionImp::Prepare(context);
    const XiResVariableContext runtime = XiResVariableContext::Cast(context);
    const XiValueType& type = statement_->GetResultType();
    if (type.IsEmpty()) {
        (void)statement_->Execute(runtime, XiValue());
        // A call without a result gives a null flag: the last one serves
        // again, as a result does, once no one else holds it.
        XiValueTypeImp* flag = XiSharedValueTypePointer(kXiTypeBoolean);
        if (lastResult_.IsEmpty() || lastResult_->GetRefCount() != 1 ||
            lastResult_->GetType().Get() != flag || !lastResult_->ResetToFresh())
            lastResult_ = XiValue(XiSharedValueType(kXiTypeBoolean));
        lastResult_->SetNull(true);
        out = lastResult_;
        return;
    }
    // The last result serves again once no one else holds it: a number or
    // flag put back into the state of a new value of its type.
    if (lastResult_.IsEmpty() || lastResult_->GetRefCount() != 1 ||
        lastResult_->GetType().Get() != type.Get() || !lastResult_->ResetToFresh())
        lastResult_ = XiValue(type);
    if (type->GetTypeCode() == kXiTypeObject) {
        XiValue returned(type);
        (void)statement_->Execute(runtime, returned);
        XiHandle<XiValueObjectImp> object = lastResult_->GetObject();
        XiHandle<XiValueObjectImp> source =
            returned->IsInitialised() ? returned->GetObject() : XiHandle<XiValueObjectImp>();
        if (object.IsSet() && source.IsSet())
            XiCopyConstructObject(object, source, returned);
    } else {
        (void)statement_->Execute(runtime, lastResult_);
    }
    out = lastResult_;
}

[[gnu::noinline]] bool XiExprFunctionImp::EvaluateScriptCall(XiValue& out,
                                                             const XiResVariableContext& context) {
    if (!scriptCall_ || preset_.IsSet() || preparePending_)
        return false;
    auto& call = static_cast<XiResActionUserFunctionImp&>(*statement_.Get());
    const XiValueType& type = call.GetResultType();
    if (type.IsEmpty() || type->GetTypeCode() != kXiTypeLongInt)
        return false;
    // Evaluate's own steps for a LongInt result, the call made directly
    // (the statement's class is known).
    out.Reset();
    if (lastResult_.IsEmpty() || lastResult_->GetRefCount() != 1 ||
        lastResult_->GetType().Get() != type.Get() || !lastResult_->ResetToFresh())
        lastResult_ = XiValue(type);
    (void)call.XiResActionUserFunctionImp::Execute(context, lastResult_);
    out = lastResult_;
    return true;
}

bool XiExprFunctionImp::ScriptCall(XiValue& own, const XiResVariableContext& context) {
    if (!scriptCall_ || preset_.IsSet() || preparePending_)
        return false;
    auto& call = static_cast<XiResActionUserFunctionImp&>(*statement_.Get());
    int32_t number = 0;
    if (!call.RunFlatNumber(context, number))
        return false;
    // What Evaluate would hand out: a fresh value of the result type (a
    // LongInt one: RunFlatNumber checked it) holding the number.
    const XiValueType& type = call.GetResultType();
    if (own.IsEmpty() || own->GetRefCount() != 1 || own->GetType().Get() != type.Get())
        own = XiValue(type);
    (void)own->StoreLongInt(number);
    return true;
}

bool XiExprFunctionImp::WriteBinary(const XiHandle<XiResOutputImp>& output) {
    if (output.IsEmpty())
        return false;
    if (statement_.HoldsKind<XiResActionUserFunctionImp>()) {
        const XiString& name = static_cast<XiResActionUserFunctionImp*>(statement_.Get())->GetName();
        if (!XiWriteTextRecord(output, kXiRecordCallByName, name))
            return false;
        return output->WriteExprList(callNode_);
    }
    if (!output->WriteExprToken(kXiRecordCallNode, 0, nullptr))
        return false;
    return callNode_.IsSet() && callNode_->WriteTo(output, kXiWriteRootHeader, kXiWriteInOrder);
}

void XiExprFunctionImp::Release() {
    if (lastResult_.IsEmpty() || lastResult_->GetTypeCode() != kXiTypeObject || !lastResult_->IsInitialised())
        return;
    XiHandle<XiValueObjectImp> object = lastResult_->GetObject();
    if (object.IsSet())
        object->ReleaseScriptReference();
}

void XiExprFunctionImp::Clone(XiExpr& out) const {
    XiResAction copy;
    if (statement_.IsSet())
        statement_->Clone(copy);
    out = XiExpr(XiMake<XiExprFunctionImp>(copy, callNode_));
}

void XiExprFunctionImp::PartialEvaluate(XiExpr& out, const XiExprContext&, const XiExprContext& evaluation) {
    XiValue value;
    Evaluate(value, evaluation);
    out = XiExpr(new XiExprValueImp(value));
}

// ---- call resolution --------------------------------------------------------

namespace {

void Report(const XiError& errors, int32_t id, const XiString& name) {
    XiString text;
    LookupString(text, id, name);
    errors->Report(1, text);
}

XiResVariableContextImp* AsContext(XiResScopeImp* scope) {
    return scope && scope->IsKindOf(XiResVariableContextImp::StaticTypeId())
               ? static_cast<XiResVariableContextImp*>(scope)
               : nullptr;
}

XiResClassDefImp* AsClass(XiValueObjectDefImp* classDef) {
    return classDef && classDef->IsKindOf(XiResClassDefImp::StaticTypeId())
               ? static_cast<XiResClassDefImp*>(classDef)
               : nullptr;
}

// The class of the object that "this" holds, else the class its type names.
XiResClassDefImp* ClassOfThis(const XiHandle<XiVariableImp>& self) {
    const XiValue& value = self->GetValueHandle();
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject)
        return nullptr;
    if (value->IsInitialised()) {
        XiHandle<XiValueObjectImp> object = value->GetObject();
        if (object.IsSet()) {
            XiHandle<XiValueObjectDefImp> classDef;
            object->GetClass(classDef);
            return AsClass(classDef.Get());
        }
    }
    return AsClass(value->GetType()->GetClassDefPointer());
}

// One try of a call: the call node of the function for the arguments; false
// (errors in errs) when the arguments do not fit.
struct CallTry {
    const XiResNode& arguments;
    XiError errs;
    XiResNode node;

    bool Fits(const XiResFunctionDef& fn, const XiExpr& object) {
        errs->Clear();
        XiResFunctionDefImp::MakeCallNode(node, fn, arguments, object, errs);
        if (node.IsSet())
            node->CheckRequired(errs, XiHandle<XiResStreamImp>());
        return node.IsSet() && errs->GetCode() == 0;
    }
};

// A method of the class or one of its bases, from the class named prefix on
// when one is given.
bool FindMethodOnChain(XiResFunctionDef& fn, CallTry& attempt, XiResClassDefImp* cls, const XiString& name,
                       const XiString* prefix, const XiExpr& object) {
    if (prefix) {
        while (cls && !cls->Name().Equals(*prefix))
            cls = cls->GetBaseClass();
    }
    for (; cls; cls = cls->GetBaseClass()) {
        cls->FindMethod(fn, name);
        if (fn.IsSet() && attempt.Fits(fn, object))
            return true;
        fn.Reset();
    }
    return false;
}

// The method of "this" in a method scope: qualified (Class::method) or not.
bool FindMethodOfThis(XiResFunctionDef& fn, XiExpr& object, int32_t& mode, CallTry& attempt,
                      XiResVariableContextImp* c, const XiString& name) {
    XiHandle<XiVariableImp> self;
    c->GetVariable(self, 0);
    if (self.IsEmpty())
        return false;
    XiResClassDefImp* cls = ClassOfThis(self);
    if (!cls)
        return false;
    const XiExpr thisNode(new XiExprVariableImp(self, XiExprVariableImp::kPlain));
    const char* colons = std::strstr(name.c_str(), "::");
    bool found;
    if (colons) {
        const XiString prefix(name.c_str(), static_cast<int32_t>(colons - name.c_str()));
        found = FindMethodOnChain(fn, attempt, cls, XiString(colons + 2), &prefix, thisNode);
    } else {
        found = FindMethodOnChain(fn, attempt, cls, name, nullptr, thisNode);
    }
    // Only a method found makes the call a method call: a name that "this"
    // lacks goes on to the outer scopes, where a plain function of that
    // name is called as one.
    if (found) {
        object = thisNode;
        mode = colons ? kXiCallQualified : kXiCallMethod;
    }
    return found;
}

// Step through the scopes for a function, a method of "this" or of the object.
void FindCallee(XiResFunctionDef& fn, XiExpr& object, int32_t& mode, CallTry& attempt,
                const XiResScope& scope, const XiString& name) {
    for (XiResScopeImp* s = scope.Get(); s; s = s->GetParentPointer()) {
        XiResVariableContextImp* c = AsContext(s);
        if (!c)
            continue;
        c->FindFunction(fn, name);
        if (fn.IsSet() && !attempt.Fits(fn, object))
            fn.Reset();
        if (fn.IsEmpty() && object.IsEmpty() && c->IsMethodContext() &&
            FindMethodOfThis(fn, object, mode, attempt, c, name))
            return;
        if (fn.IsSet())
            return;
        if (object.IsSet()) {
            XiHandle<XiValueObjectDefImp> classDef;
            object->GetClassDef(classDef);
            FindMethodOnChain(fn, attempt, AsClass(classDef.Get()), name, nullptr, object);
            return; // an object's method is not searched in outer scopes
        }
    }
}

void ResolveConstructor(XiExpr& out, XiExprGenericFunctionImp& call, const XiResScope& scope,
                        const XiError& errors, XiValueType& type) {
    out.Reset();
    type.Reset();
    XiResClassDef cls;
    for (XiResScopeImp* s = scope.Get(); s && cls.IsEmpty(); s = s->GetParentPointer()) {
        if (XiResVariableContextImp* c = AsContext(s))
            c->FindClass(cls, call.GetName());
    }
    if (cls.IsEmpty()) {
        Report(errors, kXiMsgUnknownClass, call.GetName());
        return;
    }
    XiResFunctionDef constructor;
    cls->FindConstructor(constructor, call.GetCallNode());
    if (constructor.IsEmpty()) {
        Report(errors, kXiMsgNoSuchConstructor, call.GetName());
        return;
    }
    type = XiObjectTypeOf(cls.Get());
    XiResNode arguments;
    XiResFunctionDefImp::MakeCallNode(arguments, constructor, call.GetCallNode(),
                                      XiExpr(new XiExprIdentifierImp(XiString("this"))), errors);
    if (arguments.IsEmpty())
        return;
    XiResourceImp reader(arguments, errors);
    cls->MakeConstructorCall(out, constructor, reader, XiResVariableContext::Cast(scope));
}

// A call in statement form that the factory knows: the statement it makes.
bool ResolveStatement(XiExpr& out, XiExprGenericFunctionImp& call, const XiResScope& scope,
                      const XiError& errors) {
    XiResVariableContextImp* context = AsContext(scope.Get());
    if (!call.IsStatementForm() || call.GetCallNode().IsEmpty() || !context)
        return false;
    auto wrapper = XiMake<XiResCompositePropertyImp>();
    XiResNode root = XiMake<XiResNodeImp>(XiResProperty(wrapper), 0, true);
    root->AddChild(call.GetCallNode(), 0);
    XiResourceImp reader(root, errors);
    if (!reader.Next())
        return false;
    XiResAction statement;
    if (!AppendActionFromNode(statement, reader, XiResVariableContext(context)))
        return false;
    out = XiExpr(XiMake<XiExprFunctionImp>(statement, root));
    return true;
}

void ResolveCallNode(XiExpr& out, XiExprGenericFunctionImp& call, const XiResScope& scope,
                     const XiError& errors, const XiExpr& objectExpression) {
    out = XiExpr(&call);
    if (ResolveStatement(out, call, scope, errors))
        return;
    CallTry attempt{call.GetCallNode(), XiMake<XiErrorImp>(), XiResNode()};
    XiResFunctionDef fn;
    XiExpr object = objectExpression;
    int32_t mode = kXiCallPlain;
    FindCallee(fn, object, mode, attempt, scope, call.GetName());
    if (fn.IsEmpty()) {
        if (objectExpression.IsEmpty()) {
            XiExpr constructorCall;
            XiValueType type;
            ResolveConstructor(constructorCall, call, scope, errors, type);
            if (constructorCall.IsSet()) {
                auto temporary = XiMake<XiResVariableImp>(constructorCall, type,
                                                          XiResVariableContext::Cast(scope), XiExpr());
                out = XiExpr(new XiExprVariableImp(temporary, XiExprVariableImp::kTemporaryObject));
                return;
            }
        }
        if (attempt.errs->GetCode() != 0)
            attempt.errs->ForwardTo(errors);
        else
            Report(errors, kXiMsgUnknownFunction, call.GetName());
        return;
    }
    if (object.IsSet() && mode == kXiCallPlain)
        mode = kXiCallMethod;
    XiResourceImp reader(attempt.node, errors);
    if (errors->GetCode() != 0) {
        out.Reset();
        return;
    }
    const XiResVariableContext context = XiResVariableContext::Cast(scope);
    if (object.IsSet()) {
        XiHandle<XiValueObjectDefImp> classDef;
        object->GetClassDef(classDef);
        XiResClassDefImp* cls = AsClass(classDef.Get());
        if (!cls) {
            Report(errors, kXiMsgUnknownFunction, call.GetName());
            out = XiExpr(&call);
            return;
        }
        cls->MakeMethodCall(out, fn, reader, context, mode);
    } else {
        XiResAction statement;
        fn->MakeCall(statement, reader, context, mode);
        out = statement.IsSet() ? XiExpr(XiMake<XiExprFunctionImp>(statement, attempt.node)) : XiExpr();
    }
    if (scope.IsSet() && scope->GetErrors()->GetCode() != 0) {
        errors->Report(1, scope->GetErrors()->GetMessage());
        scope->GetErrors()->Clear();
    }
}

} // namespace

void XiInstallCallResolution() {
    SetCallResolvers(ResolveCallNode, ResolveConstructor);
}
