#pragma once

#include <cstdint>

#include "core/string.h"
#include "report/expr/report_expression.h"

class XiRwReportLineImp;

// Which queries a report line may name, and which lines drive the
// incremental functions of its expressions, follow from the nesting of the
// report's lines: every Query Open and Open Section line opens a scope that
// its Query Close ends.

// The Query Open line whose query is open at the line: the walk goes back
// from the line before it to the first line after Report Start, skipping
// blocks that closed in between; an Open Section passes unseen at depth 0.
// Null when no query is open there or the line is not in its group.
XiRwReportLineImp* XiRwFindEnclosingQuery(const XiRwReportLineImp& line);

// Registers every incremental function of the expression (an expression of
// the line) with the line that resets it (where the outermost of its
// queries opens) and the line that feeds it (where the innermost one steps
// as seen from the line). At the first function the open queries cannot
// serve: errorText holds the message, the function's position is added to
// errorPosition, the answer is false; the functions registered before it
// stay registered.
[[nodiscard]] bool XiRwBindIncrementals(XiRwReportLineImp& line, const XiRwExpr& expression,
                                        int32_t& errorPosition, XiString& errorText);
