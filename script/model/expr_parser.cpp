/*
 * Turns the names and member calls of an expression tree into nodes bound to script variables,
 * class members or calls. Resolve sorts a node by kind: calls resolve themselves, member operators
 * go to ResolveMemberCall, and the rest is taken as script text and passed to ResolveName. That
 * method finds the first component with FindInScopes and hands each further one to WalkComponent.
 * Two results travel along the path: the expression built so far, and the variable reached, which
 * supplies the type for the next step.
 */
#include "script/model/expr_parser.h"

#include <cstring>

#include "core/defs/call_node.h"
#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "core/values/variable.h"
#include "script/model/class_def.h"
#include "script/model/expr_member.h"
#include "script/model/script_messages.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"

namespace {

void Report(const XiError& errors, int32_t id, const XiString& a = XiString(),
            const XiString& b = XiString()) {
    XiString text;
    LookupString(text, id, a, b);
    errors->Report(1, text);
}

XiExpr MemberOf(const XiExpr& left, const XiString& name) {
    return XiExpr(new XiExprBinaryImp(kXiOpMember, left, XiExpr(new XiExprIdentifierImp(name))));
}

XiExpr VariableNode(const XiHandle<XiVariableImp>& variable) {
    return XiExpr(new XiExprVariableImp(variable, XiExprVariableImp::kPlain));
}

// An empty result covers a missing value, a value of another type and an object value not yet
// initialised. Callers take it as "no object known while binding", not as an error, and ask the
// class instead.
XiHandle<XiValueObjectImp> HeldObject(const XiHandle<XiVariableImp>& variable) {
    const XiValue& value = variable->GetValueHandle();
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject || !value->IsInitialised())
        return XiHandle<XiValueObjectImp>();
    return value->GetObject();
}

// A path through the variable stays a chain of member operators, evaluated at
// run time: it is a reference, was declared by class, or holds an object of a
// script class (whose members live in a scope owned by the class).
bool KeepsMemberChain(const XiHandle<XiVariableImp>& variable) {
    // Answering false lets a path be bound straight to the member variable found now. For a
    // variable whose object may be another one at run time, that would tie the expression to the
    // object held during binding.
    if (!variable.HoldsKind<XiResVariableImp>())
        return false;
    const auto* declared = static_cast<const XiResVariableImp*>(variable.Get());
    if (declared->IsReferenceVariable() || declared->IsDeclaredByClass())
        return true;
    XiHandle<XiValueObjectImp> object = HeldObject(variable);
    if (object.IsEmpty())
        return false;
    XiHandle<XiValueObjectDefImp> classDef;
    object->GetClass(classDef);
    return classDef.HoldsKind<XiResClassDefImp>();
}

// A method's "this" holds no object while its body is bound, so the members
// its class inherits are known only from the class: they resolve through
// "this" as the object's own members do. The class's own members are left to
// its member scope, which the walk meets next.
bool InheritsMember(const XiHandle<XiVariableImp>& self, const XiString& name) {
    if (self.IsEmpty() || self->GetValueHandle().IsEmpty())
        return false;
    const XiValueType& type = self->GetValueHandle()->GetType();
    XiValueObjectDefImp* classDef = type.IsSet() ? type->GetClassDefPointer() : nullptr;
    if (!classDef || !classDef->IsKindOf(XiResClassDefImp::StaticTypeId()))
        return false;
    const auto* own = static_cast<XiResClassDefImp*>(classDef);
    // The class itself is asked before its bases, so a member it declares again hides the
    // inherited one. If A declares n and B, derived from A, declares m, then inside B "n" answers
    // true and "m" false.
    if (own->MemberContext()->IndexOfVariable(name, false) != -1)
        return false;
    for (const XiResClassDefImp* base = own->GetBaseClass(); base; base = base->GetBaseClass()) {
        if (base->MemberContext()->IndexOfVariable(name, false) != -1)
            return true;
    }
    return false;
}

// Splits the text at its first dot: the part before it, and after it (empty
// without a dot). Answers whether there was a dot.
bool SplitAtDot(const XiString& text, XiString& head, XiString& rest) {
    // "a.b.c" gives "a" and "b.c". The text must not be the same string as head, which is assigned
    // while dot still points into the text's buffer.
    const char* dot = std::strchr(text.c_str(), '.');
    if (!dot) {
        head = text;
        rest.Empty();
        return false;
    }
    head = XiString(text.c_str(), static_cast<int32_t>(dot - text.c_str()));
    rest = XiString(dot + 1);
    return true;
}

} // namespace

