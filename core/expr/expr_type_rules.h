#pragma once

#include <cstdint>

#include "core/expr/expr_node.h"
#include "core/values/operator_tables.h"
#include "core/values/value_type.h"

// Small rules that the operator nodes share when they type and evaluate
// their operands. Internal to the expression family.

// The two text codes: String and VarString.
inline bool XiIsTextCode(int32_t code) {
    return code == kXiTypeString || code == kXiTypeVarString;
}

// The three date kinds: Date, DateTime and Time.
inline bool XiIsDateCode(int32_t code) {
    return code == kXiTypeDate || code == kXiTypeDateTime || code == kXiTypeTime;
}

// 32-bit addition that wraps on overflow instead of being undefined.
inline int32_t XiWrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A comparison operator's answer for a Compare result (-1, 0 or 1, not
// kXiNotComparable), as the binary node and the compact code both give it.
inline bool XiComparisonHolds(int32_t op, int32_t c) {
    switch (op) {
    case kXiOpLessEqual:
        return c != 1;
    case kXiOpGreaterEqual:
        return c != -1;
    case kXiOpLess:
        return c == -1;
    case kXiOpGreater:
        return c == 1;
    case kXiOpEqual:
        return c == 0;
    default:
        return c != 0;
    }
}

// The name of the expression's type, as messages show it.
inline void XiExprTypeName(XiString& out, const XiExpr& expr) {
    XiValueType type;
    expr->GetType(type);
    GetTypeName(out, expr->GetTypeCode(), type);
}
