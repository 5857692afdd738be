#pragma once

#include <cstdint>

#include "core/expr/expr_node.h"

// Turns an expression whose value is a text into a literal of a date kind, so
// that a comparison of a date field with a quoted date is typed and rendered
// as a comparison of dates. The expression is evaluated in a fresh context of
// kind 1; for code 7 (DateTime), 8 (Date) or 9 (Time) and a value that is not
// null the result is a new literal of the date-time read from the value's
// text with the process-wide patterns; otherwise the expression itself.
void MakeDateLiteral(XiExpr& out, int32_t typeCode, const XiExpr& expr);
