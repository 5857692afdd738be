/*
 * Acts as the leaf of the tree for one resolved variable and hands out that variable's own value
 * object. IsDefinedIn and Equals go by GetName, whereas rendering, records and path walks use the
 * alias, which may be dotted. When a context is asked whether it knows the variable, the variable
 * found must be the same object; an equal name is not enough. Temporary-object nodes also
 * initialise their variable before each evaluation and give up its objects in Release.
 */
#include "core/expr/expr_variable.h"

#include <cassert>
#include <cstring>

#include "core/expr/expr_identifier.h"
#include "core/expr/expr_services.h"

namespace {

// The object an Object value holds; empty for any other value.
XiHandle<XiValueObjectImp> HeldObject(const XiHandle<XiVariableImp>& variable) {
    if (variable.IsEmpty())
        return XiHandle<XiValueObjectImp>();
    const XiValue& value = variable->GetValueHandle();
    if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject)
        return XiHandle<XiValueObjectImp>();
    return value->GetObject();
}

// The next dotted part of the name from the position on; the position then
// stands after its dot, or at the end.
XiString NextPart(const XiString& name, int32_t& at) {
    // For "a.b" from position 0 the part is "a" and the position becomes 2; the next call gives
    // "b" and position 3, the name's length, which ends the loop in ResolvePath.
    const char* start = name.c_str() + at;
    const char* dot = std::strchr(start, '.');
    const int32_t length = dot ? static_cast<int32_t>(dot - start) : name.GetLength() - at;
    at += dot ? length + 1 : length;
    return XiString(start, length);
}

} // namespace

XiExprVariableImp::XiExprVariableImp(const XiHandle<XiVariableImp>& variable, int32_t kind)
    : variable_(variable), kind_(kind) {
    // The methods use variable_ without testing it, and Rebind keeps to this by taking over only a
    // set handle.
    assert(variable.IsSet() && "a variable node designates a variable");
}

int32_t XiExprVariableImp::GetTypeCode() const {
    const XiValue& value = variable_->GetValueHandle();
    return value.IsEmpty() ? static_cast<int32_t>(kXiTypeUnknown) : value->GetTypeCode();
}

void XiExprVariableImp::GetType(XiValueType& out) const {
    out = variable_->GetValueType();
}

void XiExprVariableImp::GetClassDef(XiHandle<XiValueObjectDefImp>& out) const {
    const XiValue& value = variable_->GetValueHandle();
    if (value.IsSet() && value->GetTypeCode() == kXiTypeObject && value->IsInitialised()) {
        XiHandle<XiValueObjectImp> object = value->GetObject();
        if (object.IsSet()) {
            object->GetClass(out);
            return;
        }
    }
    XiExprImp::GetClassDef(out);
}

void XiExprVariableImp::RenderText(XiString& out, const XiExprTextInfo& info) {
    const XiString& name = variable_->GetAlias();
    const char* dot = std::strchr(name.c_str(), '.');
    if (info.IsEmpty() || info->GetForm() != kXiTextSql || !dot) {
        out = name;
        return;
    }
    // The name is split at its first dot only: T.a.b comes out as T and a.b, each in its own
    // quotes, when qualified, and as a.b in quotes otherwise.
    const char quote = info->GetQuoteChar();
    out.Empty();
    if (info->IsQualified()) {
        out.AppendChar(quote);
        out.AppendBytes(name.c_str(), static_cast<int32_t>(dot - name.c_str()));
        out.AppendChar(quote);
        out.AppendChar('.');
    }
    out.AppendChar(quote);
    out.AppendText(dot + 1);
    out.AppendChar(quote);
}

void XiExprVariableImp::GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext&) {
    out = variable_;
}

bool XiExprVariableImp::IsAccessor() const {
    return true;
}

bool XiExprVariableImp::IsDefinedIn(const XiExprContext& context) {
    XiHandle<XiVariableImp> found;
    GetExprServices().LookupVariable(found, context, variable_->GetName());
    // Rejects another variable that merely has the same name, such as one declared in a different
    // scope.
    return found.SameObject(variable_);
}

bool XiExprVariableImp::RefersTo(const XiExprContext& context) {
    if (IsDefinedIn(context))
        return true;
    const XiString& name = variable_->GetAlias();
    const char* dot = std::strchr(name.c_str(), '.');
    if (!dot)
        return false;
    // The context may know only the object that holds the variable: for the alias "obj.x", obj is
    // looked up in the context and x among the members of its object.
    XiHandle<XiVariableImp> head;
    GetExprServices().LookupVariable(head, context,
                                     XiString(name.c_str(), static_cast<int32_t>(dot - name.c_str())));
    XiHandle<XiValueObjectImp> object = HeldObject(head);
    if (object.IsEmpty())
        return false;
    XiHandle<XiVariableImp> member;
    object->LookupMember(member, XiString(dot + 1));
    return member.SameObject(variable_);
}