XiResExprParserImp::XiResExprParserImp(const XiResScope& context, bool byAlias)
    : context_(context), byAlias_(byAlias ? 1 : 0) {}

// byAlias_ keeps its default of 0 here, so variables are looked up by name after the substitution.
XiResExprParserImp::XiResExprParserImp(const XiResScope& context, const XiString& aliasFrom,
                                       const XiString& aliasTo)
    : context_(context), aliasFrom_(aliasFrom), aliasTo_(aliasTo) {}

void XiResExprParserImp::Resolve(XiExpr& out, const XiExpr& node) {
    // Set first, so that each early return, here and in ResolveMemberCall, leaves the original
    // node in place.
    out = node;
    if (node.IsEmpty())
        return;
    const XiError& errors = GetErrors();
    if (node.HoldsKind<XiExprGenericFunctionImp>()) {
        static_cast<XiExprGenericFunctionImp*>(node.Get())->ResolveCall(out, context_, errors, XiExpr());
        return;
    }
    if (node->GetOperatorCode() == kXiOpMember) {
        ResolveMemberCall(out, node);
        return;
    }
    XiString name;
    node->ToTextAs(name, kXiTextScript);
    XiExpr resolved;
    ResolveName(resolved, name, context_);
    if (resolved.IsEmpty()) {
        // ResolveName has cut name down to its first component: for "a.b" with no "a" in scope,
        // the message names "a".
        Report(errors, kXiMsgNotAVariable, name);
        return;
    }
    out = resolved;
}

void XiResExprParserImp::ResolveMemberCall(XiExpr& out, const XiExpr& node) {
    const XiError& errors = GetErrors();
    XiExpr left, right;
    node->GetChild(left, 0);
    node->GetChild(right, 1);
    XiValueType type;
    if (left.IsSet()) {
        left->TypeCheck(errors);
        left->GetType(type);
    }
    if (type.IsEmpty() || type->GetTypeCode() != kXiTypeObject) {
        // A left operand that already reported its own failure is not reported a second time; any
        // earlier error in the same receiver silences this message too.
        if (errors->GetCode() == 0)
            Report(errors, kXiMsgNotAnObject);
        return;
    }
    XiValueObjectDefImp* classDef = type->GetClassDefPointer();
    if (!classDef || !right.HoldsKind<XiExprGenericFunctionImp>())
        return;
    // The scope stays empty for a class that is not a script class; ResolveCall then has only the
    // left operand to go by.
    XiResScope scope;
    if (classDef->IsKindOf(XiResClassDefImp::StaticTypeId()))
        scope = XiResScope(static_cast<XiResClassDefImp*>(classDef)->MemberContext());
    static_cast<XiExprGenericFunctionImp*>(right.Get())->ResolveCall(out, scope, errors, left);
    if (out.Get() == right.Get())
        out = node; // unresolved: the member node stays
}

XiResExprParserImp::Found XiResExprParserImp::FindInScopes(XiExpr& out, XiHandle<XiVariableImp>& variable,
                                                           const XiString& name, const XiString& whole,
                                                           const XiResScope& scope) {
    // Scopes are searched from the innermost outwards, so a nearer declaration hides one further
    // out. Scopes that are not variable contexts are passed over.
    for (XiResScopeImp* s = scope.Get(); s; s = s->GetParentPointer()) {
        if (!s->IsKindOf(XiResVariableContextImp::StaticTypeId()))
            continue;
        auto* c = static_cast<XiResVariableContextImp*>(s);
        const int32_t i = c->IndexOfVariable(name, byAlias_ != 0);
        if (i != -1) {
            // The variable is handed out even where a member node is made, because WalkComponent
            // needs its value type to check the next component.
            c->GetVariable(variable, i);
            if (XiResClassDefImp* owner = c->GetOwnerClassPointer())
                out = XiExpr(new XiExprMemberImp(XiResClassDef(owner), i));
            return kFoundVariable;
        }
        if (!c->IsMethodContext())
            continue;
        // A member of the method's object, unless a local of that name hides it.
        XiHandle<XiVariableImp> self;
        // A method context keeps "this" at index 0. It is asked only after the context's own
        // variables have failed to match.
        c->GetVariable(self, 0);
        XiHandle<XiValueObjectImp> object = self.IsSet() ? HeldObject(self) : XiHandle<XiValueObjectImp>();
        XiHandle<XiVariableImp> member;
        if (object.IsSet())
            object->LookupMember(member, name);
        if (member.IsSet() || (object.IsEmpty() && InheritsMember(self, name))) {
            XiString path("this.");
            path.Append(whole);
            // The whole path is resolved again from the innermost scope, not from the one reached
            // here: "n.x" becomes "this.n.x", and the nested call walks the components after
            // "this".
            ResolveName(out, path, scope);
            return kFoundThroughThis;
        }
    }
    return kNotFound;
}

