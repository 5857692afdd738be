#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/expr/expr_context.h"
#include "core/object.h"
#include "core/string.h"

class XiResBasePropertyImp;

// The scope in which definitions are read: an evaluation context (kind 1)
// that scopes of inner definitions are linked under. A parent never keeps a
// child alive and a child never keeps its parent alive: the links are plain
// pointers that the destructor keeps consistent. The scope holds the
// project's actions definition and variable data type definition, through
// which the reader recognises action names.
//
// The script model's variable context extends this class with what scripts
// declare; the definition layer only links, walks and makes scopes.
class XiResScopeImp : public XiExprContextImp {
    XI_TYPE_KIND(XiResScopeImp, XiExprContextImp)

public:
    // No parent, nothing declared, no definitions.
    XiResScopeImp();
    // Unlinks the children and leaves the parent.
    ~XiResScopeImp() override;

    XiResScopeImp& operator=(const XiResScopeImp&) = delete;

    // Told the name of a resource whose root node has this scope; nothing here.
    virtual void TakeResourceName(const XiString& resourceName);

    // Leaves the old parent's children and joins the new one's; an empty
    // handle detaches.
    void SetParent(const XiHandle<XiResScopeImp>& parent);
    void GetParent(XiHandle<XiResScopeImp>& out) const;
    XiResScopeImp* GetParentPointer() const noexcept { return parent_; }
    int32_t GetChildCount() const noexcept { return children_.GetCount(); }
    // REQUIRES: 0 <= index < GetChildCount().
    XiResScopeImp* GetChildAt(int32_t index) const noexcept;

    // The definition of the name in the actions definition of this scope
    // or, failing that, of the nearest parent that has it; empty when none.
    void FindDefinition(XiHandle<XiResBasePropertyImp>& out, const XiString& name) const;

    const XiHandle<XiResBasePropertyImp>& GetActionsSchema() const noexcept { return actionsSchema_; }
    void SetActionsSchema(const XiHandle<XiResBasePropertyImp>& schema);
    const XiHandle<XiResBasePropertyImp>& GetDataTypeSchema() const noexcept { return dataTypeSchema_; }
    void SetDataTypeSchema(const XiHandle<XiResBasePropertyImp>& schema);

protected:
    // The copy a clone starts from: the same kind, error collection and
    // definitions; no parent and no children.
    XiResScopeImp(const XiResScopeImp& other);
    // Told by SetParent once the scope is linked (null: detached); nothing here.
    virtual void ParentChanged(XiResScopeImp* parent);

private:
    // Leaves the parent's list of children; the parent link itself is kept.
    void LeaveParent();

    XiHandle<XiResBasePropertyImp> actionsSchema_;  // the project's "Actions" definition
    XiHandle<XiResBasePropertyImp> dataTypeSchema_; // the project's "ResVariableDataType" definition
    XiResScopeImp* parent_ = nullptr;               // the enclosing scope; not counted
    XiPtrArray children_{10};                       // scopes whose parent is this one; not counted
};

using XiResScope = XiHandle<XiResScopeImp>;

// Makes the scope of a reading that starts afresh (a node read again from
// its source offset). The script model installs a maker of its variable
// contexts; until then, and after a null maker is installed, a plain scope
// is made.
using XiResScopeMaker = void (*)(XiResScope& out);
void SetFreshScopeMaker(XiResScopeMaker maker);
void MakeFreshScope(XiResScope& out);