void XiExprVariableImp::ResolvePath(XiHandle<XiVariableImp>& out, const XiString& name,
                                    const XiExprContext& scope, bool strict) {
    out.Reset();
    int32_t at = 0;
    XiHandle<XiVariableImp> found;
    GetExprServices().LookupVariable(found, scope, NextPart(name, at));
    while (found.IsSet() && at < name.GetLength()) {
        XiHandle<XiValueObjectImp> object = HeldObject(found);
        // A part that holds no object gives empty even without strict; only a missing member lets
        // the walk end early with a result.
        if (object.IsEmpty())
            return;
        XiHandle<XiVariableImp> member;
        object->LookupMember(member, NextPart(name, at));
        if (member.IsEmpty()) {
            if (!strict)
                out = found;
            return;
        }
        found = member;
    }
    out = found;
}

int32_t XiExprVariableImp::DependsOn(const XiChangedVariableList& list, const XiExprContext&,
                                     const XiExprContext& lookup) {
    if (!list.ContainsValueOf(variable_))
        return 0;
    // With no scope to resolve the name in, a changed variable is answered with 2.
    if (lookup.IsEmpty())
        return 2;
    XiHandle<XiVariableImp> found;
    ResolvePath(found, variable_->GetAlias(), lookup, false);
    return found.SameObject(variable_) ? 1 : 2;
}

bool XiExprVariableImp::Equals(const XiExpr& other) const {
    if (!other.HoldsKind<XiExprVariableImp>())
        return false;
    const auto* theirs = static_cast<const XiExprVariableImp*>(other.Get());
    return theirs->variable_->GetName().Equals(variable_->GetName());
}

bool XiExprVariableImp::TypeCheck(const XiError&) {
    return variable_->GetValueHandle().IsSet();
}

void XiExprVariableImp::InitialiseTemporary(const XiExprContext& context) {
    const XiValue& value = variable_->GetValueHandle();
    if (value.IsSet() && value->GetTypeCode() == kXiTypeObject && value->IsInitialised()) {
        XiHandle<XiValueObjectImp> object = value->GetObject();
        XiHandle<XiValueObjectDefImp> classDef = value->GetType()->GetClassDef();
        // The last instance still lives in a script variable: this
        // evaluation must not construct into it.
        if (object.IsSet() && object->GetScriptRefs() != 0 && classDef.IsSet()) {
            XiHandle<XiValueObjectImp> fresh;
            classDef->CreateInstance(fresh);
            // The instance is swapped inside the variable's existing value, so the script variable
            // keeps the earlier object.
            value->SetObject(fresh);
        }
    }
    // Must follow the swap, so that construction works on the fresh instance.
    GetExprServices().InitialiseVariable(*variable_, context);
}

void XiExprVariableImp::Evaluate(XiValue& out, const XiExprContext& context) {
    if (kind_ == kTemporaryObject)
        InitialiseTemporary(context);
    out = variable_->GetValueHandle();
}

bool XiExprVariableImp::WriteBinary(const XiHandle<XiResOutputImp>& output) {
    return XiWriteTextRecord(output, kXiRecordIdentifier, variable_->GetAlias());
}

void XiExprVariableImp::Release() {
    // A plain reference leaves the objects alone, since the variable is in use beyond this node.
    if (kind_ == kTemporaryObject)
        variable_->ReleaseObjects();
}

void XiExprVariableImp::Clone(XiExpr& out) const {
    // The clone designates the same variable, so both nodes see later assignments, but Rebind
    // moves each node separately.
    out = XiExpr(new XiExprVariableImp(variable_, kind_));
}

void XiExprVariableImp::Rebind(const XiExprContext& context) {
    XiHandle<XiVariableImp> found;
    // Strict, because otherwise a missing member would leave the node designating the object's
    // variable instead of the member. When the path breaks, the old variable is kept.
    ResolvePath(found, variable_->GetAlias(), context, true);
    if (found.IsSet())
        variable_ = found;
}

void XiExprVariableImp::PartialEvaluate(XiExpr& out, const XiExprContext& keep,
                                        const XiExprContext& evaluation) {
    if (RefersTo(keep)) {
        Clone(out);
        return;
    }
    XiValue value;
    // For a temporary-object node this also runs the initialisation, as any evaluation does.
    Evaluate(value, evaluation);
    out = XiExpr(new XiExprValueImp(value));
}
