#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "script/expr_context.h"

class XiResBasePropertyImp;
class XiResourceImp;

// The scope of the script language: an evaluation context (kind 1) that
// contexts of inner scopes are linked under. A parent never keeps a child
// alive and a child never keeps its parent alive: the links are plain
// pointers that the destructor keeps consistent. The context holds the
// project's actions definition and variable data type definition, through
// which the script reader recognises action names.
class XiResVariableContextImp : public XiExprContextImp {
    XI_TYPE_KIND(XiResVariableContextImp, XiExprContextImp)

public:
    // No parent, nothing declared, no definitions.
    XiResVariableContextImp();
    // Unlinks the children and leaves the parent.
    ~XiResVariableContextImp() override;

    XiResVariableContextImp(const XiResVariableContextImp&) = delete;
    XiResVariableContextImp& operator=(const XiResVariableContextImp&) = delete;

    // Told the name of a resource whose root node has this context; nothing here.
    virtual void TakeResourceName(const XiString& resourceName);

    // Leaves the old parent's children and joins the new one's; an empty
    // handle detaches.
    void SetParent(const XiHandle<XiResVariableContextImp>& parent);
    void GetParent(XiHandle<XiResVariableContextImp>& out) const;
    XiResVariableContextImp* GetParentPointer() const noexcept { return parent_; }
    int32_t GetChildCount() const noexcept { return children_.GetCount(); }

    // The definition of the name in the actions definition of this context
    // or, failing that, of the nearest parent that has it; empty when none.
    void FindDefinition(XiHandle<XiResBasePropertyImp>& out, const XiString& name) const;

    const XiHandle<XiResBasePropertyImp>& GetActionsSchema() const noexcept { return actionsSchema_; }
    void SetActionsSchema(const XiHandle<XiResBasePropertyImp>& schema);
    const XiHandle<XiResBasePropertyImp>& GetDataTypeSchema() const noexcept { return dataTypeSchema_; }
    void SetDataTypeSchema(const XiHandle<XiResBasePropertyImp>& schema);

private:
    // Leaves the parent's list of children; the parent link itself is kept.
    void LeaveParent();

    XiHandle<XiResBasePropertyImp> actionsSchema_;  // the project's "Actions" definition
    XiHandle<XiResBasePropertyImp> dataTypeSchema_; // the project's "ResVariableDataType" definition
    XiResVariableContextImp* parent_ = nullptr;     // the enclosing scope; not counted
    XiPtrArray children_{10};                       // contexts whose parent is this one; not counted
};

using XiResVariableContext = XiHandle<XiResVariableContextImp>;

// Makes the object of one declaration code from a reader that stands after
// the declaration's code property, and adds it to the context; false (out
// empty) when the context refuses it, for instance for a name it already
// holds.
using XiDeclarationMaker = bool (*)(XiHandleBase& out, XiResourceImp& reader,
                                    const XiResVariableContext& context);

// Registers the maker of a declaration code, replacing an earlier one; a null
// maker removes the code.
void RegisterDeclarationMaker(int32_t typeCode, XiDeclarationMaker maker);

// Reads a declaration node whose first property is its integer type code
// (keyword 3) with the maker of that code into the context. The rest of the
// node is passed over when the first property is not the code or no maker
// knows the code; the result is then empty. Either way the reader is left
// after the declaration.
void ReadDeclaration(XiHandleBase& out, XiResourceImp& reader, const XiResVariableContext& context);
