/*
 * Keeps the tree of scopes consistent from both ends and resolves names by walking up it.
 * SetParent is where links are made, and it pairs parent_ with an entry in the parent's children_;
 * the destructor undoes both directions. FindDefinition follows the parent_ links, while
 * MakeFreshScope makes a scope linked to nothing here, through the installed maker if there is
 * one.
 */
#include "core/defs/scope.h"

#include <cassert>

#include "core/defs/property_def.h"

XiResScopeImp::XiResScopeImp() : XiExprContextImp(1) {}

// parent_ and children_ are left to their member initialisers, so the copy starts unlinked.
XiResScopeImp::XiResScopeImp(const XiResScopeImp& other)
    : XiExprContextImp(other), actionsSchema_(other.actionsSchema_), dataTypeSchema_(other.dataTypeSchema_) {}

XiResScopeImp::~XiResScopeImp() {
    // Orphaned children get no ParentChanged call.
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        static_cast<XiResScopeImp*>(children_.At(i))->parent_ = nullptr;
    children_.RemoveAll();
    LeaveParent();
}

void XiResScopeImp::LeaveParent() {
    if (!parent_)
        return;
    // The comparison answers 0 for a match, by identity.
    int32_t index = parent_->children_.FindIndex(
        this, [](const void* element, const void* key) { return element == key ? 0 : 1; });
    assert(index >= 0 && "a scope is always among its parent's children");
    if (index >= 0)
        parent_->children_.RemoveAt(index);
}

void XiResScopeImp::TakeResourceName(const XiString&) {}

void XiResScopeImp::ParentChanged(XiResScopeImp*) {}

XiResScopeImp* XiResScopeImp::GetChildAt(int32_t index) const noexcept {
    assert(index >= 0 && index < children_.GetCount());
    return static_cast<XiResScopeImp*>(children_.At(index));
}

void XiResScopeImp::SetParent(const XiResScope& parent) {
    // Must come before parent_ changes, since it finds the old list through parent_. Setting the
    // same parent again moves the scope to the end of the list.
    LeaveParent();
    parent_ = parent.Get();
    if (parent_)
        parent_->children_.Append(this);
    ParentChanged(parent_);
}

void XiResScopeImp::GetParent(XiResScope& out) const {
    out = XiResScope(parent_);
}

void XiResScopeImp::FindDefinition(XiHandle<XiResBasePropertyImp>& out, const XiString& name) const {
    // Ends only at a null parent, so the links must never form a cycle.
    for (const XiResScopeImp* scope = this; scope; scope = scope->parent_) {
        if (scope->actionsSchema_.IsSet()) {
            scope->actionsSchema_->FindPropertyByName(out, name, nullptr);
            if (out.IsSet())
                return;
        }
    }
    out.Reset();
}

void XiResScopeImp::SetActionsSchema(const XiHandle<XiResBasePropertyImp>& schema) {
    actionsSchema_ = schema;
}

void XiResScopeImp::SetDataTypeSchema(const XiHandle<XiResBasePropertyImp>& schema) {
    dataTypeSchema_ = schema;
}

namespace {

XiResScopeMaker& FreshScopeMaker() {
    static XiResScopeMaker maker = nullptr;
    return maker;
}

} // namespace

void SetFreshScopeMaker(XiResScopeMaker maker) {
    FreshScopeMaker() = maker;
}

void MakeFreshScope(XiResScope& out) {
    if (XiResScopeMaker maker = FreshScopeMaker()) {
        maker(out);
        // A maker may leave the handle empty; a plain scope is then made.
        if (out.IsSet())
            return;
    }
    out = XiMake<XiResScopeImp>();
}
