#pragma once

// Library declarations and the project-building statements in the runner's
// schema.

#include "core/defs/property_def.h"

namespace scriptrun {

// Library { File("...") Function { ScriptName(f) EntryName(e) StandardCall(TRUE)
//   Argument { Name(a) Type(LongInt) ByReference(TRUE) } Result { Type(LongInt) } } }
// and the project statements, added to the statement list of the schema.
void AddLibraryAndProjectStatements(const XiHandle<XiResCompositePropertyImp>& statements);

} // namespace scriptrun
