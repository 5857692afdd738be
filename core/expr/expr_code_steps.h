#pragma once

// What the files of the compact expression code share: the steps it is made
// of, and the helpers by which compiling and running agree with the nodes'
// own evaluation. Private to core/expr/expr_code_*.cpp; callers use
// core/expr/expr_code.h. The helpers a run calls on every step stay inline
// here, so that the runners inline them as when they were one file.

#include <cstdint>
#include <typeinfo>

#include "core/expr/expr_code.h"
#include "core/expr/expr_node.h"
#include "core/expr/expr_type_rules.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "core/values/variable.h"

namespace xi_expr_code {

// Numbers of the stack; a deeper tree takes the general path.
constexpr int32_t kMaxStack = 32;

inline int32_t Wrap(uint32_t number) {
    return static_cast<int32_t>(number);
}

// The node is of exactly that class: a class deriving from it may evaluate
// its own way (and need not declare a type id of its own).
template <class Node> inline bool IsClass(const XiExprImp& node) {
    return typeid(node) == typeid(Node);
}

// A plain variable node: what the compact form reads and writes.
inline const XiExprVariableImp* PlainVariable(const XiExprImp& node) {
    if (!IsClass<XiExprVariableImp>(node))
        return nullptr;
    const auto& variable = static_cast<const XiExprVariableImp&>(node);
    return variable.GetKind() == XiExprVariableImp::kPlain ? &variable : nullptr;
}

inline XiExpr ChildOf(const XiExprImp& node, int32_t index) {
    XiExpr child;
    node.GetChild(child, index);
    return child;
}

// Where the variable node's variable keeps its value handle.
inline const XiHandle<XiValueImp>* SlotOf(const XiExprImp& node) {
    return &static_cast<const XiExprVariableImp&>(node).GetVariableHandle()->GetValueHandle();
}

// The slot of a variable whose assignment is the plain one; null when it
// has another access. The access is a matter of the variable's class, which
// never changes, so it is asked once here instead of at every store.
inline const XiHandle<XiValueImp>* PlainStoreSlotOf(const XiExprImp& node) {
    const XiHandle<XiVariableImp>& variable = static_cast<const XiExprVariableImp&>(node).GetVariableHandle();
    return variable->HasPlainAccess() ? &variable->GetValueHandle() : nullptr;
}

inline bool IsComparison(int32_t code) {
    return code >= kXiOpLessEqual && code <= kXiOpNotEqual;
}

// The plain operator of a compound assignment; kXiOpNone for "/=" (a Double
// quotient) and any other code.
inline int32_t CompoundOperator(int32_t code) {
    switch (code) {
    case kXiOpMultiplyAssign:
        return kXiOpMultiply;
    case kXiOpRemainderAssign:
        return kXiOpRemainder;
    case kXiOpAddAssign:
        return kXiOpAdd;
    case kXiOpSubtractAssign:
        return kXiOpSubtract;
    case kXiOpShiftLeftAssign:
        return kXiOpShiftLeft;
    case kXiOpShiftRightAssign:
        return kXiOpShiftRight;
    case kXiOpBitAndAssign:
        return kXiOpBitAnd;
    case kXiOpBitXorAssign:
        return kXiOpBitXor;
    case kXiOpBitOrAssign:
        return kXiOpBitOr;
    default:
        return kXiOpNone;
    }
}

// An arithmetic operator on two numbers as the binary node computes it:
// 32-bit wrap-around, a shift count's low five bits, any number modulo -1
// giving 0. False for a remainder by 0, which the node reports.
inline bool Arithmetic(int32_t op, int32_t l, int32_t r, int32_t& out) {
    const auto ul = static_cast<uint32_t>(l), ur = static_cast<uint32_t>(r);
    switch (op) {
    case kXiOpMultiply:
        out = Wrap(ul * ur);
        return true;
    case kXiOpRemainder:
        if (r == 0)
            return false;
        out = r == -1 ? 0 : l % r;
        return true;
    case kXiOpAdd:
        out = Wrap(ul + ur);
        return true;
    case kXiOpSubtract:
        out = Wrap(ul - ur);
        return true;
    case kXiOpShiftLeft:
        out = Wrap(ul << (r & 31));
        return true;
    case kXiOpShiftRight:
        out = l >> (r & 31);
        return true;
    case kXiOpBitAnd:
        out = l & r;
        return true;
    case kXiOpBitXor:
        out = l ^ r;
        return true;
    default:
        out = l | r;
        return true;
    }
}

// The operand bits of a kStepBy step.
constexpr int32_t kStepUp = 1;   // an increment, else a decrement
constexpr int32_t kStepPost = 2; // the number before the step is the result

} // namespace xi_expr_code

