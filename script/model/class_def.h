#pragma once

#include "core/object.h"
#include "core/string.h"
#include "core/values/variable.h"

class XiResVariableContextImp;

// What scopes, declarations and name resolution need of a script class: its
// member scope (whose variables are the members in order and whose owner
// class is this class), a copy for a cloned scope and the re-linking of the
// definitions it holds. Script classes and built-in classes implement it.
class XiResClassDefImp : public XiValueObjectDefImp {
    XI_TYPE_KIND(XiResClassDefImp, XiValueObjectDefImp)

public:
    ~XiResClassDefImp() override = default;

    // The member scope; every copy of it carries this class as its owner.
    virtual void GetMemberContext(XiHandle<XiResVariableContextImp>& out) const = 0;
    // A new class equal to this one, for a cloned scope.
    virtual void Copy(XiHandle<XiResClassDefImp>& out) const = 0;
    // Links the class's scopes and methods under the context.
    virtual void ReparentDefinitions(const XiHandle<XiResVariableContextImp>& context) = 0;

protected:
    XiResClassDefImp() = default;
};

using XiResClassDef = XiHandle<XiResClassDefImp>;
