/*
 * Reads a member of a script class from whichever instance the evaluation context reaches. The
 * constructor fixes the class, the index and the class's own declaration; GetVariable later walks
 * the context chain to the scope of that class and takes the variable at the same index. Evaluate,
 * DependsOn and PartialEvaluate go through that walk, while type, name and equality come from the
 * declaration and need no context.
 */
#include "script/model/expr_member.h"

#include <cassert>

#include "core/expr/expr_identifier.h"
#include "script/model/variable_context.h"

XiExprMemberImp::XiExprMemberImp(const XiResClassDef& owner, int32_t index)
    : owner_(owner.Get()), index_(index), declaration_(nullptr) {
    assert(owner.IsSet() && "a member node belongs to a class");
    XiResVariableContext members;
    owner->GetMemberContext(members);
    XiHandle<XiVariableImp> declared;
    if (members.IsSet())
        members->GetVariable(declared, index);
    assert(declared.IsSet() && "the member scope has a variable at the index");
    // The local handle is released on return, so the kept pointer relies on the class's member
    // scope holding the variable. If none was found it stays null, which gives an unknown type, an
    // empty name and a failed TypeCheck.
    declaration_ = declared.Get();
}

int32_t XiExprMemberImp::GetTypeCode() const {
    if (!declaration_ || declaration_->GetValueHandle().IsEmpty())
        return kXiTypeUnknown;
    return declaration_->GetValueHandle()->GetTypeCode();
}

void XiExprMemberImp::GetType(XiValueType& out) const {
    out = declaration_ ? declaration_->GetValueType() : XiValueType();
}

void XiExprMemberImp::RenderText(XiString& out, const XiExprTextInfo&) {
    out = declaration_ ? declaration_->GetName() : XiString();
}

void XiExprMemberImp::GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context) {
    out.Reset();
    if (!context.HoldsKind<XiResVariableContextImp>())
        return;
    auto* c = static_cast<XiResVariableContextImp*>(context.Get());
    // Owners are compared by address, so a scope owned by a derived class does not match its base;
    // the walk goes on outwards and leaves out empty when the chain ends.
    while (c && c->GetOwnerClassPointer() != owner_)
        c = c->GetParentContext();
    if (c)
        c->GetVariable(out, index_);
}

bool XiExprMemberImp::IsAccessor() const {
    return true;
}

bool XiExprMemberImp::IsDefinedIn(const XiExprContext&) {
    return false;
}

bool XiExprMemberImp::RefersTo(const XiExprContext& context) {
    if (!declaration_ || !context.HoldsKind<XiResVariableContextImp>())
        return false;
    XiHandle<XiVariableImp> found;
    static_cast<XiResVariableContextImp*>(context.Get())->LookupVariable(found, declaration_->GetName());
    // Comparing the object, not just the name, keeps another variable of the same name from
    // counting.
    return found.Get() == declaration_;
}

int32_t XiExprMemberImp::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                   const XiExprContext&) {
    XiHandle<XiVariableImp> member;
    GetVariable(member, context);
    return member.IsSet() && list.ContainsValueOf(member) ? 2 : 0;
}

bool XiExprMemberImp::Equals(const XiExpr& other) const {
    return other.HoldsKind<XiExprMemberImp>() &&
           static_cast<const XiExprMemberImp*>(other.Get())->declaration_ == declaration_;
}

bool XiExprMemberImp::TypeCheck(const XiError&) {
    return declaration_ && declaration_->GetValueHandle().IsSet();
}

void XiExprMemberImp::Evaluate(XiValue& out, const XiExprContext& context) {
    XiHandle<XiVariableImp> member;
    GetVariable(member, context);
    out = member.IsSet() ? member->GetValueHandle() : XiValue();
}

bool XiExprMemberImp::WriteBinary(const XiHandle<XiResOutputImp>& output) {
    return XiWriteTextRecord(output, kXiRecordIdentifier,
                             declaration_ ? declaration_->GetName() : XiString());
}

void XiExprMemberImp::Clone(XiExpr& out) const {
    // The constructor looks the declaration up again in the class.
    out = XiExpr(new XiExprMemberImp(XiResClassDef(owner_), index_));
}

void XiExprMemberImp::PartialEvaluate(XiExpr& out, const XiExprContext&, const XiExprContext& evaluation) {
    XiValue value;
    Evaluate(value, evaluation);
    out = XiExpr(new XiExprValueImp(value));
}
