#pragma once

#include "core/values/value.h"

// True when the value is exactly the literal XiValue(kXiLiteralType, payload)
// makes of its own payload: of the type XiLiteralValueType gives for its
// code, set, not null, without elements, of the code's fixed length (a text:
// its own length, no zero byte inside), a flag of 0 or 1. Only texts, 16- and
// 32-bit integers, doubles and flags can be: a holder may then keep the bare
// payload instead of the value and make the same value again when asked.
bool XiIsPlainLiteral(XiValueImp& value);
