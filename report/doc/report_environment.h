#pragma once

#include "core/object.h"
#include "core/string.h"

class XiCvContextImp;
class XiDbDatabaseImp;

// What a report finds of its environment, for code that works before a
// report exists (statements, the wizard): each answers as the report's own
// lookup does for a report whose ownContext equals the flag. They read the
// runtime application and change nothing; all answer empty without one.

// own false: the application's context. own true: the application's own
// context for reports, or the application's context when that is empty, so
// that a run never goes without a parent.
void GetReportParentContext(XiHandle<XiCvContextImp>& out, bool own);
// The default database of that context.
void GetReportDefaultDatabase(XiHandle<XiDbDatabaseImp>& out, bool own);
// The ';'-separated report search path of the main project.
void GetReportSearchPath(XiString& out, bool own);
