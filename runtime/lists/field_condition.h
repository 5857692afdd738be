#pragma once

#include <cstdint>

#include "core/defs/scope.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "core/string.h"
#include "core/values/value_type.h"

// What MakeFieldCondition is told besides the typed text.
struct XiFieldConditionOptions {
    bool exact = false;  // texts compare with EXACTLY instead of LIKE
    XiString dateFormat; // pattern of date texts; empty: the process-wide patterns
};

// Turns what a user typed for one field into a filter condition on it (query
// by example); also known to the list filter code as ParseColumnFilterText.
// A text without =, <, > or a double quote is a literal: numbers compare with
// ==, a date-time with a one-day range [day, day + 1), a date or time with ==
// on its text, every other type with LIKE (EXACTLY) on the text followed by
// "*". A text with one of those characters is parsed as a script expression
// in the context, the field being the subject of a leading operator; a
// constant result is the literal, anything else (also empty) is returned as
// it is. A typed number the field's type refuses and a date that names no
// day (31/02) are reported to the errors and answer an empty condition; a
// date text that does not fit the format stands for today. The result is
// unbound, its left operand an identifier of the field name.
void MakeFieldCondition(XiExpr& out, const XiString& text, const XiFieldConditionOptions& options,
                        const XiString& fieldName, const XiValueType& fieldType, const XiResScope& context,
                        const XiError& errors);
