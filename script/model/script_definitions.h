#pragma once

#include "core/object.h"

class XiResourceImp;
class XiResVariableContextImp;

// Keyword ids of the script definitions that a scope takes.
enum XiResScriptDefinitionKeyword : int32_t {
    kXiKwDefineVariable = 1003,    // a variable declaration
    kXiKwDefineVariableAlt = 1847, // the same, second form
    kXiKwDefineType = 1040,        // a named type declaration
    kXiKwDefineDll = 1073,         // a library declaration (a duplicate library: 701)
};

// Reads the reader's current property into the context when it is a script
// definition and answers true, also when the definition cannot be added (a
// variable whose name the context holds already is dropped with message 635
// through the reader). False, nothing read, for any other property.
//
// Variables and named types are taken here; the other kinds of definition
// (script functions, classes, library declarations) are read by their own
// families and answer false until those exist, so that the caller reports
// them instead of dropping them unnoticed.
bool ReadScriptDefinition(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
