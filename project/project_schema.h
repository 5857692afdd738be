#pragma once

#include "core/defs/property_def.h"
#include "core/error.h"
#include "core/string.h"

// The schemas of project files, each built afresh on every call as a tree of
// property definitions under an unnamed root composite; nothing is cached,
// so a caller may extend its tree freely.

// The project node: IncludePath, Description, StringResource, ScriptDefinition,
// Version, ResourceKey, ApplicationName, the ResInfo group and Resource.
XiHandle<XiResCompositePropertyImp> XiProjectSchema();
// A string resource: "Strings" holding repeatable "String" { "Id", "Text" }.
XiHandle<XiResCompositePropertyImp> XiStringsSchema();
// A script definition, its names taken from the loaded message texts
// (string ids 500 to 541).
XiHandle<XiResCompositePropertyImp> XiScriptDefinitionSchema();

// Parses the script project file against the project schema in a fresh scope
// and a private receiver (in the file's directory for the duration); true
// when nothing was reported.
bool XiCheckProjectFile(const XiString& path);
