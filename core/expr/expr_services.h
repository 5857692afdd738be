#pragma once

#include "core/expr/expr_context.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"

class XiVariableImp;
class XiValueObjectImp;
class XiValueObjectDefImp;

// What the expression nodes need of the scopes and the script object model,
// which are built above them. The variable-context and class families install
// one implementation at start-up (SetExprServices); until then the defaults
// below stand in: no context knows a name, no variable needs initialising, a method call on an object runs in
// the evaluation context, an object copy takes over the source's members with
// the object's own Assign, and no class declares members to materialise.
class XiExprServices {
public:
    virtual ~XiExprServices() = default;

    // The variable of that name that the context itself declares; empty when
    // the context declares none (or is no variable context).
    virtual void LookupVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context,
                                const XiString& name);
    // The context in which a call on the object is evaluated: the object's
    // member scope, linked under its class's member scope, linked under the
    // evaluation context.
    virtual void MemberCallContext(XiExprContext& out, XiValueObjectImp& object,
                                   const XiExprContext& context);
    // Fills the copy that an object assignment made from the source value: its
    // member scope is linked under the old object's scope when there is one,
    // else under the target class's member scope (script classes); then the
    // copy is copy-constructed from the source's object.
    virtual void CopyConstruct(XiValueObjectImp& copy, XiValueObjectImp* old,
                               const XiHandle<XiValueObjectDefImp>& targetClass,
                               const XiHandle<XiValueImp>& source);
    // The member variable that a COM class definition declares under the name
    // (its member context); empty for every other class.
    virtual void FindDeclaredMember(XiHandle<XiVariableImp>& out, XiValueObjectDefImp& classDef,
                                    const XiString& name);
    // Records the object as the owner of a member variable made on first use.
    virtual void SetOwnerObject(XiVariableImp& member, XiValueObjectImp& object);
    // Initialises a variable the way its declaration asks (the temporary
    // object of a constructor call is constructed here); nothing here.
    virtual void InitialiseVariable(XiVariableImp& variable, const XiExprContext& context);
};

// The installed services, or the defaults.
XiExprServices& GetExprServices() noexcept;
// Installs the services (not owned; they must outlive every use); null
// restores the defaults.
void SetExprServices(XiExprServices* services) noexcept;

// The type identity of the COM class definitions, whose declared members a
// member access materialises on first use; the COM class definition answers
// its StaticTypeId and IsKindOf with it.
XiTypeId XiResCOMClassDefTypeId() noexcept;