enum XiExprCode::Op : uint8_t {
    kLoad, // a plain variable's or a literal's number
    kAdd,
    kSubtract,
    kMultiply,
    kRemainder,
    kArithmetic, // operand: the operator (shifts and bitwise)
    kNegate,
    kComplement,
    kNot,
    kLessEqual,
    kGreaterEqual,
    kLess,
    kGreater,
    kEqual,
    kNotEqual,
    kAndJump,        // the left flag: false stays and ends the operator, true is dropped
    kOrJump,         // the left flag: true stays and ends the operator, false is dropped
    kAssign,         // the number into a plain variable
    kCompound,       // operand: the plain operator; the target's number with the right one
    kStepBy,         // operand: kStepUp for an increment, plus kStepPost when the number before is the result
    kLoadMember,     // operand: the member's index; its number
    kAssignMember,   // operand: the member's index; the number into it
    kCompoundMember, // operand: the member's index; its number with the right one, stored
    kPattern,        // operand: the pattern test's index; its flag
    kJoin,           // operand: the join's index; the joined text stored, 0 as the number
    kTextCompare,    // operand: the text comparison's index; its flag
    // An operator whose right operand is one load, fused with it: the
    // load's checks, then the operator on the top number and the loaded one.
    kAddLoad,
    kSubtractLoad,
    kMultiplyLoad,
    kRemainderLoad,
    kLessEqualLoad, // the comparisons in the order of kLessEqual .. kNotEqual
    kGreaterEqualLoad,
    kLessLoad,
    kGreaterLoad,
    kEqualLoad,
    kNotEqualLoad,
    // An operator whose left operand is one load and whose right one is
    // not (`s + (i * 3) % 7`): the load is read after the right operand,
    // by the operator, in the order of kAddLoad .. kRemainderLoad.
    kAddLeft,
    kSubtractLeft,
    kMultiplyLeft,
    kRemainderLeft,
    kEnd, // after the last step
    // The Double shape's steps, over a stack of Double numbers (RunDouble).
    kDoubleLoad, // a plain variable's or a literal's LongInt or Double number
    kDoubleAdd,
    kDoubleSubtract,
    kDoubleMultiply,
    kDoubleDivide,   // a divisor of 0 goes the general way, which reports it
    kDoubleAssign,   // the number into a plain Double variable
    kDoubleCompound, // operand: the plain operator; the target's number with the right one
    // An operator whose right operand is one load, fused with it.
    kDoubleAddLoad,
    kDoubleSubtractLoad,
    kDoubleMultiplyLoad,
    kDoubleDivideLoad,
    // An operator whose left operand is one load and whose right one is
    // not: the load is read after the right operand, by the operator.
    kDoubleAddLeft,
    kDoubleSubtractLeft,
    kDoubleMultiplyLeft,
    kDoubleDivideLeft,
    // operand: the comparison operator; the flag of the two numbers on the
    // stack, the root's answer (a Boolean code's last step before kEnd).
    kDoubleCompare,
    kDoubleCompareLoad, // kDoubleCompare whose right operand is one load, fused with it
    // The fused steps kAddLoad .. kNotEqualLoad, in their order, of a
    // LongInt literal read as its immediate number (operand); only the
    // chain's loop runs them (see Compile).
    kAddImmediate,
    kSubtractImmediate,
    kMultiplyImmediate,
    kRemainderImmediate,
    kLessEqualImmediate,
    kGreaterEqualImmediate,
    kLessImmediate,
    kGreaterImmediate,
    kEqualImmediate,
    kNotEqualImmediate,
};

// A fused operator on the top number and the loaded one, as its unfused
// steps compute it; false for a remainder by 0, which the node reports.
[[gnu::always_inline]] inline bool XiExprCode::Fused(Op op, int32_t left, int32_t right, int32_t& out) {
    const auto ul = static_cast<uint32_t>(left), ur = static_cast<uint32_t>(right);
    switch (op) {
    case kAddLoad:
        out = XiWrapAdd(left, right);
        return true;
    case kSubtractLoad:
        out = xi_expr_code::Wrap(ul - ur);
        return true;
    case kMultiplyLoad:
        out = xi_expr_code::Wrap(ul * ur);
        return true;
    case kRemainderLoad:
        if (right == 0)
            return false;
        out = right == -1 ? 0 : left % right;
        return true;
    case kLessEqualLoad:
        out = left <= right;
        return true;
    case kGreaterEqualLoad:
        out = left >= right;
        return true;
    case kLessLoad:
        out = left < right;
        return true;
    case kGreaterLoad:
        out = left > right;
        return true;
    case kEqualLoad:
        out = left == right;
        return true;
    default:
        out = left != right;
        return true;
    }
}