void XiResExprParserImp::ResolveName(XiExpr& out, XiString& name, const XiResScope& scope) {
    out.Reset();
    // name is overwritten with the first component below, while the full path is still needed for
    // a retry through "this".
    const XiString whole = name;
    XiString rest;
    bool more = SplitAtDot(whole, name, rest);
    if (more) {
        // One blank on either side of the first dot is not part of the name.
        if (rest.GetLength() > 0 && rest[0] == ' ')
            rest = XiString(rest.c_str() + 1);
        if (name.GetLength() > 0 && name[name.GetLength() - 1] == ' ')
            name = XiString(name.c_str(), name.GetLength() - 1);
    }
    // The comparison comes after trimming, so a blank before the first dot does not prevent a
    // match. An empty aliasFrom_ turns the substitution off.
    if (!aliasFrom_.IsEmpty() && std::strcmp(name.c_str(), aliasFrom_.c_str()) == 0)
        name = aliasTo_;
    XiExpr result;
    XiHandle<XiVariableImp> variable;
    const Found found = FindInScopes(result, variable, name, whole, scope);
    if (found == kNotFound)
        return;
    if (found == kFoundThroughThis) {
        out = result;
        return;
    }
    // For "a.b.c", rest starts as "b.c": the first pass walks "b" and leaves "c" with more still
    // true, the second walks "c" and ends the loop.
    while (more) {
        XiString component;
        const XiString remaining = rest;
        more = SplitAtDot(remaining, component, rest);
        WalkComponent(result, variable, component);
    }
    // A member node or chain takes precedence over the variable reached, since it finds its target
    // at evaluation; without one, the last variable itself is bound.
    if (result.IsSet())
        out = result;
    else if (variable.IsSet())
        out = VariableNode(variable);
}

void XiResExprParserImp::WalkComponent(XiExpr& result, XiHandle<XiVariableImp>& variable,
                                       const XiString& component) {
    const XiError& errors = GetErrors();
    // An earlier component was known only by its type, so there is no variable left to check
    // against; the remaining components are appended to the chain as they stand.
    if (variable.IsEmpty()) {
        if (result.IsSet())
            result = MemberOf(result, component);
        return;
    }
    const XiValue& value = variable->GetValueHandle();
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject) {
        Report(errors, kXiMsgNotAnObject);
        return;
    }
    XiHandle<XiValueObjectDefImp> classDef = value->GetType()->GetClassDef();
    if (classDef.IsEmpty())
        return;
    XiHandle<XiValueObjectImp> object = HeldObject(variable);
    XiHandle<XiVariableImp> member;
    bool found = false;
    if (object.IsSet()) {
        object->LookupMember(member, component);
        found = member.IsSet();
    } else {
        // Without an object only the class can confirm the member, and it gives a type but no
        // variable. For "p.q.r", with p declared by class and holding no object, "q" makes the
        // chain p.q and leaves variable empty, and "r" is then appended unchecked.
        XiValueType memberType;
        classDef->FindMemberType(memberType, component);
        found = memberType.IsSet();
    }
    if (!found) {
        XiString className;
        if (object.IsSet())
            object->GetName(className);
        else
            classDef->GetName(className);
        Report(errors, kXiMsgNotAMember, component, className);
        return;
    }
    // Once a chain has begun, each later component must extend it, or the node would lose the part
    // of the path already built. The test on variable therefore matters only before the chain
    // starts, and must precede its replacement by the member.
    if (result.IsSet())
        result = MemberOf(result, component);
    else if (KeepsMemberChain(variable))
        result = MemberOf(VariableNode(variable), component);
    variable = member;
}

void XiResExprParserImp::CheckNode(const XiExpr&) {}
