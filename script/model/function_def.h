#pragma once

#include "core/object.h"
#include "core/string.h"

class XiResVariableContextImp;

// What a scope needs of a callable that it declares: its name, a copy for a
// cloned scope and the re-linking of its local scope. Script functions,
// methods and the functions of library declarations implement it.
class XiResFunctionDefImp : public XiImp {
    XI_TYPE_OWN(XiResFunctionDefImp)

public:
    ~XiResFunctionDefImp() override = default;

    virtual void GetName(XiString& out) const = 0;
    // A new definition equal to this one, for a cloned scope.
    virtual void Clone(XiHandle<XiResFunctionDefImp>& out) const = 0;
    // Links the function's local scope under the context.
    virtual void SetParentContext(const XiHandle<XiResVariableContextImp>& context) = 0;

protected:
    XiResFunctionDefImp() = default;
};

using XiResFunctionDef = XiHandle<XiResFunctionDefImp>;
