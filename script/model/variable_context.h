#pragma once

#include <cstdint>

#include "core/defs/scope.h"
#include "core/object.h"
#include "core/string.h"

class XiResourceImp;

// The scope of the script language: the definition layer's scope, which
// links scopes and finds action definitions, extended with what scripts
// declare in it. Every scope that a reading makes afresh is one of these
// (the maker is installed when this family is linked in).
class XiResVariableContextImp : public XiResScopeImp {
    XI_TYPE_KIND(XiResVariableContextImp, XiResScopeImp)

public:
    // No parent, nothing declared, no definitions.
    XiResVariableContextImp();
    ~XiResVariableContextImp() override;
};

using XiResVariableContext = XiHandle<XiResVariableContextImp>;

// Makes the object of one declaration code from a reader that stands after
// the declaration's code property, and adds it to the context; false (out
// empty) when the context refuses it, for instance for a name it already
// holds.
using XiDeclarationMaker = bool (*)(XiHandleBase& out, XiResourceImp& reader, const XiResScope& context);

// Registers the maker of a declaration code, replacing an earlier one; a null
// maker removes the code.
void RegisterDeclarationMaker(int32_t typeCode, XiDeclarationMaker maker);

// Reads a declaration node whose first property is its integer type code
// (keyword 3) with the maker of that code into the context. The rest of the
// node is passed over when the first property is not the code or no maker
// knows the code; the result is then empty. Either way the reader is left
// after the declaration.
void ReadDeclaration(XiHandleBase& out, XiResourceImp& reader, const XiResScope& context);
