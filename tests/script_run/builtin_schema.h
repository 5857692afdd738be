#pragma once

// The built-in statements of values, resources, files and the error log in
// the runner's schema, and a way to run one as a function.

#include "core/defs/property_def.h"
#include "core/values/value.h"
#include "script/model/action.h"
#include "tests/script_run/statement_runner.h"

namespace scriptrun {

// Adds the statements to the statement list of the schema.
void AddBuiltinStatements(const XiHandle<XiResCompositePropertyImp>& statements);

// The first statement of the loaded script; empty when there is none.
XiResAction FirstStatement(const StatementRunner& run);
// Runs the first statement of the loaded script as a function into a new
// value of the type code; the value, or an empty handle when nothing loaded.
XiValue CallFirst(StatementRunner& run, int32_t resultTypeCode);

} // namespace scriptrun
