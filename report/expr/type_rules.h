#pragma once

#include <cstdint>

// The type rules of report expressions. The builders of the expression
// handle (XiRwExpr::MakeUnary, XiRwExpr::MakeBinary) decide with them which
// operand types an operator accepts and what type its result has.

// The class of a value type: 1 text (String, VarString), 3 integer
// (ShortInt, LongInt), 5 real (Float, Double), 6 Boolean, 10 Numeric, and 14
// for the types without a class (dates, times, Array, Object, Binary,
// Unknown).
uint32_t XiRwExprTypeClass(uint32_t typeCode) noexcept;

// The result type of the two-operand operator op (1 to 4, 6 to 11, 13, 14,
// 24) over operands of types a and b; 14 when the pair has no meaning. A text
// beside a date or time is read as that date or time, except in an addition,
// where the other side turns into text. A code outside those is an internal
// error (reported, then 14).
uint32_t XiRwExprResultType(uint32_t op, uint32_t a, uint32_t b);
